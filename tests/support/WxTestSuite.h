// A base for test suites that need a running wx application on the test's display: the
// suite's first test starts a plain wxApp (wxEntryStart, OnInit) and its last one ends it.
// One suite at a time per process. Include only from tests built with wxWidgets.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace snaptest
{
class WxTestSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static char name[] = "snapcrest-test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no wx application without a display";
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    static void TearDownTestSuite()
    {
        if (wxTheApp)
            wxTheApp->OnExit();
        wxEntryCleanup();
    }
};
} // namespace snaptest
