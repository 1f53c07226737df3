// What every benchmark prints of its runs: the median, with the fastest and the slowest run
// beside it, so that a figure taken on a busy machine shows how far its runs spread.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct RunSpread
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// The middle run (the upper of the two middle ones for an even count); all 0 without runs.
inline RunSpread Spread(std::vector<double> runs)
{
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

inline double Median(const std::vector<double>& runs)
{
    return Spread(runs).median;
}

// "12.3 (11.9-14.0)" with the given printf precision.
inline std::string SpreadText(const std::vector<double>& runs, int decimals = 1)
{
    const RunSpread s = Spread(runs);
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.min, decimals,
                  s.max);
    return text;
}
