// The browser's HTML object model in its Windows shape, as far as the scrolling capture asks
// it (a page, its frames, the element that scrolls): declarations only, since no browser
// engine is here. Each interface declares just the members our code calls, in that order; a
// frames collection hands out a frame by its number rather than through a VARIANT. Objects
// come from an accessibility library loaded by name (LoadLibraryW, Module.h), which this
// system does not have, so in practice only test doubles implement them.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

class IHTMLElement;
class IHTMLWindow2;
class IHTMLFramesCollection2;

class IHTMLDocument : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_Script(IDispatch** script) = 0;

protected:
    ~IHTMLDocument() = default;
};

class IHTMLDocument2 : public IHTMLDocument
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2** frames) = 0;

protected:
    ~IHTMLDocument2() = default;
};

class IHTMLDocument3 : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement** element) = 0;

protected:
    ~IHTMLDocument3() = default;
};

class IHTMLFramesCollection2 : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE item(LONG index, IDispatch** frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG* length) = 0;

protected:
    ~IHTMLFramesCollection2() = default;
};

class IHTMLWindow2 : public IHTMLFramesCollection2
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_document(IHTMLDocument2** document) = 0;
    virtual HRESULT STDMETHODCALLTYPE scroll(LONG x, LONG y) = 0;
    virtual HRESULT STDMETHODCALLTYPE scrollBy(LONG x, LONG y) = 0;

protected:
    ~IHTMLWindow2() = default;
};

class IHTMLWindow3 : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_screenLeft(LONG* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_screenTop(LONG* top) = 0;

protected:
    ~IHTMLWindow3() = default;
};

class IHTMLElement : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_document(IDispatch** document) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_offsetLeft(LONG* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_offsetTop(LONG* top) = 0;

protected:
    ~IHTMLElement() = default;
};

class IHTMLElement2 : public IDispatch
{
public:
    virtual HRESULT STDMETHODCALLTYPE get_scrollHeight(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_scrollTop(LONG* top) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_clientHeight(LONG* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_clientWidth(LONG* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_clientLeft(LONG* left) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_clientTop(LONG* top) = 0;

protected:
    ~IHTMLElement2() = default;
};

inline constexpr IID IID_IHTMLDocument{
    0x626FC520, 0xA41E, 0x11CF, {0xA7, 0x31, 0x00, 0xA0, 0xC9, 0x08, 0x26, 0x37}};
inline constexpr IID IID_IHTMLDocument2{
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLDocument3{
    0x3050F485, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLFramesCollection2{
    0x332C4426, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLWindow2{
    0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLWindow3{
    0x3050F4AE, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLElement{
    0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLElement2{
    0x3050F434, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// The accessibility library's export that turns the answer to "WM_HTML_GETOBJECT" into the
// page's document ("ObjectFromLresult").
using LPFNOBJECTFROMLRESULT = HRESULT (*)(LRESULT result, REFIID riid, WPARAM wParam, void** object);
