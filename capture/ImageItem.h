// CImageItem and CColorItem: the items of the captured-image collection (CImageCache).
//
// An image item keeps its full image in a source file of its own in the collection's
// folder, "sourceimage_" + its slot as three digits + its file extension (slot 7 and ".png"
// give "sourceimage_007.png"; only this user may read it), and holds only two small copies
// in memory: a preview (at most 370 x 154) and a thumbnail (at most 150 x 150), made from
// the full image and never larger than it. The full image is read from the file only while
// somebody holds it (LoadImage adds a lock, ReleaseImage takes one away and frees the image
// at zero).
//
// Slots are 1 to 255, given from the owner's free slots when the item first stores an image
// and never changed; 0 means no slot, and an item without a slot has no source file (its
// path is empty, nothing is read or deleted). A file extension is "." and 1 to 5 ASCII
// letters or digits of a format that the image-format layer knows by name (".png",
// ".JPEG"); other texts are refused. An item whose extension is still empty when it is
// first needed takes "." + the capture profile's "TargetType" (the name of the entry that
// its value selects) of the owner's options when that is such an extension, else ".bmp", and
// keeps it. The extension is fixed when
// the item joins the collection (CImageCache::Add); set it before.
//
// A colour item has no source file and never a slot: its image is a 150 x 150 swatch of its
// colour, made on first use and kept until the item is destroyed. Its colour is kept in one
// form, a COLORREF (bytes red, green, blue, 0 in memory order: 0x00BBGGRR); the 0x00RRGGBB
// form of the colour capture and the colour texts is converted at the boundary
// (RgbToColorRef). Its caption and text are the colour written in the format of the
// program option "ColorFormat" of the owner's options, read when asked.
//
// Threads: the collection and its items are changed on the main thread. ShareImage,
// LoadImage, ReleaseImage, GetWidth and GetHeight may also be called from the print and PDF
// worker threads while the main thread works with the item: one mutex per item guards the
// lock count, the held full image and the size. Full images are shared: the image that
// LoadImage returns stays valid, and unchanged (SetImage leaves a held image alone), until
// the same caller's ReleaseImage, and the one that ShareImage returns as long as its holder
// keeps the handle, also after the item was removed from the collection or destroyed.
// Holders only read them. A worker therefore holds full images through ShareImage: once it
// has the handle the main thread may remove the item at any time, and the worker never
// touches the item again for that image (the call itself needs the item to exist). Everything else (the small
// copies, the texts, the state, GetMemorySize, Serialize) is for the main thread only.
#pragma once

#include "capture/ImageBlob.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class CImageArchive;
class CImageCache;

// The record kind byte of the collection file.
enum ItemKind : BYTE
{
    ItemKindImage = 1,
    ItemKindColor = 2,
};

class CImageItem
{
public:
    // Sizes of the small copies.
    static constexpr long kPreviewWidth = 370;
    static constexpr long kPreviewHeight = 154;
    static constexpr long kThumbnailWidth = 150;
    static constexpr long kThumbnailHeight = 150;

    // An empty item of owner (which may be null: then it has no folder and no slot).
    explicit CImageItem(CImageCache* owner);
    // An item with the given extension (refused texts count as empty) that stores image,
    // when not null, at once with SetImage. The image stays the caller's.
    CImageItem(CxImage* image, CImageCache* owner, LPCWSTR extension);
    virtual ~CImageItem();
    CImageItem(const CImageItem&) = delete;
    CImageItem& operator=(const CImageItem&) = delete;

    // The small copies: the stored one when it is valid, else made from the full image.
    // Each call counts one use; the counters are bookkeeping only. Never null.
    virtual CxImage* GetPreview(long width, long height);
    virtual CxImage* MakePreview(long width, long height);
    virtual CxImage* GetThumbnail(long width, long height);
    virtual CxImage* MakeThumbnail(long width, long height);
    // The full image with one more lock; read from the source file when not held. Never
    // null; not valid when the file is missing or cannot be read. A picture whose source file
    // could not be written (SetImage, StoreCapture) stays in memory for the run and is given
    // instead: the capture keeps its picture until the program ends.
    virtual CxImage* LoadImage();
    // Stores image as the item's content: takes a slot when it has none, writes the source
    // file (atomically, in the format of the extension), takes the size and makes both small
    // copies. A full image that somebody holds stays as it is until released. False for a
    // null or invalid image (nothing changes) or when the source file could not be written
    // (the size and copies are still taken; the owner is told, CImageCache::ReportWriteFailure).
    virtual bool SetImage(CxImage* image);
    // SetImage for a new capture, without the wait: image becomes the item's content, and its
    // small copies are made and its source file encoded and written on the owner's worker
    // (CCaptureWorker). Until the file is written LoadImage and ShareImage give image itself,
    // which the job only reads. What needs the job's results waits for them: the small
    // copies, Serialize, GetMemorySize, SetImage, StoreCapture and DeleteSourceFile. Without
    // an owner it is SetImage. False for a null or invalid image (nothing changes).
    bool StoreCapture(std::shared_ptr<CxImage> image);
    // The bytes of the source file that StoreCapture's job encodes, once it has; null without
    // such a job or when its encoding failed. For a save of the same picture in the same format.
    std::shared_ptr<const std::vector<BYTE>> EncodedSourceFile();
    // The source file's bytes as another thread makes them from the same picture in the same
    // format (the clipboard's PNG of a copied capture): StoreCapture's job writes those
    // rather than encode the picture a second time, unless it has begun its own encoding
    // already; a null result leaves the encoding to the job after all.
    void OfferEncodedSourceFile(std::shared_future<std::shared_ptr<const std::vector<BYTE>>> bytes);
    // Whether the small copies are still to come without the full image: StoreCapture's job
    // makes them from a valid image, and a loaded item decodes the ones read from the
    // collection file on first use (one that does not decode is made again from the source
    // file then).
    bool CopiesComing() const;
    // One use less (never below 0).
    virtual void ReleasePreview();
    virtual void ReleaseThumbnail();
    // One lock less (never below 0); the item lets go of the full image at zero (it is freed
    // once no ShareImage handle holds it either).
    virtual void ReleaseImage();
    // The full image as LoadImage gives it (the held one, else read from the source file; a
    // colour item's swatch), as a handle of its own that needs no ReleaseImage and keeps the
    // image alive as long as it is held, whatever happens to the item. While a handle is
    // held, LoadImage and ShareImage give that same image until SetImage stores a new one.
    // Never null.
    std::shared_ptr<const CxImage> ShareImage();
    // The full image as a picture of the caller's own, to change as it likes: a copy of the
    // held or shared one, else read from the source file straight into out, which is then
    // neither kept nor shared (a worker that writes every capture once needs no second
    // copy). False, with out not valid, when it cannot be read. Threads as ShareImage.
    bool CopyImage(CxImage& out);
    virtual BYTE GetKind() const { return ItemKindImage; }
    virtual BYTE GetSlot() const { return m_slot; }
    virtual CString GetCaption();
    // At most 70 characters: a longer text gives its first 66 and "...".
    virtual CString GetText();
    virtual CString GetDescription();
    virtual void SetDescription(LPCWSTR text);
    // Writes the item's record (store) or reads it into this item (load); false when the
    // archive ended or failed before the record was complete.
    virtual bool Serialize(CImageArchive& archive, bool store);
    // Bytes in memory: 4, plus for each valid image held (full image, thumbnail, preview)
    // its packed bitmap size and the size of one image object, and the PNG bytes of the small
    // copies read from the collection file and not decoded yet.
    virtual size_t GetMemorySize();

    LONG GetState() const { return m_state; }
    // Returns the previous state. This and the other setters of what the collection file
    // keeps tell the owner that its file is to be written again (CImageCache::MarkChanged).
    LONG SetState(LONG state);
    void SetText(LPCWSTR text);
    void SetCaption(LPCWSTR text);
    // False (and nothing changes) for a text that is not an accepted extension.
    bool SetFileExtension(LPCWSTR extension);
    // The extension, fixed from "TargetType" first when it is still empty.
    CString GetFileExtension();
    // Whether the extension as stored, without the default, is an accepted one.
    bool HasAcceptedExtension() const { return IsAcceptedExtension(m_extension); }
    // Empty without a slot or owner.
    CString GetSourceFilePath();
    bool SourceFileExists();
    // Deletes the source file; true also when there was none.
    bool DeleteSourceFile();
    // Whether the item needs its source file to come back after a restart.
    virtual bool NeedsSourceFile() const { return true; }

    // The collection the item belongs to; null: none.
    CImageCache* GetOwner() const { return m_owner; }

    LONG GetCaptureMode() const { return m_captureMode; }
    void SetCaptureMode(LONG mode) { m_captureMode = mode; }
    // Size of the full image, as last stored or loaded.
    LONG GetWidth() const;
    LONG GetHeight() const;

    // target = source resampled (bilinear) into a width x height box with its aspect ratio
    // kept, never enlarged, at least one pixel each way; true when target is valid
    // afterwards. An invalid source leaves target invalid.
    static bool MakeScaledCopy(CxImage& source, CxImage& target, long width, long height);
    // "." and 1 to 5 ASCII letters or digits, of a format known by name.
    static bool IsAcceptedExtension(const wchar_t* extension);

protected:
    // The held full image and its lock count; callers hold m_imageMutex. m_shared is the
    // image last handed out by ShareImage, while some worker still holds it and it shows
    // the item's content (m_imageOutdated: SetImage came while m_image was held).
    std::shared_ptr<CxImage> m_image;
    std::weak_ptr<CxImage> m_shared;
    // The content whose source file could not be written, the one copy there is of it.
    std::shared_ptr<CxImage> m_unwritten;
    bool m_imageOutdated = false;
    int m_imageLocks = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    mutable std::mutex m_imageMutex;

    CxImage m_preview;
    CxImage m_thumbnail;
    LONG m_reserved = 0;
    LONG m_state = 0;
    BYTE m_slot = 0;
    CString m_caption;
    CString m_text;
    CString m_extension;
    CString m_description;
    LONG m_captureMode = 0;
    int m_previewUses = 0;
    int m_thumbnailUses = 0;
    CImageCache* m_owner;
    // The PNG blobs of the small copies as the collection file holds them: read from the file
    // (shares of its bytes, decoded on first use) or last written, kept while the copies stay
    // as they are, so that a save encodes only what changed; empty once a copy is made anew.
    // Main thread.
    CImageBlob m_previewPng;
    CImageBlob m_thumbnailPng;

    void SerializeShared(CImageArchive& archive, bool store);
    void TellOwnerChanged();

private:
    struct PendingStore;
    // StoreCapture's job while the item has not taken all of its results; main thread.
    std::shared_ptr<PendingStore> m_pending;
    // The job's thumbnail into m_thumbnail, and both small copies into m_thumbnail and
    // m_preview, once (waiting for them).
    void TakePendingThumbnail();
    void TakePendingCopies();
    // Waits for the whole job and forgets it.
    void FinishPendingStore();
    // The kept PNG into its copy when the copy is not there yet; one that does not decode is
    // dropped, so that the copy is made again from the source file.
    static void DecodeKeptCopy(CImageBlob& png, CxImage& copy);
};

class CColorItem : public CImageItem
{
public:
    explicit CColorItem(CImageCache* owner);
    // colour: a COLORREF.
    CColorItem(COLORREF colour, CImageCache* owner);
    ~CColorItem() override;

    // The swatch; the first call makes it and keeps one lock of its own.
    CxImage* LoadImage() override;
    BYTE GetKind() const override { return ItemKindColor; }
    // The colour text in the format of "ColorFormat" (FormatColorText).
    CString GetCaption() override;
    CString GetText() override;
    // The description once one was set (or loaded non-empty), else GetText.
    CString GetDescription() override;
    void SetDescription(LPCWSTR text) override;
    // The image record, then the colour as bytes red, green, blue, 0 and second copies of
    // reserved, state, slot, caption, text and extension (read back over the first).
    bool Serialize(CImageArchive& archive, bool store) override;
    size_t GetMemorySize() override;
    bool NeedsSourceFile() const override { return false; }

    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color = 0;
    LONG m_descriptionSet = 0;
};
