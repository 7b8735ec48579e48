#include "forms/Graphics.h"

#include <cstdlib>

namespace forms {

COLORREF ColorToRGB(TColor c) {
    if (c & clSystemColor)
        return GetSysColor(c & 0xFF);
    return static_cast<COLORREF>(c) & 0xFFFFFF;
}

HCURSOR CursorHandle(TCursor c) {
    LPCSTR id = IDC_ARROW;
    switch (c) {
    case crNone:
        return nullptr;
    case crCross:
        id = IDC_CROSS;
        break;
    case crIBeam:
        id = IDC_IBEAM;
        break;
    case crSizeNESW:
        id = IDC_SIZENESW;
        break;
    case crSizeNS:
        id = IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = IDC_SIZENWSE;
        break;
    case crSizeWE:
        id = IDC_SIZEWE;
        break;
    case crUpArrow:
        id = IDC_UPARROW;
        break;
    case crHourGlass:
        id = IDC_WAIT;
        break;
    case crNo:
        id = IDC_NO;
        break;
    case crAppStart:
        id = IDC_APPSTARTING;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    default:
        break;
    }
    return LoadCursorA(nullptr, id);
}

// ---------------------------------------------------------------------------

TFont::TFont() = default;

TFont::~TFont() {
    if (handle_)
        DeleteObject(handle_);
}

void TFont::Assign(const TFont& f) {
    if (&f == this)
        return;
    name_ = f.name_;
    height_ = f.height_;
    charset_ = f.charset_;
    style_ = f.style_;
    color_ = f.color_;
    pitch_ = f.pitch_;
    PixelsPerInch = f.PixelsPerInch;
    Changed();
}

void TFont::Changed() {
    if (handle_) {
        DeleteObject(handle_);
        handle_ = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

void TFont::SetName(const std::string& n) {
    if (n != name_) {
        name_ = n;
        Changed();
    }
}

int TFont::Size() const {
    return -MulDiv(height_, 72, PixelsPerInch);
}

void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, PixelsPerInch, 72));
}

void TFont::SetHeight(int pixels) {
    if (pixels != height_) {
        height_ = pixels;
        Changed();
    }
}

void TFont::SetCharset(BYTE c) {
    if (c != charset_) {
        charset_ = c;
        Changed();
    }
}

void TFont::SetStyle(TFontStyles s) {
    if (s != style_) {
        style_ = s;
        Changed();
    }
}

void TFont::SetColor(TColor c) {
    if (c != color_) {
        color_ = c;
        Changed();
    }
}

void TFont::SetPitch(TFontPitch p) {
    if (p != pitch_) {
        pitch_ = p;
        Changed();
    }
}

HFONT TFont::Handle() const {
    if (!handle_) {
        LOGFONTA lf{};
        lf.lfHeight = height_;
        lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
        lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = charset_;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = pitch_ == fpFixed      ? FIXED_PITCH
                              : pitch_ == fpVariable ? VARIABLE_PITCH
                                                     : DEFAULT_PITCH;
        lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
        handle_ = CreateFontIndirectA(&lf);
    }
    return handle_;
}

// ---------------------------------------------------------------------------

TBitmap::~TBitmap() {
    if (handle_)
        DeleteObject(handle_);
}

int TBitmap::Width() const {
    BITMAP bm{};
    return handle_ && GetObjectA(handle_, sizeof bm, &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
    BITMAP bm{};
    return handle_ && GetObjectA(handle_, sizeof bm, &bm) ? bm.bmHeight : 0;
}

void TBitmap::SetHandle(HBITMAP h) {
    if (h == handle_)
        return;
    if (handle_)
        DeleteObject(handle_);
    handle_ = h;
    if (OnChange)
        OnChange(this);
}

void TBitmap::Assign(const TBitmap* other) {
    if (other == this)
        return;
    HBITMAP copy = nullptr;
    if (other && other->handle_)
        copy = static_cast<HBITMAP>(CopyImage(other->handle_, IMAGE_BITMAP, 0, 0, 0));
    SetHandle(copy);
}

void TBitmap::LoadFromFile(const std::string& path) {
    auto h = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                             LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!h)
        throw Exception("Cannot open file \"" + path + "\"");
    SetHandle(h);
}

void TBitmap::LoadFromResourceName(HINSTANCE inst, const std::string& name) {
    auto h = static_cast<HBITMAP>(
        LoadImageA(inst, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!h)
        throw Exception("Resource " + name + " not found");
    SetHandle(h);
}

COLORREF TBitmap::BottomLeftColor() const {
    if (!handle_)
        return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle_);
    COLORREF c = GetPixel(dc, 0, Height() - 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

void DrawTransparent(HDC dc, int x, int y, const TBitmap& bmp, int srcX, int srcY, int w, int h,
                     COLORREF transparent) {
    if (bmp.Empty() || w <= 0 || h <= 0)
        return;
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ oldSrc = SelectObject(src, bmp.Handle());
    // Monochrome mask: 1 where the transparent colour is.
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    COLORREF oldBk = SetBkColor(src, transparent);
    BitBlt(maskDc, 0, 0, w, h, src, srcX, srcY, SRCCOPY);
    SetBkColor(src, oldBk);
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldDcBk = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, w, h, src, srcX, srcY, SRCINVERT);
    BitBlt(dc, x, y, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(dc, x, y, w, h, src, srcX, srcY, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldDcBk);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
    SelectObject(src, oldSrc);
    DeleteDC(src);
}

} // namespace forms
