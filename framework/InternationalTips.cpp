/*
 * Lists the tip pages of a folder, shuffles them once and steps through them in an HTML view laid
 * over a dialog item. The constructor fills the list, Attach creates the view and shows the first
 * page, and clicks come back through m_view to OnClick, which moves on. The position advances
 * before each page is shown, and wraps at the end of the list.
 */
#include "framework/InternationalTips.h"

#include "framework/InternationalDialog.h"
#include "platform/win32/display/HtmlView.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{
constexpr int kBrowserId = 0xE900;
// The directory bit matters because a folder named like "x.html" matches the search pattern too.
constexpr DWORD kLeftOut = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

int NextTipNumber()
{
    static int counter = 0;
    return ++counter;
}
} // namespace

CInternationalTips::CInternationalTips(int widthPeer, int heightPeer, LPCWSTR name, int width, int height,
                                       const std::wstring& helpFolder)
    : CInternationalControl(widthPeer, heightPeer, 1024), m_view(new CInternationalHtmlView(this)),
      m_width(width), m_height(height)
{
    m_classAtom = kDialogClassStatic;
    SetName(name ? name : L"-1");
    m_tips = LoadTips(helpFolder);
    Shuffle(m_tips);
}

CInternationalTips::~CInternationalTips()
{
    // The window goes before m_view because its event handlers hold that pointer; it may already
    // have gone with the dialog, hence the IsWindow check.
    if (m_browser && IsWindow(m_browser))
        DestroyWindow(m_browser);
    delete m_view;
}

CInternationalTips::TipList CInternationalTips::LoadTips(const std::wstring& helpFolder)
{
    TipList list;
    const std::wstring folder = snap::JoinPath(helpFolder, L"tips");
    if (helpFolder.empty() || !snap::IsDirectory(folder))
        return list;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(snap::JoinPath(folder, L"*.html").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return list;
    do
    {
        if (!(found.dwFileAttributes & kLeftOut))
            list.emplace_back(snap::JoinPath(folder, found.cFileName), NextTipNumber());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return list;
}

void CInternationalTips::Shuffle(TipList& list)
{
    static std::once_flag seeded;
    std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    // Drawing from i + 1 places lets an entry stay where it is: at i = 2 a draw of 7 gives 7 % 3 =
    // 1, so entries 2 and 1 swap. Lists of none or one skip the loop.
    for (size_t i = 1; i < list.size(); ++i)
        std::swap(list[i], list[static_cast<size_t>(std::rand()) % (i + 1)]);
}

std::wstring CInternationalTips::GetNextTip()
{
    if (m_tips.empty())
        return std::wstring();
    // Three tips come in the order 1, 2, 0, 1; a single tip gives 0 each time. The empty list has
    // returned above, since the remainder by 0 is undefined.
    m_position = (m_position + 1) % m_tips.size();
    return m_tips[m_position].first;
}

void CInternationalTips::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    // Turns pixels into dialog units, replacing the size the base class measured: 300 pixels at a
    // scale of 2048 give 150. A scale of 0 keeps the pixel figure instead of dividing by it.
    m_cx = static_cast<short>(scaleX ? m_width * 1024 / scaleX : m_width);
    m_cy = static_cast<short>(scaleY ? m_height * 1024 / scaleY : m_height);
}

void CInternationalTips::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    const HWND item = GetItemWindow(dialog);
    // An already subclassed placeholder ends the call here, so a repeated Attach creates no second
    // view.
    if (!item || m_placeholder.m_hWnd || !m_placeholder.SubclassWindow(item))
        return;
    snap::HtmlViewEvents events;
    CInternationalHtmlView* view = m_view;
    events.click = [view](const std::wstring& id) { view->FireClick(id); };
    events.navigateComplete = [view] { view->FireNavigateComplete(); };
    events.load = [view] { view->FireWindowLoad(); };
    m_browser = snap::CreateHtmlView(item, RECT{0, 0, m_width, m_height}, kBrowserId, std::move(events));
    if (m_browser)
        ShowNextTip();
}

void CInternationalTips::ShowNextTip()
{
    const std::wstring tip = GetNextTip();
    if (!m_browser || tip.empty())
        return;
    if (snap::HtmlViewNavigate(m_browser, tip))
    {
        m_shown = tip;
        return;
    }
    // After a failed page m_shown keeps the last page that worked, and the null handle makes later
    // calls return early, although GetNextTip still advances the position.
    EnableWindow(m_browser, FALSE);
    ShowWindow(m_browser, SW_HIDE);
    DestroyWindow(m_browser);
    m_browser = nullptr;
}

short CInternationalTips::OnClick(const std::wstring& id)
{
    if (id == L"NextTips")
        ShowNextTip();
    return -1;
}

void CInternationalTips::OnWindowLoad()
{
    ++m_loads;
}

void CInternationalTips::OnNavigateComplete() {}
