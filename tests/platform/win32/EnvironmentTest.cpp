/*
 * Checks that environment lookups and %NAME% expansion write a caller's buffer only when the text
 * and its terminator fit, and otherwise return the size needed. Variables are set natively through
 * setenv and read back through the wide API.
 */
#include "platform/win32/headless/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
TEST(Environment, AVariableIsCopiedOnlyWhenItFits)
{
    ::setenv("SNAP_ENV_TEST", "Grüße", 1);
    ::unsetenv("SNAP_ENV_UNSET");
    // The value is 5 wide characters, so 6 with the terminator: size 5 is refused and the x filler
    // must survive, while size 6 succeeds and returns 5.
    wchar_t buffer[8];
    std::wmemset(buffer, L'x', 8);
    EXPECT_EQ(GetEnvironmentVariableW(L"SNAP_ENV_TEST", buffer, 5), 6u)
        << "the size needed, terminator included";
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(GetEnvironmentVariableW(L"SNAP_ENV_TEST", buffer, 6), 5u) << "the length, terminator left out";
    EXPECT_EQ(std::wstring(buffer), L"Grüße");

    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(L"SNAP_ENV_UNSET", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableW(L"", buffer, 8), 0u);
    EXPECT_EQ(snap::GetEnvironmentText(L"SNAP_ENV_TEST"), L"Grüße");
    EXPECT_EQ(snap::GetEnvironmentText(L"SNAP_ENV_UNSET"), L"");
}

TEST(Environment, AnExpansionIsWrittenOnlyWhenItFits)
{
    ::setenv("SNAP_ENV_ROOT", "/opt", 1);
    // The expansion "/opt/bin" is 8 characters plus the terminator, hence 9 for a null buffer, a
    // short one and an exact one.
    const wchar_t* source = L"%SNAP_ENV_ROOT%/bin";
    EXPECT_EQ(ExpandEnvironmentStringsW(source, nullptr, 0), 9u);
    wchar_t small[8];
    std::wmemset(small, L'x', 8);
    EXPECT_EQ(ExpandEnvironmentStringsW(source, small, 8), 9u);
    EXPECT_EQ(small[0], L'x');
    wchar_t exact[9];
    EXPECT_EQ(ExpandEnvironmentStringsW(source, exact, 9), 9u);
    EXPECT_EQ(std::wstring(exact), L"/opt/bin");
}
} // namespace
