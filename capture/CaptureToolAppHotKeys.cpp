// CCaptureToolApp's hot keys: the records, their registration and the WM_HOTKEY dispatch.
#include "capture/CaptureToolApp.h"

#include "capture/CaptureToolOptions.h"

#include "framework/HotKeyText.h"
#include "framework/ProgramInfo.h"

#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/CaughtException.h"

namespace
{
// These values index m_hotKeys, kHotKeyNames and kFailureItems alike, so the enum and the three
// arrays must change together. With kRegionKey = 4, for instance, the record is m_hotKeys[4], the
// option "RegionCaptureKey" and the failure text "RectangleHotKeyUsed".
enum KeyIndex
{
    kToolbarKey,
    kFullScreenKey,
    kWindowKey,
    kTextKey,
    kRegionKey,
    kResizeKey,
    kColorKey,
};

// Registration and dispatch both go in this order.
constexpr KeyIndex kOrder[] = {kToolbarKey, kFullScreenKey, kColorKey, kWindowKey,
                               kTextKey,    kRegionKey,     kResizeKey};

constexpr const wchar_t* kFailureItems[7] = {
    L"ToolBarHotKeyUsed",   L"FullscreenHotKeyUsed", L"WindowHotKeyUsed", L"TextHotKeyUsed",
    L"RectangleHotKeyUsed", L"ResizeHotKeyUsed",     L"ColorHotKeyUsed"};

// The toolbar key has no capture command and would fall into the default as FullScreen, so
// OnHotKey sorts it out before calling this.
CaptureCommand CommandOf(KeyIndex key)
{
    switch (key)
    {
    case kWindowKey:
        return CaptureCommand::Window;
    case kTextKey:
        return CaptureCommand::Text;
    case kRegionKey:
        return CaptureCommand::Rectangle;
    case kResizeKey:
        return CaptureCommand::ResizeApplication;
    case kColorKey:
        return CaptureCommand::Color;
    default:
        return CaptureCommand::FullScreen;
    }
}

// The one "HotKeys" element's entry of that Name, or null.
MSXML2::IXMLDOMNodePtr FindHotKeyEntry(CProgramOptions* options, LPCWSTR name)
{
    if (!options || !name)
        return nullptr;
    const MSXML2::IXMLDOMNodePtr root = options->GetRootNode();
    if (!root)
        return nullptr;
    const MSXML2::IXMLDOMNodeListPtr lists = root->selectNodes(L"//HotKeys");
    // With two lists it would be unclear which one holds the keys, so neither is used.
    if (!lists || lists->Getlength() != 1)
        return nullptr;
    const MSXML2::IXMLDOMNodeListPtr entries = lists->Getitem(0)->GetchildNodes();
    for (long i = 0; entries && i < entries->Getlength(); ++i)
    {
        const MSXML2::IXMLDOMNodePtr entry = entries->Getitem(i);
        // Text and comment nodes between the entries carry no attributes and are passed over.
        if (!entry || entry->GetnodeType() != MSXML2::NODE_ELEMENT)
            continue;
        const MSXML2::IXMLDOMNamedNodeMapPtr attributes = entry->Getattributes();
        const MSXML2::IXMLDOMNodePtr entryName = attributes ? attributes->getNamedItem(L"Name") : nullptr;
        // The match is exact, including case, and the first entry of that name wins.
        if (entryName && std::wstring(static_cast<const wchar_t*>(entryName->Gettext())) == name)
            return entry;
    }
    return nullptr;
}
} // namespace

// Does not release a combination registered earlier. UnregisterHotKeys goes by virtualKey, so it
// has to run before a record is overwritten: once the field is 0, the old combination would be
// skipped and stay registered.
BOOL HotKeyRecord::Register(HWND window, UINT newModifiers, UINT newVirtualKey)
{
    modifiers = newModifiers;
    virtualKey = newVirtualKey;
    if (virtualKey == 0)
        return TRUE;
    return RegisterHotKey(window, id, modifiers, virtualKey);
}

CString CCaptureToolApp::ReadHotKey(LPCWSTR name)
{
    // Any failure in the DOM reads as an empty text, the same as a missing entry.
    try
    {
        const MSXML2::IXMLDOMNodePtr entry = FindHotKeyEntry(m_pOptions, name);
        if (!entry)
            return CString();
        // The attribute map needs no test here, since FindHotKeyEntry found the entry through its
        // "Name" attribute.
        const MSXML2::IXMLDOMNodePtr value = entry->Getattributes()->getNamedItem(L"Value");
        return value ? CString(static_cast<const wchar_t*>(value->Gettext())) : CString();
    }
    catch (...)
    {
        return CString();
    }
}

// Changes the options' DOM only; registered keys stay as they are until RegisterHotKeys reads the
// texts again. TRUE does not tell whether an entry was changed.
BOOL CCaptureToolApp::WriteHotKey(LPCWSTR name, LPCWSTR text)
{
    try
    {
        const MSXML2::IXMLDOMNodePtr entry = FindHotKeyEntry(m_pOptions, name);
        if (!entry)
            return TRUE;
        const MSXML2::IXMLDOMNodePtr value = entry->Getattributes()->getNamedItem(L"Value");
        // A null text is written as an empty one. m_pOptions cannot be null here, because
        // FindHotKeyEntry returns no entry without it.
        if (value)
            value->Puttext(_bstr_t(m_pOptions->LookupEntryValue(entry, text ? text : L"").GetString()));
    }
    catch (const std::exception&)
    {
        // An entry the DOM cannot change keeps its old key.
        snap::LogCaughtException(L"Hot key");
    }
    return TRUE;
}

BOOL CCaptureToolApp::RegisterHotKeys(bool showMessages)
{
    const bool ocr = IsModiInstalled() != FALSE;
    const HWND window = SafeHwnd(m_pMainWnd);
    for (KeyIndex key : kOrder)
    {
        if (key == kTextKey && !ocr)
            continue;
        UINT modifiers = 0, virtualKey = 0;
        if (!ParseHotKeyText(ReadHotKey(kHotKeyNames[key]), modifiers, virtualKey))
            continue;
        // Register stands left of the && so that the key is registered even when messages are off.
        if (!m_hotKeys[key].Register(window, modifiers, virtualKey) && showMessages)
        {
            IToolBarWindow* toolbar = GetToolBar();
            MessageBoxW(toolbar ? toolbar->GetHandle() : nullptr, GetTranslator()(kFailureItems[key]),
                        GetProductName(false), MB_OK);
        }
    }
    // Set even when single keys failed: it says that the keys are not given up for a dialog. The
    // hidden windows resume only after the loop, because the options dialog's fields try
    // combinations and would keep one the program still needs.
    m_bHotKeysRegistered = true;
    ResumeHiddenWindows();
    return TRUE;
}

BOOL CCaptureToolApp::UnregisterHotKeys()
{
    const bool ocr = IsModiInstalled() != FALSE;
    const HWND window = SafeHwnd(m_pMainWnd);
    for (int key = 0; key < 7; ++key)
    {
        if (key == kTextKey && !ocr)
            continue;
        // The record keeps its values; the next RegisterHotKeys replaces them from the options.
        if (m_hotKeys[key].virtualKey)
            UnregisterHotKey(window, m_hotKeys[key].id);
    }
    m_bHotKeysRegistered = false;
    return TRUE;
}

void CCaptureToolApp::OnHotKey(WPARAM id, LPARAM)
{
    // Remembers whether the icon was there, so that one already hidden is not added at the end.
    const bool iconWasShown = m_shellIconWnd.RemoveIcon();
    if (m_pOpenModalWindow)
    {
        // The modal window comes to the front from another program's foreground.
        const DWORD self = GetCurrentThreadId();
        const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        // While attached, the two threads share their input state, which lets the calls below take
        // the foreground and focus. The detach has to follow, or the threads' input stays tied
        // together.
        AttachThreadInput(self, foreground, TRUE);
        m_pOpenModalWindow->SetForegroundWindow();
        m_pOpenModalWindow->SetFocus();
        AttachThreadInput(self, foreground, FALSE);
        m_pOpenModalWindow->ShowWindow(SW_SHOWNORMAL);
    }
    else
    {
        const bool ocr = IsModiInstalled() != FALSE;
        bool ran = false;
        for (KeyIndex key : kOrder)
        {
            // The test for a zero id keeps a message with id 0 from matching a record that has no
            // atom; it ends in the beep instead.
            if ((key == kTextKey && !ocr) || m_hotKeys[key].id != id || !m_hotKeys[key].id)
                continue;
            if (key == kToolbarKey)
                ShowToolbar(true);
            else
                RunCaptureCommand(CommandOf(key));
            // Counts as run even when the engine refuses the command, so the beep is left for
            // unknown ids.
            ran = true;
            break;
        }
        if (!ran)
            MessageBeep(0xFFFFFFFF);
        // Uses the pointer and not GetToolBar, which would make the toolbar just to refresh its
        // buttons.
        if (m_pToolBar)
            m_pToolBar->UpdateButtons();
    }
    if (iconWasShown)
        m_shellIconWnd.AddIcon();
}

void CCaptureToolApp::RunCaptureCommand(CaptureCommand command)
{
    // A new CaptureCommand needs a case here, or nothing runs, and one in CommandOf, or its key
    // starts the full-screen capture.
    switch (command)
    {
    case CaptureCommand::FullScreen:
        m_captureEngine.CaptureFullScreenCommand();
        break;
    case CaptureCommand::Window:
        m_captureEngine.CaptureWindowCommand();
        break;
    case CaptureCommand::Text:
        m_captureEngine.CaptureTextCommand();
        break;
    case CaptureCommand::Rectangle:
        m_captureEngine.CaptureRectangleCommand();
        break;
    case CaptureCommand::ResizeApplication:
        m_captureEngine.ResizeApplicationCommand();
        break;
    case CaptureCommand::Color:
        m_captureEngine.CaptureColorCommand();
        break;
    }
}
