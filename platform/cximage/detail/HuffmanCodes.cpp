/*
 * Turns symbol counts into code lengths within a limit, and lengths into the bit patterns to
 * write. The used symbols are sorted by count, optimal lengths are computed on that order,
 * overlong ones are cut back, and the lengths are dealt out again in the same order. The codes
 * follow from the lengths alone, so a reader given just the lengths can rebuild them.
 */
#include "platform/cximage/detail/HuffmanCodes.h"

#include <algorithm>
#include <array>

namespace cximage
{
namespace
{
constexpr size_t kMaxSymbols = 288;

// Moffat and Katajainen's in-place computation of minimum-redundancy code lengths: a holds
// the counts in ascending order and is left holding each one's length.
void MinimumRedundancy(uint32_t* a, size_t n)
{
    if (n == 1)
    {
        a[0] = 1;
        return;
    }
    // Below root the array holds parent indexes, from root to next the weights of merged trees,
    // from leaf on the counts not yet merged. Weights add up in 32 bits, so the counts' total must
    // fit.
    a[0] += a[1];
    size_t root = 0, leaf = 2;
    for (size_t next = 1; next + 1 < n; ++next)
    {
        if (leaf >= n || a[root] < a[leaf])
        {
            a[next] = a[root];
            a[root++] = static_cast<uint32_t>(next);
        }
        else
            a[next] = a[leaf++];
        if (leaf >= n || (root < next && a[root] < a[leaf]))
        {
            a[next] += a[root];
            a[root++] = static_cast<uint32_t>(next);
        }
        else
            a[next] += a[leaf++];
    }
    a[n - 2] = 0;
    // A parent lies at a higher index than its children, so its depth is ready when theirs is
    // computed. Counts 1, 1, 2, 4 give inner depths 2, 1, 0.
    for (size_t next = n - 2; next-- > 0;)
        a[next] = a[a[next]] + 1;
    long avail = 1, used = 0, depth = 0;
    long rootAt = static_cast<long>(n) - 2, nextAt = static_cast<long>(n) - 1;
    while (avail > 0)
    {
        while (rootAt >= 0 && a[rootAt] == static_cast<uint32_t>(depth))
        {
            ++used;
            --rootAt;
        }
        // Nodes of this level that are not inner ones are leaves; filling from the back gives the
        // largest counts the shortest codes: 3, 3, 2, 1 for the counts above.
        while (avail > used)
        {
            a[nextAt--] = static_cast<uint32_t>(depth);
            --avail;
        }
        avail = 2 * used;
        ++depth;
        used = 0;
    }
}
} // namespace

void HuffmanLengths(const uint32_t* counts, size_t n, unsigned maxBits, uint8_t* lengths)
{
    std::array<uint16_t, kMaxSymbols> symbols;
    size_t used = 0;
    for (size_t i = 0; i < n; ++i)
    {
        lengths[i] = 0;
        if (counts[i])
            symbols[used++] = static_cast<uint16_t>(i);
    }
    // Unused symbols made up to two, counted as rare.
    for (size_t i = 0; i < n && used < 2; ++i)
        if (!counts[i])
            symbols[used++] = static_cast<uint16_t>(i);
    if (used == 0)
        return;
    auto count = [&](uint16_t s) { return std::max<uint32_t>(counts[s], 1); };
    std::sort(symbols.begin(), symbols.begin() + long(used),
              [&](uint16_t a, uint16_t b) { return count(a) != count(b) ? count(a) < count(b) : a < b; });
    std::array<uint32_t, kMaxSymbols> a;
    for (size_t i = 0; i < used; ++i)
        a[i] = count(symbols[i]);
    MinimumRedundancy(a.data(), used);

    // Too long codes made maxBits long, then codes moved one level down until the lengths
    // describe a complete code again (as miniz and zlib do).
    std::array<uint32_t, kMaxSymbols + 1> perLength{};
    for (size_t i = 0; i < used; ++i)
        ++perLength[std::min<uint32_t>(a[i], maxBits)];
    uint64_t total = 0;
    for (unsigned len = 1; len <= maxBits; ++len)
        total += uint64_t(perLength[len]) << (maxBits - len);
    // Each round keeps the number of codes and lowers total by one. With maxBits 3, lengths 1, 2,
    // 3, 4, 4 are clamped to 1, 2, 3, 3, 3 (total 9 of 8); one round makes them 1, 3, 3, 3, 3.
    while (total > (uint64_t(1) << maxBits))
    {
        --perLength[maxBits];
        for (unsigned len = maxBits - 1; len > 0; --len)
            if (perLength[len])
            {
                --perLength[len];
                perLength[len + 1] += 2;
                break;
            }
        --total;
    }
    // The rarest symbols take the longest codes.
    size_t at = 0;
    for (unsigned len = maxBits; len > 0; --len)
        for (uint32_t k = 0; k < perLength[len]; ++k)
            lengths[symbols[at++]] = static_cast<uint8_t>(len);
}

void HuffmanCodes(const uint8_t* lengths, size_t n, uint16_t* codes)
{
    std::array<uint16_t, 17> perLength{}, next{};
    for (size_t i = 0; i < n; ++i)
        ++perLength[lengths[i]];
    // Unused symbols take no code space; counted here, they would shift the first code of each
    // length.
    perLength[0] = 0;
    uint16_t code = 0;
    for (unsigned len = 1; len <= 16; ++len)
    {
        code = static_cast<uint16_t>((code + perLength[len - 1]) << 1);
        next[len] = code;
    }
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned len = lengths[i];
        if (!len)
        {
            codes[i] = 0;
            continue;
        }
        uint16_t c = next[len]++, reversed = 0;
        for (unsigned b = 0; b < len; ++b, c >>= 1)
            reversed = static_cast<uint16_t>(reversed << 1 | (c & 1));
        codes[i] = reversed;
    }
}
} // namespace cximage
