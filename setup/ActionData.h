// The input of the installer's custom actions and the small routines they share.
//
// "CustomActionData" holds fields written "(value)" one after the other: a field is the text
// between an opening parenthesis and the first closing one after it (so it holds no ")" and
// may be empty); text outside the pairs is ignored, and an opening parenthesis with no
// closing one after it starts no field. The text is narrow, UTF-8: no byte of a multibyte
// character is ever a parenthesis, so a byte search is a multibyte-aware one.
//
// Nothing here reports anything: a read that fails gives false or an empty text, and the
// action that asked ends quietly.
#pragma once

#include "platform/msi/Msi.h"

#include <string>
#include <string_view>
#include <vector>

namespace setwright
{
using ActionFields = std::vector<std::string>;

ActionFields SplitActionFields(std::string_view text);
// Field index, or an empty text when there are fewer fields.
std::string FieldAt(const ActionFields& fields, size_t index);

// "CustomActionData" into a zeroed 2,048-byte buffer: false when the read fails or the text
// is empty (a longer value fails the read).
bool ReadActionDataFixed(MSIHANDLE install, std::string& text);
// "CustomActionData" of any length: the size is asked first (an empty buffer of size 0 must
// answer ERROR_MORE_DATA), then the value is read into a buffer of that length plus one;
// false on any other answer or an empty text.
bool ReadActionDataSized(MSIHANDLE install, std::string& text);
// Any other property through a 2,048-byte buffer; empty when the read fails.
std::string GetMsiProperty(MSIHANDLE install, const char* name);

// The folder of a file path with a trailing separator ("/opt/acme/app" -> "/opt/acme/");
// empty when it does not fit into MAX_PATH bytes.
std::string FolderOfFile(const std::string& path);
} // namespace setwright
