/*
 * Packs a list of paths into one fixed-size block and unpacks it at the other end. The sender
 * escapes and joins the paths, then encodes the text and cuts it at a path boundary; the receiver
 * copies the block into its own buffer, finds the end of the text and splits it. The comma is the
 * separator, so escaping comes before joining, and unescaping happens while splitting.
 */
#include "capture/HandOverBlock.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cstring>

std::wstring BuildHandOverText(const std::vector<std::wstring>& paths)
{
    std::wstring text;
    for (const std::wstring& path : paths)
    {
        for (wchar_t c : path)
        {
            if (c == L'%')
                text += L"%25";
            else if (c == L',')
                text += L"%2C";
            else
                text += c;
        }
        text += L',';
    }
    return text;
}

std::vector<std::wstring> SplitHandOverText(const std::wstring& text)
{
    std::vector<std::wstring> paths;
    std::wstring path;
    auto flush = [&]
    {
        if (!path.empty())
            paths.push_back(path);
        path.clear();
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (c == L',')
            flush();
        else if (c == L'%' && i + 2 < text.size() && text[i + 1] == L'2' &&
                 (text[i + 2] == L'5' || text[i + 2] == L'C' || text[i + 2] == L'c'))
        {
            // An escaped comma joins the path without a flush: "a%2Cb,c" gives "a,b" and "c".
            path += text[i + 2] == L'5' ? L'%' : L',';
            i += 2;
        }
        else
            path += c;
    }
    flush();
    return paths;
}

std::vector<BYTE> BuildHandOverBlock(const std::wstring& text, std::vector<std::wstring>* leftOut)
{
    std::vector<BYTE> block(kHandOverBlockSize, 0);
    std::u16string units = snap::Utf16FromWide(text);
    // One unit is kept back for the zero: 133,120 bytes are 66,560 units, 66,559 of them for text.
    const size_t room = kHandOverBlockSize / 2 - 1;
    if (leftOut)
        leftOut->clear();
    if (units.size() > room)
    {
        // The search starts at the last unit that fits; with no comma up to there, nothing is
        // sent.
        const size_t comma = units.rfind(u',', room - 1);
        units.resize(comma == std::u16string::npos ? 0 : comma + 1);
        if (leftOut)
        {
            // The same number of commas in the text itself: it holds no more than its units do.
            size_t kept = std::count(units.begin(), units.end(), u',');
            size_t at = 0;
            while (kept > 0 && at < text.size())
                if (text[at++] == L',')
                    --kept;
            *leftOut = SplitHandOverText(text.substr(at));
        }
    }
    for (size_t i = 0; i < units.size(); ++i)
    {
        block[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
        block[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
    }
    return block;
}

std::wstring ReadHandOverBlock(const COPYDATASTRUCT* block)
{
    if (!block || !block->lpData || block->cbData == 0)
        return std::wstring();
    // Zero-filled, so that an odd size pairs its last byte with a zero high byte.
    std::vector<BYTE> copy(kHandOverBlockSize, 0);
    std::memcpy(copy.data(), block->lpData, std::min<size_t>(block->cbData, copy.size()));
    size_t units = 0;
    while (units < copy.size() / 2 && (copy[2 * units] || copy[2 * units + 1]))
        ++units;
    return snap::WideFromUtf16LeBytes(copy.data(), 2 * units);
}
