// Captions read back from a page of cells: each word of the page inside one cell, no wider
// than it, and each cell's text its caption's start cut with "...". Cells and words in points.
#pragma once

#include "tests/support/PdfWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace snaptest
{
struct PointBox
{
    double left = 0, top = 0, right = 0, bottom = 0;
};

// captions[i % captions.size()] is cell i's; a caption may stand up to below points under its
// cell's bottom.
inline void ExpectCaptionsCutInTheirCells(const std::vector<PdfWord>& words,
                                          const std::vector<PointBox>& cells,
                                          const std::vector<std::string>& captions, double below = 0)
{
    ASSERT_FALSE(words.empty());
    std::vector<std::string> read(cells.size());
    for (const PdfWord& word : words)
    {
        const double x = (word.xMin + word.xMax) / 2, y = (word.yMin + word.yMax) / 2;
        size_t in = cells.size();
        for (size_t i = 0; i < cells.size(); ++i)
            if (x >= cells[i].left && x < cells[i].right && y >= cells[i].top && y < cells[i].bottom + below)
                in = i;
        ASSERT_LT(in, cells.size()) << word.text << " at " << word.xMin << "," << word.yMin;
        EXPECT_GE(word.xMin, cells[in].left - 0.5) << word.text;
        EXPECT_LE(word.xMax, cells[in].right + 0.5) << word.text;
        read[in] += (read[in].empty() ? "" : " ") + word.text;
    }
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const std::string& caption = captions[i % captions.size()];
        SCOPED_TRACE(caption);
        EXPECT_EQ(read[i].substr(0, 6), caption.substr(0, 6)) << read[i];
        ASSERT_GE(read[i].size(), 3u);
        EXPECT_EQ(read[i].substr(read[i].size() - 3), "...") << read[i];
    }
}
} // namespace snaptest
