/*
 * Keeps a registry tree in memory and turns it into line-based text and back. Each node owns its
 * children in a map keyed by the case-folded name, while the node itself keeps the name as spelt.
 * Writing emits a header, then for each key a K record followed by its V records, parents before
 * children. Reading applies a V record to the key of the K record last accepted, so the order of
 * lines carries meaning. Teardown, copying and writing walk the tree with explicit stacks instead
 * of recursion, so depth costs heap and not call stack.
 */
#include "platform/win32/headless/detail/RegistryHive.h"

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace snap::registry
{
std::wstring FoldCase(std::wstring_view name)
{
    std::wstring out(name);
    for (auto& c : out)
        c = ToLowerChar(c);
    return out;
}

namespace
{
// The folded name in a buffer of the thread's: look-ups run by the thousand in a scan.
const std::wstring& FoldedName(std::wstring_view name)
{
    // One buffer per thread: the returned reference holds only until the next call on the same
    // thread, which overwrites it.
    thread_local std::wstring folded;
    folded.assign(name);
    // ASCII is folded inline, sparing a call to ToLowerChar for each such character.
    for (auto& c : folded)
        c = c < 0x80 ? (c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c)
                     : ToLowerChar(c);
    return folded;
}
} // namespace

// The result still belongs to this node's map; null means there is no such child.
Node* Node::Child(std::wstring_view childName) const
{
    const auto it = children.find(FoldedName(childName));
    return it == children.end() ? nullptr : it->second.get();
}

Node* Node::ChildOrCreate(std::wstring_view childName, bool* created)
{
    const std::wstring& folded = FoldedName(childName);
    // lower_bound gives the first key not less than the folded name, so one search both tells
    // whether the child exists and supplies the hint for inserting it.
    auto it = children.lower_bound(folded);
    const bool missing = it == children.end() || it->first != folded;
    if (created)
        *created = missing;
    if (missing)
    {
        auto node = std::make_unique<Node>();
        // The spelling of the first creation is kept: asking later for "SOFTWARE" finds the node
        // made as "Software" and leaves its name alone.
        node->name = childName;
        it = children.emplace_hint(it, folded, std::move(node));
    }
    return it->second.get();
}

// Linear, in stored order. The pointer goes into the values vector, so adding or removing values
// may leave it dangling.
Value* Node::FindValue(std::wstring_view valueName)
{
    for (auto& v : values)
        if (CompareNoCase(v.name, valueName) == 0)
            return &v;
    return nullptr;
}

// The destructor of a child would otherwise run inside its parent's: a deep tree must not
// cost a frame per level.
Node::~Node()
{
    // Each descendant is moved into this list before its parent dies, so the destructor that runs
    // for it finds no children and returns at once.
    std::vector<std::unique_ptr<Node>> pending;
    for (auto& [key, child] : children)
        pending.push_back(std::move(child));
    children.clear();
    while (!pending.empty())
    {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& [key, child] : node->children)
            pending.push_back(std::move(child));
        // The map still holds entries whose pointers were moved out. Left there, the node's own
        // destructor would queue those nulls and dereference them.
        node->children.clear();
    }
}

// Deep copy of the whole subtree. Every pair on the stack joins a source node to its already
// allocated copy, whose fields are still to be filled.
std::unique_ptr<Node> Node::Clone() const
{
    auto copy = std::make_unique<Node>();
    std::vector<std::pair<const Node*, Node*>> pending{{this, copy.get()}};
    while (!pending.empty())
    {
        // Taken by value, because pop_back destroys the element.
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->name = from->name;
        to->className = from->className;
        to->lastWrite = from->lastWrite;
        to->values = from->values;
        for (const auto& [key, child] : from->children)
        {
            // The key is already folded, so it is reused as it stands.
            auto& slot = to->children[key];
            slot = std::make_unique<Node>();
            pending.emplace_back(child.get(), slot.get());
        }
    }
    return copy;
}

// Empty parts are dropped: "\A\\B\" gives A and B, and an empty path gives no parts, which
// ParseHive takes as the root.
std::vector<std::wstring> SplitKeyPath(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    parts.reserve(static_cast<size_t>(std::count(path.begin(), path.end(), L'\\')) + 1);
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

namespace
{
const char* kHex = "0123456789ABCDEF";

// The field escape without its "=". Escaping is per byte, so the escaped path of a key
// is its parent's escaped path, "\\" and its own escaped name.
std::string Escaped(std::string_view bytes)
{
    // Spaces, control bytes and "%" must not appear raw, since records split on spaces and
    // newlines: "a b" becomes "a%20b". The backslash stays raw and so keeps separating keys.
    std::string out;
    for (unsigned char c : bytes)
    {
        if (c > 0x20 && c < 0x7F && c != '%')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Escaped(std::wstring_view text)
{
    return Escaped(std::string_view(Utf8FromWide(text)));
}

// The "=" keeps an empty text visible as a field; Fields would otherwise drop it and the field
// count would be wrong.
std::string Field(std::wstring_view text)
{
    return "=" + Escaped(text);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses Field. On false, out may hold the part decoded so far.
bool Unescape(std::string_view field, std::string& out)
{
    out.clear();
    if (field.empty() || field[0] != '=')
        return false;
    for (size_t i = 1; i < field.size(); ++i)
    {
        if (field[i] != '%')
        {
            out += field[i];
            continue;
        }
        // Both digits must be there: in "=%4" the "%" is at 1 and the size is 3, so it is refused.
        if (i + 2 >= field.size())
            return false;
        const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Two digits per byte; an empty text is valid and gives empty data.
bool ParseHexData(std::string_view hex, std::vector<uint8_t>& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

// The number must fill the whole text: "12x" fails because parsing stops early, and empty or
// overflowing input fails through the error code.
template <typename T> bool ParseNumber(std::string_view s, T& value)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Runs of spaces count as one, so no returned field is empty and callers may read its first
// character. The views point into line.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < line.size())
    {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Appends the records of one key; false when they would take out past maxBytes.
bool SerializeKey(const Node& node, const std::string& escapedPath, size_t maxBytes, std::string& out)
{
    // Appended piece by piece: a long path is copied once, never through a temporary.
    out += "K =";
    out += escapedPath;
    out += " =";
    out += std::to_string(node.lastWrite);
    out += ' ';
    out += Field(node.className);
    out += '\n';
    // From here on out.size() is at most maxBytes, which keeps the subtraction in the value check
    // below from wrapping.
    if (out.size() > maxBytes)
        return false;
    for (const Value& v : node.values)
    {
        // With maxBytes 100, 60 bytes written and a head of 12, 14 data bytes need 60 + 12 + 28 +
        // 1 = 101 and are refused. Comparing with half the remaining room first keeps the doubling
        // from overflowing.
        std::string head = "V " + Field(v.name) + " =" + std::to_string(v.type) + " =";
        // Checked before the data is spelt out, so a huge value costs no huge text.
        if (v.data.size() > (maxBytes - out.size()) / 2 ||
            out.size() + head.size() + v.data.size() * 2 + 1 > maxBytes)
            return false;
        out += head;
        for (uint8_t b : v.data)
        {
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        out += '\n';
    }
    return true;
}
} // namespace

// On false, out holds a cut-off text that must not be used as a hive. The root is written with an
// empty path; its name is not stored.
bool SerializeHive(const Node& root, size_t maxBytes, std::string& out)
{
    out = "snapcrest-registry 1\n";
    std::string path;
    if (!SerializeKey(root, path, maxBytes, out))
        return false;
    // Depth first, children in map order; path holds the escaped path of the key being
    // written, so that a deep key costs no more than copying its path.
    struct Frame
    {
        const Node* node;
        std::map<std::wstring, std::unique_ptr<Node>>::const_iterator next;
        size_t pathLength;
    };
    std::vector<Frame> stack{{&root, root.children.begin(), 0}};
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next == top.node->children.end())
        {
            stack.pop_back();
            continue;
        }
        const Node& child = *top.next->second;
        ++top.next;
        // Cuts off the previous sibling's part: after "A\B", the frame of A restores "A", and its
        // next child C makes "A\C".
        path.resize(top.pathLength);
        if (!path.empty())
            path += '\\';
        path += Escaped(child.name);
        if (!SerializeKey(child, path, maxBytes, out))
            return false;
        // push_back may move the frames and leave top dangling, so its iterator was advanced
        // before this point.
        stack.push_back({&child, child.children.begin(), path.size()});
    }
    return true;
}

// The limit is the largest size a string can have, so the result needs no check.
std::string SerializeHive(const Node& root)
{
    std::string out;
    SerializeHive(root, std::string().max_size(), out);
    return out;
}

// Returns a tree, not null, even for empty text; lines that do not parse are skipped.
std::unique_ptr<Node> ParseHive(std::string_view text)
{
    auto root = std::make_unique<Node>();
    Node* current = nullptr;
    size_t pos = 0;
    bool first = true;
    std::string a, b;
    // Maps each node to its folded value names and their positions in values. The positions stay
    // right because values are only appended or replaced in place here.
    std::unordered_map<const Node*, std::unordered_map<std::wstring, size_t>> valueIndex;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first)
        {
            // Only the first line may be the header; if it is something else, it is read as a
            // record.
            first = false;
            if (line == "snapcrest-registry 1")
                continue;
        }
        const auto f = Fields(line);
        if (f.size() == 4 && f[0] == "K" && Unescape(f[1], a) && Unescape(f[3], b))
        {
            uint64_t time = 0;
            if (f[2][0] != '=' || !ParseNumber(f[2].substr(1), time))
            {
                // Without this reset, the values following the refused key would land in the key
                // before it.
                current = nullptr;
                continue;
            }
            const auto parts = SplitKeyPath(WideFromUtf8(a));
            if (parts.size() > kMaxKeyDepth ||
                std::any_of(parts.begin(), parts.end(),
                            [](const std::wstring& part) { return part.size() > kMaxKeyNameLength; }))
            {
                current = nullptr;
                continue;
            }
            // Missing parents are created on the way with default fields. A path met again reaches
            // the same node, so its time and class are replaced and its values added to.
            Node* node = root.get();
            for (const auto& part : parts)
                node = node->ChildOrCreate(part);
            node->lastWrite = time;
            node->className = WideFromUtf8(b);
            current = node;
        }
        else if (f.size() == 4 && f[0] == "V" && current && Unescape(f[1], a))
        {
            Value v;
            v.name = WideFromUtf8(a);
            // A bad value is dropped alone; current stays, so the key's next values are still
            // read.
            if (v.name.size() > kMaxValueNameLength || f[2][0] != '=' ||
                !ParseNumber(f[2].substr(1), v.type) || f[3][0] != '=' ||
                !ParseHexData(f[3].substr(1), v.data))
                continue;
            // A later record of the same name replaces the earlier one; the index keeps
            // a key of many values from costing a scan per value.
            const auto [at, added] =
                valueIndex[current].try_emplace(FoldCase(v.name), current->values.size());
            // The index was stored as the size before the append, which is exactly the position
            // the new value takes.
            if (added)
                current->values.push_back(std::move(v));
            else
                current->values[at->second] = std::move(v);
        }
    }
    return root;
}
} // namespace snap::registry
