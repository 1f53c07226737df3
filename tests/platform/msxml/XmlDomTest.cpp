#include "platform/msxml/XmlDom.h"
#include "platform/msxml/detail/XmlEncoding.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MSXML2;

void PrintTo(const _bstr_t& text, std::ostream* os)
{
    *os << snap::Utf8FromWide(text.view());
}

namespace
{
std::wstring TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/xmldom.XXXXXX";
    return snap::PathFromNative(mkdtemp(templ.data()));
}

void WriteBytes(const std::wstring& path, std::string_view bytes)
{
    std::ofstream out(snap::NativePath(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(snap::NativePath(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

IXMLDOMDocumentPtr NewDocument()
{
    IXMLDOMDocumentPtr doc;
    EXPECT_EQ(CreateDOMDocument(&doc), S_OK);
    return doc;
}

IXMLDOMDocumentPtr Parsed(const wchar_t* xml)
{
    IXMLDOMDocumentPtr doc = NewDocument();
    EXPECT_EQ(doc->loadXML(xml), VARIANT_TRUE)
        << snap::Utf8FromWide(doc->GetparseError()->Getreason().view());
    return doc;
}

std::wstring Attribute(const IXMLDOMNodePtr& node, const wchar_t* name)
{
    const IXMLDOMNodePtr a = node->Getattributes()->getNamedItem(name);
    return a ? std::wstring(a->Gettext().view()) : L"<none>";
}

const wchar_t* const kSample = L"<?xml version=\"1.0\"?>\n"
                               L"<Root>\n"
                               L"  <!-- note -->\n"
                               L"  <Item Name=\"a\" Value=\"1\"/>\n"
                               L"  <Item Name=\"b\" Value=\"2\"><Item Name=\"c\" Value=\"3\"/></Item>\n"
                               L"  <Other>text <b>bold</b> tail</Other>\n"
                               L"</Root>\n";

TEST(XmlDomTest, SelectsInDocumentOrderAndFirstOfSeveral)
{
    const IXMLDOMDocumentPtr doc = Parsed(kSample);
    const IXMLDOMNodeListPtr items = doc->selectNodes(L"//Item");
    ASSERT_EQ(items->Getlength(), 3);
    EXPECT_EQ(Attribute(items->Getitem(0), L"Name"), L"a");
    EXPECT_EQ(Attribute(items->Getitem(1), L"Name"), L"b");
    EXPECT_EQ(Attribute(items->Getitem(2), L"Name"), L"c");
    EXPECT_EQ(items->Getitem(3), nullptr);
    EXPECT_EQ(Attribute(doc->selectSingleNode(L"//Item | //Root"), L"Name"), L"<none>") << "Root comes first";
    EXPECT_EQ(doc->selectSingleNode(L"//Missing"), nullptr);
    EXPECT_EQ(doc->selectSingleNode(L"/Root/Item/@Value")->GetnodeType(), NODE_ATTRIBUTE);
    EXPECT_EQ(doc->selectSingleNode(L"/Root/Item/@Value")->Gettext(), L"1");

    const IXMLDOMNodePtr b = doc->selectSingleNode(L"//Item[@Name = 'b']");
    EXPECT_EQ(Attribute(b->selectSingleNode(L"./Item"), L"Name"), L"c") << "relative to the node";
    EXPECT_EQ(doc->getElementsByTagName(L"Item")->Getlength(), 3);
    EXPECT_EQ(b->getElementsByTagName(L"Item")->Getlength(), 1) << "descendants only";
    EXPECT_EQ(doc->getElementsByTagName(L"*")->Getlength(), 6);
}

TEST(XmlDomTest, NodesAttributesAndText)
{
    const IXMLDOMDocumentPtr doc = Parsed(kSample);
    const IXMLDOMNodePtr root = doc->GetdocumentElement();
    EXPECT_EQ(root->GetnodeName(), L"Root");
    const IXMLDOMNodeListPtr children = root->GetchildNodes();
    ASSERT_EQ(children->Getlength(), 4) << "comment, two items, other; no whitespace text";
    EXPECT_EQ(children->Getitem(0)->GetnodeType(), NODE_COMMENT);
    EXPECT_EQ(children->Getitem(0)->Getattributes(), nullptr) << "only elements have attributes";
    const IXMLDOMNamedNodeMapPtr attributes = children->Getitem(1)->Getattributes();
    ASSERT_EQ(attributes->Getlength(), 2);
    EXPECT_EQ(attributes->Getitem(0)->GetnodeName(), L"Name");
    EXPECT_EQ(attributes->getNamedItem(L"value"), nullptr) << "names match with case";
    EXPECT_EQ(children->Getitem(3)->Gettext(), L"text bold tail");
    EXPECT_EQ(doc->selectSingleNode(L"//Other")->GetchildNodes()->Getitem(0)->GetnodeName(), L"#text");
    EXPECT_EQ(doc->selectSingleNode(L"//b")->GetparentNode()->GetnodeName(), L"Other");
    EXPECT_EQ(root->GetparentNode()->GetnodeType(), NODE_DOCUMENT);
    EXPECT_EQ(doc->GetparentNode(), nullptr);
    const IXMLDOMNodePtr element = doc->selectSingleNode(L"//Other");
    element->Puttext(L"replaced");
    EXPECT_EQ(element->Getxml(), L"<Other>replaced</Other>");
    EXPECT_THROW(doc->Puttext(L"x"), _com_error);
}

TEST(XmlDomTest, WrittenValuesSurviveSaveAndLoad)
{
    const std::wstring dir = TempFolder();
    const std::wstring path = snap::JoinPath(dir, L"doc.xml");
    const IXMLDOMDocumentPtr doc = Parsed(L"<?xml version=\"1.0\"?><Root><Item Value=\"x\"/></Root>");
    const std::wstring tricky = L"quote \" apos ' amp & lt < gt > tab \t line\nend ü €";
    doc->selectSingleNode(L"//Item/@Value")->Puttext(tricky.c_str());
    doc->save(path.c_str());
    const IXMLDOMDocumentPtr back = NewDocument();
    ASSERT_EQ(back->load(path.c_str()), VARIANT_TRUE);
    EXPECT_EQ(back->selectSingleNode(L"//Item/@Value")->Gettext().view(), tricky);
    EXPECT_EQ(back->Getxml(), doc->Getxml());
    EXPECT_THROW(doc->selectSingleNode(L"//Item/@Value")->Puttext(_bstr_t(std::wstring_view(L"a\0b", 3))),
                 _com_error);
}

TEST(XmlDomTest, LoadFromAnotherDocumentIsACopy)
{
    const IXMLDOMDocumentPtr a = Parsed(kSample);
    const IXMLDOMDocumentPtr b = NewDocument();
    ASSERT_EQ(b->load(a), VARIANT_TRUE);
    EXPECT_EQ(b->Getxml(), a->Getxml());
    a->selectSingleNode(L"//Item/@Value")->Puttext(L"changed");
    EXPECT_NE(b->Getxml(), a->Getxml());
    EXPECT_EQ(b->selectSingleNode(L"//Item/@Value")->Gettext(), L"1");
    EXPECT_EQ(NewDocument()->load(NewDocument()), VARIANT_FALSE) << "an empty document gives nothing to load";
}

TEST(XmlDomTest, NodesOutliveAReload)
{
    const IXMLDOMDocumentPtr doc = Parsed(kSample);
    const IXMLDOMNodePtr item = doc->selectSingleNode(L"//Item");
    ASSERT_EQ(doc->loadXML(L"<Other/>"), VARIANT_TRUE);
    EXPECT_EQ(Attribute(item, L"Name"), L"a") << "the node belongs to the old tree";
    EXPECT_EQ(doc->selectSingleNode(L"//Item"), nullptr);
}

TEST(XmlDomTest, ElementsAreMadeAppendedAndRemoved)
{
    const IXMLDOMDocumentPtr doc =
        Parsed(L"<Root><Col><Old Value=\"x\"/><Old Value=\"y\"/></Col><Other/></Root>");
    const IXMLDOMNodePtr column = doc->selectSingleNode(L"//Col");
    while (const IXMLDOMNodePtr first = column->GetchildNodes()->Getitem(0))
        EXPECT_EQ(column->removeChild(first)->GetnodeName(), L"Old");
    // A made element is nowhere in the tree until it is appended.
    const IXMLDOMElementPtr made = doc->createElement(L"ColumnItem");
    made->setAttribute(L"Value", _variant_t(L"a & \"b\""));
    EXPECT_EQ(doc->selectSingleNode(L"//ColumnItem"), nullptr);
    EXPECT_EQ(column->appendChild(made).GetInterfacePtr(), made.GetInterfacePtr());
    EXPECT_EQ(made->GetparentNode()->GetnodeName(), L"Col");
    const IXMLDOMElementPtr second = doc->createElement(L"ColumnItem");
    second->setAttribute(L"Value", _variant_t(7));
    second->setAttribute(L"Value", _variant_t(L"second"));
    column->appendChild(second);
    EXPECT_EQ(doc->GetdocumentElement()->Getxml(),
              L"<Root><Col><ColumnItem Value=\"a &amp; &quot;b&quot;\"/><ColumnItem Value=\"second\"/></Col>"
              L"<Other/></Root>");
    // Moving inside the document; a removed node can be put back.
    doc->selectSingleNode(L"//Other")->appendChild(made);
    const IXMLDOMNodePtr other = doc->selectSingleNode(L"//Other");
    const IXMLDOMNodePtr removed = other->removeChild(other->GetchildNodes()->Getitem(0));
    EXPECT_EQ(doc->selectNodes(L"//ColumnItem")->Getlength(), 1);
    column->appendChild(removed);
    EXPECT_EQ(doc->GetdocumentElement()->Getxml(),
              L"<Root><Col><ColumnItem Value=\"second\"/><ColumnItem Value=\"a &amp; &quot;b&quot;\"/></Col>"
              L"<Other/></Root>");
}

TEST(XmlDomTest, BuildingRefusesWhatTheTreeCannotTake)
{
    const IXMLDOMDocumentPtr doc = Parsed(L"<Root><A><B/></A></Root>");
    const IXMLDOMDocumentPtr stranger = Parsed(L"<Root/>");
    const IXMLDOMNodePtr a = doc->selectSingleNode(L"//A");
    const IXMLDOMNodePtr b = doc->selectSingleNode(L"//B");
    const IXMLDOMDocumentPtr withAttribute = Parsed(L"<R x=\"1\"><C/></R>");
    const IXMLDOMNodePtr inner = withAttribute->selectSingleNode(L"//C");
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a name with a blank", [&] { doc->createElement(L"Column Item"); }},
        {"an empty name", [&] { doc->createElement(L""); }},
        {"a name starting with a digit", [&] { doc->createElement(L"1st"); }},
        {"a node of another document", [&] { a->appendChild(stranger->GetdocumentElement()); }},
        {"a node below itself", [&] { b->appendChild(a); }},
        {"a second document element", [&] { doc->appendChild(doc->createElement(L"Second")); }},
        {"an attribute as parent", [&] { withAttribute->selectSingleNode(L"//@x")->appendChild(inner); }},
        {"a child of another node", [&] { doc->GetdocumentElement()->removeChild(b); }},
        {"an attribute of a text",
         [&] { Parsed(L"<R>t</R>")->selectSingleNode(L"//text()")->setAttribute(L"V", _variant_t(1)); }},
    };
    for (const Case& c : cases)
        EXPECT_THROW(c.call(), _com_error) << c.what;
    EXPECT_EQ(doc->GetdocumentElement()->Getxml(), L"<Root><A><B/></A></Root>") << "nothing changed";
}

TEST(XmlDomTest, ParseErrorNamesTheOffendingLine)
{
    struct Case
    {
        std::string bytes;
        long line;
        std::wstring srcText;
    } cases[] = {
        {"<a>\n <b x='1'>\n  <c></d>\n</a>\n", 3, L"  <c></d>"},
        {"<a>\r\n<b x=1/>\r\n</a>", 2, L"<b x=1/>"},
        {"<a>\n<b>\xC3\x28</b>\n</a>", 2, L"<b>\uFFFD(</b>"}, // broken UTF-8
        {"<?xml version='1.0' encoding='shift_jis'?><a/>", 1,
         L"<?xml version='1.0' encoding='shift_jis'?><a/>"},
        {"", 1, L""},
    };
    for (const Case& c : cases)
    {
        const IXMLDOMDocumentPtr doc = NewDocument();
        ASSERT_EQ(doc->loadXML(L"<ok/>"), VARIANT_TRUE);
        const std::wstring dir = TempFolder();
        const std::wstring path = snap::JoinPath(dir, L"bad.xml");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(doc->load(path.c_str()), VARIANT_FALSE) << c.bytes;
        const IXMLDOMParseErrorPtr error = doc->GetparseError();
        EXPECT_NE(error->GeterrorCode(), 0);
        EXPECT_EQ(error->Getline(), c.line) << c.bytes;
        EXPECT_EQ(error->GetsrcText().view(), c.srcText) << c.bytes;
        EXPECT_EQ(doc->GetdocumentElement(), nullptr) << "a failed load leaves the document empty";
    }
    const IXMLDOMDocumentPtr doc = NewDocument();
    EXPECT_EQ(doc->load(L"/nonexistent/options.xml"), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GetsrcText(), L"");
    EXPECT_EQ(doc->GetparseError()->Getreason(), L"The system cannot locate the object specified.");
}

TEST(XmlDomTest, ReadsTheEncodingsItKnows)
{
    const std::wstring dir = TempFolder();
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8-bom", "\xEF\xBB\xBF<a v='\xC3\xBC'/>"},
        {"utf16le-bom", std::string("\xFF\xFE<\0a\0 \0v\0=\0'\0\xFC\0'\0/\0>\0", 22)},
        {"utf16be", std::string("\0<\0a\0 \0v\0=\0'\0\xFC\0'\0/\0>", 20)},
        {"latin1", "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xFC'/>"},
    };
    for (const Case& c : cases)
    {
        const std::wstring path = snap::JoinPath(dir, snap::WideFromUtf8(c.name));
        WriteBytes(path, c.bytes);
        const IXMLDOMDocumentPtr doc = NewDocument();
        ASSERT_EQ(doc->load(path.c_str()), VARIANT_TRUE)
            << c.name << ": " << snap::Utf8FromWide(doc->GetparseError()->Getreason().view());
        EXPECT_EQ(doc->selectSingleNode(L"/a/@v")->Gettext(), L"ü") << c.name;
    }
    std::string utf8;
    EXPECT_FALSE(snap::xml::DecodeXmlBytes(std::string("\xFF\xFE\x00\xD8<\0", 6), utf8).ok)
        << "lone surrogate";
    EXPECT_FALSE(snap::xml::DecodeXmlBytes(std::string("<a>\0</a>", 8), utf8).ok) << "U+0000";
    EXPECT_FALSE(snap::xml::DecodeXmlBytes("<a>\xED\xA0\x80</a>", utf8).ok) << "encoded surrogate";
    EXPECT_FALSE(snap::xml::DecodeXmlBytes("<a>\xC0\xAF</a>", utf8).ok) << "overlong";
}

TEST(XmlDomTest, SaveWritesUtf8AndSaysSo)
{
    const std::wstring dir = TempFolder();
    const std::wstring in = snap::JoinPath(dir, L"in.xml");
    const std::wstring out = snap::JoinPath(dir, L"out.xml");
    WriteBytes(in, "<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xFC'/>");
    const IXMLDOMDocumentPtr doc = NewDocument();
    ASSERT_EQ(doc->load(in.c_str()), VARIANT_TRUE);
    doc->save(out.c_str());
    const std::string written = ReadBytes(out);
    EXPECT_NE(written.find("encoding=\"UTF-8\""), std::string::npos) << written;
    EXPECT_NE(written.find("\xC3\xBC"), std::string::npos) << written;
    EXPECT_NE(doc->Getxml().view().find(L"ISO-8859-1"), std::wstring_view::npos)
        << "the document itself keeps it";
    const IXMLDOMDocumentPtr back = NewDocument();
    ASSERT_EQ(back->load(out.c_str()), VARIANT_TRUE);
    EXPECT_EQ(back->selectSingleNode(L"/a/@v")->Gettext(), L"ü");
}

TEST(XmlDomTest, FailedSaveRaisesAndKeepsTheOldFile)
{
    const std::wstring dir = TempFolder();
    const std::wstring path = snap::JoinPath(dir, L"doc.xml");
    const std::string old = "<old>" + std::string(100, 'x') + "</old>";
    WriteBytes(path, old);
    const IXMLDOMDocumentPtr doc = Parsed((L"<new>" + std::wstring(5000, L'y') + L"</new>").c_str());

    // A file-size limit makes the write fail even for a user who may write anywhere.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try
    {
        doc->save(path.c_str());
    }
    catch (const _com_error& e)
    {
        raised = true;
        EXPECT_TRUE(FAILED(e.Error()));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(raised);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_THROW(doc->save(L""), _com_error);
}

TEST(XmlDomTest, RefusesWhatItCannotReadSafely)
{
    std::wstring deep;
    for (int i = 0; i < 257; ++i)
        deep += L"<e>";
    for (int i = 0; i < 257; ++i)
        deep += L"</e>";
    const IXMLDOMDocumentPtr doc = NewDocument();
    EXPECT_EQ(doc->loadXML(deep.c_str()), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->Getreason(), L"Elements are nested too deeply.");
    EXPECT_EQ(doc->loadXML(deep.substr(3, deep.size() - 7).c_str()), VARIANT_TRUE) << "256 levels are fine";

    EXPECT_THROW(doc->selectNodes(L"//e["), _com_error);
    EXPECT_THROW(doc->selectNodes(L"count(//e)"), _com_error) << "not a node set";
    EXPECT_THROW(doc->selectNodes(std::wstring(100000, L'(').c_str()), _com_error);
    EXPECT_THROW(doc->selectNodes(_bstr_t(std::wstring_view(L"//e\0[1]", 7))), _com_error);
    EXPECT_THROW(doc->Putasync(VARIANT_TRUE), _com_error);
    EXPECT_THROW(doc->PutvalidateOnParse(VARIANT_TRUE), _com_error);
    doc->Putasync(VARIANT_FALSE);
    doc->PutvalidateOnParse(VARIANT_FALSE);
    IXMLDOMNodePtr none;
    EXPECT_THROW(none->Gettext(), _com_error) << "a call through a null pointer is a COM error";
}

TEST(XPathStringLiteralTest, ANameCannotChangeWhatIsSelected)
{
    const IXMLDOMDocumentPtr doc = Parsed(L"<W>"
                                          L"<Warning Name='plain' Value='1'/>"
                                          L"<Warning Name='say \"hi\"' Value='2'/>"
                                          L"<Warning Name=\"it's\" Value='3'/>"
                                          L"<Warning Name=\"both ' and &quot;\" Value='4'/>"
                                          L"<Warning Name='\" or \"1\"=\"1' Value='5'/>"
                                          L"</W>");
    struct Case
    {
        const wchar_t* name;
        long count;
        const wchar_t* value;
    } cases[] = {
        {L"plain", 1, L"1"},
        {L"say \"hi\"", 1, L"2"},
        {L"it's", 1, L"3"},
        {L"both ' and \"", 1, L"4"},
        {L"\" or \"1\"=\"1", 1, L"5"},
        {L"x\" or \"1\"=\"1", 0, nullptr},
        {L"x' or '1'='1", 0, nullptr},
        {L"", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::wstring path = L"//Warning[@Name = " + snap::XPathStringLiteral(c.name) + L"]";
        const IXMLDOMNodeListPtr found = doc->selectNodes(path.c_str());
        ASSERT_EQ(found->Getlength(), c.count) << snap::Utf8FromWide(path);
        if (c.value)
        {
            EXPECT_EQ(Attribute(found->Getitem(0), L"Value"), c.value);
        }
    }
    EXPECT_EQ(snap::XPathStringLiteral(L"a\"b'c"), L"concat(\"a\", '\"b', \"'c\")");

    // Many changes between the two kinds of quote: fine up to the engine's limit, refused
    // beyond it rather than selecting something else.
    std::wstring many;
    for (int i = 0; i < 200; ++i)
        many += L"\"'";
    const IXMLDOMDocumentPtr odd = NewDocument();
    ASSERT_EQ(odd->loadXML((L"<W><Warning Name='" + std::wstring(L"&quot;&apos;") + L"'/><Warning Name=\"" +
                            []
                            {
                                std::wstring s;
                                for (int i = 0; i < 200; ++i)
                                    s += L"&quot;&apos;";
                                return s;
                            }() +
                            L"\"/></W>")
                               .c_str()),
              VARIANT_TRUE);
    const std::wstring path = L"//Warning[@Name = " + snap::XPathStringLiteral(many) + L"]";
    ASSERT_EQ(odd->selectNodes(path.c_str())->Getlength(), 1);
    EXPECT_EQ(odd->selectSingleNode(path.c_str())->Getattributes()->getNamedItem(L"Name")->Gettext().view(),
              many);
    for (int i = 0; i < 300; ++i)
        many += L"\"'";
    EXPECT_EQ(snap::XPathStringLiteral(many), L"");
}
} // namespace
