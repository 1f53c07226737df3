// The words of a PDF page as poppler's pdftotext -bbox finds them: their text and boxes in
// points, from the page's top-left corner.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace snaptest
{
// Runs pdftotext on one page, gathers its whole output, then scans that for word elements and
// copies each box and text into a list, in output order. No output gives an empty list.
struct PdfWord
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

inline std::vector<PdfWord> PdfWordsOf(const std::string& pdf, int page = 1)
{
    std::string out;
    // The same number as first and last page limits the output to that page; the lone dash sends
    // it to the pipe.
    const std::string command = "pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " '" + pdf + "' - 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::vector<PdfWord> words;
    const auto number = [&](size_t from, const char* name)
    {
        const size_t at = out.find(std::string(name) + "=\"", from);
        // The 2 skips the equals sign and opening quote, and atof stops at the closing one:
        // xMin="72.5" gives 72.5.
        return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + std::string(name).size() + 2);
    };
    for (size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1))
    {
        PdfWord word{number(at, "xMin"), number(at, "yMin"), number(at, "xMax"), number(at, "yMax"), ""};
        const size_t open = out.find('>', at), close = out.find("</word>", at);
        // Without a closing tag the word is still listed, its text empty.
        if (open != std::string::npos && close != std::string::npos && open < close)
            word.text = out.substr(open + 1, close - open - 1);
        words.push_back(word);
    }
    return words;
}
} // namespace snaptest
