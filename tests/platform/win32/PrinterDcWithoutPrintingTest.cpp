// A program that links the display library without the printing one (as the previewer does):
// it loads no CUPS, and asking for a printer DC fails as for an unknown printer.
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"
#include "platform/win32/print/Print.h"

#include <gtest/gtest.h>
#include <link.h>
#include <string>

namespace
{
bool LoadsLibrary(const std::string& part)
{
    auto visit = [](dl_phdr_info* info, size_t, void* wanted)
    {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        return name.find(*static_cast<const std::string*>(wanted)) != std::string::npos ? 1 : 0;
    };
    std::string wanted = part;
    return dl_iterate_phdr(visit, &wanted) != 0;
}
} // namespace

TEST(PrinterDcWithoutPrinting, LoadsNoCupsAndRefusesPrinterDcs)
{
    EXPECT_FALSE(LoadsLibrary("libcups"));
    SetLastError(0);
    EXPECT_EQ(CreateDCW(L"CUPS", L"PDF", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    // The document steps refuse a DC that is no printer's.
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(StartDocW(memory, nullptr), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(EndDoc(memory), SP_ERROR);
    DeleteDC(memory);
}
