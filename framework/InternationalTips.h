// The tip-of-the-day area of the dialogs built from descriptions ("ui:tips"): the HTML
// pages "*.html" of the "tips" folder of the help folder, in a random order, shown one at a
// time; a click on the element with the id "NextTips" shows the next page, and after the
// last the first again. The list is read once, at construction: hidden files and folders
// are left out, and each entry is numbered from a counter that all tips areas of the
// process share. The order is shuffled with the C library's generator, seeded once per
// process with the time (each draw reseeded would give equal draws within one second).
//
// The dialog item is a placeholder static; Attach puts the layer's HTML view
// (platform/win32/display/HtmlView.h) on it, maxWidth x maxHeight pixels, and shows the first tip
// (the entry after the start). A page that cannot be shown removes the view (disabled,
// hidden, destroyed); the placeholder stays. CInternationalHtmlView passes the view's
// events on to the tips area through IHTMLViewEvents. User-interface thread only.
#pragma once

#include "framework/InternationalControl.h"
#include "platform/mfc/Static.h"

#include <string>
#include <utility>
#include <vector>

class IHTMLViewEvents
{
public:
    virtual ~IHTMLViewEvents() = default;
    // id: the id of the element clicked. The answer is the page's (-1: go on as usual).
    virtual short OnClick(const std::wstring& id) = 0;
    virtual short OnSecond() { return -1; }
    virtual void OnWindowLoad() = 0;
    virtual void OnNavigateComplete() = 0;
};

// The view's events to the receiver; its reference count starts at 1, and Release at 0
// does not delete it (the tips area does).
class CInternationalHtmlView
{
public:
    static constexpr unsigned kHostFlags = 12; // no 3-D border, no scroll bars

    explicit CInternationalHtmlView(IHTMLViewEvents* receiver) : m_receiver(receiver) {}
    unsigned long AddRef() { return ++m_references; }
    unsigned long Release() { return m_references ? --m_references : 0; }
    short FireClick(const std::wstring& id) { return m_receiver ? m_receiver->OnClick(id) : -1; }
    void FireWindowLoad()
    {
        if (m_receiver)
            m_receiver->OnWindowLoad();
    }
    void FireNavigateComplete()
    {
        if (m_receiver)
            m_receiver->OnNavigateComplete();
    }

private:
    IHTMLViewEvents* m_receiver;
    unsigned long m_references = 1;
};

class CInternationalTips : public CInternationalControl, public IHTMLViewEvents
{
public:
    using TipList = std::vector<std::pair<std::wstring, int>>;

    // The tips of helpFolder's "tips" folder (the dialog's help folder, DialogFolders.h); an
    // empty helpFolder has none.
    CInternationalTips(int widthPeer, int heightPeer, LPCWSTR name, int width, int height,
                       const std::wstring& helpFolder);
    ~CInternationalTips() override;

    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    short OnClick(const std::wstring& id) override;
    void OnWindowLoad() override;
    void OnNavigateComplete() override;

    // The "*.html" files of helpFolder/tips in the order found, numbered on.
    static TipList LoadTips(const std::wstring& helpFolder);
    // Each position from the second on swaps with one drawn from those up to it.
    static void Shuffle(TipList& list);
    // Moves to the next entry (after the last: the first); its path, empty for no tips.
    std::wstring GetNextTip();
    const TipList& GetTips() const { return m_tips; }
    size_t GetPosition() const { return m_position; }
    // The HTML view, or null before Attach and after a failed page.
    HWND GetBrowser() const { return m_browser; }
    // The page shown last.
    const std::wstring& GetShownTip() const { return m_shown; }

private:
    void ShowNextTip();

    CStatic m_placeholder;
    HWND m_browser = nullptr;
    TipList m_tips;
    size_t m_position = 0;
    CInternationalHtmlView* m_view;
    int m_width;
    int m_height;
    int m_loads = 0;
    std::wstring m_shown;
};
