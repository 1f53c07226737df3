// The product's own names: the application gives them as its identity (CCaptureToolApp), and
// the code below it uses them for captions and folder names without asking the application.
#pragma once

// The product name, with blanks as shown and run together alike.
constexpr wchar_t kSnapcrestProductName[] = L"Snapcrest";
// The word of the company in folder and key names.
constexpr wchar_t kSnapcrestCompanyWord[] = L"VarnelDocuments";
