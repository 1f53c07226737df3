/*
 * Gives pugixml documents the face of MSXML's DOM classes, with wide strings outside and UTF-8
 * inside. Nodes, lists and attribute maps are light handles: raw pugixml pointers beside a shared
 * pointer to the Tree that owns the memory, so a handle keeps its tree alive after the document
 * has loaded another. Loading runs from bytes or text through decoding, parsing and a depth check
 * into a fresh Tree, which replaces the old one at the end. Load failures come back as
 * VARIANT_FALSE with a parse error to query, while misuse and lack of memory are raised as COM
 * errors.
 */
#include "platform/msxml/XmlDom.h"

#include "platform/msxml/detail/XmlEncoding.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <pugixml.hpp>

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace snap::xml
{
// Shared by the document and the handles made from it. Both halves live and die together, so a
// detached element stays usable as long as some handle holds the tree.
struct Tree
{
    pugi::xml_document doc;
    // Elements made or removed that have no place in doc; the document's all the same.
    pugi::xml_document loose;
};
} // namespace snap::xml

namespace
{
using snap::xml::NodeRef;
using snap::xml::Tree;
using namespace MSXML2;

// Checked against the file's size before the buffer is allocated; text given to loadXML does not
// pass this check.
constexpr size_t kMaxDocumentBytes = 32u << 20;
constexpr int kMaxElementDepth = 256;
// The default flags drop declarations, comments, processing instructions and the doctype, so they
// are asked for here. Text made of white space alone between tags is still dropped, as the default
// has it.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                 pugi::parse_pi | pugi::parse_doctype;
constexpr DWORD kErrorFileTooLarge = 223; // ERROR_FILE_TOO_LARGE
constexpr long kParseFailed = static_cast<long>(0xC00CE500);
// The XPath engine refuses expressions nested deeper than 1024, and counts every argument
// of a function as one level.
constexpr size_t kMaxLiteralRuns = 500;

// Collects the pieces pugixml hands out while it serialises, so that the result ends up in one
// string.
struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Turns the library's failures into the COM errors our callers catch.
template <class F> auto Guarded(F&& f) -> decltype(f())
{
    // Other exceptions, among them COM errors raised inside f, pass through unchanged. The
    // handlers return no value, so the calls in them have to throw.
    try
    {
        return f();
    }
    catch (const pugi::xpath_exception& e)
    {
        _com_issue_errorex(E_FAIL, L"XPath: " + snap::WideFromUtf8(e.what()));
    }
    catch (const std::bad_alloc&)
    {
        _com_issue_error(E_OUTOFMEMORY);
    }
}

// Refuses U+0000 because the results go to pugixml as C strings, which would silently end at the
// first zero. Callers convert before they touch the tree, so refused text changes nothing.
std::string Utf8Checked(const _bstr_t& text)
{
    if (text.view().find(L'\0') != std::wstring_view::npos)
        _com_issue_errorex(E_INVALIDARG, L"XML text cannot hold the character U+0000.");
    return snap::Utf8FromWide(text.view());
}

// A null pointer gives an empty string.
_bstr_t Wide(const char* utf8)
{
    return _bstr_t(std::wstring_view(snap::WideFromUtf8(utf8 ? utf8 : "")));
}

// Makes a new handle on each call. Two handles can stand for the same node, so comparing their
// pointers does not tell whether the nodes are the same.
IXMLDOMNodePtr MakeNode(const std::shared_ptr<Tree>& tree, NodeRef ref)
{
    return IXMLDOMNodePtr(std::make_shared<IXMLDOMNode>(tree, ref));
}

// An XML name as far as ASCII goes: a letter, "_" or ":" first, then also digits, "-" and
// "."; characters beyond ASCII are taken as name characters.
bool IsElementName(const std::string& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and the last test would miss them.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool start =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        // Digits, "-" and "." are refused in first place only: "a-1" passes, "1a" and "-a" do not.
        if (!start && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.')))
            return false;
    }
    return true;
}

// A null attribute pointer marks the reference as one to the node itself. References to attributes
// carry both pointers, the node then being the owning element.
NodeRef RefOf(pugi::xml_node n)
{
    return NodeRef{n.internal_object(), nullptr};
}

// The node after n in document order inside root's subtree, or an empty node.
pugi::xml_node NextInSubtree(pugi::xml_node n, pugi::xml_node root)
{
    // Start a walk by passing root as n. For a root holding a and c, with b inside a, the calls
    // give a, b, c and then an empty node. A root without children gives an empty node at once,
    // because the loop below does not run for n == root.
    if (n.first_child())
        return n.first_child();
    // Climbs until an ancestor has a next sibling. Stopping at root keeps the walk from going on
    // into root's own siblings.
    while (n && n != root)
    {
        if (n.next_sibling())
            return n.next_sibling();
        n = n.parent();
    }
    return pugi::xml_node();
}

// Escapes for a value set in double quotes, which is why the single quote stays as it is. Line
// breaks and tabs become character references because an XML parser would otherwise read them back
// as spaces.
std::string EscapedAttribute(const char* value)
{
    std::string out;
    for (const char* p = value; *p; ++p)
    {
        switch (*p)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Reads a whole regular file, refusing more than the cap before allocating.
DWORD ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    const int fd = open(snap::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return snap::Win32ErrorFromErrno(errno);
    struct stat st;
    DWORD error = ERROR_SUCCESS;
    // The type and size come from the open descriptor, not from the path, so they belong to the
    // very file that is read below.
    if (fstat(fd, &st) != 0)
        error = snap::Win32ErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode))
        error = ERROR_ACCESS_DENIED;
    else if (static_cast<unsigned long long>(st.st_size) > kMaxDocumentBytes)
        error = kErrorFileTooLarge;
    else
    {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            // A read interrupted by a signal has moved nothing and is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                error = snap::Win32ErrorFromErrno(errno);
                break;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        // A file that shrank meanwhile ends the loop early; the buffer is cut to what was really
        // read.
        bytes.resize(done);
        // A file that grew while it was read is read no further than the cap.
        char extra;
        // One byte past the size that fstat gave is enough for this error, even when the file is
        // still far below the cap.
        if (error == ERROR_SUCCESS && read(fd, &extra, 1) > 0)
            error = kErrorFileTooLarge;
    }
    // The branches above meet here, and errno has been translated before close could change it.
    close(fd);
    return error;
}

std::wstring ReadErrorText(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return L"The system cannot locate the object specified.";
    case ERROR_ACCESS_DENIED:
        return L"Access is denied.";
    case kErrorFileTooLarge:
        return L"The file is too large to be read as an XML document.";
    default:
        return L"The file could not be read.";
    }
}

IXMLDOMParseError::Info MakeParseError(long code, std::wstring reason, std::string_view text, size_t offset,
                                       const std::wstring& url)
{
    IXMLDOMParseError::Info info;
    info.errorCode = code;
    info.reason = std::move(reason);
    info.url = url;
    if (offset > text.size())
        offset = text.size();
    // The search starts one before offset, so an offset on a line break belongs to the line it
    // ends. Without an earlier break, npos + 1 wraps to 0, the start of the text.
    const size_t lineStart = offset == 0 ? 0 : (text.rfind('\n', offset - 1) + 1);
    size_t lineEnd = text.find('\n', offset);
    if (lineEnd == std::string_view::npos)
        lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // Drops the CR of a CRLF line end from the quoted line.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    info.srcText = snap::WideFromUtf8(line);
    size_t lines = 1;
    for (size_t i = 0; i < lineStart; ++i)
        lines += text[i] == '\n';
    info.line = static_cast<long>(lines);
    info.linepos =
        static_cast<long>(snap::WideFromUtf8(text.substr(lineStart, offset - lineStart)).size()) + 1;
    info.filepos = static_cast<long>(snap::WideFromUtf8(text.substr(0, offset)).size());
    return info;
}

// The first element nested deeper than the limit, or an empty node.
pugi::xml_node TooDeep(const pugi::xml_document& doc)
{
    pugi::xml_node root = doc;
    pugi::xml_node n = root.first_child();
    // The document's own children count as depth 1, so 256 nested elements pass and the 257th is
    // returned.
    int depth = 1;
    while (n)
    {
        if (n.type() == pugi::node_element && depth > kMaxElementDepth)
            return n;
        if (n.first_child())
        {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Goes up until a node has a next sibling, lowering depth at each step. Reaching the
        // document means that the whole tree has been seen.
        while (n && !n.next_sibling())
        {
            n = n.parent();
            --depth;
            if (n == root)
                return pugi::xml_node();
        }
        if (n)
            n = n.next_sibling();
    }
    return pugi::xml_node();
}

// A zero inside the name is refused because the path is later passed on as a C string, which would
// name a different, shorter path. This raises an error rather than setting the parse error.
std::wstring RequirePath(const _variant_t& value)
{
    std::wstring path(_bstr_t(value).view());
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        _com_issue_errorex(E_INVALIDARG, L"No file name was given.");
    return path;
}
} // namespace

namespace MSXML2
{
// --- IXMLDOMNode ---------------------------------------------------------------------

IXMLDOMNode::IXMLDOMNode(std::shared_ptr<Tree> tree, NodeRef ref) : m_tree(std::move(tree)), m_ref(ref) {}

IXMLDOMNode::~IXMLDOMNode() = default;

DOMNodeType IXMLDOMNode::GetnodeType() const
{
    // Must come first: an attribute's reference also holds its element, whose type would be
    // reported otherwise.
    if (m_ref.attribute)
        return NODE_ATTRIBUTE;
    switch (pugi::xml_node(m_ref.node).type())
    {
    case pugi::node_document:
        return NODE_DOCUMENT;
    case pugi::node_element:
        return NODE_ELEMENT;
    case pugi::node_pcdata:
        return NODE_TEXT;
    case pugi::node_cdata:
        return NODE_CDATA_SECTION;
    case pugi::node_comment:
        return NODE_COMMENT;
    // The XML declaration is a type of its own in pugixml but counts as a processing instruction
    // here; GetnodeName calls it "xml".
    case pugi::node_pi:
    case pugi::node_declaration:
        return NODE_PROCESSING_INSTRUCTION;
    case pugi::node_doctype:
        return NODE_DOCUMENT_TYPE;
    default:
        return NODE_INVALID;
    }
}

_bstr_t IXMLDOMNode::GetnodeName() const
{
    return Guarded(
        [&]() -> _bstr_t
        {
            if (m_ref.attribute)
                return Wide(pugi::xml_attribute(m_ref.attribute).name());
            const pugi::xml_node n(m_ref.node);
            switch (n.type())
            {
            case pugi::node_document:
                return L"#document";
            case pugi::node_pcdata:
                return L"#text";
            case pugi::node_cdata:
                return L"#cdata-section";
            case pugi::node_comment:
                return L"#comment";
            case pugi::node_declaration:
                return L"xml";
            case pugi::node_doctype:
            {
                // pugixml keeps all that follows the DOCTYPE keyword as one value. The name ends
                // at the first blank or "[", so "note SYSTEM ..." gives "note"; if neither occurs,
                // the whole value is the name.
                const std::string value = n.value();
                return Wide(value.substr(0, value.find_first_of(" \t\r\n[")).c_str());
            }
            default:
                return Wide(n.name());
            }
        });
}

// For elements and documents, joins the text and CDATA of the whole subtree in document order,
// leaving out comments and processing instructions: <a>x<b>y</b><!--z--></a> gives "xy". Other
// nodes give their own value.
_bstr_t IXMLDOMNode::Gettext() const
{
    return Guarded(
        [&]() -> _bstr_t
        {
            if (m_ref.attribute)
                return Wide(pugi::xml_attribute(m_ref.attribute).value());
            const pugi::xml_node n(m_ref.node);
            if (n.type() != pugi::node_element && n.type() != pugi::node_document)
                return Wide(n.value());
            std::string text;
            for (pugi::xml_node c = NextInSubtree(n, n); c; c = NextInSubtree(c, n))
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                    text += c.value();
            return Wide(text.c_str());
        });
}

void IXMLDOMNode::Puttext(const _bstr_t& text)
{
    const std::string value = Utf8Checked(text);
    Guarded(
        [&]
        {
            bool ok = true;
            if (m_ref.attribute)
                ok = pugi::xml_attribute(m_ref.attribute).set_value(value.c_str());
            else
            {
                pugi::xml_node n(m_ref.node);
                switch (n.type())
                {
                // Replaces the whole content, child elements included, with a single text node.
                // Empty text leaves the element without children rather than with an empty text
                // node.
                case pugi::node_element:
                    while (n.first_child())
                        n.remove_child(n.first_child());
                    if (!value.empty())
                        ok = n.append_child(pugi::node_pcdata).set_value(value.c_str());
                    break;
                case pugi::node_pcdata:
                case pugi::node_cdata:
                case pugi::node_comment:
                case pugi::node_pi:
                case pugi::node_doctype:
                    ok = n.set_value(value.c_str());
                    break;
                // Documents and XML declarations end up here.
                default:
                    _com_issue_errorex(E_FAIL, L"This node takes no text.");
                }
            }
            // set_value reports failure by returning false. It does so on an empty node too, so a
            // failed append_child above is also caught here.
            if (!ok)
                _com_issue_error(E_OUTOFMEMORY);
        });
}

_bstr_t IXMLDOMNode::Getxml() const
{
    return Guarded(
        [&]() -> _bstr_t
        {
            if (m_ref.attribute)
            {
                const pugi::xml_attribute a(m_ref.attribute);
                // pugixml prints nodes but not single attributes, so the name="value" form is put
                // together by hand.
                return Wide((std::string(a.name()) + "=\"" + EscapedAttribute(a.value()) + "\"").c_str());
            }
            StringWriter w;
            const pugi::xml_node n(m_ref.node);
            // The flag only stops pugixml from adding a declaration of its own; one that is in the
            // tree is still written. The raw format adds no indentation or line breaks.
            if (n.type() == pugi::node_document)
                static_cast<const pugi::xml_document&>(m_tree->doc)
                    .save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            else
                n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
            return Wide(w.out.c_str());
        });
}

IXMLDOMNodePtr IXMLDOMNode::GetparentNode() const
{
    if (m_ref.attribute)
        return nullptr;
    const pugi::xml_node parent = pugi::xml_node(m_ref.node).parent();
    return parent ? MakeNode(m_tree, RefOf(parent)) : nullptr;
}

// The list is a snapshot: children added later do not appear in it. An attribute gives an empty
// list, not null.
IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes() const
{
    return Guarded(
        [&]
        {
            std::vector<NodeRef> items;
            if (!m_ref.attribute)
                for (pugi::xml_node c = pugi::xml_node(m_ref.node).first_child(); c; c = c.next_sibling())
                    items.push_back(RefOf(c));
            return IXMLDOMNodeListPtr(std::make_shared<IXMLDOMNodeList>(m_tree, std::move(items)));
        });
}

// Null for nodes other than elements. The map keeps the element and walks its attributes on each
// call, so unlike the lists it shows later changes.
IXMLDOMNamedNodeMapPtr IXMLDOMNode::Getattributes() const
{
    if (m_ref.attribute || pugi::xml_node(m_ref.node).type() != pugi::node_element)
        return nullptr;
    return Guarded(
        [&] { return IXMLDOMNamedNodeMapPtr(std::make_shared<IXMLDOMNamedNodeMap>(m_tree, m_ref.node)); });
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& expression) const
{
    const std::string query = Utf8Checked(expression);
    return Guarded(
        [&]
        {
            // Compiling throws on a malformed expression, and evaluating throws when the result is
            // not a node set, as with count(a). Guarded turns both into E_FAIL with the library's
            // message.
            const pugi::xpath_query q(query.c_str());
            // An attribute as context needs its element as well, or steps such as ".." would have
            // no parent to go to.
            const pugi::xpath_node context =
                m_ref.attribute
                    ? pugi::xpath_node(pugi::xml_attribute(m_ref.attribute), pugi::xml_node(m_ref.node))
                    : pugi::xpath_node(pugi::xml_node(m_ref.node));
            pugi::xpath_node_set found = q.evaluate_node_set(context);
            // An evaluated set need not be in document order. Sorting makes item 0 the first match
            // in the document, which selectSingleNode relies on.
            found.sort();
            std::vector<NodeRef> items;
            items.reserve(found.size());
            for (const pugi::xpath_node& x : found)
                items.push_back(x.attribute()
                                    ? NodeRef{x.parent().internal_object(), x.attribute().internal_object()}
                                    : RefOf(x.node()));
            return IXMLDOMNodeListPtr(std::make_shared<IXMLDOMNodeList>(m_tree, std::move(items)));
        });
}

// Evaluates the full query and takes its first item; without a match, Getitem(0) gives null.
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& expression) const
{
    return selectNodes(expression)->Getitem(0);
}

// Finds descendants, not the node itself. Names are compared whole and case-sensitively, prefix
// included, and "*" matches each element. A zero in tagName needs no check, since the full string
// is compared and then equals no name.
IXMLDOMNodeListPtr IXMLDOMNode::getElementsByTagName(const _bstr_t& tagName) const
{
    const std::string tag = snap::Utf8FromWide(tagName.view());
    return Guarded(
        [&]
        {
            std::vector<NodeRef> items;
            const pugi::xml_node n(m_ref.node);
            if (!m_ref.attribute && (n.type() == pugi::node_element || n.type() == pugi::node_document))
                for (pugi::xml_node c = NextInSubtree(n, n); c; c = NextInSubtree(c, n))
                    if (c.type() == pugi::node_element && (tag == "*" || tag == c.name()))
                        items.push_back(RefOf(c));
            return IXMLDOMNodeListPtr(std::make_shared<IXMLDOMNodeList>(m_tree, std::move(items)));
        });
}

IXMLDOMNodePtr IXMLDOMNode::appendChild(const IXMLDOMNodePtr& child)
{
    // A node of another Tree is refused because its pointer belongs to memory that this Tree does
    // not own.
    if (!child || child->m_tree != m_tree || child->m_ref.attribute)
        _com_issue_errorex(E_INVALIDARG, L"The node cannot be placed in this document.");
    return Guarded(
        [&]
        {
            pugi::xml_node parent(m_ref.node);
            const pugi::xml_node moved(child->m_ref.node);
            const bool toDocument = parent.type() == pugi::node_document;
            if (m_ref.attribute || (parent.type() != pugi::node_element && !toDocument) ||
                moved.type() == pugi::node_document)
                _com_issue_errorex(E_FAIL, L"This node takes no children.");
            // A document holds one element at most. Appending that same element again is allowed
            // and moves it to the end.
            if (toDocument && moved.type() == pugi::node_element)
                for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
                    if (c.type() == pugi::node_element && c != moved)
                        _com_issue_errorex(E_FAIL, L"The document has its element already.");
            // Starts at the parent itself, so appending a node to itself is refused as well as
            // appending it to one of its descendants. Either would make a cycle.
            for (pugi::xml_node up = parent; up; up = up.parent())
                if (up == moved)
                    _com_issue_errorex(E_INVALIDARG, L"A node cannot be placed below itself.");
            pugi::xml_node placed;
            if (moved.root() == m_tree->loose)
            {
                // pugixml moves nodes only inside one document: the loose one is copied over.
                placed = parent.append_copy(moved);
                if (placed)
                    m_tree->loose.remove_child(moved);
            }
            else
                placed = parent.append_move(moved);
            if (!placed)
                _com_issue_error(E_OUTOFMEMORY);
            // After a copy the old loose node is gone, so the caller's handle has to follow to the
            // node now in place.
            child->m_ref = RefOf(placed);
            return child;
        });
}

// Takes a direct child out and leaves the caller's handle usable: it then refers to a copy kept in
// loose, which appendChild can place again.
IXMLDOMNodePtr IXMLDOMNode::removeChild(const IXMLDOMNodePtr& child)
{
    if (!child || child->m_tree != m_tree || child->m_ref.attribute || m_ref.attribute ||
        pugi::xml_node(child->m_ref.node).parent() != pugi::xml_node(m_ref.node))
        _com_issue_errorex(E_INVALIDARG, L"The node is not a child of this node.");
    return Guarded(
        [&]
        {
            const pugi::xml_node removed(child->m_ref.node);
            // The copy comes before the removal, so running out of memory here leaves the document
            // as it was.
            const pugi::xml_node kept = m_tree->loose.append_copy(removed);
            if (!kept)
                _com_issue_error(E_OUTOFMEMORY);
            pugi::xml_node(m_ref.node).remove_child(removed);
            child->m_ref = RefOf(kept);
            return child;
        });
}

// Both strings are converted first, so text that is refused leaves the element unchanged.
void IXMLDOMNode::setAttribute(const _bstr_t& name, const _variant_t& value)
{
    const std::string key = Utf8Checked(name);
    const std::string text = Utf8Checked(_bstr_t(value));
    Guarded(
        [&]
        {
            pugi::xml_node element(m_ref.node);
            if (m_ref.attribute || element.type() != pugi::node_element)
                _com_issue_errorex(E_FAIL, L"Only elements have attributes.");
            if (!IsElementName(key))
                _com_issue_errorex(E_INVALIDARG, L"This is no attribute name.");
            // An existing attribute is reused, which keeps its place and prevents a second one of
            // the same name.
            pugi::xml_attribute a = element.attribute(key.c_str());
            if (!a)
                a = element.append_attribute(key.c_str());
            if (!a || !a.set_value(text.c_str()))
                _com_issue_error(E_OUTOFMEMORY);
        });
}

// --- lists ---------------------------------------------------------------------------

IXMLDOMNodeList::IXMLDOMNodeList(std::shared_ptr<Tree> tree, std::vector<NodeRef> items)
    : m_tree(std::move(tree)), m_items(std::move(items))
{
}

// An index out of range gives null rather than an error.
IXMLDOMNodePtr IXMLDOMNodeList::Getitem(long index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        return nullptr;
    return Guarded([&] { return MakeNode(m_tree, m_items[static_cast<size_t>(index)]); });
}

IXMLDOMNamedNodeMap::IXMLDOMNamedNodeMap(std::shared_ptr<Tree> tree, pugi::xml_node_struct* element)
    : m_tree(std::move(tree)), m_element(element)
{
}

// Counted anew on each call by walking the attributes, so a loop bound that calls this walks them
// each time round.
long IXMLDOMNamedNodeMap::Getlength() const
{
    long n = 0;
    for (pugi::xml_attribute a = pugi::xml_node(m_element).first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

// Walks from the first attribute, so the cost grows with the index; past the end the result is
// null.
IXMLDOMNodePtr IXMLDOMNamedNodeMap::Getitem(long index) const
{
    if (index < 0)
        return nullptr;
    pugi::xml_attribute a = pugi::xml_node(m_element).first_attribute();
    for (long i = 0; a && i < index; ++i)
        a = a.next_attribute();
    if (!a)
        return nullptr;
    return Guarded([&] { return MakeNode(m_tree, NodeRef{m_element, a.internal_object()}); });
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name) const
{
    // The lookup takes a C string, so "id" followed by a zero and more text would wrongly find
    // "id".
    if (name.view().find(L'\0') != std::wstring_view::npos)
        return nullptr;
    const std::string key = snap::Utf8FromWide(name.view());
    const pugi::xml_attribute a = pugi::xml_node(m_element).attribute(key.c_str());
    if (!a)
        return nullptr;
    return Guarded([&] { return MakeNode(m_tree, NodeRef{m_element, a.internal_object()}); });
}

// --- IXMLDOMDocument -----------------------------------------------------------------

IXMLDOMDocument::IXMLDOMDocument() : IXMLDOMNode(std::make_shared<Tree>(), NodeRef{})
{
    // The base is built with an empty reference because the new tree can be reached only once it
    // is stored in m_tree.
    m_ref.node = m_tree->doc.internal_object();
}

// Lets go of the old tree, which lives on while handles or lists from it exist. The tree must be
// replaced before the reference is taken, as the reference points into it.
void IXMLDOMDocument::Reset(std::shared_ptr<Tree> tree)
{
    m_tree = std::move(tree);
    m_ref = NodeRef{m_tree->doc.internal_object(), nullptr};
}

void IXMLDOMDocument::Putasync(VARIANT_BOOL async)
{
    // Switching this off is accepted and does nothing, so code that sets it to false before
    // loading keeps working.
    if (async != VARIANT_FALSE)
        _com_issue_errorex(E_NOTIMPL, L"Documents load synchronously only.");
}

void IXMLDOMDocument::PutvalidateOnParse(VARIANT_BOOL validate)
{
    if (validate != VARIANT_FALSE)
        _com_issue_errorex(E_NOTIMPL, L"Documents are not validated.");
}

// A failed load also drops the content held before: the document is left empty, with info as its
// parse error.
VARIANT_BOOL IXMLDOMDocument::Fail(IXMLDOMParseError::Info info)
{
    Reset(std::make_shared<Tree>());
    m_parseError = std::move(info);
    return VARIANT_FALSE;
}

VARIANT_BOOL IXMLDOMDocument::Parse(std::string_view bytes, const std::wstring& url)
{
    std::string utf8;
    const snap::xml::DecodeResult decoded = Guarded([&] { return snap::xml::DecodeXmlBytes(bytes, utf8); });
    // On failure utf8 holds the text to quote from, and errorOffset counts bytes in it rather than
    // in the file, which is what MakeParseError expects.
    if (!decoded.ok)
        return Fail(MakeParseError(kParseFailed, decoded.reason, utf8, decoded.errorOffset, url));
    return ParseText(utf8, url);
}

VARIANT_BOOL IXMLDOMDocument::ParseText(const std::string& utf8, const std::wstring& url)
{
    return Guarded(
        [&]
        {
            // Parsing into a separate tree means that running out of memory leaves both the old
            // document and the old parse error in place.
            auto tree = std::make_shared<Tree>();
            const pugi::xml_parse_result r =
                tree->doc.load_buffer(utf8.data(), utf8.size(), kParseFlags, pugi::encoding_utf8);
            // Thrown so that Guarded raises E_OUTOFMEMORY instead of reporting the text as
            // malformed.
            if (r.status == pugi::status_out_of_memory)
                throw std::bad_alloc();
            if (!r)
            {
                const std::wstring reason = r.status == pugi::status_no_document_element
                                                ? L"XML document must have a top level element."
                                                : snap::WideFromUtf8(r.description()) + L".";
                return Fail(MakeParseError(kParseFailed, reason, utf8, static_cast<size_t>(r.offset), url));
            }
            if (const pugi::xml_node deep = TooDeep(tree->doc))
            {
                // offset_debug gives a negative number when the position is not known; the error
                // then points to the start of the text.
                const ptrdiff_t at = deep.offset_debug();
                return Fail(MakeParseError(kParseFailed, L"Elements are nested too deeply.", utf8,
                                           at < 0 ? 0 : static_cast<size_t>(at), url));
            }
            Reset(std::move(tree));
            // Clears the error of an earlier failed load.
            m_parseError = IXMLDOMParseError::Info();
            m_parseError.url = url;
            return VARIANT_TRUE;
        });
}

// Expects a file name. A file that cannot be read gives VARIANT_FALSE with the reason in the parse
// error, but an unusable name raises an error.
VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& source)
{
    const std::wstring path = RequirePath(source);
    std::string bytes;
    const DWORD error = Guarded([&] { return ReadWholeFile(path, bytes); });
    if (error != ERROR_SUCCESS)
    {
        IXMLDOMParseError::Info info;
        info.errorCode = HRESULT_FROM_WIN32(error);
        info.reason = ReadErrorText(error);
        info.url = path;
        return Fail(std::move(info));
    }
    return Parse(bytes, path);
}

VARIANT_BOOL IXMLDOMDocument::load(const IXMLDOMDocumentPtr& source)
{
    const IXMLDOMDocument& other = *source;
    return Guarded(
        [&]
        {
            // A deep copy, so later changes to one document do not show in the other. Elements in
            // the source's loose part are not copied. Loading a document from itself works too,
            // since its tree is replaced only after the copy.
            auto tree = std::make_shared<Tree>();
            tree->doc.reset(other.m_tree->doc);
            if (!tree->doc.document_element())
            {
                IXMLDOMParseError::Info info;
                info.errorCode = kParseFailed;
                info.reason = L"XML document must have a top level element.";
                return Fail(std::move(info));
            }
            Reset(std::move(tree));
            m_parseError = IXMLDOMParseError::Info();
            return VARIANT_TRUE;
        });
}

VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& text)
{
    // The text is characters already: whatever encoding a declaration in it names is moot.
    const std::string utf8 = Guarded([&] { return snap::Utf8FromWide(text.view()); });
    // Reported as a parse error at its own position, where Utf8Checked would have raised a COM
    // error instead.
    const size_t zero = utf8.find('\0');
    if (zero != std::string::npos)
        return Fail(MakeParseError(kParseFailed, L"An invalid character was found in the document.", utf8,
                                   zero, std::wstring()));
    return ParseText(utf8, std::wstring());
}

void IXMLDOMDocument::save(const _variant_t& destination)
{
    const std::wstring path = RequirePath(destination);
    // The full output is built in memory first, so a failure while serialising happens before the
    // file is touched.
    const std::string bytes = Guarded(
        [&]
        {
            const pugi::xml_document* doc = &m_tree->doc;
            pugi::xml_document relabelled;
            const pugi::xml_node decl = doc->first_child();
            if (decl.type() == pugi::node_declaration)
            {
                const pugi::xml_attribute encoding = decl.attribute("encoding");
                std::string name = encoding.value();
                for (char& c : name)
                    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                // The output is always UTF-8, so a declaration naming "ISO-8859-1" would make
                // readers decode the file wrongly. The name is corrected in a copy, and the
                // document in memory keeps what it had. A declaration without an encoding is left
                // alone, as UTF-8 is the default.
                if (encoding && name != "utf-8")
                {
                    relabelled.reset(*doc);
                    relabelled.first_child().attribute("encoding").set_value("UTF-8");
                    doc = &relabelled;
                }
            }
            StringWriter w;
            // Unlike Getxml, this indents with tabs and lets pugixml add a declaration when the
            // tree has none.
            doc->save(w, "\t", pugi::format_indent, pugi::encoding_utf8);
            return w.out;
        });
    if (!snap::ReplaceFileContent(path, bytes))
        _com_issue_errorex(HRESULT_FROM_WIN32(GetLastError()),
                           L"The document could not be saved to " + path + L".");
}

IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError() const
{
    return Guarded([&] { return IXMLDOMParseErrorPtr(std::make_shared<IXMLDOMParseError>(m_parseError)); });
}

// Null while the document is empty, as it is before the first load and after a failed one.
IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement() const
{
    const pugi::xml_node root = m_tree->doc.document_element();
    return root ? MakeNode(m_tree, RefOf(root)) : nullptr;
}

// The element belongs to this document but is not part of it until appendChild places it. One that
// is never placed stays in loose as long as the tree exists.
IXMLDOMElementPtr IXMLDOMDocument::createElement(const _bstr_t& tagName)
{
    const std::string name = Utf8Checked(tagName);
    if (!IsElementName(name))
        _com_issue_errorex(E_INVALIDARG, L"This is no element name.");
    return Guarded(
        [&]
        {
            const pugi::xml_node made = m_tree->loose.append_child(name.c_str());
            if (!made)
                _com_issue_error(E_OUTOFMEMORY);
            return MakeNode(m_tree, RefOf(made));
        });
}

// Reports lack of memory as a return code instead of throwing, and then leaves *document as it
// was.
HRESULT CreateDOMDocument(IXMLDOMDocumentPtr* document)
{
    if (!document)
        return E_POINTER;
    try
    {
        *document = IXMLDOMDocumentPtr(std::make_shared<IXMLDOMDocument>());
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
} // namespace MSXML2

namespace snap
{
// XPath 1.0 has no escape for quotes within a literal. Text with one kind of quote is wrapped in
// the other; text with both is split into a concat() call. An empty result means that the text
// needs too many pieces; a real literal has at least its two quotes.
std::wstring XPathStringLiteral(std::wstring_view text)
{
    if (text.find(L'"') == std::wstring_view::npos)
        return L"\"" + std::wstring(text) + L"\"";
    if (text.find(L'\'') == std::wstring_view::npos)
        return L"'" + std::wstring(text) + L"'";
    // Runs as long as one kind of quote allows, so the concat() has as few arguments as
    // the text lets it have.
    std::wstring out = L"concat(";
    size_t arguments = 0;
    for (size_t at = 0; at < text.size();)
    {
        // The delimiter is the quote that the run does not start with, so each run takes at least
        // one character and the loop ends. The text a"b'c becomes concat("a", '"b', "'c"). Both
        // kinds occur here, so there are at least the two arguments that concat() requires.
        const wchar_t quote = text[at] == L'"' ? L'\'' : L'"';
        const size_t end = std::min(text.find(quote, at), text.size());
        if (++arguments > kMaxLiteralRuns)
            return std::wstring();
        if (arguments > 1)
            out += L", ";
        out += quote;
        out += text.substr(at, end - at);
        out += quote;
        at = end;
    }
    return out + L")";
}
} // namespace snap
