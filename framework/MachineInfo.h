// Questions about the machine, the screen and the user's locale, for reports and for the
// units the program shows. Failures give 0, an empty text or FALSE.
#pragma once

#include "framework/Translator.h"

#include "platform/win32/headless/CString.h"

// Total physical memory in bytes.
SIZE_T GetMemoryStatus();
// Bits per pixel of the screen; 0 without a screen.
int GetScreenBitsPerPixel();
// "<width>x<height>" of the primary screen.
CString GetScreenResolutionText();
// The name of the user's language ("German (Germany)"), or with shortForm the first two
// letters of its Windows abbreviation in lower case ("de").
CString GetLocaleText(bool shortForm);
// The current user's "Control Panel\International" settings: "iMeasure" beginning with "0"
// means metric, "sDecimal" is the separator. When the value is not in the registry, the
// user's locale answers (Locale.h); when neither can tell: not metric, and ".".
BOOL IsMetricSystem();
CString GetDecimalSeparator();
// The translation of "_millimeters" on a metric system, else of "_inches".
CString GetMeasurementUnitName(const snap::Translator& translate);
