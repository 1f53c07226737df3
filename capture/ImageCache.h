// CImageCache: the collection of everything the user has captured in this and earlier runs,
// image items and colour items (ImageItem.h), oldest first, with a current item, and its
// file "ImageCache.bin" (readable by this user alone) in the capture data folder beside the
// items' source files.
//
// Limit: the option "//ToolOptions/HidedSection/ImagesInFilmStrip" (the shipped default 30
// when there is no application object or the option is missing or not a number). A new item
// at the limit pushes out the oldest item and its file, one per add, so after the limit is
// lowered the collection shrinks by one item per add at most. At 0 or below every add first
// removes the oldest, so one item stays. The limit is capped at 254: slots are the numbers 1
// to 255, and a new image takes its slot before the oldest item leaves, so 254 items must
// leave one slot free; no two items ever share a source file.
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
// keeps the previous file and is reported (its result and the debug output). Load reads at most 256 MiB of it
// and checks every length: a truncated or damaged file gives the items whose records are complete and sound
// and stops at the first record that runs past the end. Records are dropped when their extension is not an
// accepted one, and image records when they have no slot, their slot is already taken or their source file is
// gone; colour items need no source file and come back. Loaded items are added one by one with Add, so the
// preview test, the limit, the current item and the listeners apply as for new captures.
//
// Main thread only (see ImageItem.h for the item operations that worker threads may use).
#pragma once

#include "capture/CaptureWorker.h"
#include "capture/ImageItem.h"

#include "platform/win32/CString.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <vector>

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

    // Empty; the folder is the capture data folder. Reads nothing.
    CImageCache();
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
    // deleteFile. Nobody is told.
    void RemoveItem(ImageItemList::const_iterator position, bool deleteFile);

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
    // The smallest slot from 1 that no item uses; 0 when all 255 are taken.
    BYTE FindFreeSlot() const;
    // The capture data folder, ending with "/"; empty when it could not be made private,
    // and then items keep no source files and the collection no file.
    const CString& GetFolder() const { return m_folder; }
    const CString& GetFilePath() const { return m_filePath; }
    const ImageItemList& GetItems() const { return m_items; }

    // 0 when the file was written. 1 when it was not (no private data folder, a failed
    // write, an exception caught inside), said in the debug output; the previous file stays.
    int Save();
    // Always 0; a missing file loads nothing.
    int Load();
    // store: writes the collection; else reads items from archive and adds them. False when
    // reading found another version or ran past the end.
    virtual bool Serialize(CImageArchive& archive, bool store);
    // The thread that stores captures for the items (StoreCapture).
    CCaptureWorker& Worker() { return m_worker; }

private:
    bool IsRestorable(CImageItem& item) const;
    void TellCurrentChanged(CImageItem* item);

    std::vector<IImageCacheEventListener*> m_listeners;
    ImageItemList m_items;
    CImageItem* m_current = nullptr;
    CString m_filePath;
    CString m_folder;
    // Last, so that it is destroyed first: its jobs finish before anything else goes.
    CCaptureWorker m_worker;
};
