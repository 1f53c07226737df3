// The in-memory tree of one registry hive and its file form.
// File form, UTF-8 text, one record a line, every field written as "=" + the field with
// bytes outside 0x21..0x7E and "%" percent-encoded:
//   snapcrest-registry 1
//   K =<key path, components joined by "\"> =<last write, FILETIME decimal> =<class>
//   V =<value name> =<type decimal> =<data as hex>
// A V record belongs to the K record before it; the root key has the empty path.
// Parsing never fails: unreadable records are skipped, lengths are bounded by the input.
// The limits of Windows hold here too (kMaxKeyDepth, kMaxKeyNameLength,
// kMaxValueNameLength): a record beyond them is skipped as unreadable, and the registry
// functions refuse to create what could not be read back. No walk of the tree recurses, so
// a tree of any depth built in memory is destroyed and copied on a bounded stack.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace snap::registry
{
constexpr size_t kMaxKeyDepth = 512;          // components of a key path below the root
constexpr size_t kMaxKeyNameLength = 255;     // characters of one component
constexpr size_t kMaxValueNameLength = 16383; // characters

struct Value
{
    std::wstring name;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct Node
{
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    std::wstring name;
    std::wstring className;
    uint64_t lastWrite = 0;
    std::vector<Value> values;
    // Keyed by the lower-case name: case-blind lookup and alphabetical enumeration.
    std::map<std::wstring, std::unique_ptr<Node>> children;

    Node* Child(std::wstring_view name) const;
    // The child of that name, created when missing (created set accordingly).
    Node* ChildOrCreate(std::wstring_view name, bool* created = nullptr);
    Value* FindValue(std::wstring_view name);
    std::unique_ptr<Node> Clone() const;
};

std::wstring FoldCase(std::wstring_view name);
// Components of a key path; empty components (doubled, leading or final "\") are dropped.
std::vector<std::wstring> SplitKeyPath(std::wstring_view path);

std::string SerializeHive(const Node& root);
// As above, but gives false (out unspecified) as soon as the text would pass maxBytes,
// without building more than that.
bool SerializeHive(const Node& root, size_t maxBytes, std::string& out);
std::unique_ptr<Node> ParseHive(std::string_view text);
} // namespace snap::registry
