// CCaptureToolOptions: the main program's options, the options store plus what capture needs:
// run-time values that are never saved (above all the capture mode), the value of a profile
// item for the capture that runs, and the image-editor settings kept in step with the
// programs that are installed.
//
// Profiles live in the one "Profiles" element; a profile is a child with the attribute Name,
// its items are children whose element name and Name are the item's name, with a Value and
// optionally {Name, Value} entries. An entry named "<ByDefault>" marks the value that means:
// take the item from "DefaultProfile".
//
// Main thread only.
#pragma once

#include "framework/ProgramOptions.h"

// The capture mode: the command id of the capture that runs (run-time value "CaptureMode").
enum CaptureModeId
{
    CaptureModeFullScreen = 132, // "FullScreenProfile"
    CaptureModeWindow = 133,     // "WindowProfile", the start value
    CaptureModeRectangle = 135,  // "RectangleProfile"
    CaptureModeColor = 143,      // "DefaultProfile", like every other number
};

class CCaptureToolOptions : public CProgramOptions
{
public:
    // With load: the working copy is provided and loaded (CProgramOptions). "CaptureMode"
    // starts as VT_I4 133.
    explicit CCaptureToolOptions(bool load);
    ~CCaptureToolOptions() override;

    // Copies the value stored under name into out (which is cleared first); a missing name
    // is added with an empty value. Returns 0. Throws _com_error when the copy fails.
    HRESULT GetRuntimeValue(LPCWSTR name, VARIANT* out);
    // Stores a copy under name, replacing an older value. Returns 0.
    HRESULT SetRuntimeValue(LPCWSTR name, const VARIANT& value);

    // The item's value in the profile of the current capture mode; the empty text when the
    // mode is not a VT_I4.
    _variant_t GetProfileValue(LPCWSTR item, bool convert);
    // One profile's item: its Value (with convert, the Name of its entry with that Value);
    // "<ByDefault>" outside "DefaultProfile" gives DefaultProfile's item. The empty text when
    // "Profiles" is missing or not unique, or the profile or item is missing.
    _variant_t GetProfileItem(LPCWSTR profile, LPCWSTR item, bool convert);
    // The item's Value in the current profile by path, unconverted; an entry "<ByDefault>"
    // whose Value equals it as an integer gives DefaultProfile's Value.
    _variant_t GetProfileValueByPath(LPCWSTR item);

    // Brings every "ImageType" setting up to date: a class whose program is gone becomes
    // "-1", and every "-1" gets the first program that opens the type now. DOM failures
    // are thrown.
    void ReadImageEditors();

    // The profile name for the current capture mode ("DefaultProfile" when the mode is not
    // a number or "MultipleCaptureProfiles" is "0"); empty for a mode that is not a VT_I4
    // when defaultForText is false.
    CString GetCurrentProfileName(bool defaultForText);

private:
    std::map<CString, _variant_t> m_runtimeValues;
};
