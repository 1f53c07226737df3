// The toolbar window's drop target. On X11 drops arrive through XDND (wx on GTK): files as
// "text/uri-list", pictures as image data.
//
// wxDataObjectCompositeEx remembers which of its simple objects took the data of the last
// drop (none before the first, and none after data of a format none of them knows). It
// owns its simple objects.
//
// wxVarnelDropTarget offers a bitmap object and a file-name object, bitmap first, so a drop
// that carries both arrives as the picture. A move offered by the source is always taken as
// a copy: the captures' files belong to the program that dragged them. During the window's
// own drag (a capture dragged out of the film strip) only the film strip accepts, and the
// drop there moves the current capture to the place under the pointer instead of adding
// anything. Files are added in the order of the drop, each as OpenImageFiles adds one;
// a picture becomes a capture of its own. The buttons are updated after every drop of
// others' data, also one whose data could not be fetched. The window is borrowed and
// outlives the target (wx deletes the target with the window). GUI thread only.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>

class wxSnapcrestToolBar;

class wxDataObjectCompositeEx : public wxDataObjectComposite
{
public:
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;
    wxDataObjectSimple* GetReceivedObject() const { return m_received; }

private:
    wxDataObjectSimple* m_received = nullptr;
};

class wxVarnelDropTarget : public wxDropTarget
{
public:
    explicit wxVarnelDropTarget(wxSnapcrestToolBar* window);

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult defaultResult) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult defaultResult) override;
    virtual bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names);
    virtual bool OnDropBitmap(wxCoord x, wxCoord y, const wxBitmap& bitmap);

private:
    wxSnapcrestToolBar* m_window;
    wxDataObjectCompositeEx* m_composite;
    wxBitmapDataObject* m_bitmap;
    wxFileDataObject* m_files;
};
