// CImageCache: the collection of everything the user has captured in this and earlier runs,
// image items and colour items (ImageItem.h), oldest first, with a current item, and its
// file "ImageCache.bin" (readable by this user alone) in the collection folder
// (GetCollectionFolder) beside the items' source files.
//
// Options: the collection reads the limit, and its items their defaults (ImageItem.h), from the
// options it is given (SetOptions; not owned, kept alive by the giver while set). Without
// them the defaults serve.
//
// Limit: the option "//ToolOptions/HidedSection/ImagesInFilmStrip" (the shipped default 30
// when there are no options or the option is missing or not a number). A new item
// at the limit pushes out the oldest item and its file, one per add, so after the limit is
// lowered the collection shrinks by one item per add at most (a pinned item leaves the collection
// at once, its file later: Pins). At 0 or below every add first
// removes the oldest, so one item stays. The limit is capped at 254: slots are the numbers 1
// to 255, and a new image takes its slot before the oldest item leaves, so 254 items must
// leave one slot free; no two items ever share a source file. Loading pushes out nothing:
// every item read is kept, up to the cap, also above a limit that was lowered or that the
// shipped options set in place of damaged ones; the user's own adds push them out.
//
// Listeners (IImageCacheEventListener) are appended by the windows that show the
// collection and removed by them before they go (RemoveListener, also while the listeners
// are being told), never owned; they are told synchronously, in the order in
// which they were added, from inside the operation that changes the collection. When the
// current item is removed the collection forgets it before anybody is told, so that
// GetCurrentItem never hands out a destroyed item (it makes the last item current instead).
//
// The file (Save, Load, Serialize): the version 7 as a 32-bit integer, the item count, then
// per item its kind byte (1 image, 2 colour) and its record (CImageItem::Serialize).
// Save writes the whole file through the atomic replacement: a failed or interrupted save
// keeps the previous file and is reported (its result and ReportWriteFailure). An item's small
// copies are encoded once and kept as encoded, so a save encodes only the pictures that changed.
// Load reads at most 256 MiB of it into one block, which the loaded items' small copies refer to
// (CImageBlob) rather than copy, and which stays in memory while any of them does; it checks
// every length: a truncated or damaged file gives
// the items whose records are complete and sound and stops at the first record that runs past
// the end. A count below 0 is damage (nothing is read), and so are bytes left after the
// count's last record (a count smaller than what was written: the records read stay). Such a
// file, or one of another version, is set aside under a dated name
// (KeptCopyName.h; GetSetAsideFile) before anything can write over it, and so are the pictures
// that no item read from it owns: they may be the lost items' own. Records are dropped when their extension
// is not an accepted one, and image records when they have no slot, their slot is already taken or their
// source file is gone; colour items need no source file and come back. Loaded items are added one by one with
// Add, so the preview test, the current item and the listeners apply as for new captures.
// A file that is there but cannot be read (no permission, an I/O error, a folder or a pipe in
// its place) loads nothing and is left as it is (GetReadError); every unowned picture keeps
// its slot then.
//
// Slots: a "sourceimage_" file that no loaded item owns and that is not older than the
// collection file as loaded (or with no file at all) may be a capture whose record never
// reached the file (a crash after the capture): its slot is not given to a new item in this
// run while another is free.
//
// Pins (Pin): an item that pages of a print or PDF job show is read by their workers on threads
// of their own, and may be removed meanwhile (a hand-over at the limit pushes out the oldest).
// Removing a pinned item takes it out of the collection as for any other (listeners, file,
// limit), but the item is destroyed, and its source file deleted when the removal asked for it,
// only when its last pin goes; until then its slot stays taken, so that no new picture is
// written over the file a worker reads. While they wait, pinned items can use up the slots at
// the highest limits (above 127): a picture that then finds no slot stays in memory for the run
// and is told as a failed write, as when its file cannot be written.
//
// Changes: every change of what the file keeps (adding, removing, state, texts, order, a new
// picture) calls MarkChanged, which tells the change handler (SetChangeHandler) so that the
// file is written again soon (CollectionSaver.h); loading tells it nothing.
//
// Write failures (a picture's file or the collection file that cannot be written) go to the
// failure handler with the folder and the error (SetWriteFailureHandler); without one they are
// said in the debug output. A picture that the capture worker fails to write is handed to the
// main thread as the job ends (SetMainThreadPost) and told there once; without a way to the
// main thread it waits for the next Save, which tells it first.
//
// Main thread only (see ImageItem.h for the item operations that worker threads may use).
#pragma once

#include "capture/CaptureWorker.h"
#include "capture/ImageItem.h"

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CCaptureToolOptions;
class CImageArchive;
class CxImage;

class IImageCacheEventListener
{
public:
    // An item was appended; it is already the current item.
    virtual void OnItemAdded(CImageItem* item) = 0;
    // The current item became item (may be null).
    virtual void OnCurrentChanged(CImageItem* item) = 0;
    // An item was removed; item is always null, listeners read the collection again.
    virtual void OnItemRemoved(CImageItem* item) = 0;
    // The state of item changed.
    virtual void OnItemStateChanged(CImageItem* item) = 0;

protected:
    ~IImageCacheEventListener() = default;
};

using ImageItemList = std::vector<CImageItem*>;

class CImageCache
{
public:
    static constexpr int kDefaultMaxItems = 30;
    static constexpr int kMaxItemsCap = 254;
    // Bytes of "ImageCache.bin" that Load reads at most.
    static constexpr size_t kMaxFileBytes = size_t(256) << 20;

    // Empty; the folder is the collection folder. Reads nothing.
    explicit CImageCache(CCaptureToolOptions* options = nullptr);
    // Destroys the items (their source files stay) once the worker has written every source
    // file asked for. Does not save.
    virtual ~CImageCache();
    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

    void AddListener(IImageCacheEventListener* listener);
    // Nobody told is this listener from now on; nothing when it is not one.
    void RemoveListener(IImageCacheEventListener* listener);

    // A new image item for image (which stays the caller's) with the extension (empty: the
    // capture profile's target type), added with Add. Null when Add refused it.
    CImageItem* AddImage(CxImage* image, LPCWSTR extension);
    // AddImage for a new capture through CImageItem::StoreCapture: the item joins at once
    // and its copies and source file follow on the worker.
    CImageItem* AddCapture(std::shared_ptr<CxImage> image, LPCWSTR extension);
    // A new colour item for rgb, a 0x00RRGGBB value as the colour capture reports it.
    CImageItem* AddColor(DWORD rgb);
    // Takes item over: fixes its extension, refuses it (deleting its source file and the
    // item, telling nobody) when its preview cannot be made, removes the oldest item at the
    // limit, appends it, makes it current (without OnCurrentChanged) and tells OnItemAdded.
    // The item, or null when refused.
    CImageItem* Add(CImageItem* item);

    // The current item; with none and a non-empty collection the last item is made current
    // first (and announced).
    CImageItem* GetCurrentItem();
    // Stores item as current and announces it, also when it did not change; the previous one.
    CImageItem* SetCurrentItem(CImageItem* item);
    // When the current item is not in the collection: none, then the last item.
    void ValidateCurrentItem();
    // One item back; from the first item, none and then the last.
    void SelectPrevious();
    // One item on; from the last item the first.
    void SelectNext();

    // The previous state; 0 and nobody told when item is not in the collection.
    LONG SetItemState(CImageItem* item, LONG state);

    // Removes and destroys the current item (its file too when deleteFile), tells
    // OnItemRemoved and chooses a new current item. 0.
    int RemoveCurrent(bool deleteFile);
    // Removes every item in state 1 with its file, telling OnItemRemoved for each; with no
    // such item, the current item with its file. 0.
    int RemoveChecked();
    // Removes and destroys the item at position (nothing at the end), its file too when
    // deleteFile; a pinned item is destroyed when its last pin goes. Nobody is told.
    void RemoveItem(ImageItemList::const_iterator position, bool deleteFile);
    // Keeps item, when it is in the collection or was removed while pinned, from being
    // destroyed while the pin (or a copy of it) is held; null for any other item. The last copy
    // must go on the main thread; one that outlives the collection does nothing.
    std::shared_ptr<const void> Pin(CImageItem* item);

    // Appends the items in state 1, in collection order; with none, the current item.
    void GetSelectedItems(ImageItemList& list);
    // Items whose state is not 0.
    int GetCheckedCount() const;
    // Position of item, -1 when absent or null.
    int IndexOf(const CImageItem* item) const;
    // Puts the items into the order given, which must hold every item of the collection once
    // and nothing else; false, with nothing changed, otherwise. Nobody is told.
    bool SetOrder(const ImageItemList& order);
    // Reads the file at path (format from its content) into item with SetImage: 1, or 0
    // when it is not a readable image or item is not in the collection.
    int ReloadItemImage(LPCWSTR path, CImageItem* item);

    int GetMaxItems() const;
    // The options of the limit and the items' defaults; null: none.
    void SetOptions(CCaptureToolOptions* options) { m_options = options; }
    CCaptureToolOptions* GetOptions() const { return m_options; }
    // The smallest slot from 1 that no item uses; 0 when all 255 are taken.
    BYTE FindFreeSlot() const;
    // The capture data folder, ending with "/"; empty when it could not be made private,
    // and then items keep no source files and the collection no file.
    const CString& GetFolder() const { return m_folder; }
    const CString& GetFilePath() const { return m_filePath; }
    const ImageItemList& GetItems() const { return m_items; }

    // 0 when the file was written. 1 when it was not (no private folder, a failed write, an
    // exception caught inside), told ReportWriteFailure; the previous file stays.
    int Save();
    // The content of the file as Save writes it (main thread); false when an exception came.
    bool BuildFileBytes(std::vector<BYTE>& bytes);
    // Writes bytes as the file at path through the atomic replacement, from any thread; false
    // (error set to the Win32 code) when it failed, the previous file left as it was.
    static bool WriteFileBytes(const CString& path, const std::vector<BYTE>& bytes, DWORD& error);
    // Always 0; a missing file loads nothing.
    int Load();
    // The name the last Load set a damaged file aside under; empty when it did not.
    const CString& GetSetAsideFile() const { return m_setAside; }
    // Why the last Load could not read a file that is there (a Win32 code); 0 when it read it
    // or there was none. Whoever saves must not write over such a file.
    DWORD GetReadError() const { return m_readError; }
    // Whether the last Load kept every record of the file as it stands: writing the items back
    // would give the file that is there. False before any Load, without a file (the first
    // save makes it), after a damaged file or a dropped record.
    bool LoadedAsWritten() const { return m_loadedAsWritten; }
    // Tells the failures the capture worker kept (SetMainThreadPost), as Save does first.
    void TellKeptWorkerFailures();

    // Keeps from new items the slots of "sourceimage_" files that no item owns and that are not
    // older than indexTime (a FILETIME; 0: all of them). Load does it with the file's time.
    void KeepUnownedSlots(uint64_t indexTime);
    // Called by every change of what the file keeps.
    void MarkChanged();
    void SetChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }
    // A file of the collection could not be written: tells the failure handler the folder and
    // the error (main thread).
    void ReportWriteFailure(DWORD error);
    // From the capture worker: a picture's file could not be written. Posted to be told
    // ReportWriteFailure on the main thread, else kept for the next Save. Thread-safe.
    void NoteWorkerFailure(DWORD error);
    // Hands a job to the main thread from any thread (a queued call of the event loop).
    using MainThreadPost = std::function<void(std::function<void()>)>;
    // Main thread; null: none. A job posted runs only while this collection exists.
    void SetMainThreadPost(MainThreadPost post);
    void SetWriteFailureHandler(std::function<void(const CString& folder, DWORD error)> handler)
    {
        m_failureHandler = std::move(handler);
    }
    // store: writes the collection; else reads items from archive and adds them. False when
    // reading found another version, a count below 0, ran past the end or left bytes over.
    virtual bool Serialize(CImageArchive& archive, bool store);
    // The thread that stores captures for the items (StoreCapture).
    CCaptureWorker& Worker() { return m_worker; }

private:
    bool IsRestorable(CImageItem& item) const;
    // The reading half of Serialize.
    bool ReadItems(CImageArchive& archive);
    void TellCurrentChanged(CImageItem* item);
    // Sets aside the damaged file and the pictures that no item owns.
    void SetDamagedFileAside();
    // The "sourceimage_" files of the folder with their slot.
    std::vector<std::pair<BYTE, CString>> FindSourceFiles() const;
    void Unpin(CImageItem* item);
    bool SlotTaken(int slot) const;

    CCaptureToolOptions* m_options = nullptr;
    std::vector<IImageCacheEventListener*> m_listeners;
    ImageItemList m_items;
    // Pins held of each pinned item; items removed while pinned, with whether their file goes too.
    std::map<const CImageItem*, int> m_pins;
    std::vector<std::pair<CImageItem*, bool>> m_removedWhilePinned;
    CImageItem* m_current = nullptr;
    CString m_filePath;
    CString m_folder;
    CString m_setAside;
    DWORD m_readError = 0;
    std::set<BYTE> m_keptSlots;
    bool m_loading = false;
    bool m_loadedAsWritten = false;
    std::function<void()> m_changeHandler;
    std::function<void(const CString& folder, DWORD error)> m_failureHandler;

    std::mutex m_workerFailureLock;
    std::vector<DWORD> m_workerFailures;
    MainThreadPost m_mainThreadPost;
    // Jobs posted to the main thread hold it weakly: they do nothing once the collection is gone.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    // Last, so that it is destroyed first: its jobs finish before anything else goes.
    CCaptureWorker m_worker;
};
