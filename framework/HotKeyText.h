// The text forms of a hot key. The stored form (options, dialogs) writes the modifiers that
// are set as "Ctrl", "Shift", "Alt", in this order, each followed by " + ", then the
// virtual key in decimal: Ctrl + Shift + 65. The display form names the keys as the keyboard
// does, with the translations of "PrnScr", "Pause" and "None".
#pragma once

#include "framework/Translator.h"

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Keyboard.h"

// modifiers: MOD_CONTROL, MOD_SHIFT, MOD_ALT.
CString FormatHotKeyText(UINT modifiers, UINT virtualKey);
// Reads the stored form: MOD_CONTROL when the text contains "Ctrl", MOD_ALT for "Alt",
// MOD_SHIFT for "Shift" (case-sensitive, any order); the key is the decimal number after the
// last "+" (blanks before it skipped), or at the start without a "+"; 0 means no key. False,
// and the outputs untouched, when no number is there or it is above 254, the last virtual key.
bool ParseHotKeyText(LPCWSTR text, UINT& modifiers, UINT& virtualKey);
// The display form: key names joined by " + "; the "None" text when there is no key and
// no modifier. The three texts go through the translator given.
CString GetHotKeyDisplayText(UINT modifiers, UINT virtualKey, const snap::Translator& translate);
