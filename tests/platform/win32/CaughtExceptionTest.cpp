// What a catch-all handler logs of the exception it caught.
#include "platform/win32/headless/CaughtException.h"

#include "platform/win32/headless/DebugOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// One row of the table: thrower raises the exception, and line is the full text the sink should
// get, prefix and line feed included. The name appears only in failure messages.
struct CaughtCase
{
    const char* name;
    std::function<void()> thrower;
    std::wstring line;
};

TEST(CaughtExceptionTest, TheLineSaysWhereAndWhat)
{
    const std::vector<CaughtCase> cases = {
        {"standard", [] { throw std::runtime_error("the disk is full"); }, L"Worker: the disk is full\n"},
        {"UTF-8 text", [] { throw std::runtime_error("caf\xc3\xa9 not found"); },
         L"Worker: caf\u00e9 not found\n"},
        {"empty text", [] { throw std::runtime_error(""); }, L"Worker: \n"},
        {"no standard type", [] { throw 7; }, L"Worker: an exception of no standard type\n"},
    };
    std::vector<std::wstring> lines;
    snap::SetDebugOutputSink([&lines](std::wstring_view text) { lines.emplace_back(text); });
    for (const CaughtCase& c : cases)
    {
        // Emptied for each case, so that a size of 1 below proves that this exception was logged
        // once, as one line.
        lines.clear();
        try
        {
            c.thrower();
        }
        catch (...)
        {
            // Gets only the prefix: the exception is the one being handled, so the call has to
            // stand inside the catch block.
            snap::LogCaughtException(L"Worker");
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], c.line) << c.name;
    }
    snap::SetDebugOutputSink(nullptr);
}

TEST(CaughtExceptionTest, NothingIsCaughtOutsideAHandler)
{
    // With no exception being handled the text is empty, the same result as after the handler
    // below has ended.
    EXPECT_EQ(snap::CaughtExceptionText(), L"");
    try
    {
        throw std::logic_error("inner");
    }
    catch (...)
    {
        EXPECT_EQ(snap::CaughtExceptionText(), L"inner");
    }
    EXPECT_EQ(snap::CaughtExceptionText(), L"") << "the handler has ended";
}
} // namespace
