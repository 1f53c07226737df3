// A derived application for the tests of the application base and their helper process.
#pragma once

#include "framework/LWApp.h"

// Gives fixed answers where the application base asks its derived class, so that tests know the
// resulting texts in advance. With the default product the title is "LWAppHelper Title".
class CTestApp : public CLWApp
{
public:
    explicit CTestApp(LPCWSTR product = L"LWAppHelper") : CLWApp(product), m_product(product) {}

    CString GetProductName(bool runTogether) override
    {
        return runTogether ? m_product : m_product + L" Title";
    }
    CString GetCompanyFolderName() override { return L"VarnelDocuments"; }
    CString GetDefaultProductURL() override { return L"https://default.example/"; }
    CString GetDefaultSupportEmail() override { return L"default@example.org"; }
    bool ActivateRunningInstance() override
    {
        // Counts the calls and reports failure, so a test can see that activation was tried
        // without any window being involved.
        ++m_activations;
        return false;
    }
    void TakeOptions(CProgramOptions* options) { m_pOptions = options; }

    CString m_product;
    int m_activations = 0;
};
