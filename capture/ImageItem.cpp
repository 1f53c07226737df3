/*
 * Keeps one captured picture or colour with its small copies, texts and source file, and reads and
 * writes its record in the collection file. A new picture enters through SetImage, which does all
 * the work before it returns, or StoreCapture, which leaves scaling, encoding and writing to the
 * collection's worker. PendingStore carries that job's results back in stages, and the main thread
 * takes them when a method needs them. Full pictures are loaded on demand under m_imageMutex and
 * counted, so a LoadImage is paired with a ReleaseImage. Whoever replaces a small copy also clears
 * its PNG bytes, else the next Serialize would write the old picture.
 */
#include "capture/ImageItem.h"

#include "capture/CaptureToolOptions.h"
#include "capture/CaptureWorker.h"
#include "capture/ColorFormat.h"
#include "capture/CxImageEx.h"
#include "capture/ImageArchive.h"
#include "capture/ImageCache.h"
#include "capture/RectFit.h"

#include "framework/ColorOrder.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/headless/AtomicFile.h"

#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cwchar>

namespace
{
bool IsAsciiAlnum(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

size_t ValidImageBytes(const CxImage& image)
{
    return image.IsValid() ? image.GetSize() + sizeof(CxImage) : 0;
}

// The program option "ColorFormat" as a number; 0 without options or for a text that is
// not one.
int ReadColorFormat(const CImageCache* owner)
{
    CProgramOptions* options = owner ? owner->GetOptions() : nullptr;
    if (!options)
        return 0;
    const CString text = OptionText(options->GetProgramOption(L"ColorFormat", false));
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(text.GetString(), &end, 10);
    // Only a text that is a number to its last character counts: "12" gives 12, while "12a" leaves
    // end on the "a" and gives 0. The INT range test matters where long is wider than int.
    if (text.IsEmpty() || *end != L'\0' || errno != 0 || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}
} // namespace

// What StoreCapture's job hands back, stage by stage.
struct CImageItem::PendingStore
{
    // Guards what the job and the main thread share. The job sets the flags in the order
    // thumbnailMade, copiesMade, encoded, finished and never takes one back. A result is stored in
    // the same Publish that raises its flag, so after waiting for the flag the main thread may
    // read that result without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    // The thumbnail comes first: it is what the film strip shows of a new capture.
    bool thumbnailMade = false;
    bool copiesMade = false;
    bool encoded = false;
    bool finished = false;
    // Bytes offered before the job chose to encode (OfferEncodedSourceFile).
    std::shared_future<std::shared_ptr<const std::vector<BYTE>>> offered;
    bool encoding = false;
    // The picture, when its file could not be written.
    std::shared_ptr<CxImage> unwritten;
    CxImage thumbnail;
    CxImage preview;
    std::shared_ptr<const std::vector<BYTE>> bytes;
    // Main thread only.
    bool thumbnailTaken = false;
    bool copiesTaken = false;

    // Returns at once when done already holds, else blocks without a time limit; done runs with
    // the mutex held.
    template <typename Done> void WaitFor(Done done)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, done);
    }
    template <typename Change> void Publish(Change change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        // Notified after the lock is gone, so that a woken waiter does not run straight into a
        // mutex still held.
        changed.notify_all();
    }
};

CImageItem::CImageItem(CImageCache* owner) : m_owner(owner) {}

CImageItem::CImageItem(CxImage* image, CImageCache* owner, LPCWSTR extension) : m_owner(owner)
{
    // Before SetImage, because the extension decides both the name and the format of the file
    // written there. A refused extension leaves it empty, and GetFileExtension then chooses one.
    SetFileExtension(extension);
    if (image)
        SetImage(image);
}

CImageItem::~CImageItem() = default;

// True until the main thread has taken the job's preview, even when the job has long made it, and
// for a loaded item until its preview is decoded.
bool CImageItem::CopiesComing() const
{
    return (m_pending && !m_pending->copiesTaken) || (!m_previewPng.empty() && !m_preview.IsValid());
}

// On success the PNG bytes stay beside the decoded copy, so the next save can write them as they
// are. Bytes that cannot be decoded are dropped with the copy: GetPreview and GetThumbnail then
// make a new one from the full picture, and the next save encodes that.
void CImageItem::DecodeKeptCopy(CImageBlob& png, CxImage& copy)
{
    if (png.empty() || copy.IsValid())
        return;
    if (copy.Decode(png.data(), static_cast<DWORD>(png.size()), CXIMAGE_FORMAT_PNG))
        return;
    copy.Destroy();
    png.clear();
}

void CImageItem::TakePendingThumbnail()
{
    if (!m_pending || m_pending->thumbnailTaken)
        return;
    PendingStore& pending = *m_pending;
    pending.WaitFor([&pending] { return pending.thumbnailMade; });
    m_thumbnail.Transfer(pending.thumbnail);
    // These bytes show the picture before the capture; Serialize would take them for current.
    m_thumbnailPng.clear();
    pending.thumbnailTaken = true;
}

void CImageItem::TakePendingCopies()
{
    if (!m_pending || m_pending->copiesTaken)
        return;
    TakePendingThumbnail();
    PendingStore& pending = *m_pending;
    pending.WaitFor([&pending] { return pending.copiesMade; });
    m_preview.Transfer(pending.preview);
    m_previewPng.clear();
    pending.copiesTaken = true;
}

// Blocks until the job has written its file or failed to. StoreCapture, SetImage and
// DeleteSourceFile call it first, so that an earlier job cannot write its picture over a newer
// file or bring back a deleted one.
void CImageItem::FinishPendingStore()
{
    if (!m_pending)
        return;
    TakePendingCopies();
    PendingStore& pending = *m_pending;
    pending.WaitFor([&pending] { return pending.finished; });
    if (pending.unwritten)
    {
        // Other threads may be in LoadImage, which reads m_unwritten under this mutex.
        std::lock_guard<std::mutex> hold(m_imageMutex);
        m_unwritten = std::move(pending.unwritten);
    }
    m_pending.reset();
}

// Waits for the encoding only, not for the write to disk. Null when no store is pending, which
// includes the time after FinishPendingStore, and when the encoding failed.
std::shared_ptr<const std::vector<BYTE>> CImageItem::EncodedSourceFile()
{
    if (!m_pending)
        return nullptr;
    PendingStore& pending = *m_pending;
    pending.WaitFor([&pending] { return pending.encoded; });
    return pending.bytes;
}

// The bytes become the source file unchanged, so they must be in the format of the item's
// extension. An offer that comes after the job has begun to encode is ignored.
void CImageItem::OfferEncodedSourceFile(std::shared_future<std::shared_ptr<const std::vector<BYTE>>> bytes)
{
    if (!m_pending || !bytes.valid())
        return;
    PendingStore& pending = *m_pending;
    pending.Publish(
        [&]
        {
            if (!pending.encoding)
                pending.offered = std::move(bytes);
        });
}

// True means that the picture was handed to the worker, not that its file was written; a failed
// write is told later through NoteWorkerFailure.
bool CImageItem::StoreCapture(std::shared_ptr<CxImage> image)
{
    if (!image || !image->IsValid())
        return false;
    if (!m_owner)
        return SetImage(image.get());
    FinishPendingStore();
    // An item that has a slot keeps it, so a new picture replaces the file of the old one. With no
    // slot free it stays 0, the path is empty and the job keeps the picture in memory instead of
    // writing it.
    if (m_slot == 0)
        m_slot = m_owner->FindFreeSlot();
    const CString path = GetSourceFilePath();
    const int type = path.IsEmpty() ? -1 : GetImageTypeFromName(path);
    {
        std::lock_guard<std::mutex> hold(m_imageMutex);
        m_width = LONG(image->GetWidth());
        m_height = LONG(image->GetHeight());
        // Readers take the new picture from memory until its file is there; a held image
        // stays as it is until released, as with SetImage.
        m_imageOutdated = m_image != nullptr;
        // m_shared does not own the picture: it can be locked while the job, or unwritten after a
        // failed write, still holds it. Once the file is written and the last holder lets go,
        // LoadImage finds nothing here and reads the file.
        m_shared = image;
        // An older picture kept here would otherwise be served by LoadImage in place of the new
        // file.
        m_unwritten.reset();
    }
    // The job gets no pointer to the item: it holds pending and the picture itself, and file and
    // type are worked out beforehand, so it can run to its end after the item was destroyed.
    auto pending = std::make_shared<PendingStore>();
    m_pending = pending;
    // The small copies first, the thumbnail before the preview: the film strip shows it.
    m_owner->Worker().Post(
        [pending, image, file = path.str(), type, owner = m_owner]
        {
            // Scaled into locals outside the lock; Publish then only moves the result, so the main
            // thread is not kept waiting on the mutex during the scaling.
            CxImage thumbnail, preview;
            MakeScaledCopy(*image, thumbnail, kThumbnailWidth, kThumbnailHeight);
            pending->Publish(
                [&]
                {
                    pending->thumbnail.Transfer(thumbnail);
                    pending->thumbnailMade = true;
                });
            MakeScaledCopy(*image, preview, kPreviewWidth, kPreviewHeight);
            std::shared_future<std::shared_ptr<const std::vector<BYTE>>> offered;
            pending->Publish(
                [&]
                {
                    pending->preview.Transfer(preview);
                    pending->copiesMade = true;
                    // Taking the offer and raising encoding in one locked step leaves no gap: an
                    // offer either arrives before and is used, or arrives after and is turned
                    // away.
                    offered = pending->offered;
                    pending->encoding = true;
                });
            // May wait for the one who offered to finish encoding. An offer that yields null falls
            // back to encoding here.
            std::shared_ptr<const std::vector<BYTE>> bytes = offered.valid() ? offered.get() : nullptr;
            if (!bytes)
            {
                auto own = std::make_shared<std::vector<BYTE>>();
                if (!file.empty() && type > 0 && image->Encode(*own, DWORD(type)))
                    bytes = std::move(own);
            }
            pending->Publish(
                [&]
                {
                    pending->bytes = bytes;
                    // Raised also when there are no bytes, else EncodedSourceFile would wait
                    // forever.
                    pending->encoded = true;
                });
            // A capture is private: only this user may read its file. Without its file the
            // capture is gone at the next start: the user must hear of it.
            const bool written =
                !file.empty() && bytes &&
                snap::ReplaceFileContent(file, bytes->data(), bytes->size(), snap::FileAccess::OwnerOnly);
            // Noted before finished is published, so that when FinishPendingStore returns the
            // collection already knows of the failure.
            if (!written)
                owner->NoteWorkerFailure(GetLastError());
            pending->Publish(
                [&]
                {
                    if (!written)
                        pending->unwritten = image;
                    pending->finished = true;
                });
        });
    return true;
}

// A dot and one to five ASCII letters or digits that name a known image type. ".jpeg" passes the
// form; "." stops at n = 1 and ".abcdef" at n = 6. With separators and further dots shut out, the
// text cannot lead a path out of the collection folder.
bool CImageItem::IsAcceptedExtension(const wchar_t* extension)
{
    if (!extension || extension[0] != L'.')
        return false;
    size_t n = 1;
    for (; extension[n]; ++n)
        if (n > 5 || !IsAsciiAlnum(extension[n]))
            return false;
    return n >= 2 && GetImageTypeFromName(extension) != -1;
}

// A refused extension leaves the previous one. An accepted one changes the path from
// GetSourceFilePath but renames no file already written.
bool CImageItem::SetFileExtension(LPCWSTR extension)
{
    if (!IsAcceptedExtension(extension))
        return false;
    m_extension = extension;
    return true;
}

// Settled at the first call and then kept, so that a later change of the option does not make the
// item look for its file under another name. The option's text comes without the dot: "png"
// becomes ".png".
CString CImageItem::GetFileExtension()
{
    if (m_extension.IsEmpty())
    {
        CString extension(L".bmp");
        if (CCaptureToolOptions* options = m_owner ? m_owner->GetOptions() : nullptr)
        {
            const _variant_t type = options->GetProfileValue(L"TargetType", true);
            if (type.vt == VT_BSTR)
            {
                const CString candidate = CString(L".") + OptionText(type);
                if (IsAcceptedExtension(candidate))
                    extension = candidate;
            }
        }
        m_extension = extension;
    }
    return m_extension;
}

// Slot 7 with ".png" gives "sourceimage_007.png" in the folder. An empty path is how the callers
// learn that the item has no file: no slot, no owner or no folder.
CString CImageItem::GetSourceFilePath()
{
    if (m_slot == 0 || !m_owner || m_owner->GetFolder().IsEmpty())
        return CString();
    CString name;
    name.Format(L"sourceimage_%03ld", long(m_slot));
    return m_owner->GetFolder() + name + GetFileExtension();
}

// Does not wait for a running StoreCapture job, so a fresh capture may still give false.
bool CImageItem::SourceFileExists()
{
    const CString path = GetSourceFilePath();
    return !path.IsEmpty() && snap::IsRegularFile(path.str());
}

bool CImageItem::DeleteSourceFile()
{
    FinishPendingStore();
    const CString path = GetSourceFilePath();
    if (path.IsEmpty())
        return true;
    // A file already gone counts as deleted.
    return DeleteFileW(path.GetString()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void CImageItem::TellOwnerChanged()
{
    if (m_owner)
        m_owner->MarkChanged();
}

LONG CImageItem::SetState(LONG state)
{
    const LONG previous = m_state;
    m_state = state;
    // Setting the same state again changes nothing in the file, so no save is asked for.
    if (previous != state)
        TellOwnerChanged();
    return previous;
}

void CImageItem::SetText(LPCWSTR text)
{
    m_text = text;
    TellOwnerChanged();
}

void CImageItem::SetCaption(LPCWSTR text)
{
    m_caption = text;
    TellOwnerChanged();
}

LONG CImageItem::GetWidth() const
{
    // LoadImage may correct the size from another thread.
    std::lock_guard<std::mutex> hold(m_imageMutex);
    return m_width;
}

LONG CImageItem::GetHeight() const
{
    std::lock_guard<std::mutex> hold(m_imageMutex);
    return m_height;
}

// A picture no larger than the box keeps its own size and is never enlarged; a larger one is
// shrunk. In a box 200 wide a 4000 by 2 strip would come to 0.1 rows, which the lower bound makes
// 1. On failure target is left invalid, which the getters take as not made yet.
bool CImageItem::MakeScaledCopy(CxImage& source, CxImage& target, long width, long height)
{
    if (!source.IsValid())
    {
        target.Destroy();
        return false;
    }
    const RECT own{0, 0, LONG(source.GetWidth()), LONG(source.GetHeight())};
    const RECT box{0, 0, LONG(width), LONG(height)};
    const bool fits = source.GetWidth() <= DWORD(width) && source.GetHeight() <= DWORD(height);
    const RECT r = fits ? PlaceRect(box, own, 0) : ScaleRectToFit(box, own, 0);
    // A thin strip keeps one row or column: scaled to nothing it would be no picture at all.
    const long w = std::max<long>(1, r.right - r.left), h = std::max<long>(1, r.bottom - r.top);
    // own starts at 0, so right and bottom are its width and height; an equal size needs no
    // resampling.
    if (w == own.right && h == own.bottom)
        target.Copy(source);
    else if (!source.Resample(w, h, CXIMAGE_RESAMPLE_BILINEAR, &target))
        target.Destroy();
    return target.IsValid();
}

// Looks in order for the picture already held, one still shared elsewhere, one whose file could
// not be written, and last the file. Never null: an unreadable file gives an invalid image, so
// callers test IsValid and release it all the same. While a picture is held everyone gets that
// one, even after SetImage has brought a newer.
CxImage* CImageItem::LoadImage()
{
    std::lock_guard<std::mutex> hold(m_imageMutex);
    ++m_imageLocks;
    if (!m_image)
        m_image = m_shared.lock();
    if (!m_image)
        m_image = m_unwritten;
    if (!m_image)
    {
        m_image = std::make_shared<CxImage>();
        const CString path = GetSourceFilePath();
        if (!path.IsEmpty())
        {
            const int type = GetImageTypeFromName(path);
            m_image->Load(path, type > 0 ? DWORD(type) : CXIMAGE_FORMAT_UNKNOWN);
        }
        if (m_image->IsValid())
        {
            // The file decides: a size read from the collection record gives way to that of the
            // picture itself.
            m_width = LONG(m_image->GetWidth());
            m_height = LONG(m_image->GetHeight());
        }
    }
    return m_image.get();
}

void CImageItem::ReleaseImage()
{
    std::lock_guard<std::mutex> hold(m_imageMutex);
    if (m_imageLocks > 0)
        --m_imageLocks;
    if (m_imageLocks == 0)
    {
        // Drops only the item's own hold; handles from ShareImage keep the picture alive. The next
        // LoadImage looks for the current content again.
        m_image.reset();
        m_imageOutdated = false;
    }
}

// The lock taken by LoadImage keeps m_image in place until the handle is copied; after the release
// the handle alone keeps the picture.
std::shared_ptr<const CxImage> CImageItem::ShareImage()
{
    // Through LoadImage, so that a colour item's swatch is shared like a source file.
    LoadImage();
    std::shared_ptr<const CxImage> handle;
    {
        std::lock_guard<std::mutex> hold(m_imageMutex);
        handle = m_image;
        // An outdated picture must not become the shared one, or later readers would get the old
        // content in place of the new.
        if (!m_imageOutdated)
            m_shared = m_image;
    }
    ReleaseImage();
    return handle;
}

// Leaves the lock count alone. A source file is decoded straight into out without the mutex, so
// other readers do not wait for it and the item keeps no full picture.
bool CImageItem::CopyImage(CxImage& out)
{
    std::shared_ptr<const CxImage> held;
    CString path;
    {
        std::lock_guard<std::mutex> hold(m_imageMutex);
        // Owning the picture here keeps it alive during the copy below, whoever releases it
        // meanwhile.
        held = m_image ? m_image : m_shared.lock();
        if (!held)
            path = GetSourceFilePath();
    }
    // A colour item's swatch is made by its own LoadImage.
    if (!held && (GetKind() != ItemKindImage || path.IsEmpty()))
        held = ShareImage();
    if (held)
        return held->IsValid() && out.Copy(*held) && out.IsValid();
    const int type = GetImageTypeFromName(path);
    return out.Load(path, type > 0 ? DWORD(type) : CXIMAGE_FORMAT_UNKNOWN) && out.IsValid();
}

CxImage* CImageItem::MakePreview(long width, long height)
{
    // Taken first even though it is replaced at once: left pending, the job's copy would later
    // overwrite the one made here.
    TakePendingCopies();
    m_previewPng.clear();
    MakeScaledCopy(*LoadImage(), m_preview, width, height);
    ReleaseImage();
    ++m_previewUses;
    return &m_preview;
}

CxImage* CImageItem::MakeThumbnail(long width, long height)
{
    TakePendingThumbnail();
    m_thumbnailPng.clear();
    MakeScaledCopy(*LoadImage(), m_thumbnail, width, height);
    ReleaseImage();
    ++m_thumbnailUses;
    return &m_thumbnail;
}

// Tries the job's copy, then the kept PNG, then the full picture. The size asked for counts only
// in the last case; an existing preview is returned in the size it has. Each call is paired with
// ReleasePreview.
CxImage* CImageItem::GetPreview(long width, long height)
{
    TakePendingCopies();
    DecodeKeptCopy(m_previewPng, m_preview);
    if (!m_preview.IsValid())
        return MakePreview(width, height);
    ++m_previewUses;
    return &m_preview;
}

CxImage* CImageItem::GetThumbnail(long width, long height)
{
    // Waits for the first stage only, so the thumbnail can be shown while the job still makes the
    // preview.
    TakePendingThumbnail();
    DecodeKeptCopy(m_thumbnailPng, m_thumbnail);
    if (!m_thumbnail.IsValid())
        return MakeThumbnail(width, height);
    ++m_thumbnailUses;
    return &m_thumbnail;
}

// Only counts: the preview stays in memory for the next GetPreview.
void CImageItem::ReleasePreview()
{
    if (m_previewUses > 0)
        --m_previewUses;
}

void CImageItem::ReleaseThumbnail()
{
    if (m_thumbnailUses > 0)
        --m_thumbnailUses;
}

// The result says whether the file was written. After a valid image, size and small copies are the
// new ones even when it is false.
bool CImageItem::SetImage(CxImage* image)
{
    if (!image || !image->IsValid())
        return false;
    FinishPendingStore();
    if (m_slot == 0 && m_owner)
        m_slot = m_owner->FindFreeSlot();
    const CString path = GetSourceFilePath();
    bool written = false;
    if (!path.IsEmpty())
    {
        // A capture is private: only this user may read its file.
        const int type = GetImageTypeFromName(path);
        std::vector<BYTE> bytes;
        written =
            type > 0 && image->Encode(bytes, DWORD(type)) &&
            snap::ReplaceFileContent(path.str(), bytes.data(), bytes.size(), snap::FileAccess::OwnerOnly);
    }
    // Without its file the capture is gone at the next start: the user must hear of it.
    if (!written && m_owner)
        m_owner->ReportWriteFailure(GetLastError());
    {
        std::lock_guard<std::mutex> hold(m_imageMutex);
        m_width = LONG(image->GetWidth());
        m_height = LONG(image->GetHeight());
        // Images that holders keep show the old content: the next reader takes the file, or
        // the copy kept of a picture whose file could not be written.
        m_shared.reset();
        m_imageOutdated = m_image != nullptr;
        m_unwritten.reset();
        if (!written && m_owner)
        {
            // A full copy, because the image stays the caller's and may change or go; StoreCapture
            // can share its picture instead.
            m_unwritten = std::make_shared<CxImage>();
            m_unwritten->Copy(*image);
        }
    }
    // The copies come straight from the caller's image: a full image that a worker holds
    // may be the old content and must not be replaced under it.
    MakeScaledCopy(*image, m_thumbnail, kThumbnailWidth, kThumbnailHeight);
    MakeScaledCopy(*image, m_preview, kPreviewWidth, kPreviewHeight);
    m_thumbnailPng.clear();
    m_previewPng.clear();
    TellOwnerChanged();
    return written;
}

CString CImageItem::GetCaption()
{
    return m_caption;
}

// Shortens for display only; the collection file gets the whole text. Up to 70 characters pass
// unchanged, while 71 become the first 66 and three dots, 69 in all.
CString CImageItem::GetText()
{
    if (m_text.GetLength() <= 70)
        return m_text;
    return m_text.Left(66) + L"...";
}

CString CImageItem::GetDescription()
{
    return m_description;
}

void CImageItem::SetDescription(LPCWSTR text)
{
    m_description = text;
    TellOwnerChanged();
}

size_t CImageItem::GetMemorySize()
{
    TakePendingCopies();
    size_t size = 4 + ValidImageBytes(m_thumbnail) + ValidImageBytes(m_preview) + m_thumbnailPng.size() +
                  m_previewPng.size();
    std::lock_guard<std::mutex> hold(m_imageMutex);
    if (m_image)
        size += ValidImageBytes(*m_image);
    // LoadImage may have made m_image the same object, which must not count twice.
    if (m_unwritten && m_unwritten != m_image)
        size += ValidImageBytes(*m_unwritten);
    return size;
}

// The order of the fields is the file format, so both branches must change together.
void CImageItem::SerializeShared(CImageArchive& archive, bool store)
{
    if (store)
    {
        archive.WriteInt32(m_reserved);
        archive.WriteInt32(m_state);
        archive.WriteByte(m_slot);
        archive.WriteString(m_caption);
        archive.WriteString(m_text);
        archive.WriteString(m_extension);
    }
    else
    {
        archive.ReadInt32(m_reserved);
        archive.ReadInt32(m_state);
        archive.ReadByte(m_slot);
        archive.ReadString(m_caption);
        archive.ReadString(m_text);
        archive.ReadString(m_extension);
    }
}

bool CImageItem::Serialize(CImageArchive& archive, bool store)
{
    // Waits for the small copies, not for the source file, which the job may still be writing when
    // the record is stored.
    TakePendingCopies();
    if (store)
    {
        // Read together under the lock, so that the record does not mix the width of one picture
        // with the height of another.
        LONG width, height;
        {
            std::lock_guard<std::mutex> hold(m_imageMutex);
            width = m_width;
            height = m_height;
        }
        // Copies that did not change since they were read or last written go back as they
        // were: a save encodes only what changed.
        if (m_previewPng.empty())
            m_previewPng = CImageBlob(CImageArchive::EncodeImage(m_preview));
        if (m_thumbnailPng.empty())
            m_thumbnailPng = CImageBlob(CImageArchive::EncodeImage(m_thumbnail));
        archive.WriteImageBytes(m_previewPng);
        archive.WriteImageBytes(m_thumbnailPng);
        SerializeShared(archive, true);
        archive.WriteInt32(width);
        archive.WriteInt32(height);
        archive.WriteString(m_description);
        archive.WriteInt32(m_captureMode);
        return true;
    }
    // Decoded when first shown: a start with many captures would decode them all.
    archive.ReadImageBytes(m_previewPng, kPreviewWidth, kPreviewHeight);
    archive.ReadImageBytes(m_thumbnailPng, kThumbnailWidth, kThumbnailHeight);
    // A copy still decoded would hide the bytes just read, since DecodeKeptCopy leaves a valid
    // copy alone.
    m_preview.Destroy();
    m_thumbnail.Destroy();
    SerializeShared(archive, false);
    LONG width = 0, height = 0;
    archive.ReadInt32(width);
    archive.ReadInt32(height);
    archive.ReadString(m_description);
    archive.ReadInt32(m_captureMode);
    {
        std::lock_guard<std::mutex> hold(m_imageMutex);
        m_width = width;
        m_height = height;
    }
    // Asked once after all the reads. On false the fields may be partly overwritten, so the item
    // is not to be used.
    return !archive.HasFailed();
}

CColorItem::CColorItem(CImageCache* owner) : CImageItem(owner)
{
    m_width = kThumbnailWidth;
    m_height = kThumbnailHeight;
}

CColorItem::CColorItem(COLORREF colour, CImageCache* owner) : CColorItem(owner)
{
    // Rebuilt from the three channels, which leaves the high byte 0.
    m_color = RGB(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

CColorItem::~CColorItem() = default;

// The first call counts two locks, one for the caller and one for the item. The caller's release
// brings the count to 1, not 0, so the swatch is painted once and kept.
CxImage* CColorItem::LoadImage()
{
    std::lock_guard<std::mutex> hold(m_imageMutex);
    if (!m_image)
    {
        m_image = std::make_shared<CxImage>();
        if (m_image->Create(DWORD(m_width > 0 ? m_width : kThumbnailWidth),
                            DWORD(m_height > 0 ? m_height : kThumbnailHeight), 32, CXIMAGE_FORMAT_PNG))
        {
            // RGBQUAD runs blue, green, red, the reverse of COLORREF's bytes: RGB(255, 128, 0) is
            // stored as 0, 128, 255, 0.
            const RGBQUAD pixel{GetBValue(m_color), GetGValue(m_color), GetRValue(m_color), 0};
            for (DWORD y = 0; y < m_image->GetHeight(); ++y)
            {
                RGBQUAD* row = reinterpret_cast<RGBQUAD*>(m_image->GetBits(y));
                for (DWORD x = 0; x < m_image->GetWidth(); ++x)
                    row[x] = pixel;
            }
        }
        // The swatch keeps a lock of its own, so it lives as long as the item.
        ++m_imageLocks;
    }
    ++m_imageLocks;
    return m_image.get();
}

// Made anew at each call, so a changed "ColorFormat" shows at once; a caption stored in the item
// is not used.
CString CColorItem::GetCaption()
{
    return FormatColorText(ReadColorFormat(m_owner), ColorRefToRgb(m_color));
}

CString CColorItem::GetText()
{
    return FormatColorText(ReadColorFormat(m_owner), ColorRefToRgb(m_color));
}

CString CColorItem::GetDescription()
{
    return m_descriptionSet ? m_description : GetText();
}

void CColorItem::SetDescription(LPCWSTR text)
{
    // From here on GetDescription returns the stored text instead of the colour text.
    m_descriptionSet = 1;
    CImageItem::SetDescription(text);
}

// The record is that of an image item, four colour bytes, then the shared fields a second time.
// Reading must take both sets to stay in step with the file; the second overwrites the first.
bool CColorItem::Serialize(CImageArchive& archive, bool store)
{
    if (store)
    {
        CImageItem::Serialize(archive, true);
        // Red, green, blue, 0: RGB(18, 52, 86) is written as 18, 52, 86, 0.
        const BYTE bytes[4] = {GetRValue(m_color), GetGValue(m_color), GetBValue(m_color), 0};
        archive.WriteBytes(bytes, 4);
        SerializeShared(archive, true);
        return true;
    }
    CImageItem::Serialize(archive, false);
    BYTE bytes[4] = {0, 0, 0, 0};
    archive.ReadBytes(bytes, 4);
    SerializeShared(archive, false);
    if (archive.HasFailed())
        return false;
    m_color = RGB(bytes[0], bytes[1], bytes[2]);
    // A colour has no source file: a slot read from a damaged file would name another
    // item's file.
    m_slot = 0;
    // The description was set when the item was saved with one.
    m_descriptionSet = m_description.IsEmpty() ? 0 : 1;
    {
        // The size in the record is not used: LoadImage creates the swatch from these fields, and
        // a damaged file could ask for a huge one.
        std::lock_guard<std::mutex> hold(m_imageMutex);
        m_width = kThumbnailWidth;
        m_height = kThumbnailHeight;
    }
    return true;
}

size_t CColorItem::GetMemorySize()
{
    return CImageItem::GetMemorySize() + 4;
}
