/*
 * Turns an XML description into an in-memory dialog template and runs the modal dialog made from
 * it. Create or CreateFromString reads the XML into a tree of containers and controls under
 * m_root; BuildTemplate then measures and lays out that tree and writes it into m_template.
 * DoModal shows the result, and once the window exists the same tree is attached to the dialog
 * items, painted and used for the data exchange. Folders and translator are handed to controls
 * while they are built, so they have to be set before Create. Nothing here empties m_root, so a
 * second Create would add to the first one's controls.
 */
#include "framework/InternationalDialog.h"

#include "platform/win32/display/Paint.h"

#include "framework/DialogAttributes.h"
#include "framework/DialogFontDC.h"
#include "framework/DialogMeasure.h"
#include "framework/InternationalBitmap.h"
#include "framework/InternationalControl.h"
#include "framework/InternationalControls.h"
#include "framework/InternationalTips.h"
#include "framework/TemplateBytes.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinFormat.h"

#include <cstring>
#include <string_view>

namespace
{
using snap::dialog::CAttributes;
using snap::dialog::ColourRule;

// Replaces the whole of m_dialogStyle for a splash dialog; it is not combined with the ordinary
// style.
constexpr DWORD kSplashStyle = 0x80800048;
constexpr DWORD kWsTabStop = 0x00010000;
// Header bytes that do not depend on text: 30 up to the menu and class words, 6 for point size,
// weight, italic and charset, and 4 for the zeros that end the title and the face name. A field
// added to the header in BuildTemplate has to be added here too, or the text runs into the first
// control entry.
constexpr size_t kHeaderFixedBytes = 40;

using snap::templatebytes::Put16;
using snap::templatebytes::Put32;
using snap::templatebytes::PutText;

bool Contains(std::wstring_view name, std::wstring_view part)
{
    return name.find(part) != std::wstring_view::npos;
}

bool HasChildNodes(const MSXML2::IXMLDOMNodePtr& node)
{
    MSXML2::IXMLDOMNodeListPtr children = node->GetchildNodes();
    return children && children->Getlength() > 0;
}

bool HasAttributes(const MSXML2::IXMLDOMNodePtr& node)
{
    // Text and comment nodes have no attribute map at all, so the null test makes them count as
    // nodes without attributes.
    MSXML2::IXMLDOMNamedNodeMapPtr attributes = node->Getattributes();
    return attributes && attributes->Getlength() > 0;
}

std::wstring NodeName(const MSXML2::IXMLDOMNodePtr& node)
{
    const _bstr_t name = node->GetnodeName();
    return std::wstring(name.view());
}
} // namespace

CInternationalDialog::CInternationalDialog(CWnd* parent) : m_parent(parent), m_root(0, 0)
{
    // Ids 1 to 9 are the standard Windows button ids (IDOK to IDHELP), so a control named "ok" or
    // "cancel" gets the standard dialog behaviour from its name alone.
    static const std::pair<const wchar_t*, UINT> fixed[] = {
        {L"ok", 1},     {L"cancel", 2}, {L"abort", 3},         {L"retry", 4}, {L"ignore", 5}, {L"yes", 6},
        {L"no", 7},     {L"close", 8},  {L"help", 9},          {L"path", 10}, {L"prev", 11},  {L"yesall", 13},
        {L"noall", 14}, {L"next", 15},  {L"progress_tab", 28}, {L"last", 29}};
    for (const auto& [name, id] : fixed)
        m_commandIds[name] = id;
    // "button1" to "button12" become 16 to 27, filling the gap between "next" (15) and
    // "progress_tab" (28).
    for (UINT i = 1; i <= 12; ++i)
        m_commandIds[snap::FormatWin(L"button%u", i)] = 15 + i;
    // Loaded without LR_SHARED, so the dialog owns the handle and the destructor destroys it.
    m_icon = static_cast<HICON>(
        LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

CInternationalDialog::~CInternationalDialog()
{
    // The window goes first, while the brush and the icon it uses still exist.
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow();
    delete m_tabOrder;
    if (m_backgroundBrush)
        snap::DeleteSolidBrush(m_backgroundBrush);
    if (m_icon)
        DestroyIcon(m_icon);
}

void CInternationalDialog::SetFolders(const snap::DialogFolders& folders)
{
    m_folders = folders;
}

snap::DialogFolders CInternationalDialog::Folders() const
{
    // Until SetFolders is called, the controls work with the program folder only.
    return m_folders ? *m_folders : snap::ProgramFolderOnly();
}

void CInternationalDialog::SetTranslator(const snap::Translator& translate)
{
    m_translate = translate;
}

void CInternationalDialog::SetTitle(LPCWSTR text)
{
    // BuildTemplate copies m_title into the template, so a title set after Create does not reach
    // it; a title in the description replaces one set before.
    m_title = text ? text : L"";
}

void CInternationalDialog::SetControlText(LPCWSTR name, LPCWSTR text, bool translate)
{
    m_root.SetControlText(name, text, translate);
}

// Maps a control name to its command id. Controls with the same name share one id; an unknown name
// gives 0, unless create is set, which assigns and remembers the next free number.
UINT CInternationalDialog::GetControlId(LPCWSTR name, bool create)
{
    const std::wstring key = name ? name : L"";
    const auto it = m_commandIds.find(key);
    if (it != m_commandIds.end())
        return it->second;
    if (!create)
        return 0;
    // Incremented before use, so the first id given out is one above the starting value of
    // m_nextCommandId.
    m_commandIds[key] = ++m_nextCommandId;
    return m_nextCommandId;
}

// The template is built even when the description was not found or not readable. The tree is then
// empty, which DoModal detects and reports, so Create itself signals no failure.
void CInternationalDialog::Create(LPCWSTR fileName)
{
    LoadDescription(fileName);
    BuildTemplate();
}

// Looks in a file below the program folder for the dialog whose id equals GetTemplateName() and
// reads it into the tree. On any failure it just returns and leaves the tree as it was.
void CInternationalDialog::LoadDescription(LPCWSTR fileName)
{
    const std::wstring path =
        snap::PathWithTrailingSlash(snap::GetProgramFolder()) + (fileName ? fileName : L"");
    MSXML2::IXMLDOMDocumentPtr document;
    if (FAILED(MSXML2::CreateDOMDocument(&document)))
        return;
    try
    {
        if (!document->load(_variant_t(path.c_str())))
        {
            document->GetparseError();
            return;
        }
        // Exactly one "ui:dialogBoxes" element is accepted; none or several build nothing.
        MSXML2::IXMLDOMNodeListPtr roots = document->selectNodes(L"ui:dialogBoxes");
        if (!roots || roots->Getlength() != 1)
            return;
        MSXML2::IXMLDOMNodeListPtr boxes = roots->Getitem(0)->GetchildNodes();
        const std::wstring wanted = GetTemplateName().str();
        for (long i = 0; boxes && i < boxes->Getlength(); ++i)
        {
            MSXML2::IXMLDOMNodePtr box = boxes->Getitem(i);
            // The child list also holds comments and white-space text, which have no attributes
            // and are passed over here.
            if (!HasAttributes(box))
                continue;
            const CAttributes attributes(box);
            if (!attributes.Has(L"id"))
                continue;
            // The first box with the wanted id wins; later ones with the same id are not looked
            // at.
            if (attributes.Text(L"id") == wanted)
            {
                ReadDialogAttributes(box);
                return;
            }
        }
    }
    catch (const _com_error&)
    {
        // A description that the DOM refuses builds nothing, like a missing file.
    }
}

// Unlike the file form, the text holds a single "ui:dialogBox" as its outermost element, and its
// id is not compared with the template name.
void CInternationalDialog::CreateFromString(LPCWSTR xml)
{
    MSXML2::IXMLDOMDocumentPtr document;
    if (SUCCEEDED(MSXML2::CreateDOMDocument(&document)))
    {
        try
        {
            if (document->loadXML(_bstr_t(xml ? xml : L"")))
            {
                MSXML2::IXMLDOMNodeListPtr boxes = document->selectNodes(L"ui:dialogBox");
                if (boxes && boxes->Getlength() == 1)
                    ReadDialogAttributes(boxes->Getitem(0));
            }
            else
                document->GetparseError();
        }
        catch (const _com_error&)
        {
            // As a text that does not load.
        }
    }
    BuildTemplate();
}

// Takes over the dialog's own attributes and then builds its children into m_root. The title
// attribute is required: without it no child is built, and DoModal will refuse to open the dialog.
void CInternationalDialog::ReadDialogAttributes(const MSXML2::IXMLDOMNodePtr& node)
{
    if (!node || !HasAttributes(node))
        return;
    const CAttributes attributes(node, m_translate);
    m_splash = attributes.Text(L"mode") == L"splash";
    // 0 stands for "no background of its own": BuildTemplate makes a brush only for a nonzero
    // colour, so white is the one colour a description can ask for.
    m_backgroundColor = attributes.Text(L"color") == L"white" ? RGB(255, 255, 255) : 0;
    if (!attributes.Has(L"title"))
        return;
    m_title = attributes.TextItem(L"title").c_str();
    if (HasChildNodes(node))
        BuildChildren(&m_root, node->GetchildNodes());
}

// Builds the nodes in document order and stops at the first that returns false. What was built
// before it stays in the parent; the nodes after it are dropped.
bool CInternationalDialog::BuildChildren(CInternationalControlContainer* parent,
                                         const MSXML2::IXMLDOMNodeListPtr& nodes)
{
    for (long i = 0; nodes && i < nodes->Getlength(); ++i)
        if (!BuildControl(nodes->Getitem(i), parent))
            return false;
    return true;
}

namespace
{
// The controls that show or take text; null for another element.
CInternationalControl* MakeTextControl(const std::wstring& name, const CAttributes& a, int widthPeer,
                                       int heightPeer, const std::wstring& id,
                                       const snap::Translator& translate)
{
    // Stays null for a name that is not handled here, which tells BuildControl to try
    // MakeOtherControl. Missing attributes take the defaults given beside them.
    CInternationalControl* control = nullptr;
    if (name == L"ui:static")
    {
        const std::wstring text = a.TextItem(L"stringid");
        const bool singleLine = a.TrueFlag(L"singleLine");
        const int maxWidth = a.Integer(L"maxWidth", 0);
        const int size = a.Integer(L"size", 1);
        const bool bold = a.NumberFlag(L"Bold");
        const bool italic = a.NumberFlag(L"Italic");
        const bool underline = a.NumberFlag(L"Underline");
        // A missing colour and one that cannot be read both end as 0, black. Here the value may be
        // a name or colour fields, while "ui:pathmsg" below accepts names only.
        const COLORREF color =
            a.Has(L"color")
                ? snap::dialog::ReadColour(a.Text(L"color"), ColourRule::NamesOrFields).value_or(0)
                : 0;
        const int pointSize = a.Integer(L"pointsize", 0);
        const std::wstring fontName = a.Text(L"fontname");
        const int align = a.Alignment(L"align", false);
        control = new CInternationalStatic(widthPeer, heightPeer, id.c_str(), text.c_str(), maxWidth,
                                           singleLine, align, size, color, bold, italic, underline, pointSize,
                                           fontName.c_str(), translate);
    }
    else if (name == L"ui:button")
    {
        const std::wstring text = a.TextItem(L"stringid");
        control = new CInternationalButton(widthPeer, heightPeer, id.c_str(), text.c_str(),
                                           a.TrueFlag(L"def"), translate);
    }
    else if (name == L"ui:checkbox")
    {
        const std::wstring text = a.TextItem(L"stringid");
        const bool checked = a.TrueFlag(L"checked");
        control = new CInternationalCheckBox(widthPeer, heightPeer, id.c_str(), text.c_str(), checked,
                                             a.TrueFlag(L"leftText"), translate);
    }
    else if (name == L"ui:radiobutton")
    {
        const std::wstring text = a.TextItem(L"stringid");
        const int value = a.Integer(L"Value", 0);
        control = new CInternationalRadioButton(widthPeer, heightPeer, id.c_str(), text.c_str(), value,
                                                a.TrueFlag(L"leftText"), translate);
    }
    else if (name == L"ui:edit")
    {
        const std::wstring value = a.Text(L"Value");
        const int minWidth = a.Integer(L"minWidth", 40);
        // Counted in lines: the default 1 gives a single-line field, 2 or more a multi-line one
        // with scroll bars. readOnly takes effect only as the number 1.
        const int minHeight = a.Integer(L"minHeight", 1);
        control = new CInternationalEdit(widthPeer, heightPeer, id.c_str(), value.c_str(), minWidth,
                                         minHeight, a.Integer(L"readOnly", 0) == 1);
    }
    else if (name == L"ui:password")
    {
        const std::wstring value = a.Text(L"Value");
        const int minWidth = a.Integer(L"minWidth", 40);
        control = new CInternationalPassword(widthPeer, heightPeer, id.c_str(), value.c_str(), minWidth,
                                             a.Integer(L"minHeight", 1));
    }
    else if (name == L"ui:hotkey")
        control = new CInternationalHotKey(widthPeer, heightPeer, id.c_str(), a.Text(L"Value").c_str(),
                                           a.Integer(L"minWidth", 0), translate);
    else if (name == L"ui:path")
        control = new CInternationalPath(widthPeer, heightPeer, id.c_str(), a.Text(L"Value").c_str(),
                                         a.Integer(L"minWidth", 0), translate);
    else if (name == L"ui:pathmsg")
    {
        const std::wstring text = a.TextItem(L"stringid");
        const bool singleLine = a.TrueFlag(L"singleLine");
        const int maxWidth = a.Integer(L"maxWidth", 0);
        const int size = a.Integer(L"size", 1);
        const COLORREF color =
            a.Has(L"color") ? snap::dialog::ReadColour(a.Text(L"color"), ColourRule::NamesOnly).value_or(0)
                            : 0;
        const int align = a.Alignment(L"align", false);
        control = new CInternationalFilePathForm(widthPeer, heightPeer, id.c_str(), text.c_str(), maxWidth,
                                                 singleLine, align, size, color, translate);
    }
    else if (name == L"ui:hyperlink")
    {
        const std::wstring text = a.TextItem(L"stringid");
        // The link is resolved as a text item like the caption, so the target can come from the
        // same texts as the visible words.
        const std::wstring link = a.TextItem(L"linkid");
        const int align = a.Alignment(L"align", false);
        const int size = a.Integer(L"size", 1);
        const bool bold = a.NumberFlag(L"Bold");
        const bool italic = a.NumberFlag(L"Italic");
        const bool underline = a.NumberFlag(L"Underline");
        const COLORREF color =
            a.Has(L"color")
                ? snap::dialog::ReadColour(a.Text(L"color"), ColourRule::NamesOrFields).value_or(0)
                : 0;
        const int pointSize = a.Integer(L"pointsize", 0);
        const std::wstring fontName = a.Text(L"fontname");
        control = new CInternationalHyperLink(widthPeer, heightPeer, id.c_str(), text.c_str(), link.c_str(),
                                              align, size, color, bold, italic, underline, pointSize,
                                              fontName.c_str(), translate);
    }
    return control;
}

// Tips, pictures, dividers, rich edits, colour boxes, lists and progress bars; null for another
// element.
CInternationalControl* MakeOtherControl(const std::wstring& name, const CAttributes& a, int widthPeer,
                                        int heightPeer, const std::wstring& id,
                                        const snap::DialogFolders& folders, const snap::Translator& translate)
{
    // Same contract as MakeTextControl: null means the element is unknown, and BuildControl then
    // skips it.
    CInternationalControl* control = nullptr;
    if (name == L"ui:tips")
        control = new CInternationalTips(widthPeer, heightPeer, id.c_str(), a.Integer(L"maxWidth", 0),
                                         a.Integer(L"maxHeight", 0), folders.helpFolder);
    else if (name == L"ui:bitmap")
    {
        auto* bitmap = new CInternationalBitmap(widthPeer, heightPeer, id.c_str(),
                                                a.TextItem(L"path").c_str(), folders, translate);
        // The extra pictures are registered only when their attribute is present, so the bitmap
        // never receives an empty path for a screen size that the description does not mention.
        if (a.Has(L"path800x600"))
            bitmap->AddScreenPath(1, a.TextItem(L"path800x600").c_str());
        if (a.Has(L"path1152x864"))
            bitmap->AddScreenPath(2, a.TextItem(L"path1152x864").c_str());
        control = bitmap;
    }
    else if (name == L"ui:previewbitmap")
        control = new CInternationalPreviewBitmap(widthPeer, heightPeer, id.c_str(),
                                                  a.TextItem(L"path").c_str(), folders, translate);
    else if (name == L"ui:compositbitmap" || name == L"ui:compositbitmapext")
    {
        const std::wstring path = a.TextItem(L"path");
        const std::wstring mask = a.TextItem(L"mask");
        if (name == L"ui:compositbitmap")
            control = new CInternationalCompositBitmap(widthPeer, heightPeer, id.c_str(), path.c_str(),
                                                       mask.c_str(), folders, translate);
        else
            control = new CInternationalCompositBitmapExt(widthPeer, heightPeer, id.c_str(), path.c_str(),
                                                          mask.c_str(), folders, translate);
    }
    else if (name == L"ui:divider")
    {
        // The face colour serves twice: as the default without a color attribute and as the
        // fallback when the attribute cannot be read.
        COLORREF color = GetSysColor(COLOR_BTNFACE);
        if (a.Has(L"color"))
            color = snap::dialog::ReadColour(a.Text(L"color"), ColourRule::NamesOrAllFields).value_or(color);
        control = new CInternationalDivider(widthPeer, heightPeer, color);
    }
    else if (name == L"ui:rich")
    {
        const std::wstring value = a.Text(L"Value");
        const int minWidth = a.Integer(L"minWidth", 40);
        const int minHeight = a.Integer(L"minHeight", 1);
        control = new CInternationalRichEdit(widthPeer, heightPeer, id.c_str(), value.c_str(), minWidth,
                                             minHeight, a.Integer(L"readOnly", 0) == 1);
    }
    else if (name == L"ui:colorrect")
        control = new CInternationalColor(widthPeer, heightPeer, id.c_str());
    else if (name == L"ui:combo" || name == L"ui:listbox" || name == L"ui:checklistbox" ||
             name == L"ui:listctrl" || name == L"ui:tabctrl")
    {
        // The five list-like elements share these defaults. minHeight counts lines, except for
        // "ui:combo", which takes it as a minimum height in units.
        const int minWidth = a.Integer(L"minWidth", 40);
        const int minHeight = a.Integer(L"minHeight", 1);
        if (name == L"ui:combo")
            control = new CInternationalComboBox(widthPeer, heightPeer, id.c_str(), minWidth, minHeight);
        else if (name == L"ui:listbox")
            control = new CInternationalListBox(widthPeer, heightPeer, id.c_str(), minWidth, minHeight);
        else if (name == L"ui:checklistbox")
            control = new CInternationalCheckListBox(widthPeer, heightPeer, id.c_str(), minWidth, minHeight);
        else if (name == L"ui:listctrl")
            control = new CInternationalListCtrl(widthPeer, heightPeer, id.c_str(), minWidth, minHeight);
        else
            control = new CInternationalTabCtrl(widthPeer, heightPeer, id.c_str(), minWidth, minHeight);
    }
    else if (name == L"ui:progress")
    {
        const int minWidth = a.Integer(L"minWidth", 40);
        const int maxWidth = a.Integer(L"maxWidth", 200);
        const int minHeight = a.Integer(L"minHeight", 1);
        const int maxHeight = a.Integer(L"maxHeight", 40);
        control = new CInternationalProgress(widthPeer, heightPeer, id.c_str(), minWidth, maxWidth, minHeight,
                                             maxHeight);
    }
    return control;
}

} // namespace

// Makes a container, hangs it under parent and fills it by way of BuildChildren, which comes back
// here for nested containers. False, for an element without children or align or with an unknown
// name, also ends the parent's remaining elements.
bool CInternationalDialog::BuildContainer(const MSXML2::IXMLDOMNodePtr& node, const std::wstring& name,
                                          CInternationalControlContainer* parent)
{
    // Read without the translator: groupText is passed on as written and the group box receives
    // m_translate to translate it.
    const CAttributes a(node);
    if (!HasChildNodes(node) || !HasAttributes(node) || !a.Has(L"align"))
        return false;
    // Containers count towards the same limit as controls, and the count is not given back when an
    // empty container is removed below.
    if (++m_nodes > kMaxDialogControls)
        return false;
    const std::wstring align = a.Text(L"align");
    const int widthPeer = a.Integer(L"widthPeer", 0);
    const std::wstring padding = a.Text(L"padding", L"true");
    const int heightPeer = a.Integer(L"heightPeer", 0);
    const std::wstring groupText = a.Text(L"groupText");
    const int gapX = a.Integer(L"xGap", 0);
    const int gapY = a.Integer(L"yGap", 0);
    CInternationalControlContainer* container = nullptr;
    if (name == L"ui:vContainer")
        container = new CInternationalVerticalContainer(snap::dialog::ReadAlignment(align, false), widthPeer,
                                                        heightPeer);
    else if (name == L"ui:hContainer")
        container = new CInternationalHorizontalContainer(snap::dialog::ReadAlignment(align, true), widthPeer,
                                                          heightPeer);
    else if (name == L"ui:GroupBox")
        container = new CInternationalGroupBox(snap::dialog::ReadAlignment(align, false), widthPeer,
                                               heightPeer, groupText.c_str(), gapX, gapY, m_translate);
    else
        return false;
    parent->AddChild(container);
    container->SetPadding(snap::CompareNoCase(padding, L"true") == 0);
    // The result is ignored on purpose of no other node: a child that stops this container's list
    // does not by itself stop the siblings of the container.
    BuildChildren(container, node->GetchildNodes());
    // A container whose elements built nothing has no box to lay out.
    if (!container->GetFirstChild())
        parent->RemoveLastChild();
    return true;
}

// Builds one node into parent. Only a refused container or the control limit returns false; text,
// comments and unknown elements return true, so the elements after them are still built.
bool CInternationalDialog::BuildControl(const MSXML2::IXMLDOMNodePtr& node,
                                        CInternationalControlContainer* parent)
{
    if (!node || node->GetnodeType() != MSXML2::NODE_ELEMENT)
        return true;
    const std::wstring name = NodeName(node);
    // Matches any part of the name, so "ui:xContainer" also goes to BuildContainer, which rejects
    // it, instead of being skipped like other unknown elements.
    if (Contains(name, L"Container") || Contains(name, L"GroupBox"))
        return BuildContainer(node, name, parent);

    const CAttributes a(node, m_translate);
    const int widthPeer = a.Integer(L"widthPeer", 0);
    const int heightPeer = a.Integer(L"heightPeer", 0);
    // "-1" marks a control without a name; statics, path messages and hyperlinks then name
    // themselves.
    const std::wstring id = a.Text(L"id", L"-1");
    const int tabStop = a.Integer(L"tabStop", 0);
    CInternationalControl* control = MakeTextControl(name, a, widthPeer, heightPeer, id, m_translate);
    if (!control)
        control = MakeOtherControl(name, a, widthPeer, heightPeer, id, Folders(), m_translate);
    if (!control)
        return true;
    if (++m_nodes > kMaxDialogControls)
    {
        // The control has not been given to a parent yet, so it has to be freed here.
        delete control;
        return false;
    }
    parent->AddChild(control);
    // 0, also the default, keeps the control out of the tab list; it is then written after all the
    // listed ones.
    if (tabStop != 0)
        AddTabOrder(control, tabStop);
    return true;
}

// Inserts the control into a list sorted by rising tab number, which BuildTemplate uses to write
// these controls first. The number is cut to 16 bits, so -1 becomes 65535 and sorts to the end.
void CInternationalDialog::AddTabOrder(CInternationalControl* control, int tabNumber)
{
    control->SetTabNumber(static_cast<WORD>(tabNumber));
    auto* node = new CInternationalControlList(control);
    // Walks the links rather than the nodes, so inserting at the head needs no special case. The
    // walk stops at an equal number: with 3, 5 and 7 in the list, a new 5 goes before the old 5.
    CInternationalControlList** link = &m_tabOrder;
    while (*link && (*link)->m_control->GetTabNumber() < control->GetTabNumber())
        link = &(*link)->m_next;
    node->m_next = *link;
    *link = node;
}

void CInternationalDialog::Layout()
{
    m_root.Layout();
}

// Writes the template twice. The first, provisional one exists so that the measurer can find the
// scale between pixels and dialog units for this font; with that scale the tree is measured and
// laid out, and the entries are written again with their final places, styles and order.
void CInternationalDialog::BuildTemplate()
{
    if (m_splash)
        m_dialogStyle = kSplashStyle;
    const CDialogFontDC font(false, 1);
    // Template text is UTF-16, so both strings are converted first and the size below counts
    // 16-bit units.
    const std::u16string face = snap::Utf16FromWide(font.GetFaceName());
    const std::u16string title = snap::Utf16FromWide(m_title.str());

    int count = 0;
    // Without a cursor nothing is written; the call only yields the bytes needed and the number of
    // controls. Later steps may change positions and styles but not the length of an entry,
    // because the buffer is not resized.
    const int entryBytes = m_root.WriteTemplate(this, nullptr, &count, true);
    size_t headerSize = kHeaderFixedBytes + 2 * (face.size() + title.size());
    // Control entries start on a 4-byte boundary. A title of 5 and a face of 12 characters give 40
    // + 2 × 17 = 74, rounded up to 76.
    headerSize = (headerSize + 3) & ~size_t(3);
    m_template.assign(headerSize + static_cast<size_t>(entryBytes), 0);

    BYTE* p = m_template.data();
    // Version 1 followed by 0xFFFF marks the extended template (DLGTEMPLATEEX); the fields below
    // must keep exactly its order.
    Put16(p, 1);
    Put16(p, 0xFFFF);
    Put32(p, 0);
    Put32(p, m_dialogExStyle);
    Put32(p, m_dialogStyle);
    Put16(p, static_cast<WORD>(count));
    Put16(p, 0);
    Put16(p, 0);
    // Remembers where width and height stand. The 186 x 164 written next is provisional and is
    // overwritten after the layout.
    BYTE* size = p;
    Put16(p, 186);
    Put16(p, 164);
    Put16(p, 0);
    Put16(p, 0);
    PutText(p, title);
    Put16(p, static_cast<WORD>(font.GetPointSize()));
    Put16(p, 400);
    *p++ = 0;
    *p++ = 0;
    PutText(p, face);

    // Starts at the rounded header size, not at p, which may stop short of it by the padding.
    BYTE* cursor = m_template.data() + headerSize;
    int trialCount = 0;
    m_root.WriteTemplate(this, &cursor, &trialCount, true);
    int scaleX = 1024;
    int scaleY = 1024;
    // The scale is 1024 times the pixels in one unit: at 2048, 100 pixels are 50 units. If
    // measuring fails or gives a value that cannot be divided by, 1024 makes one unit one pixel.
    if (!GetDialogMeasurer().MeasureDialogScale(m_template.data(), m_template.size(), SafeHwnd(m_parent),
                                                scaleX, scaleY) ||
        scaleX <= 0 || scaleY <= 0)
    {
        scaleX = 1024;
        scaleY = 1024;
    }
    m_scaleX = scaleX;
    m_scaleY = scaleY;

    m_root.Measure(scaleX, scaleY, true);
    // Peer sizes are applied to the measured tree and, after a first layout, once more to its
    // result; the second layout then places the controls with the sizes they finally have.
    m_root.ApplyPeerSize(&m_root);
    Layout();
    m_root.ApplyPeerSize(&m_root);
    Layout();
    // Has to come before the final write, since it changes style bits, such as WS_GROUP on a radio
    // button, that are copied into the entries.
    m_root.MarkGroupStarts(false);
    // Shifts the tree so that its corner lies at 0, 0; its width and height are then the size of
    // the dialog.
    m_root.Move(-m_root.GetX(), -m_root.GetY(), false);
    Put16(size, static_cast<WORD>(m_root.GetWidth()));
    Put16(size, static_cast<WORD>(m_root.GetHeight()));

    // Clears the marks left by the provisional write; controls still marked as written would be
    // missing from the final template.
    m_root.ResetWritten();
    cursor = m_template.data() + headerSize;
    int finalCount = 0;
    // Windows tabs through controls in template order, so the numbered ones are written first. The
    // root call that follows adds the rest and relies on the written marks not to repeat these.
    for (CInternationalControlList* node = m_tabOrder; node; node = node->m_next)
    {
        node->m_control->AddStyle(kWsTabStop);
        node->m_control->WriteTemplate(this, &cursor, &finalCount, false);
    }
    m_root.WriteTemplate(this, &cursor, &finalCount, true);

    // Made only once and kept for the life of the dialog, because OnWndMsg hands this same brush
    // to Windows for each colour message.
    if (m_backgroundColor && !m_backgroundBrush)
        m_backgroundBrush = snap::CreateSolidBrushOf(m_backgroundColor);
    InitModalIndirect(m_template.data(), m_parent);
}

INT_PTR CInternationalDialog::DoModal()
{
    // An empty tree is the sign that the description was missing, unreadable, without the wanted
    // id or without a title; an empty template means that Create was not called.
    if (!m_root.GetFirstChild() || m_template.empty())
    {
        const std::wstring text = snap::FormatWin(L"The dialog \"%s\" of commonui.xml could not be built.",
                                                  GetTemplateName().GetString());
        OutputDebugStringW((text + L"\n").c_str());
        const std::wstring caption = Folders().productName;
        // A null caption makes Windows use its own default title.
        MessageBoxW(SafeHwnd(m_parent), text.c_str(), caption.empty() ? nullptr : caption.c_str(),
                    MB_OK | MB_ICONERROR);
        return -1;
    }
    return CDialog::DoModal();
}

BOOL CInternationalDialog::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    // The controls take hold of their dialog items here, the first moment at which those windows
    // exist.
    m_root.Attach(this);
    // TRUE sets the large icon, FALSE the small one in the caption.
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    return result;
}

void CInternationalDialog::DoDataExchange(CDataExchange* dx)
{
    // The same call serves both directions; dx tells each control whether to show its value or to
    // read it back.
    m_root.DataExchange(dx);
}

// Lets the base class dispatch the command first, then reports notification code 0, a button
// click, to OnCommandId. That happens whether or not the base handled it, and the returned result
// is the base's alone.
BOOL CInternationalDialog::OnCmdMsg(UINT id, int code)
{
    const BOOL result = CDialog::OnCmdMsg(id, code);
    if (code == 0)
        OnCommandId(id);
    return result;
}

BOOL CInternationalDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_PAINT)
    {
        PAINTSTRUCT paint{};
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        const HDC dc = BeginPaint(m_hWnd, &paint);
        if (dc)
        {
            m_root.Paint(this, dc);
            EndPaint(m_hWnd, &paint);
        }
        *result = 0;
        return TRUE;
    }
    // A control's own object (a link's colours) answers before the dialog's colours.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC &&
        ReflectToChild(message, wParam, lParam, result))
        return TRUE;
    // Applies only to a dialog with its own background. Edits and lists are not answered below and
    // keep the colours the base class gives them.
    if (m_backgroundBrush && message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (message == WM_CTLCOLORDLG)
        {
            *result = reinterpret_cast<LRESULT>(m_backgroundBrush);
            return TRUE;
        }
        if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC)
        {
            // The text background must be transparent, or each label would show a box in the
            // default colour over the brush.
            snap::SetControlColorTransparent(dc);
            if (message == WM_CTLCOLORSTATIC)
            {
                // Read-only and disabled edits send this message too, so the sender need not be a
                // static. A window whose id is not in the tree gets black text.
                const CInternationalControl* control =
                    m_root.FindById(static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
                snap::SetControlColorText(dc, control ? control->GetTextColor() : RGB(0, 0, 0));
            }
            *result = reinterpret_cast<LRESULT>(m_backgroundBrush);
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

HWND CInternationalDialog::GetDlgItemHandle(UINT id) const
{
    // Null before the window exists as well as for an id without an item, so callers need just one
    // test.
    return m_hWnd ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
}

HWND CInternationalDialog::CreateControlWindow(LPCWSTR className, LPCWSTR text, DWORD style, const RECT& rect,
                                               UINT id)
{
    if (!m_hWnd)
        return nullptr;
    // The id travels in the menu parameter, which Windows reads as an id only for child windows,
    // so style has to include WS_CHILD. rect is in client pixels, not dialog units.
    return CreateWindowExW(0, className, text, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           nullptr, nullptr);
}

void CInternationalDialog::SetItemFont(UINT id, HFONT font, const LOGFONTW& description)
{
    // A missing item is passed over without an error. The font handle remains the caller's and
    // must outlive its use by the item.
    const HWND item = GetDlgItemHandle(id);
    if (item)
        snap::SetControlFont(item, font, description);
}
