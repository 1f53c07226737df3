/*
 * Keeps the captures in order, one of them current, and stores them as an index file plus numbered
 * source files. Items enter through Add, which checks the preview, may evict the first item and
 * tells the listeners; they leave through RemoveItem, which puts off their destruction while they
 * are pinned. Load reads the index under m_loading, so eviction and change notices stay off, and
 * then notes the slots of unowned source files, which FindFreeSlot hands out last. A worker's
 * failure reaches ReportWriteFailure by a posted task, or waits in a list that Save reports.
 */
#include "capture/ImageCache.h"

#include "capture/CaptureToolOptions.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/FileBytes.h"
#include "capture/ImageArchive.h"
#include "capture/ImageItemSearch.h"

#include "framework/ColorOrder.h"
#include "framework/KeptCopyName.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <memory>

namespace
{
constexpr LONG kFileVersion = 7;
constexpr LONG kCheckedState = 1;

// The slot of a source file's name, "sourceimage_" + three digits + an accepted extension;
// 0 for any other name.
BYTE SlotOfSourceName(const CString& name)
{
    const CString prefix(L"sourceimage_");
    // The five characters are the three digits and at least two of extension.
    if (name.GetLength() < prefix.GetLength() + 5 || name.Left(prefix.GetLength()) != prefix)
        return 0;
    int slot = 0;
    for (int i = 0; i < 3; ++i)
    {
        const wchar_t c = name[prefix.GetLength() + i];
        if (c < L'0' || c > L'9')
            return 0;
        slot = slot * 10 + (c - L'0');
    }
    // A slot must fit a BYTE and 0 means none, so 000 and 256 to 999 are refused, while 007 gives
    // slot 7.
    if (slot < 1 || slot > 255 || !CImageItem::IsAcceptedExtension(name.Mid(prefix.GetLength() + 3)))
        return 0;
    return BYTE(slot);
}

// 0 stands for a time that cannot be read. KeepUnownedSlots takes it as "unknown" for the index,
// but as older than any known index time for a source file.
uint64_t LastWriteTime(const CString& path)
{
    FILETIME time{};
    return snap::GetFileLastWriteTime(path.str(), &time) ? snap::FileTimeToU64(time) : 0;
}
} // namespace

CImageCache::CImageCache(CCaptureToolOptions* options) : m_options(options), m_folder(GetCollectionFolder())
{
    // Without a private data folder there is nowhere to keep the file.
    if (!m_folder.IsEmpty())
        m_filePath = m_folder + L"ImageCache.bin";
}

CImageCache::~CImageCache()
{
    // Items still in the list keep their source files for the next Load. RemoveItem takes an item
    // out of m_items before it enters m_removedWhilePinned, so the two loops do not delete the
    // same item twice.
    for (CImageItem* item : m_items)
        delete item;
    // Pins that outlive the collection do nothing: what their removal asked for is done now.
    for (const auto& [item, deleteFile] : m_removedWhilePinned)
    {
        if (deleteFile)
            item->DeleteSourceFile();
        delete item;
    }
}

void CImageCache::RemoveListener(IImageCacheEventListener* listener)
{
    // The slot is emptied rather than erased: a listener may leave while the others are told.
    std::replace(m_listeners.begin(), m_listeners.end(), listener,
                 static_cast<IImageCacheEventListener*>(nullptr));
}

void CImageCache::AddListener(IImageCacheEventListener* listener)
{
    // Drops the slots that RemoveListener emptied.
    std::erase(m_listeners, nullptr);
    if (listener)
        m_listeners.push_back(listener);
}

CImageItem* CImageCache::AddImage(CxImage* image, LPCWSTR extension)
{
    return Add(new CImageItem(image, this, extension));
}

CImageItem* CImageCache::AddCapture(std::shared_ptr<CxImage> image, LPCWSTR extension)
{
    auto* item = new CImageItem(nullptr, this, extension);
    // The item was built without an image and must have its capture before Add asks about copies
    // and the preview.
    item->StoreCapture(std::move(image));
    return Add(item);
}

CImageItem* CImageCache::AddColor(DWORD rgb)
{
    return Add(new CColorItem(RgbToColorRef(rgb), this));
}

// Takes ownership of item: it either joins m_items or, without a usable preview, is deleted
// together with its source file, and the caller gets null.
CImageItem* CImageCache::Add(CImageItem* item)
{
    if (!item)
        return nullptr;
    item->GetFileExtension();
    // At most one item leaves for each one added, so a lowered limit does not shorten a longer
    // list: with 30 items and a limit of 25, one goes, one comes, and 30 remain.
    const int limit = GetMaxItems();
    // Copies still being made come from a valid image: the preview will be there.
    if (!item->CopiesComing())
    {
        const CxImage* preview = item->GetPreview(CImageItem::kPreviewWidth, CImageItem::kPreviewHeight);
        item->ReleasePreview();
        if (!preview->IsValid() || preview->GetWidth() == 0 || preview->GetHeight() == 0)
        {
            item->DeleteSourceFile();
            delete item;
            return nullptr;
        }
    }
    // Loading pushes out nothing: a limit lowered meanwhile, or the shipped one standing in for
    // damaged options, must not delete the pictures of captures the user kept.
    if (!m_loading && !m_items.empty() && int(m_items.size()) >= limit)
        RemoveItem(m_items.begin(), true);
    // The item is listed and current before any listener is called, so a listener that queries the
    // collection finds it there.
    m_items.push_back(item);
    m_current = item;
    MarkChanged();
    // Goes by index because a listener may add another during the call, which can reallocate the
    // vector and would invalidate iterators.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i])
            m_listeners[i]->OnItemAdded(item);
    return item;
}

void CImageCache::TellCurrentChanged(CImageItem* item)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i])
            m_listeners[i]->OnCurrentChanged(item);
}

// Not a plain getter: with no current item it selects the last one, and the listeners get
// OnCurrentChanged from inside this call.
CImageItem* CImageCache::GetCurrentItem()
{
    if (!m_current && !m_items.empty())
        SetCurrentItem(m_items.back());
    return m_current;
}

// Does not check that item is in the list, and tells the listeners even when the selection stays
// the same. Returns the item that was current before.
CImageItem* CImageCache::SetCurrentItem(CImageItem* item)
{
    CImageItem* previous = m_current;
    m_current = item;
    TellCurrentChanged(item);
    return previous;
}

void CImageCache::ValidateCurrentItem()
{
    // IndexOf gives -1 for null as well, so this covers a missing selection and one that left the
    // list. The listeners hear null first, then the last item if there is one.
    if (IndexOf(m_current) < 0)
    {
        SetCurrentItem(nullptr);
        GetCurrentItem();
    }
}

void CImageCache::SelectPrevious()
{
    CImageItem* current = GetCurrentItem();
    if (!current)
        return;
    const int index = IndexOf(current);
    // Index 0 wraps round to the last item by way of GetCurrentItem's default. A current item
    // outside the list, index -1, takes the same path.
    if (index <= 0)
    {
        SetCurrentItem(nullptr);
        GetCurrentItem();
        return;
    }
    SetCurrentItem(m_items[size_t(index) - 1]);
}

void CImageCache::SelectNext()
{
    CImageItem* current = GetCurrentItem();
    if (!current)
        return;
    const int index = IndexOf(current);
    if (index < 0)
    {
        SetCurrentItem(nullptr);
        GetCurrentItem();
        return;
    }
    // Wraps from the last item to the first: with three items, index 2 gives 3 < 3, which is
    // false, so the front is chosen.
    SetCurrentItem(size_t(index) + 1 < m_items.size() ? m_items[size_t(index) + 1] : m_items.front());
}

LONG CImageCache::SetItemState(CImageItem* item, LONG state)
{
    // For an item that is not in the list, the result is 0 and no listener is told.
    if (IndexOf(item) < 0)
        return 0;
    const LONG previous = item->SetState(state);
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i])
            m_listeners[i]->OnItemStateChanged(item);
    return previous;
}

// Invalidates iterators into m_items and may destroy the item. No listener is told here;
// RemoveCurrent and RemoveChecked do that after the call.
void CImageCache::RemoveItem(ImageItemList::const_iterator position, bool deleteFile)
{
    if (position == m_items.cend())
        return;
    CImageItem* item = *position;
    // Cleared before the item can be deleted, so m_current does not dangle. Add then sets the new
    // item, and the other callers go through ValidateCurrentItem.
    if (item == m_current)
        m_current = nullptr;
    m_items.erase(position);
    // A pinned item stays alive for the holders of its pins; the wish to delete its file is kept
    // beside it until the last Unpin.
    if (m_pins.contains(item))
        m_removedWhilePinned.emplace_back(item, deleteFile);
    else
    {
        if (deleteFile)
            item->DeleteSourceFile();
        delete item;
    }
    MarkChanged();
}

// Keeps item from being destroyed until the returned pointer and its copies are gone. An item
// already removed can be pinned again while another pin still holds it; an unknown one gives null.
std::shared_ptr<const void> CImageCache::Pin(CImageItem* item)
{
    if (IndexOf(item) < 0 && !m_pins.contains(item))
        return nullptr;
    ++m_pins[item];
    // The deleter frees no memory itself, it only gives the pin back. The weak pointer to m_alive
    // is tested first because a pin may outlive the collection, and then this must not be used.
    return std::shared_ptr<const void>(item,
                                       [this, alive = std::weak_ptr<const bool>(m_alive)](CImageItem* pinned)
                                       {
                                           if (alive.lock())
                                               Unpin(pinned);
                                       });
}

void CImageCache::Unpin(CImageItem* item)
{
    const auto pinned = m_pins.find(item);
    // Of two pins, the first to go leaves a count of 1 and ends here; the second brings it to 0
    // and goes on.
    if (pinned == m_pins.end() || --pinned->second > 0)
        return;
    m_pins.erase(pinned);
    const auto removed = std::find_if(m_removedWhilePinned.begin(), m_removedWhilePinned.end(),
                                      [item](const auto& entry) { return entry.first == item; });
    if (removed == m_removedWhilePinned.end())
        return;
    // Copied out first, since the erase below invalidates the entry.
    const bool deleteFile = removed->second;
    m_removedWhilePinned.erase(removed);
    if (deleteFile)
        item->DeleteSourceFile();
    delete item;
}

int CImageCache::RemoveCurrent(bool deleteFile)
{
    if (!m_current)
        return 0;
    const auto position = std::find(m_items.cbegin(), m_items.cend(), m_current);
    if (position != m_items.cend())
    {
        RemoveItem(position, deleteFile);
        // The listeners get null because the item may already be deleted.
        for (size_t i = 0; i < m_listeners.size(); ++i)
            if (m_listeners[i])
                m_listeners[i]->OnItemRemoved(nullptr);
    }
    // Also runs when the current item was not in the list, so that a stale selection is replaced.
    ValidateCurrentItem();
    return 0;
}

int CImageCache::RemoveChecked()
{
    auto found = FindFirstItemWithState(m_items.cbegin(), m_items.cend(), kCheckedState);
    // With nothing checked, the current item is the one to go.
    if (found == m_items.cend())
        return RemoveCurrent(true);
    while (found != m_items.cend())
    {
        RemoveItem(found, true);
        for (size_t i = 0; i < m_listeners.size(); ++i)
            if (m_listeners[i])
                m_listeners[i]->OnItemRemoved(nullptr);
        // The search starts again from the front each time, as the removal invalidated the
        // iterators and a listener may have changed the list.
        found = FindFirstItemWithState(m_items.cbegin(), m_items.cend(), kCheckedState);
    }
    ValidateCurrentItem();
    return 0;
}

void CImageCache::GetSelectedItems(ImageItemList& list)
{
    // The caller's list may already hold entries, so only its growth shows whether a checked item
    // was found. If none was, the current item stands in.
    const size_t before = list.size();
    for (auto it = FindFirstItemWithState(m_items.begin(), m_items.end(), kCheckedState); it != m_items.end();
         it = FindFirstItemWithState(it + 1, m_items.end(), kCheckedState))
        list.push_back(*it);
    if (list.size() == before && IndexOf(m_current) >= 0)
        list.push_back(m_current);
}

int CImageCache::GetCheckedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const CImageItem* i) { return i->GetState() != 0; }));
}

int CImageCache::IndexOf(const CImageItem* item) const
{
    if (!item)
        return -1;
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

int CImageCache::ReloadItemImage(LPCWSTR path, CImageItem* item)
{
    if (!path || IndexOf(item) < 0)
        return 0;
    const int type = GetImageTypeOfFile(path);
    if (type <= 0)
        return 0;
    // Loaded into a local first, so a file that cannot be read as a picture leaves the item as it
    // was.
    CxImage image;
    if (!image.Load(path, DWORD(type)) || !image.IsValid())
        return 0;
    item->SetImage(&image);
    return 1;
}

int CImageCache::GetMaxItems() const
{
    int limit = kDefaultMaxItems;
    if (m_options)
    {
        const CString text =
            OptionText(m_options->GetValue(L"//ToolOptions/HidedSection/ImagesInFilmStrip", false));
        wchar_t* end = nullptr;
        // wcstol sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        const long value = std::wcstol(text.GetString(), &end, 10);
        // The whole text must be a number in range: "25x" stops at the x and leaves the default.
        // The lower bound matters where long is wider than int; at the upper end the cap protects
        // the cast. Zero and negative limits pass, and Add still lets one item in, since an empty
        // list evicts nothing.
        if (!text.IsEmpty() && *end == L'\0' && errno == 0 && value >= INT_MIN)
            limit = value > kMaxItemsCap ? kMaxItemsCap : int(value);
    }
    return limit;
}

BYTE CImageCache::FindFreeSlot() const
{
    // Remembers the lowest free slot whose number a kept file uses, for when no other is left. It
    // stays 0, meaning no slot, when all 255 are taken.
    BYTE kept = 0;
    for (int candidate = 1; candidate <= 255; ++candidate)
        if (!SlotTaken(candidate))
        {
            if (!m_keptSlots.contains(BYTE(candidate)))
                return BYTE(candidate);
            // A new capture still beats a picture that may be lost anyway.
            if (!kept)
                kept = BYTE(candidate);
        }
    return kept;
}

bool CImageCache::SlotTaken(int slot) const
{
    // A removed item that a worker may still read keeps its file, and so its slot.
    return std::any_of(m_items.begin(), m_items.end(),
                       [slot](const CImageItem* i) { return i->GetSlot() == slot; }) ||
           std::any_of(m_removedWhilePinned.begin(), m_removedWhilePinned.end(),
                       [slot](const auto& entry) { return entry.first->GetSlot() == slot; });
}

void CImageCache::MarkChanged()
{
    // Silent while loading, since the items being added come from the stored file.
    if (!m_loading && m_changeHandler)
        m_changeHandler();
}

void CImageCache::ReportWriteFailure(DWORD error)
{
    if (m_failureHandler)
    {
        m_failureHandler(m_folder, error);
        return;
    }
    wchar_t code[40];
    std::swprintf(code, 40, L" (error %lu)\n", static_cast<unsigned long>(error));
    const CString where =
        m_folder.IsEmpty() ? CString(L": there is no private collection folder") : L" in " + m_folder;
    OutputDebugStringW((L"A file of the collection could not be written" + where + code).GetString());
}

void CImageCache::NoteWorkerFailure(DWORD error)
{
    std::lock_guard<std::mutex> hold(m_workerFailureLock);
    // The same lock guards the test and the list, so SetMainThreadPost cannot set a post between
    // the two. Failures noted before it is set wait for TellKeptWorkerFailures.
    if (!m_mainThreadPost)
    {
        m_workerFailures.push_back(error);
        return;
    }
    m_mainThreadPost(
        [this, alive = std::weak_ptr<const bool>(m_alive), error]
        {
            // The task may run after the collection is destroyed; m_alive has expired by then.
            if (alive.lock())
                ReportWriteFailure(error);
        });
}

void CImageCache::SetMainThreadPost(MainThreadPost post)
{
    std::lock_guard<std::mutex> hold(m_workerFailureLock);
    m_mainThreadPost = std::move(post);
}

void CImageCache::TellKeptWorkerFailures()
{
    std::vector<DWORD> failures;
    {
        // The list is swapped out under the lock and reported after its release, so a failure
        // handler that comes back to these methods does not block on a mutex its own thread holds.
        std::lock_guard<std::mutex> hold(m_workerFailureLock);
        failures.swap(m_workerFailures);
    }
    for (DWORD error : failures)
        ReportWriteFailure(error);
}

bool CImageCache::BuildFileBytes(std::vector<BYTE>& bytes)
{
    try
    {
        CImageArchive archive;
        Serialize(archive, true);
        // Reached only when every item was written, so an exception on the way leaves the caller's
        // bytes untouched.
        bytes = archive.TakeBytes();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool CImageCache::WriteFileBytes(const CString& path, const std::vector<BYTE>& bytes, DWORD& error)
{
    if (path.IsEmpty())
    {
        error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (snap::ReplaceFileContent(path.str(), bytes.data(), bytes.size(), snap::FileAccess::OwnerOnly))
        return true;
    error = GetLastError();
    return false;
}

int CImageCache::Save()
{
    TellKeptWorkerFailures();
    // Without a private folder, the reason is the folder's own.
    DWORD error = m_filePath.IsEmpty() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    // BuildFileBytes reports no reason, so when it fails error keeps ERROR_NOT_ENOUGH_MEMORY; a
    // failing WriteFileBytes puts its own code there.
    std::vector<BYTE> bytes;
    if (!m_filePath.IsEmpty() && BuildFileBytes(bytes) && WriteFileBytes(m_filePath, bytes, error))
        return 0;
    ReportWriteFailure(error);
    return 1;
}

// Returns 0 whatever happens. The outcome is in the members: m_readError for an unreadable file,
// m_setAside for a damaged one, m_loadedAsWritten for a complete load.
int CImageCache::Load()
{
    m_setAside.Empty();
    m_readError = 0;
    m_loadedAsWritten = false;
    if (m_filePath.IsEmpty())
        return 0;
    // Taken before reading, because SetDamagedFileAside may move the file away.
    uint64_t indexTime = LastWriteTime(m_filePath);
    m_loading = true;
    try
    {
        // The items' small pictures stay in the bytes read, which live as long as one of them.
        auto bytes = std::make_shared<snap::LargeBytes>();
        if (ReadFileBytes(m_filePath, kMaxFileBytes, *bytes))
        {
            CImageArchive archive(bytes, bytes->data(), bytes->size());
            if (!Serialize(archive, false))
                SetDamagedFileAside();
        }
        else if (const DWORD error = GetLastError();
                 error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        {
            // Every picture may be one of its items.
            m_readError = error ? error : ERROR_READ_FAULT;
            // Zero makes KeepUnownedSlots keep the slot of every unowned source file, whatever its
            // age.
            indexTime = 0;
        }
    }
    catch (...)
    {
        m_loadedAsWritten = false;
        OutputDebugStringW(L"Loading the collection failed\n");
    }
    m_loading = false;
    // Must come after the items are in, since a slot counts as unowned by comparison with them. It
    // also runs when reading failed.
    KeepUnownedSlots(indexTime);
    return 0;
}

std::vector<std::pair<BYTE, CString>> CImageCache::FindSourceFiles() const
{
    std::vector<std::pair<BYTE, CString>> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_folder + L"sourceimage_*").GetString(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do
    {
        // The search pattern is looser than the naming rule, so each name is checked again for
        // digits, range and extension.
        const CString name(found.cFileName);
        if (const BYTE slot = SlotOfSourceName(name);
            slot && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.emplace_back(slot, m_folder + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

void CImageCache::KeepUnownedSlots(uint64_t indexTime)
{
    m_keptSlots.clear();
    for (const auto& file : FindSourceFiles())
    {
        // Named, not bound: clang 14 (the fuzz build) cannot capture a structured binding.
        const auto& slot = file.first;
        const auto& path = file.second;
        // Slot and path must both match: a second file with the same number but another extension
        // is not owned, and its slot is kept.
        const bool owned = std::any_of(
            m_items.begin(), m_items.end(),
            [&](CImageItem* item) { return item->GetSlot() == slot && item->GetSourceFilePath() == path; });
        // An unowned file at least as new as the index may be a capture that the index does not
        // list yet. With an index time of 100, files of 100 and 120 are kept, while one of 90
        // leaves its slot free.
        if (!owned && (indexTime == 0 || LastWriteTime(path) >= indexTime))
            m_keptSlots.insert(slot);
    }
}

void CImageCache::SetDamagedFileAside()
{
    m_setAside = SetFileAside(m_filePath);
    // If the index could not be set aside, the pictures stay in place too.
    if (m_setAside.IsEmpty())
        return;
    for (const auto& file : FindSourceFiles())
    {
        const auto& path = file.second;
        // Items read before the damage are already in the list and keep their files; the remaining
        // source files go aside.
        if (std::none_of(m_items.begin(), m_items.end(),
                         [&](CImageItem* item) { return item->GetSourceFilePath() == path; }))
            SetFileAside(path);
    }
}

bool CImageCache::IsRestorable(CImageItem& item) const
{
    if (!item.HasAcceptedExtension())
        return false;
    // Without a need for a source file, slot and file do not matter.
    if (!item.NeedsSourceFile())
        return true;
    if (item.GetSlot() == 0)
        return false;
    // Two items on one file would lose it for both when either goes.
    for (const CImageItem* other : m_items)
        if (other->GetSlot() == item.GetSlot())
            return false;
    return item.SourceFileExists();
}

bool CImageCache::Serialize(CImageArchive& archive, bool store)
{
    if (store)
    {
        // The order is the file's layout and must match ReadItems: version, count, then for each
        // item a kind byte and the item's own record.
        archive.WriteInt32(kFileVersion);
        archive.WriteInt32(LONG(m_items.size()));
        for (CImageItem* item : m_items)
        {
            archive.WriteByte(item->GetKind());
            item->Serialize(archive, true);
        }
        return true;
    }
    // Reading adds as loading does, also when called on its own.
    const bool wasLoading = m_loading;
    m_loading = true;
    try
    {
        const bool read = ReadItems(archive);
        // The former value is put back rather than false, because Load has the flag set around
        // this call.
        m_loading = wasLoading;
        return read;
    }
    catch (...)
    {
        m_loading = wasLoading;
        throw;
    }
}

bool CImageCache::ReadItems(CImageArchive& archive)
{
    // Stays false on each early return below. Items added before such a return remain in the list,
    // and SetDamagedFileAside relies on that to spare their files.
    m_loadedAsWritten = false;
    LONG version = 0, count = 0;
    if (!archive.ReadInt32(version) || version != kFileVersion || !archive.ReadInt32(count) || count < 0)
        return false;
    // A count larger than the records the file holds runs past the end below.
    const size_t before = m_items.size();
    for (LONG pass = 0; pass < count; ++pass)
    {
        BYTE kind = 0;
        if (!archive.ReadByte(kind))
            return false;
        // Frees a record that is refused or breaks off; release passes ownership to Add only for
        // one that is kept.
        std::unique_ptr<CImageItem> item;
        if (kind == ItemKindImage)
            item = std::make_unique<CImageItem>(this);
        else if (kind == ItemKindColor)
            item = std::make_unique<CColorItem>(this);
        else
            continue; // the next pass reads the next byte as a kind byte
        if (!item->Serialize(archive, false))
            return false;
        // Beyond the cap a new capture would find no free slot; the rest keep their files.
        if (IsRestorable(*item) && m_items.size() < size_t(kMaxItemsCap))
            Add(item.release());
    }
    // Records after the count's last: a count smaller than what was written.
    if (archive.GetRemaining() != 0)
        return false;
    // True only when the list was empty before and each counted record became an item: a count of
    // 3 with one item that is not restorable leaves 2, hence false.
    m_loadedAsWritten = before == 0 && m_items.size() == size_t(count);
    return true;
}

bool CImageCache::SetOrder(const ImageItemList& order)
{
    if (order.size() != m_items.size())
        return false;
    // Sorted copies show whether order holds exactly the same items. The size alone would let A, A
    // pass for A, B, which would lose B and list A twice.
    ImageItemList sortedOld = m_items;
    ImageItemList sortedNew = order;
    std::sort(sortedOld.begin(), sortedOld.end());
    std::sort(sortedNew.begin(), sortedNew.end());
    if (sortedOld != sortedNew)
        return false;
    // An unchanged order succeeds without a change notice.
    if (m_items != order)
    {
        m_items = order;
        MarkChanged();
    }
    return true;
}
