// Progress sink of a save. Every phase makes the same four calls before its first item:
// SetInfoText (phase name, 0), SetRange (0, item count), SetStepSize (1), SetPosition (0);
// then one Step per item. Called on the thread that saves; results are never read and no
// call can stop the work.
#pragma once

#include <cstdint>
#include <string>

namespace PDFExport
{
class IProgress
{
public:
    virtual ~IProgress() = default;
    virtual int SetInfoText(const std::wstring& text, int32_t reserved) = 0;
    virtual int SetRange(int32_t minimum, int32_t maximum) = 0;
    virtual int SetStepSize(int32_t step) = 0;
    virtual int SetPosition(int32_t position) = 0;
    virtual int Step() = 0;
    virtual int GetState() = 0;
    // Called by the caller of the save with its result.
    virtual void Finish(int32_t result, int32_t reserved) = 0;
};
} // namespace PDFExport
