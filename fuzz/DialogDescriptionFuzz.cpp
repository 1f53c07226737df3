// Fuzz target of the dialogs built from descriptions: the bytes as the UTF-8 text of one
// "ui:dialogBox", through CreateFromString and BuildTemplate with a measurer of fixed sizes
// (no display), then the template reader on what was built and on the bytes themselves.
// Besides not crashing, it checks that every template the builder writes reads back whole,
// with as many entries as the tree has controls.
#include "framework/InternationalDialog.h"
#include "platform/win32/headless/DialogTemplate.h"
#include "platform/win32/headless/TextConv.h"
#include "tests/support/FakeDialogMeasurer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
class CFuzzDialog : public CInternationalDialog
{
public:
    CFuzzDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"fuzz"; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    snap::DialogTemplateDescription raw;
    snap::ParseDialogTemplate(data, size, raw);

    CFakeDialogMeasurer measurer;
    CFuzzDialog dialog;
    dialog.CreateFromString(
        snap::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)).c_str());
    snap::DialogTemplateDescription built;
    if (!snap::ParseDialogTemplate(dialog.GetTemplate(), dialog.GetTemplateSize(), built))
        std::abort();
    int count = 0;
    dialog.GetRoot().WriteTemplate(nullptr, nullptr, &count, true);
    if (built.items.size() != static_cast<size_t>(count))
        std::abort();
    return 0;
}
