/*
 * Tests how a dialog description in XML becomes a dialog template, from the layout of single
 * controls to the finished bytes. The first tests build control trees by hand, call Layout,
 * ApplyPeerSize or WriteTemplate on the root and compare positions, sizes and order. The attribute
 * readers are then called directly with sample texts. The remaining tests hand a description to a
 * dialog through CreateFromString or Create and check the result, by parsing the template back, by
 * finding controls by name in the tree or by comparing bytes. A fake measurer is created before
 * the dialogs in these tests, so that sizes can be written down as fixed numbers.
 */
#include "framework/InternationalDialog.h"
#include "TestPaths.h"
#include "framework/DialogAttributes.h"
#include "framework/InternationalControls.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/DialogTemplate.h"
#include "tests/support/FakeDialogMeasurer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A control of a fixed size, so the layouts can be followed by hand.
class CFixedControl : public CInternationalControl
{
public:
    // Both peer numbers default to 0; the peer test gives its two controls the width peer 1 so
    // that they share a width.
    CFixedControl(short cx, short cy, LPCWSTR name = L"-1", int widthPeer = 0, int heightPeer = 0)
        : CInternationalControl(widthPeer, heightPeer, 1024)
    {
        // An atom takes 4 bytes in a template entry, and the offsets in
        // ControlsAreWrittenLastOneFirst count on that.
        m_classAtom = kDialogClassStatic;
        SetName(name);
        SetSize(cx, cy);
    }
};

// A dialog whose template name the test chooses. The name picks the dialogBox element with the
// same id out of a description, and the default "test" is the id that Box writes.
class CTestDialog : public CInternationalDialog
{
public:
    explicit CTestDialog(LPCWSTR name = L"test") : CInternationalDialog(nullptr), m_name(name) {}
    CString GetTemplateName() override { return m_name; }

private:
    CString m_name;
};

std::wstring Box(LPCWSTR body, LPCWSTR attributes = L"title=\"T\"")
{
    // The attributes are inserted as they stand, so an empty text leaves a box that has its id and
    // nothing else.
    return std::wstring(L"<ui:dialogBox id=\"test\" ") + attributes + L">" + body + L"</ui:dialogBox>";
}

// The template's entries, read back.
snap::DialogTemplateDescription Read(const CInternationalDialog& dialog)
{
    snap::DialogTemplateDescription d;
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed parse therefore
    // marks the test and still returns d, which is why callers check the number of items before
    // they index into them.
    EXPECT_TRUE(snap::ParseDialogTemplate(dialog.GetTemplate(), dialog.GetTemplateSize(), d));
    return d;
}

// Returns the first entry with the title, or null if there is none. The pointer leads into d, so
// the description has to stay alive while it is used. Looking up by title keeps a test independent
// of the order of entries, which differs from the order in the description.
const snap::DialogItemDescription* ItemByTitle(const snap::DialogTemplateDescription& d,
                                               const std::wstring& title)
{
    for (const auto& item : d.items)
        if (item.title == title)
            return &item;
    return nullptr;
}
} // namespace

// Layouts of the containers with controls of fixed sizes.

TEST(ControlTree, VerticalContainerStacksWithPaddingAndWithout)
{
    for (const bool padding : {true, false})
    {
        CInternationalPaddedContainer root(0, 0);
        auto* column = new CInternationalVerticalContainer(0, 0, 0);
        column->SetPadding(padding);
        auto* first = new CFixedControl(30, 12);
        auto* second = new CFixedControl(50, 12);
        column->AddChild(first);
        column->AddChild(second);
        root.AddChild(column);
        auto* after = new CFixedControl(10, 10);
        auto* outer = new CInternationalVerticalContainer(0, 0, 0);
        outer->SetPadding(false);
        // The first column is taken out and built again inside outer, where another control can
        // follow it. column, first and second still point at the old tree here, so all three are
        // assigned again before they are used.
        root.RemoveLastChild();
        column = new CInternationalVerticalContainer(0, 0, 0);
        column->SetPadding(padding);
        first = new CFixedControl(30, 12);
        second = new CFixedControl(50, 12);
        column->AddChild(first);
        column->AddChild(second);
        outer->AddChild(column);
        outer->AddChild(after);
        root.AddChild(outer);
        root.Layout();
        // The first control's height of 12 and a gap of 2 between children. The gap is there with
        // and without padding.
        EXPECT_EQ(second->GetY() - first->GetY(), 14) << padding;
        // Two controls of 12 and one gap make 26, and the widest child gives a width of 50.
        // Padding adds 4 to each direction, hence 30 and 54.
        EXPECT_EQ(column->GetHeight(), padding ? 30 : 26);
        EXPECT_EQ(column->GetWidth(), padding ? 54 : 50);
        // The element after the container follows its box and its margin.
        EXPECT_EQ(after->GetY(), column->GetY() + column->GetHeight() + (padding ? 2 : 0));
    }
}

TEST(ControlTree, AlignmentAcrossTheColumn)
{
    struct Case
    {
        int alignment;
        short narrow;
        short wide;
        // The narrow control moves by the whole free width for alignment 2, by half of it for 1
        // and not at all for 0. In the middle case the free width is 51 - 30 = 21, an odd number,
        // and its half is rounded down to 10.
        int moved;
    } const cases[] = {{2, 30, 50, 20}, {1, 30, 51, 10}, {0, 30, 50, 0}};
    for (const Case& c : cases)
    {
        CInternationalPaddedContainer root(0, 0);
        auto* column = new CInternationalVerticalContainer(c.alignment, 0, 0);
        auto* narrow = new CFixedControl(c.narrow, 10);
        auto* wide = new CFixedControl(c.wide, 10);
        column->AddChild(narrow);
        column->AddChild(wide);
        root.AddChild(column);
        root.Layout();
        EXPECT_EQ(narrow->GetX() - wide->GetX(), c.moved) << c.alignment;
    }
}

TEST(ControlTree, HorizontalContainerPlacesSideBySide)
{
    CInternationalPaddedContainer root(0, 0);
    // In a row the alignment works from top to bottom, and 2 is the value ReadAlignment gives for
    // "bottom".
    auto* row = new CInternationalHorizontalContainer(2, 0, 0);
    auto* low = new CFixedControl(20, 10);
    auto* tall = new CFixedControl(20, 30);
    row->AddChild(low);
    row->AddChild(tall);
    root.AddChild(row);
    root.Layout();
    // The width of 20 and the same gap of 2 that a column leaves. The low control ends on the
    // lower edge of the tall one, so it starts 30 - 10 = 20 further down.
    EXPECT_EQ(tall->GetX() - low->GetX(), 22);
    EXPECT_EQ(low->GetY() - tall->GetY(), 20); // bottom aligned
}

TEST(ControlTree, GroupBoxFramesWithItsGaps)
{
    CInternationalPaddedContainer root(0, 0);
    auto* column = new CInternationalVerticalContainer(0, 0, 0);
    column->SetPadding(false);
    auto* box = new CInternationalGroupBox(0, 0, 0, L"Caption", 0, 0);
    auto* inside = new CFixedControl(20, 10);
    box->AddChild(inside);
    auto* next = new CFixedControl(20, 10);
    column->AddChild(box);
    column->AddChild(next);
    root.AddChild(column);
    root.Layout();
    // The child's width of 20 and the side margin of 4 taken twice.
    EXPECT_EQ(box->GetWidth(), 28);
    EXPECT_EQ(box->GetHeight(), 30);
    // The next control starts 10 below the lower edge of the box, where plain controls are only 2
    // apart.
    EXPECT_EQ(next->GetY(), box->GetY() + 30 + 10);
    // A fifth argument of 1 is used as the margin, while 0 gives 4, the margin the box above was
    // laid out with.
    EXPECT_EQ(CInternationalGroupBox(0, 0, 0, L"", 1, 0).GetMarginX(), 1);
    EXPECT_EQ(CInternationalGroupBox(0, 0, 0, L"", 0, 0).GetMarginX(), 4);
}

TEST(ControlTree, PeersTakeTheLargestWidthAndContainersStay)
{
    CInternationalPaddedContainer root(0, 0);
    auto* column = new CInternationalVerticalContainer(0, 0, 0);
    // Both controls carry width peer 1 and end up as wide as the wider one, 80. Layout is not
    // called in this test, so the widths checked are those that stand after ApplyPeerSize alone.
    auto* a = new CFixedControl(60, 12, L"a", 1);
    auto* b = new CFixedControl(80, 12, L"b", 1);
    column->AddChild(a);
    column->AddChild(b);
    root.AddChild(column);
    root.ApplyPeerSize(&root);
    EXPECT_EQ(a->GetWidth(), 80);
    EXPECT_EQ(b->GetWidth(), 80);

    // A container can belong to a peer group as well. Its content makes it 100 wide, and that
    // widens a and b although they sit in another column. Its own width stays what its content
    // needs.
    auto* wideBox = new CInternationalVerticalContainer(0, 1, 0);
    wideBox->SetPadding(false);
    wideBox->AddChild(new CFixedControl(100, 10));
    root.AddChild(wideBox);
    root.ApplyPeerSize(&root);
    EXPECT_EQ(a->GetWidth(), 100);
    EXPECT_EQ(b->GetWidth(), 100);
    EXPECT_EQ(wideBox->GetWidth(), 100);
}

TEST(ControlTree, NamesFindExactlyAndTextsSetWithoutCase)
{
    CInternationalPaddedContainer root(0, 0);
    auto* control = new CFixedControl(10, 10, L"Name");
    root.AddChild(control);
    // Finding by name compares the case of letters, setting a text does not: "name" finds nothing,
    // yet "NAME" reaches the control called "Name".
    EXPECT_EQ(root.FindByName(L"Name"), control);
    EXPECT_EQ(root.FindByName(L"name"), nullptr);
    root.SetControlText(L"NAME", L"set", false);
    EXPECT_EQ(control->GetText(), L"set");
}

TEST(ControlTree, ControlsAreWrittenLastOneFirst)
{
    CInternationalPaddedContainer root(0, 0);
    auto* column = new CInternationalVerticalContainer(0, 0, 0);
    for (LPCWSTR name : {L"1", L"2", L"3"})
    {
        auto* c = new CFixedControl(10, 10, name);
        c->SetText(name, false);
        column->AddChild(c);
    }
    root.AddChild(column);
    int count = 0;
    // With a null cursor nothing is written; the call returns the number of bytes needed and puts
    // the number of controls into count. The second call then fills a buffer of just that size, so
    // both must run on the same unchanged tree.
    const int bytes = root.WriteTemplate(nullptr, nullptr, &count, true);
    ASSERT_EQ(count, 3);
    std::vector<BYTE> buffer(static_cast<size_t>(bytes));
    BYTE* cursor = buffer.data();
    root.WriteTemplate(nullptr, &cursor, &count, true);
    // Each entry: 24 bytes of fields, the class (4), then its one-character text.
    const size_t entry = buffer.size() / 3;
    // Fields and class take 28 bytes, one character with its terminator 4 and the count of extra
    // data 2. That makes 34, which is padded to 36 so that the next entry starts on a multiple of
    // 4.
    EXPECT_EQ(entry, 36u);
    // Offset 28 is the low byte of the first character of the text, directly behind the fields and
    // the class. The entries come out as 3, 2, 1, the reverse of the order in which the controls
    // were added.
    EXPECT_EQ(buffer[28], '3');
    EXPECT_EQ(buffer[entry + 28], '2');
    EXPECT_EQ(buffer[2 * entry + 28], '1');
}

// A node that links its siblings itself: AddChild walks the list each time.
class CChainNode : public CInternationalControlContainer
{
public:
    CChainNode() : CInternationalControlContainer(0, 0, 0) {}
    void Link(CChainNode* next) { m_nextSibling = next; }
};

TEST(ControlTree, AMillionSiblingsAreDeletedWithoutNesting)
{
    // Nested, one destructor per sibling would take far more than the thread's stack.
    CInternationalPaddedContainer root(0, 0);
    auto* first = new CChainNode;
    CChainNode* last = first;
    for (int i = 1; i < 1000000; ++i)
    {
        auto* next = new CChainNode;
        last->Link(next);
        last = next;
    }
    // Only the head is added. The other nodes hang on its sibling pointers and are deleted with
    // the root when the test ends.
    root.AddChild(first);
    auto* tabOrder = new CInternationalControlList(nullptr);
    CInternationalControlList* tail = tabOrder;
    for (int i = 1; i < 1000000; ++i)
        tail = tail->m_next = new CInternationalControlList(nullptr);
    // Deleting the head has to free the whole list in a loop, as with the siblings. The test has
    // no expectations: it passes by getting through this deletion and the one of the root.
    delete tabOrder;
}

// Attribute readers.

TEST(DialogAttributes, IntegersFlagsAlignmentsAndColours)
{
    using snap::dialog::ColourRule;
    using snap::dialog::ReadColour;
    struct IntegerCase
    {
        LPCWSTR text;
        // Leading blanks are skipped, a sign is taken and reading stops at the first character
        // that is no digit, so "  -7x" gives -7 while "true" and an empty text give 0. A number
        // too large for an int is held at 2147483647.
        int value;
    } const integers[] = {{L"12", 12},  {L"  -7x", -7}, {L"+3", 3},
                          {L"true", 0}, {L"", 0},       {L"99999999999", 2147483647}};
    for (const auto& c : integers)
        EXPECT_EQ(snap::dialog::ReadInteger(c.text), c.value) << c.text;

    // Words are compared with their case, and a word that is not known gives 1, the middle. "Left"
    // is such a word here, and so is "left" when the second argument asks for the vertical words.
    EXPECT_EQ(snap::dialog::ReadAlignment(L"left", false), 0);
    EXPECT_EQ(snap::dialog::ReadAlignment(L"Left", false), 1);
    EXPECT_EQ(snap::dialog::ReadAlignment(L"right", false), 2);
    EXPECT_EQ(snap::dialog::ReadAlignment(L"top", true), 0);
    EXPECT_EQ(snap::dialog::ReadAlignment(L"left", true), 1);
    EXPECT_EQ(snap::dialog::ReadAlignment(L"bottom", true), 2);

    struct ColourCase
    {
        LPCWSTR text;
        // The rule decides what happens to a text that is no known name. NamesOnly gives black
        // even for "#ff0000". NamesOrFields reads up to three fields of two digits and takes 0 for
        // what is absent, so "#f0a" becomes f0, 0a and 0. NamesOrAllFields wants all three fields.
        ColourRule rule;
        // No value means that the text gives no colour at all, which is different from black.
        std::optional<COLORREF> colour;
    } const colours[] = {
        {L"blue", ColourRule::NamesOrFields, RGB(0, 0, 255)},
        {L"lightgray", ColourRule::NamesOnly, RGB(192, 192, 192)},
        {L"gray", ColourRule::NamesOrAllFields, RGB(128, 128, 128)},
        {L"white", ColourRule::NamesOrFields, RGB(255, 255, 255)},
        {L"Blue", ColourRule::NamesOrFields, RGB(0, 0, 0)},
        {L"#ff0000", ColourRule::NamesOrFields, RGB(255, 0, 0)},
        {L"#ff0000", ColourRule::NamesOnly, RGB(0, 0, 0)},
        {L"#ff0000", ColourRule::NamesOrAllFields, RGB(255, 0, 0)},
        {L"#1020", ColourRule::NamesOrFields, RGB(0x10, 0x20, 0)},
        {L"#1020", ColourRule::NamesOrAllFields, std::nullopt},
        {L"#f0a", ColourRule::NamesOrFields, RGB(0xf0, 0x0a, 0)},
        {L"#zz", ColourRule::NamesOrFields, RGB(0, 0, 0)},
        {L"red", ColourRule::NamesOrAllFields, std::nullopt},
    };
    for (const auto& c : colours)
        EXPECT_EQ(ReadColour(c.text, c.rule), c.colour) << c.text << " rule " << static_cast<int>(c.rule);
}

// The builder on descriptions.

TEST(InternationalDialog, CommandIdsFromThirtySharedByUnnamedControls)
{
    CFakeDialogMeasurer measurer;
    // The second round builds a new dialog and must get the same numbers, so the count of command
    // ids may not carry over from one dialog to the next.
    for (int round = 0; round < 2; ++round)
    {
        CTestDialog dialog;
        dialog.CreateFromString(Box(L"<ui:vContainer align=\"left\"><ui:button stringid=\"a\"/>"
                                    L"<ui:button stringid=\"b\"/><ui:button stringid=\"c\"/>"
                                    L"<ui:button id=\"ok\" stringid=\"OK\"/></ui:vContainer>")
                                    .c_str());
        const auto d = Read(dialog);
        ASSERT_EQ(d.items.size(), 4u);
        // The three buttons have no id attribute and share 30, the first number for names without
        // a fixed one. "ok" has the fixed number 1 and uses up none of the new ones.
        for (LPCWSTR title : {L"a", L"b", L"c"})
            EXPECT_EQ(ItemByTitle(d, title)->id, 30u) << title;
        EXPECT_EQ(ItemByTitle(d, L"OK")->id, 1u);
        // Fixed names have their number even if the dialog holds no such control. With false as
        // the second argument an unknown name gives 0 and not the next new number.
        EXPECT_EQ(dialog.GetControlId(L"button12", false), 27u);
        EXPECT_EQ(dialog.GetControlId(L"unknown", false), 0u);
    }
}

TEST(InternationalDialog, TabStopsFirstInTheirOrder)
{
    CFakeDialogMeasurer measurer;
    CTestDialog dialog;
    dialog.CreateFromString(
        Box(L"<ui:vContainer align=\"left\"><ui:button stringid=\"x\"/>"
            L"<ui:button stringid=\"three\" tabStop=\"3\"/><ui:button stringid=\"one\" tabStop=\"1\"/>"
            L"<ui:button stringid=\"two\" tabStop=\"2\"/><ui:button stringid=\"also2\" tabStop=\"2\"/>"
            L"</ui:vContainer>")
            .c_str());
    const auto d = Read(dialog);
    ASSERT_EQ(d.items.size(), 5u);
    // Entries with a tab stop come first, in ascending order. Of two with the same number the
    // later one in the description goes ahead, so "also2" stands before "two". "x" has no tab
    // stop, comes last and is the one entry without WS_TABSTOP.
    const LPCWSTR order[] = {L"one", L"also2", L"two", L"three", L"x"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(d.items[i].title, order[i]);
        EXPECT_EQ((d.items[i].style & WS_TABSTOP) != 0, i < 4) << i;
    }
}

TEST(InternationalDialog, FailingAndEmptyContainers)
{
    CFakeDialogMeasurer measurer;
    struct Case
    {
        LPCWSTR body;
        // The number of entries in the finished template. In the first three cases a button stands
        // on either side of the failing container, and 1 means that only the one before it is
        // left. In the last case the building goes on, and the one entry is the button behind the
        // container.
        size_t controls;
    } const cases[] = {
        // An empty container ends the building of its later siblings.
        {L"<ui:vContainer align=\"left\"><ui:button stringid=\"a\"/><ui:vContainer align=\"left\"/>"
         L"<ui:button stringid=\"b\"/></ui:vContainer>",
         1},
        // So does a container without align, and an unknown container name.
        {L"<ui:vContainer align=\"left\"><ui:button "
         L"stringid=\"a\"/><ui:hContainer><ui:button/></ui:hContainer>"
         L"<ui:button stringid=\"b\"/></ui:vContainer>",
         1},
        {L"<ui:vContainer align=\"left\"><ui:button stringid=\"a\"/><ui:zContainer "
         L"align=\"left\"><ui:button/>"
         L"</ui:zContainer><ui:button stringid=\"b\"/></ui:vContainer>",
         1},
        // A container of unknown elements is kept out; unknown elements pass, tab stop or not.
        {L"<ui:vContainer align=\"left\"><ui:hContainer align=\"top\"><ui:nothing "
         L"tabStop=\"1\"/></ui:hContainer>"
         L"<ui:button stringid=\"b\"/><!-- comment --></ui:vContainer>",
         1},
    };
    for (const Case& c : cases)
    {
        CTestDialog dialog;
        dialog.CreateFromString(Box(c.body).c_str());
        EXPECT_EQ(Read(dialog).items.size(), c.controls) << c.body;
    }
}

TEST(InternationalDialog, DescriptionsThatBuildNothingAreNotShown)
{
    CFakeDialogMeasurer measurer;
    std::vector<std::wstring> boxes;
    // The handler takes the place of the message box: it keeps the text and answers OK, so DoModal
    // can report its failure without a display.
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& request)
        {
            boxes.push_back(request.text);
            return IDOK;
        });
    // A box with no attributes but its id, a text that breaks off inside the start tag, and a box
    // that is not the outermost element.
    const std::wstring cases[] = {
        Box(L"<ui:vContainer align=\"left\"><ui:button/></ui:vContainer>", L""),
        L"<ui:dialogBox id=\"test\" title=\"T\"",
        L"<ui:dialogBoxes><ui:dialogBox id=\"test\" title=\"T\"/></ui:dialogBoxes>",
    };
    for (const std::wstring& text : cases)
    {
        CTestDialog dialog;
        dialog.CreateFromString(text.c_str());
        EXPECT_EQ(dialog.DoModal(), -1) << text;
    }
    // The handler holds a reference to boxes and has to go before the vector does. Up to here the
    // test uses EXPECT only, since a failing ASSERT would leave the function and skip this line.
    snap::SetMessageBoxHandler(nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    // The text names the description file and the dialog, even though these descriptions came from
    // strings.
    EXPECT_NE(boxes[0].find(L"commonui.xml"), std::wstring::npos);
    EXPECT_NE(boxes[0].find(L"\"test\""), std::wstring::npos);
}

TEST(InternationalDialog, DescriptionFileTakesTheFirstExactId)
{
    CFakeDialogMeasurer measurer;
    // Create looks for the description file in the program folder, which this variable moves to
    // the fixtures. It is removed at the end so that later tests do not find the fixtures there.
    setenv("SNAPCREST_PROGRAM_DIR", SNAP_DIALOG_FIXTURES, 1);
    CTestDialog twice(L"twice");
    twice.Create(L"commonui.xml");
    EXPECT_EQ(std::wstring(twice.GetTitle()), L"First");
    EXPECT_NE(twice.GetRoot().FindByName(L"first"), nullptr);
    CTestDialog cased(L"cased");
    cased.Create(L"commonui.xml");
    // An id has to match exactly. Without a match the tree stays empty, and a file that is not
    // there has the same result and throws nothing.
    EXPECT_EQ(cased.GetRoot().GetFirstChild(), nullptr);
    CTestDialog missing(L"twice");
    missing.Create(L"missing.xml");
    EXPECT_EQ(missing.GetRoot().GetFirstChild(), nullptr);
    unsetenv("SNAPCREST_PROGRAM_DIR");
}

TEST(InternationalDialog, AttributesOfTheControls)
{
    CFakeDialogMeasurer measurer;
    CTestDialog dialog;
    dialog.CreateFromString(Box(L"<ui:vContainer align=\"Left\" padding=\"TRUE\">"
                                L"<ui:static id=\"bold1\" stringid=\"s\" Bold=\"1\" color=\"#ff0000\"/>"
                                L"<ui:static id=\"boldtrue\" stringid=\"s\" Bold=\"true\"/>"
                                L"<ui:static stringid=\"unnamed\"/><ui:static stringid=\"unnamed\"/>"
                                L"<ui:checkbox id=\"empty\"/><ui:edit id=\"one\"/><ui:edit id=\"two\" "
                                L"minHeight=\"2\" readOnly=\"1\"/>"
                                L"<ui:password id=\"pw\"/><ui:radiobutton id=\"r\" leftText=\"true\"/>"
                                L"<ui:button id=\"d\" def=\"true\"/></ui:vContainer>",
                                L"title=\"T\" color=\"white\" mode=\"splash\"")
                                .c_str());
    auto& root = dialog.GetRoot();
    auto* bold = dynamic_cast<CInternationalStatic*>(root.FindByName(L"bold1"));
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetFont().lfWeight, FW_BOLD);
    EXPECT_EQ(bold->GetTextColor(), RGB(255, 0, 0));
    // "Bold" takes effect as "1", but "true" leaves the weight at 400. Other attributes in this
    // description, such as "def" and "leftText", do take "true".
    EXPECT_EQ(dynamic_cast<CInternationalStatic*>(root.FindByName(L"boldtrue"))->GetFont().lfWeight, 400);
    EXPECT_TRUE(dialog.IsSplash());
    EXPECT_EQ(dialog.GetBackgroundColor(), RGB(255, 255, 255));

    const auto d = Read(dialog);
    // The mode "splash" changes the style of the dialog itself: the box in GoldenTemplate, which
    // has no mode, carries 0x80C800C8 here.
    EXPECT_EQ(d.style, 0x80800048u);
    std::vector<std::wstring> unnamed;
    for (auto* c = root.GetFirstChild()->GetFirstChild(); c; c = c->GetNextSibling())
        if (auto* s = dynamic_cast<CInternationalStatic*>(c); s && s->GetText() == L"unnamed")
            unnamed.push_back(s->GetName());
    // Statics without an id each get a name of their own that starts with 0x, so FindByName can
    // reach either of the two.
    ASSERT_EQ(unnamed.size(), 2u);
    EXPECT_NE(unnamed[0], unnamed[1]);
    EXPECT_EQ(unnamed[0].rfind(L"0x", 0), 0u);
    EXPECT_NE(root.FindByName(unnamed[1].c_str()), nullptr);

    // Whole style values are compared, so a flag too many shows as well as one that is absent. The
    // two edits show the effect of attributes: "one" is 12 high, while "two" with minHeight 2 is
    // 20 high and has more style flags.
    struct StyleCase
    {
        LPCWSTR name;
        DWORD style;
        short cx;
        short cy;
    } const styles[] = {
        {L"empty", 0x50000003, 66, 16}, {L"one", 0x50800080, 50, 12}, {L"two", 0x50B018C4, 50, 20},
        {L"pw", 0x508000A0, 50, 12},    {L"r", 0x50000029, 50, 16},   {L"d", 0x50000001, 60, 16},
    };
    for (const StyleCase& c : styles)
    {
        CInternationalControl* control = root.FindByName(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetStyle(), c.style) << c.name;
        EXPECT_EQ(control->GetWidth(), c.cx) << c.name;
        EXPECT_EQ(control->GetHeight(), c.cy) << c.name;
    }
}

// A small description at the fixed scale, byte for byte: header, then the tab stops (cancel
// before ok) with WS_TABSTOP, then the rest last one first; new names from 30; each entry
// padded to 4 bytes.
TEST(InternationalDialog, GoldenTemplate)
{
    CFakeDialogMeasurer measurer;
    CTestDialog dialog;
    dialog.CreateFromString(Box(L"<ui:vContainer align=\"left\" padding=\"false\">"
                                L"<ui:button id=\"ok\" stringid=\"OK\" tabStop=\"2\"/>"
                                L"<ui:button id=\"cancel\" stringid=\"No\" tabStop=\"1\"/>"
                                L"<ui:edit id=\"name\" Value=\"ab\"/></ui:vContainer>")
                                .c_str());
    EXPECT_EQ(measurer.trials, 1);
    // The column has no padding: the buttons of 16 stand at 0 and 18 and the edit of 12 at 36,
    // which gives a height of 48. The buttons, wider than the edit, give the width of 60. Numbers
    // of several bytes have their low byte first.
    const std::vector<BYTE> expected = {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style, 3 entries,
        // x 0, y 0, cx 60, cy 48, no menu, no class, "T", 8 points, weight 400, not italic,
        // character set 0, "Fixture".
        0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xC8, 0x00, 0xC8, 0x80, 0x03, 0x00, 0, 0, 0, 0, 60, 0,
        48, 0, 0, 0, 0, 0, 'T', 0, 0, 0, 8, 0, 0x90, 0x01, 0, 0, 'F', 0, 'i', 0, 'x', 0, 't', 0, 'u', 0, 'r',
        0, 'e', 0, 0, 0,
        // "No" (cancel, id 2): WS_TABSTOP, at 0, 18, 60 x 16.
        0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x50, 0, 0, 18, 0, 60, 0, 16, 0, 2, 0, 0, 0, 0xFF, 0xFF,
        0x80, 0x00, 'N', 0, 'o', 0, 0, 0, 0, 0,
        // "OK" (ok, id 1) at 0, 0.
        0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x50, 0, 0, 0, 0, 60, 0, 16, 0, 1, 0, 0, 0, 0xFF, 0xFF,
        0x80, 0x00, 'O', 0, 'K', 0, 0, 0, 0, 0,
        // The edit "ab" (name, id 30): WS_BORDER | ES_AUTOHSCROLL, at 0, 36, 50 x 12.
        0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80, 0x50, 0, 0, 36, 0, 50, 0, 12, 0, 30, 0, 0, 0, 0xFF, 0xFF,
        0x81, 0x00, 'a', 0, 'b', 0, 0, 0, 0, 0};
    ASSERT_EQ(dialog.GetTemplateSize(), expected.size());
    EXPECT_EQ(std::vector<BYTE>(dialog.GetTemplate(), dialog.GetTemplate() + dialog.GetTemplateSize()),
              expected);

    const auto d = Read(dialog);
    EXPECT_EQ(d.title, L"T");
    EXPECT_EQ(d.faceName, L"Fixture");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.cx, 60);
    EXPECT_EQ(d.cy, 48);
    ASSERT_EQ(d.items.size(), 3u);
    // The edit has no tab stop and follows both buttons. Its name is not a fixed one, so it gets
    // the first new number.
    EXPECT_EQ(d.items[2].classAtom, kDialogClassEdit);
    EXPECT_EQ(d.items[2].id, 30u);
}

TEST(DialogTemplateReader, EveryCutOfTheGoldenTemplateFails)
{
    CFakeDialogMeasurer measurer;
    CTestDialog dialog;
    dialog.CreateFromString(Box(L"<ui:vContainer align=\"left\"><ui:button id=\"ok\" stringid=\"OK\"/>"
                                L"<ui:edit id=\"name\" Value=\"ab\"/></ui:vContainer>")
                                .c_str());
    // The parser is given the full buffer with a shorter length each time. The bytes behind the
    // cut are still there, so it must go by the length alone, also when the cut falls inside a
    // number or a text.
    const std::vector<BYTE> bytes(dialog.GetTemplate(), dialog.GetTemplate() + dialog.GetTemplateSize());
    snap::DialogTemplateDescription d;
    // The last entry ends 2 bytes before the padding of the allocation.
    for (size_t cut = 0; cut + 2 < bytes.size(); ++cut)
        EXPECT_FALSE(snap::ParseDialogTemplate(bytes.data(), cut, d)) << cut;
    EXPECT_TRUE(snap::ParseDialogTemplate(bytes.data(), bytes.size(), d));
    // Offset 16 is the low byte of the number of entries, behind the version, the signature, the
    // help id and the two styles. Only two entries follow, so the reader runs out of bytes and has
    // to fail.
    std::vector<BYTE> many = bytes;
    many[16] = 0xFF; // 255 entries announced
    EXPECT_FALSE(snap::ParseDialogTemplate(many.data(), many.size(), d));
    std::vector<BYTE> old = bytes;
    // Offset 2 belongs to the signature 0xFFFF that marks the extended form of a template. Without
    // it the reader refuses the bytes.
    old[2] = 0;
    EXPECT_FALSE(snap::ParseDialogTemplate(old.data(), old.size(), d));
}
