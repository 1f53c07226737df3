// The XML DOM in the shape of MSXML's interfaces (namespace MSXML2), over pugixml with its
// XPath 1.0 engine.
//
// Ownership: every object is held through its _com_ptr_t. A node keeps the tree it belongs
// to alive, so nodes stay valid after their document was loaded again (they then belong to
// the old tree, which no longer is the document's).
//
// Failures: methods raise _com_error where MSXML returns a failing HRESULT (an expression
// that is not a valid XPath or does not select nodes, a write the node does not take, a
// failed save); a missing child, attribute or list item is a null pointer, not an error.
// load and loadXML report a document that cannot be read through their result and
// GetparseError, and leave the document empty.
//
// Loading: always synchronous and never validating (the async and validateOnParse
// properties can only be switched off). Documents larger than 32 MiB or with elements
// nested deeper than 256 levels (MSXML's own default limit) do not load. Whitespace-only
// text between elements is not kept; comments and processing instructions are nodes.
// Encodings: see detail/XmlEncoding.h. Saving writes UTF-8 through the atomic file
// replacement (the old file stays intact when a save fails); a declaration that names
// another encoding is written naming UTF-8.
//
// Text: wide in memory; U+0000 cannot be in an XML document, so an expression or value
// holding it is refused (E_INVALIDARG) rather than cut short.
//
// Building: createElement makes an element that belongs to the document but to no parent
// yet; appendChild puts it (or moves a node of the same document) last below an element, and
// the node object then stands for the placed node. removeChild takes a child out; the
// returned node (and the object passed in) is a loose copy that can be appended again. The
// former node objects of a removed child's descendants, or of a loose element's children,
// must not be used afterwards (as after Puttext on their element). A node of another
// document is refused (E_INVALIDARG), as is a move below the node itself.
//
// Threads: a document and its nodes are used from one thread at a time.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ComUtil.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi
{
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

namespace snap::xml
{
struct Tree;
struct NodeRef
{
    pugi::xml_node_struct* node = nullptr;
    pugi::xml_attribute_struct* attribute = nullptr; // set for attribute nodes; node is the owner
};
} // namespace snap::xml

namespace MSXML2
{
enum DOMNodeType
{
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
};

class IXMLDOMNode;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMDocument;
using IXMLDOMNodePtr = _com_ptr_t<IXMLDOMNode>;
using IXMLDOMElementPtr = _com_ptr_t<IXMLDOMNode>;
using IXMLDOMNodeListPtr = _com_ptr_t<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = _com_ptr_t<IXMLDOMNamedNodeMap>;
using IXMLDOMParseErrorPtr = _com_ptr_t<IXMLDOMParseError>;
using IXMLDOMDocumentPtr = _com_ptr_t<IXMLDOMDocument>;

class IXMLDOMNode
{
public:
    IXMLDOMNode(std::shared_ptr<snap::xml::Tree> tree, snap::xml::NodeRef ref);
    IXMLDOMNode(const IXMLDOMNode&) = delete;
    IXMLDOMNode& operator=(const IXMLDOMNode&) = delete;
    virtual ~IXMLDOMNode();

    DOMNodeType GetnodeType() const;
    // The tag or attribute name; "#text", "#cdata-section", "#comment", "#document"; the
    // target of a processing instruction ("xml" for the declaration).
    _bstr_t GetnodeName() const;
    // An attribute's value, the content of a text, comment or processing instruction, or
    // all text below an element or the document in document order.
    _bstr_t Gettext() const;
    // Sets the value or content; an element's children are replaced by the one text.
    // The document itself takes no text (E_FAIL).
    void Puttext(const _bstr_t& text);
    // The node written as XML.
    _bstr_t Getxml() const;
    // Null for the document and for attributes.
    IXMLDOMNodePtr GetparentNode() const;
    // Children in document order; empty for nodes that cannot have any.
    IXMLDOMNodeListPtr GetchildNodes() const;
    // The attributes of an element (possibly none); null for every other kind of node.
    IXMLDOMNamedNodeMapPtr Getattributes() const;
    // XPath 1.0 relative to this node; results in document order.
    IXMLDOMNodeListPtr selectNodes(const _bstr_t& expression) const;
    // The first node in document order, or null.
    IXMLDOMNodePtr selectSingleNode(const _bstr_t& expression) const;
    // Descendant elements with this tag name ("*": all), in document order.
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& tagName) const;
    // Puts child last below this element (or below the document, which takes one element);
    // the child as placed. E_FAIL when this node takes no children.
    IXMLDOMNodePtr appendChild(const IXMLDOMNodePtr& child);
    // Takes a child of this node out of the tree; the child, now loose. E_INVALIDARG when it
    // is not a child of this node.
    IXMLDOMNodePtr removeChild(const IXMLDOMNodePtr& child);
    // Sets (or adds) the attribute of an element to the value's text; E_FAIL on other nodes.
    void setAttribute(const _bstr_t& name, const _variant_t& value);

protected:
    std::shared_ptr<snap::xml::Tree> m_tree;
    snap::xml::NodeRef m_ref;
};

class IXMLDOMNodeList
{
public:
    IXMLDOMNodeList(std::shared_ptr<snap::xml::Tree> tree, std::vector<snap::xml::NodeRef> items);
    long Getlength() const { return static_cast<long>(m_items.size()); }
    // Null outside 0 .. length - 1.
    IXMLDOMNodePtr Getitem(long index) const;

private:
    std::shared_ptr<snap::xml::Tree> m_tree;
    std::vector<snap::xml::NodeRef> m_items;
};

class IXMLDOMNamedNodeMap
{
public:
    IXMLDOMNamedNodeMap(std::shared_ptr<snap::xml::Tree> tree, pugi::xml_node_struct* element);
    long Getlength() const;
    IXMLDOMNodePtr Getitem(long index) const;
    // The attribute of that exact name, or null.
    IXMLDOMNodePtr getNamedItem(const _bstr_t& name) const;

private:
    std::shared_ptr<snap::xml::Tree> m_tree;
    pugi::xml_node_struct* m_element;
};

class IXMLDOMParseError
{
public:
    struct Info
    {
        long errorCode = 0; // 0: the last load succeeded
        std::wstring reason;
        std::wstring srcText; // the whole line where reading stopped; empty when unknown
        long line = 0;        // 1-based; 0 when unknown
        long linepos = 0;     // 1-based character position in the line
        long filepos = 0;     // character position in the document
        std::wstring url;     // the file that was loaded
    };
    explicit IXMLDOMParseError(Info info) : m_info(std::move(info)) {}
    long GeterrorCode() const { return m_info.errorCode; }
    _bstr_t Getreason() const { return _bstr_t(std::wstring_view(m_info.reason)); }
    _bstr_t GetsrcText() const { return _bstr_t(std::wstring_view(m_info.srcText)); }
    long Getline() const { return m_info.line; }
    long Getlinepos() const { return m_info.linepos; }
    long Getfilepos() const { return m_info.filepos; }
    _bstr_t Geturl() const { return _bstr_t(std::wstring_view(m_info.url)); }

private:
    Info m_info;
};

class IXMLDOMDocument : public IXMLDOMNode
{
public:
    IXMLDOMDocument();

    VARIANT_BOOL Getasync() const { return VARIANT_FALSE; }
    // Only VARIANT_FALSE is taken; anything else raises E_NOTIMPL.
    void Putasync(VARIANT_BOOL async);
    VARIANT_BOOL GetvalidateOnParse() const { return VARIANT_FALSE; }
    void PutvalidateOnParse(VARIANT_BOOL validate);

    // Reads the file whose path the value's text gives.
    VARIANT_BOOL load(const _variant_t& source);
    // Takes a copy of another document's content; fails when that one has no element.
    VARIANT_BOOL load(const IXMLDOMDocumentPtr& source);
    VARIANT_BOOL loadXML(const _bstr_t& text);
    // Writes the document to the file whose path the value's text gives.
    void save(const _variant_t& destination);

    IXMLDOMParseErrorPtr GetparseError() const;
    // The root element, or null.
    IXMLDOMElementPtr GetdocumentElement() const;
    // A loose element of this document; E_INVALIDARG for a text that is no element name.
    IXMLDOMElementPtr createElement(const _bstr_t& tagName);

private:
    VARIANT_BOOL Parse(std::string_view bytes, const std::wstring& url);
    VARIANT_BOOL ParseText(const std::string& utf8, const std::wstring& url);
    VARIANT_BOOL Fail(IXMLDOMParseError::Info info);
    void Reset(std::shared_ptr<snap::xml::Tree> tree);

    IXMLDOMParseError::Info m_parseError;
};

// Makes an empty document; E_OUTOFMEMORY when that fails.
HRESULT CreateDOMDocument(IXMLDOMDocumentPtr* document);
} // namespace MSXML2

namespace snap
{
// The XPath string literal that stands for exactly this text, for putting a name into a
// predicate: "text", 'text' when the text holds a double quote, or a concat() of runs in
// either kind of quote when it holds both, so no quote in the name can end the literal
// early. A text that changes between the two kinds of quote more than 500 times cannot be
// written as one expression the XPath engine takes: the result is then empty, which
// selects nothing (selectNodes raises, the options store reads nothing).
// Example: L"//Warning[@Name = " + XPathStringLiteral(name) + L"]".
std::wstring XPathStringLiteral(std::wstring_view text);
} // namespace snap
