// An application object of the program's names (so that the capture data folder is the
// program's), whose options a benchmark hands it.
#pragma once

#include "framework/LWApp.h"
#include "framework/ProgramOptions.h"

class BenchApp : public CLWApp
{
public:
    BenchApp() : CLWApp(L"Snapcrest") {}
    CString GetProductName(bool) override { return L"Snapcrest"; }
    CString GetCompanyFolderName() override { return L"VarnelDocuments"; }
    CString GetDefaultProductURL() override { return L""; }
    CString GetDefaultSupportEmail() override { return L""; }
    bool ActivateRunningInstance() override { return true; }
    void TakeOptions(CProgramOptions* options) { m_pOptions = options; }
};
