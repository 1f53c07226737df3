// The toolbar window's outside programs: the add-ins submenu and its commands, the external
// viewer, the edit command, and the watchers of the files handed over, with the question
// that brings changed files back into the collection.
#include "ui/window/SnapcrestToolBar.h"

#include "ui/window/EditWarningDlg.h"
#include "ui/window/FileWatchRecord.h"
#include "ui/window/OwerwriteWarningDlg.h"

#include "ui/controls/OptionValue.h"

#include "capture/AddinPrograms.h"
#include "capture/CaptureToolApp.h"
#include "capture/CommandLineFiles.h"
#include "capture/DataFolder.h"
#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Shell.h"

#include <algorithm>
#include <filesystem>

#include <wx/menu.h>

namespace
{
// The value is read relative to the program folder. OnPreviewDoubleClick joins the two with no
// separator of its own, so the folder or the value has to bring one.
const wchar_t kExternalViewer[] = L"//ToolOptions/HidedSection/VarnelPreviewExtViewer";

// The full image of item written to a new temporary file with its extension; the path, or
// empty when nothing was written.
CString WriteTemporaryCopy(CCaptureEngine& engine, CImageItem* item)
{
    // The path is made before the image is loaded, so a failure here leaves nothing to release.
    // Past this point each LoadImage is matched by one ReleaseImage, whether or not the image was
    // valid or could be written. The caller must pass a non-null item.
    const CString path = MakeTempPathOfKind(item->GetFileExtension());
    if (path.IsEmpty())
        return CString();
    CxImage* image = item->LoadImage();
    const BOOL written = image && image->IsValid() && engine.WriteImageFile(*image, path, FALSE);
    item->ReleaseImage();
    return written ? path : CString();
}

// "." and ".." parts resolved in the text alone (the file need not exist).
CString CanonicalPath(const std::wstring& path)
{
    // A path such as C:/App/bin/../Viewer.exe becomes C:/App/Viewer.exe. The disk is not
    // consulted, so links are not followed and a wrong path shows up only when the program is
    // started.
    const std::string normal = std::filesystem::path(snap::NativePath(path)).lexically_normal().string();
    return CString(snap::PathFromNative(normal).c_str());
}

// Set while the reload question is on screen. The dialog runs its own message loop, in which
// further change events and activations arrive. Without this flag each of them could open a second
// question on top of the first.
bool IsOpenQuestionShowing = false;
} // namespace

// ---- add-ins

void wxSnapcrestToolBar::BuildAddinsMenu(wxMenu* menu)
{
    // The map is emptied before the early returns, so ids of an earlier menu cannot start a
    // program the new one does not show. Three programs get kFirstAddinId, kFirstAddinId + 1 and
    // kFirstAddinId + 2, and RunAddin looks the chosen id up here.
    m_addinPrograms.clear();
    if (!menu)
        return;
    const std::vector<CString> programs = CollectAddinPrograms(m_app.GetProgramFolder(), kMaxAddins);
    if (programs.empty())
        return;
    auto* submenu = new wxMenu;
    int id = kFirstAddinId;
    for (const CString& program : programs)
    {
        m_addinPrograms[id] = program;
        submenu->Append(id, wxString(GetAddinLabel(program).GetString()), wxEmptyString);
        ++id;
    }
    menu->AppendSeparator();
    menu->AppendSubMenu(submenu, wxString(VarnelGetTranslation(L"Addins")));
}

void wxSnapcrestToolBar::RunAddin(int id)
{
    const auto entry = m_addinPrograms.lower_bound(id);
    if (entry == m_addinPrograms.end())
        return;
    const CString program = entry->second;
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.size() >= 2)
    {
        wxEditWarningDlg warning(this, int(chosen.size()), AppOptions());
        if (warning.ShowModal() != wxID_OK)
            return;
        // State 1 narrows the job to the current item. Any other state keeps the whole selection,
        // which goes to the program in a single start. A null current item is dropped later, in
        // RunExternalProgram.
        if (warning.GetEditState() == 1)
        {
            CImageItem* current = m_collection.GetCurrentItem();
            chosen.assign(1, current);
        }
    }
    RunExternalProgram(program, chosen);
}

void wxSnapcrestToolBar::OnPreviewDoubleClick(wxCommandEvent&)
{
    CImageItem* item = m_collection.GetCurrentItem();
    if (!item)
        return;
    const std::wstring relative = snap::ReadOptionText(AppOptions(), kExternalViewer);
    const CString program = CanonicalPath(std::wstring(m_app.GetProgramFolder().GetString()) + relative);
    RunExternalProgram(program, ImageItemList{item});
}

// Writes a temporary copy of each item, starts the program once with all the names on one command
// line, then watches every copy for changes. Items that have left the collection or could not be
// written are passed over, and nothing is started when no copy remains.
int wxSnapcrestToolBar::RunExternalProgram(const CString& program, const ImageItemList& items)
{
    struct Written
    {
        CImageItem* item;
        CString path;
        ULONGLONG time;
    };
    std::vector<Written> written;
    CString parameters;
    for (CImageItem* item : items)
    {
        if (!item || m_collection.IndexOf(item) < 0)
            continue;
        const CString path = WriteTemporaryCopy(m_app.GetCaptureEngine(), item);
        if (path.IsEmpty())
            continue;
        // The time is taken before the program starts, so the watcher can tell the program's own
        // saves from this write.
        written.push_back({item, path, GetFileLastWriteTime(path)});
        // Only bare names are passed, each quoted because of spaces: two copies give "a.jpg"
        // "b.jpg". They resolve against the working directory set below, not against the program's
        // folder.
        CString name(snap::PathFileName(path.GetString()).c_str());
        name.Trim(L'"');
        parameters += L" \"" + name + L"\"";
    }
    if (written.empty())
        return 1;
    CString file = program;
    file.Trim(L'"');
    const CString folder = GetCaptureDataFolder();
    SHELLEXECUTEINFOW info{};
    info.cbSize = 60;
    info.fMask = 0x340; // no-close-process, DDE wait, environment substitution
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = 1; // SW_SHOWNORMAL
    if (!ShellExecuteExW(&info))
        return 1;
    for (const Written& copy : written)
        StartFileWatcher(copy.path.GetString(), copy.item, info.hProcess, copy.time);
    // All the watchers were given this same handle, and it is closed as soon as they have started.
    // Start must therefore not leave a watcher depending on it. The handle can be null after a
    // successful start, for instance when a running program took the request.
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return 1;
}

// ---- editing

void wxSnapcrestToolBar::EditChosen()
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    if (chosen.size() == 1)
    {
        EditItems(m_collection.GetCurrentItem());
        return;
    }
    wxEditWarningDlg warning(this, int(chosen.size()), AppOptions());
    if (warning.ShowModal() != wxID_OK)
        return;
    // State 0 opens every chosen item in its own editor call, state 1 only the current one.
    // EditItems checks each pointer against the collection before using it, as an item may have
    // gone while the warning was open.
    if (warning.GetEditState() == 0)
        for (CImageItem* item : chosen)
            EditItems(item);
    else if (warning.GetEditState() == 1)
        EditItems(m_collection.GetCurrentItem());
}

void wxSnapcrestToolBar::EditItems(CImageItem* item)
{
    if (!item || m_collection.IndexOf(item) < 0)
        return;
    const CString path = WriteTemporaryCopy(m_app.GetCaptureEngine(), item);
    if (path.IsEmpty())
        return;
    const ULONGLONG written = GetFileLastWriteTime(path);
    // The hot keys are released only around the editor call. No return may be added between here
    // and RegisterHotKeys, or they would stay unregistered.
    m_app.UnregisterHotKeys();
    HANDLE process = nullptr;
    if (m_app.GetCaptureEngine().OpenInEditor(path, &process))
        StartFileWatcher(path.GetString(), item, process, written);
    if (process)
        CloseHandle(process);
    m_app.RegisterHotKeys(false);
}

// ---- watchers

void wxSnapcrestToolBar::StartFileWatcher(const std::wstring& path, CImageItem* item, HANDLE process,
                                          unsigned long long written)
{
    // The record is stored before it starts, so that OnEditedFileChanged can find it from the
    // first event on. Events carry its address, which stays the same when the vector grows because
    // the vector holds pointers.
    m_watchers.push_back(std::make_unique<FileWatchRecord>(path, item));
    m_watchers.back()->Start(this, process, written);
}

void wxSnapcrestToolBar::RemoveWatcher(FileWatchRecord* record)
{
    const auto found =
        std::find_if(m_watchers.begin(), m_watchers.end(),
                     [record](const std::unique_ptr<FileWatchRecord>& r) { return r.get() == record; });
    // The pointer passed in is only compared, so one to a record already removed does no harm. A
    // record that is found is stopped and joined before erase destroys it.
    if (found == m_watchers.end())
        return;
    (*found)->StopAndJoin();
    m_watchers.erase(found);
}

void wxSnapcrestToolBar::StopWatchers()
{
    // Every record is told to stop before the first one is destroyed.
    for (const auto& record : m_watchers)
        record->wait.Stop();
    m_watchers.clear();
}

void wxSnapcrestToolBar::OnEditedFileChanged(wxCommandEvent& event)
{
    auto* record = static_cast<FileWatchRecord*>(event.GetClientData());
    // An event may still be queued when its record is gone, so the pointer must not be followed
    // before this search succeeds. The address alone is not enough, since a new record can be
    // placed where a freed one was. An event with serial 7 then does not match the new record with
    // serial 8.
    const auto found = std::find_if(m_watchers.begin(), m_watchers.end(),
                                    [&](const std::unique_ptr<FileWatchRecord>& r)
                                    { return r.get() == record && r->serial == event.GetExtraLong(); });
    if (found == m_watchers.end())
        return;
    if (event.GetInt() == 1)
    {
        if (m_collection.IndexOf(record->item) != -1)
        {
            // An item is listed once however often its file is saved before the question is
            // answered.
            const bool known =
                std::any_of(m_pendingReloads.begin(), m_pendingReloads.end(),
                            [record](const auto& pending) { return pending.first == record->item; });
            if (!known)
                m_pendingReloads.emplace_back(record->item, record->path);
            // While a modal dialog disables the window, or while it is hidden, the change just
            // waits in the list. OnActivate asks about it later.
            if (IsEnabled() && IsShown())
                AskForPendingReloads();
        }
        else
            RemoveWatcher(record);
    }
    else if (event.GetInt() == 2)
        RemoveWatcher(record);
}

void wxSnapcrestToolBar::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    // The question is put off until the activation has been handled, so that no modal dialog opens
    // from inside the activate event.
    if (event.GetActive())
        CallAfter([this] { AskForPendingReloads(); });
}

void wxSnapcrestToolBar::AskForPendingReloads()
{
    if (IsOpenQuestionShowing || m_pendingReloads.empty())
        return;
    IsOpenQuestionShowing = true;
    OwerwriteWarningDlg question(this, AppOptions());
    const int answer = question.ShowModal();
    IsOpenQuestionShowing = false;
    // Changes that came in while the question was open are in the list too, and answered.
    const auto pending = std::move(m_pendingReloads);
    m_pendingReloads.clear();
    // One answer covers the whole list. On a refusal the list is already empty, so those changes
    // are not asked about again; only a later save of the file queues the item anew.
    if (answer != wxID_OK)
        return;
    for (const auto& [item, path] : pending)
        if (m_collection.IndexOf(item) != -1)
        {
            m_collection.ReloadItemImage(path.c_str(), item);
            UpdateButtons();
        }
}
