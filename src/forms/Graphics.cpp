/*
 * Wraps GDI drawing objects and bitmaps. TFont, TPen and TBrush keep their settings and make the
 * GDI handle only when it is asked for. Any change deletes that handle and fires OnChange, so the
 * next Handle() call builds a fresh one. TCanvas selects these handles into its device context for
 * one call at a time and calls Changed after each drawing call. TBitmap owns one HBITMAP, mostly a
 * 24-bit section, and has a canvas that is made on demand; Dormant must run before the handle is
 * selected, copied or replaced, because a bitmap can be selected into only one device context at a
 * time. TPicture picks the loader by file extension and passes on its bitmap's changes.
 */
#include "forms/Graphics.h"

#include "forms/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace forms {

COLORREF ColorToRGB(TColor c) {
    // A colour carrying the system flag keeps a system colour index in its low byte and is looked
    // up now, so it follows the current system scheme. Any other colour keeps only its low 24
    // bits.
    if (c & clSystemColor)
        return GetSysColor(c & 0xFF);
    return static_cast<COLORREF>(c) & 0xFFFFFF;
}

HCURSOR CursorHandle(TCursor c) {
    LPCSTR id = IDC_ARROW;
    switch (c) {
    // crNone gives no cursor at all. A cursor missing from the switch falls back to the arrow.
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
    // These are shared system cursors loaded by id, so callers must not destroy them.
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
    // The cached handle is deleted here and rebuilt lazily by Handle(), so several setters in a
    // row cost one handle, not one each.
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
    // A negative height is the character height in pixels. For example, a height of -16 at 96
    // pixels per inch gives -MulDiv(-16, 72, 96) = 12 points.
    return -MulDiv(height_, 72, PixelsPerInch);
}

void TFont::SetSize(int points) {
    // The reverse of Size: 12 points at 96 pixels per inch gives -MulDiv(12, 96, 72) = -16, a
    // character height rather than a cell height.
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
        // lstrcpynA stops at LF_FACESIZE including the terminator, so a longer name is cut off
        // rather than overflowing the face name.
        lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
        handle_ = CreateFontIndirectA(&lf);
    }
    return handle_;
}

// ---------------------------------------------------------------------------

TPen::~TPen() {
    if (handle_)
        DeleteObject(handle_);
}

void TPen::Assign(const TPen& p) {
    if (&p == this)
        return;
    color_ = p.color_;
    width_ = p.width_;
    style_ = p.style_;
    Changed();
}

void TPen::Changed() {
    if (handle_) {
        DeleteObject(handle_);
        handle_ = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

void TPen::SetColor(TColor c) {
    if (c != color_) {
        color_ = c;
        Changed();
    }
}

void TPen::SetWidth(int w) {
    // A negative width is stored as 0, and CreatePen draws 0 as one pixel wide.
    if (w < 0)
        w = 0;
    if (w != width_) {
        width_ = w;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle s) {
    if (s != style_) {
        style_ = s;
        Changed();
    }
}

HPEN TPen::Handle() const {
    if (handle_)
        return handle_;
    static const int kStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                  PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    int style = kStyles[style_];
    COLORREF rgb = ColorToRGB(color_);
    bool styled =
        style_ == psDash || style_ == psDot || style_ == psDashDot || style_ == psDashDotDot;
    if (styled && width_ > 1) {
        // A cosmetic pen loses its style above one pixel; a geometric one
        // keeps it, with dots and gaps as long as the pen is wide.
        LOGBRUSH lb{BS_SOLID, rgb, 0};
        handle_ = ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                               static_cast<DWORD>(width_), &lb, 0, nullptr);
    }
    // This covers every other style and width, and also the case where the geometric pen could not
    // be made.
    if (!handle_)
        handle_ = CreatePen(style, width_, rgb);
    return handle_;
}

// ---------------------------------------------------------------------------

TBrush::~TBrush() {
    if (handle_)
        DeleteObject(handle_);
}

void TBrush::Assign(const TBrush& b) {
    if (&b == this)
        return;
    color_ = b.color_;
    style_ = b.style_;
    Changed();
}

void TBrush::Changed() {
    if (handle_) {
        DeleteObject(handle_);
        handle_ = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

void TBrush::SetColor(TColor c) {
    if (c != color_) {
        color_ = c;
        // Setting a colour on a clear brush makes it solid, otherwise the new colour would never
        // show.
        if (style_ == bsClear)
            style_ = bsSolid;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle s) {
    if (s != style_) {
        style_ = s;
        Changed();
    }
}

HBRUSH TBrush::Handle() const {
    if (!handle_) {
        // A clear brush is a hollow brush, which fills nothing; every other style is a solid fill.
        LOGBRUSH lb{style_ == bsClear ? static_cast<UINT>(BS_HOLLOW) : BS_SOLID, ColorToRGB(color_),
                    0};
        handle_ = CreateBrushIndirect(&lb);
    }
    return handle_;
}

// ---------------------------------------------------------------------------

namespace {

// Selects GDI objects for the length of one drawing operation.
class Selected {
public:
    // The previous object is saved and put back by the destructor. When a pen and a brush are both
    // selected, they are restored in reverse order.
    Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory device context holding a bitmap for reading.
class BitmapDc {
public:
    // The bitmap stays selected until destruction. The caller must have released it from any other
    // device context first (Dormant).
    BitmapDc(HDC like, HBITMAP bmp) : dc_(CreateCompatibleDC(like)), old_(SelectObject(dc_, bmp)) {}
    ~BitmapDc() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace

TCanvas::TCanvas() {
    // Canvas text starts black whatever the font's own default colour is.
    font_.SetColor(clBlack);
}

TCanvas::~TCanvas() = default;

HDC TCanvas::Handle() {
    // The device context is made on first use by the virtual CreateHandle; for a bitmap canvas
    // this is a memory DC with the bitmap selected.
    if (!dc_)
        CreateHandle();
    return dc_;
}

void TCanvas::SetHandle(HDC dc) {
    dc_ = dc;
}

void TCanvas::MoveTo(int x, int y) {
    // Only moves the current position: it uses no pen and reports no change.
    MoveToEx(Handle(), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    HDC dc = Handle();
    Selected p(dc, pen_.Handle());
    ::LineTo(dc, x, y);
    // Changed runs after every drawing call; for a bitmap's canvas it reaches the bitmap's
    // OnChange.
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    HDC dc = Handle();
    Selected p(dc, pen_.Handle());
    Selected b(dc, brush_.Handle());
    ::Rectangle(dc, x1, y1, x2, y2);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    HDC dc = Handle();
    Selected p(dc, pen_.Handle());
    Selected b(dc, brush_.Handle());
    ::Ellipse(dc, x1, y1, x2, y2);
    Changed();
}

void TCanvas::FillRect(const RECT& r) {
    ::FillRect(Handle(), &r, brush_.Handle());
    Changed();
}

void TCanvas::FrameRect(const RECT& r) {
    ::FrameRect(Handle(), &r, brush_.Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const RECT& r) {
    HDC dc = Handle();
    // The dotted focus pattern is combined with the pixels by XOR using the DC's text and
    // background colours. Fixing them to black and white gives the same pattern every time, so
    // drawing it twice at one rectangle removes it.
    COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    ::DrawFocusRect(dc, &r);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    // An empty rectangle means no clipping and no opaque box: only the text cells are drawn.
    TextRect({0, 0, 0, 0}, x, y, text);
}

void TCanvas::TextRect(const RECT& r, int x, int y, const std::string& text) {
    HDC dc = Handle();
    Selected f(dc, font_.Handle());
    SetTextColor(dc, ColorToRGB(font_.Color()));
    UINT options = 0;
    // With a clear brush the text's background stays unpainted. Otherwise the gaps between glyphs
    // are painted in the brush colour.
    if (brush_.Style() == bsClear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(brush_.Color()));
        options |= ETO_OPAQUE;
    }
    const RECT* clip = nullptr;
    if (r.right > r.left && r.bottom > r.top) {
        clip = &r;
        options |= ETO_CLIPPED;
    } else {
        // Without a rectangle there is nothing for ETO_OPAQUE to fill.
        options &= ~ETO_OPAQUE;
    }
    ExtTextOutA(dc, x, y, options, clip, text.data(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

int TCanvas::TextWidth(const std::string& text) {
    HDC dc = Handle();
    Selected f(dc, font_.Handle());
    SIZE sz{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &sz);
    // Measures with the canvas font but draws nothing, so no change is reported.
    return sz.cx;
}

int TCanvas::TextHeight(const std::string& text) {
    HDC dc = Handle();
    Selected f(dc, font_.Handle());
    SIZE sz{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &sz);
    return sz.cy;
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
    if (bmp.Empty())
        return;
    HDC dc = Handle();
    // The bitmap's own canvas DC is released first so its handle can be selected into the source
    // DC.
    bmp.Dormant();
    BitmapDc src(dc, bmp.Handle());
    BitBlt(dc, x, y, bmp.Width(), bmp.Height(), src.dc(), 0, 0, SRCCOPY);
    Changed();
}

void TCanvas::StretchDraw(const RECT& r, const TBitmap& bmp) {
    if (bmp.Empty())
        return;
    HDC dc = Handle();
    bmp.Dormant();
    BitmapDc src(dc, bmp.Handle());
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Nothing to stretch: a plain copy gives the same pixels, and it also avoids the temporary
    // bitmap.
    if (w == bmp.Width() && h == bmp.Height()) {
        // Nothing to stretch: a plain copy gives the same pixels.
        BitBlt(dc, r.left, r.top, w, h, src.dc(), 0, 0, SRCCOPY);
        Changed();
        return;
    }
    // An empty or inverted rectangle draws nothing and reports no change.
    if (w <= 0 || h <= 0)
        return;
    // The smoothing stretch is made whole aside and then copied: stretched
    // straight through a clip (a partial repaint), it gives the pixels along
    // the clip's edges other values than a full paint does.
    HBITMAP whole = CreateCompatibleBitmap(dc, w, h);
    {
        BitmapDc aside(dc, whole);
        SetStretchBltMode(aside.dc(), HALFTONE);
        // HALFTONE stretching needs the brush origin set again after the mode is chosen.
        SetBrushOrgEx(aside.dc(), 0, 0, nullptr);
        StretchBlt(aside.dc(), 0, 0, w, h, src.dc(), 0, 0, bmp.Width(), bmp.Height(), SRCCOPY);
        BitBlt(dc, r.left, r.top, w, h, aside.dc(), 0, 0, SRCCOPY);
    }
    DeleteObject(whole);
    Changed();
}

COLORREF TCanvas::Pixel(int x, int y) {
    return GetPixel(Handle(), x, y);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    ::SetPixel(Handle(), x, y, ColorToRGB(c));
    Changed();
}

// ---------------------------------------------------------------------------

// The canvas of a bitmap: a memory device context with the bitmap selected,
// made when first drawn on and given up whenever the bitmap handle is needed
// elsewhere (copies, saving, a new handle).
class TBitmapCanvas : public TCanvas {
public:
    // The canvas lives inside its bitmap and never owns it; owner_ outlives the canvas.
    explicit TBitmapCanvas(TBitmap* owner) : owner_(owner) {}
    ~TBitmapCanvas() override { Free(); }
    // Puts back the DC's original bitmap before deleting the DC, so the owner's bitmap is never
    // deleted along with it and can be selected elsewhere afterwards.
    void Free() {
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
            dc_ = nullptr;
        }
    }

protected:
    void CreateHandle() override {
        // An empty bitmap is given one pixel so there is a bitmap to select and draw on.
        if (owner_->Empty())
            owner_->SetSize(1, 1);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, owner_->Handle());
    }

private:
    TBitmap* owner_;
    HGDIOBJ old_ = nullptr;
};

HBITMAP CreateDib24(int w, int h) {
    // A zero or negative size gives no bitmap, and SetSize treats that as empty rather than as an
    // error.
    if (w <= 0 || h <= 0)
        return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A positive height makes the rows bottom-up, which ScanLine maps back.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp)
        std::memset(bits, 0xFF, static_cast<size_t>((w * 3 + 3) & ~3) * static_cast<size_t>(h));
    return bmp;
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    delete canvas_;
    if (handle_)
        DeleteObject(handle_);
}

void TBitmap::Dormant() const {
    if (canvas_)
        canvas_->Free();
}

void TBitmap::Changed() {
    if (OnChange)
        OnChange(this);
}

int TBitmap::Width() const {
    BITMAP bm{};
    // No handle, or a handle that cannot be queried, gives 0, so an empty bitmap reads as 0 by 0.
    return handle_ && GetObjectA(handle_, sizeof bm, &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
    BITMAP bm{};
    return handle_ && GetObjectA(handle_, sizeof bm, &bm) ? bm.bmHeight : 0;
}

int TBitmap::BitCount() const {
    BITMAP bm{};
    return handle_ && GetObjectA(handle_, sizeof bm, &bm) ? bm.bmBitsPixel * bm.bmPlanes : 0;
}

void TBitmap::SetSize(int w, int h) {
    // Asking for the current size keeps the handle and its pixels and fires nothing.
    if (w == Width() && h == Height())
        return;
    HBITMAP bmp = CreateDib24(w, h);
    // Only a failed allocation for a positive size is an error. A zero size gives a null bitmap
    // and just empties this one.
    if ((w > 0 && h > 0) && !bmp)
        throw Exception("Out of system resources");
    if (bmp && handle_) {
        Dormant();
        BitmapDc dst(nullptr, bmp);
        BitmapDc src(nullptr, handle_);
        // The old pixels are kept at the top left: a smaller size crops them, and a larger size
        // leaves the new area white.
        BitBlt(dst.dc(), 0, 0, w, h, src.dc(), 0, 0, SRCCOPY);
    }
    SetHandle(bmp);
}

void TBitmap::SetHandle(HBITMAP h) {
    // Passing the current handle is a no-op; otherwise it would be deleted and then kept.
    if (h == handle_)
        return;
    Dormant();
    if (handle_)
        DeleteObject(handle_);
    // The bitmap now owns h and deletes it when it is replaced or when the bitmap is destroyed.
    handle_ = h;
    Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
    // Ownership passes to the caller and the bitmap becomes empty.
    Dormant();
    HBITMAP h = handle_;
    handle_ = nullptr;
    return h;
}

void TBitmap::Assign(const TBitmap* other) {
    if (other == this)
        return;
    HBITMAP copy = nullptr;
    if (other && other->handle_) {
        other->Dormant();
        // Drawing still queued by GDI is flushed so the copy gets the current pixels.
        GdiFlush();
        copy = static_cast<HBITMAP>(
            CopyImage(other->handle_, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (!copy)
            throw Exception("Out of system resources");
    }
    // A null or empty source empties this bitmap.
    SetHandle(copy);
}

namespace {

// A bitmap section from the bytes of a BMP file, at the file's own depth
// (compressed files become uncompressed); rows bottom-up or top-down as the
// file has them. Null when the bytes are no bitmap this can read.
HBITMAP DibFromFileBytes(const std::vector<BYTE>& file) {
    // The file must at least hold the file header and the 40-byte info header; files with the
    // 12-byte core header fail here and are handled by the caller.
    if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, file.data(), sizeof fh);
    BITMAPINFOHEADER ih;
    std::memcpy(&ih, file.data() + sizeof fh, sizeof ih);
    // Checks the BMP signature, a full-size info header, a positive width, a non-zero height and
    // one plane. The pixel offset must lie inside the file and past both headers.
    if (fh.bfType != 0x4D42 || ih.biSize < sizeof ih || ih.biWidth <= 0 || ih.biHeight == 0 ||
        ih.biPlanes != 1 || fh.bfOffBits >= file.size() ||
        sizeof fh + size_t(ih.biSize) > fh.bfOffBits)
        return nullptr;
    // A negative height means top-down rows; its magnitude is the row count passed to SetDIBits.
    const long long w = ih.biWidth, h = ih.biHeight < 0 ? -(long long)ih.biHeight : ih.biHeight;
    if (w > 65535 || h > 65535)
        return nullptr;
    // The header and colour table as the file gives them, for reading the bits.
    const size_t headerBytes = std::min<size_t>(fh.bfOffBits - sizeof fh, 4096);
    // Extra zeroed room follows the copied header for three colour masks and a 256-entry colour
    // table, so reading a table that the file cuts short stays inside the buffer.
    std::vector<BYTE> info(headerBytes + 3 * sizeof(DWORD) + 256 * sizeof(RGBQUAD));
    std::copy_n(file.begin() + sizeof fh, headerBytes, info.begin());
    auto* src = reinterpret_cast<BITMAPINFO*>(info.data());
    // The section: the same depth, uncompressed unless the file uses masks.
    std::vector<BYTE> target(info);
    auto* dst = reinterpret_cast<BITMAPINFO*>(target.data());
    // A section cannot be run-length compressed, so only the target is made uncompressed. The
    // source header keeps its compression so that SetDIBits decodes the bytes.
    if (dst->bmiHeader.biCompression == BI_RLE8 || dst->bmiHeader.biCompression == BI_RLE4)
        dst->bmiHeader.biCompression = BI_RGB;
    // Zero lets the system work out the image size for the uncompressed target.
    dst->bmiHeader.biSizeImage = 0;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, dst, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return nullptr;
    HDC dc = GetDC(nullptr);
    const int rows = SetDIBits(dc, dib, 0, static_cast<UINT>(h), file.data() + fh.bfOffBits, src,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // No rows written means the bits could not be read, and the section is deleted.
    if (rows <= 0) {
        DeleteObject(dib);
        return nullptr;
    }
    return dib;
}

} // namespace

void TBitmap::LoadFromFile(const std::string& path) {
    std::vector<BYTE> file;
    // The whole file is read in 64 KiB chunks. A file that cannot be opened leaves the vector
    // empty, which ends in the open-file exception below.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        BYTE buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            file.insert(file.end(), buf, buf + n);
        std::fclose(f);
    }
    HBITMAP h = DibFromFileBytes(file);
    // The old 12-byte header is left to the system's loader.
    const bool coreHeader = file.size() >= 18 && file[0] == 'B' && file[1] == 'M' &&
                            file[14] == 12 && file[15] == 0 && file[16] == 0 && file[17] == 0;
    if (!h && coreHeader)
        h = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!h)
        throw Exception("Cannot open file \"" + path + "\"");
    SetHandle(h);
}

void TBitmap::SaveToFile(const std::string& path) {
    if (!handle_)
        throw Exception("Cannot save an empty bitmap");
    Dormant();
    GdiFlush();
    int bpp = BitCount();
    // Depths that cannot be saved as they are, such as 16 bits, are written as 24-bit pixels.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        bpp = 24;
    int w = Width(), h = Height();
    // Only depths up to 8 bits carry a colour table, with 2^bpp entries, for example 256 for 8
    // bits.
    int colors = bpp <= 8 ? 1 << bpp : 0;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = w;
    bi->bmiHeader.biHeight = h;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
    bi->bmiHeader.biCompression = BI_RGB;
    // Rows are padded to 32 bits, so a width of 10 at 24 bits gives ((240 + 31) / 32) * 4 = 32
    // bytes.
    size_t stride = static_cast<size_t>(((w * bpp + 31) / 32) * 4);
    std::vector<BYTE> bits(stride * static_cast<size_t>(h));
    HDC dc = GetDC(nullptr);
    // GetDIBits converts to the requested depth and also fills the colour table in info for
    // paletted depths.
    int rows = GetDIBits(dc, handle_, 0, static_cast<UINT>(h), bits.data(), bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != h)
        throw Exception("Cannot read the bitmap's pixels");
    bi->bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());
    bi->bmiHeader.biClrUsed = static_cast<DWORD>(colors);
    size_t headerSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) +
                        static_cast<size_t>(colors) * sizeof(RGBQUAD);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfSize = static_cast<DWORD>(headerSize + bits.size());
    fh.bfOffBits = static_cast<DWORD>(headerSize);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw Exception("Cannot create file \"" + path + "\"");
    bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
              std::fwrite(info.data(), headerSize - sizeof fh, 1, f) == 1 &&
              std::fwrite(bits.data(), bits.size(), 1, f) == 1;
    // A failed close counts as a failed write, because buffered bytes may not have reached the
    // file.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // A partly written file is removed before the error is raised.
        std::remove(path.c_str());
        throw Exception("Cannot write file \"" + path + "\"");
    }
}

void TBitmap::LoadFromResourceName(HINSTANCE inst, const std::string& name) {
    auto h = static_cast<HBITMAP>(
        LoadImageA(inst, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!h)
        throw Exception("Resource " + name + " not found");
    SetHandle(h);
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = new TBitmapCanvas(this);
        // Drawing on the canvas shows up as a change of the bitmap itself.
        canvas_->OnChange = [this](TObject*) { Changed(); };
    }
    return canvas_;
}

BYTE* TBitmap::ScanLine(int y) {
    int h = Height();
    if (y < 0 || y >= h)
        throw Exception("Scan line index out of range");
    DIBSECTION ds{};
    // Only a section has memory that can be addressed directly; any other bitmap is first copied
    // into a new 24-bit section.
    if (GetObjectA(handle_, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) {
        // A device-dependent bitmap: make it a 24-bit section first.
        HBITMAP dib = CreateDib24(Width(), h);
        if (!dib)
            throw Exception("Out of system resources");
        Dormant();
        {
            BitmapDc dst(nullptr, dib);
            BitmapDc src(nullptr, handle_);
            BitBlt(dst.dc(), 0, 0, Width(), h, src.dc(), 0, 0, SRCCOPY);
        }
        HBITMAP old = handle_;
        handle_ = dib;
        DeleteObject(old);
        GetObjectA(handle_, sizeof ds, &ds);
    }
    // Pending GDI drawing must land in the bits before the caller reads or writes them.
    GdiFlush();
    // A bottom-up section stores the last row first, so with a height of 100, y = 0 maps to stored
    // row 99.
    int row = ds.dsBmih.biHeight > 0 ? h - 1 - y : y;
    // The pointer refers to the section's own memory and stays usable only while this handle is
    // kept.
    return static_cast<BYTE*>(ds.dsBm.bmBits) + static_cast<size_t>(row) * ds.dsBm.bmWidthBytes;
}

COLORREF TBitmap::BottomLeftColor() const {
    if (!handle_)
        return 0;
    Dormant();
    BitmapDc dc(nullptr, handle_);
    // Reads the pixel at x = 0 on the last row. An empty bitmap gives 0.
    return GetPixel(dc.dc(), 0, Height() - 1);
}

void DrawTransparent(HDC dc, int x, int y, const TBitmap& bmp, int srcX, int srcY, int w, int h,
                     COLORREF transparent) {
    if (bmp.Empty() || w <= 0 || h <= 0)
        return;
    bmp.Dormant();
    BitmapDc srcDc(dc, bmp.Handle());
    HDC src = srcDc.dc();
    // Monochrome mask: 1 where the transparent colour is.
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // When colour is copied into a monochrome bitmap, pixels equal to the source's background
    // colour become 1 and all others 0.
    COLORREF oldBk = SetBkColor(src, transparent);
    BitBlt(maskDc, 0, 0, w, h, src, srcX, srcY, SRCCOPY);
    SetBkColor(src, oldBk);
    // Black text and white background make the mask's 0 bits all zeros and its 1 bits all ones on
    // the colour destination.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldDcBk = SetBkColor(dc, RGB(255, 255, 255));
    // These three steps are XOR, AND with the mask, XOR. Where the mask is 1, (d ^ s) ^ s brings
    // back the destination; where it is 0, the cleared pixel XOR s leaves the source.
    BitBlt(dc, x, y, w, h, src, srcX, srcY, SRCINVERT);
    BitBlt(dc, x, y, w, h, maskDc, 0, 0, SRCAND);
    BitBlt(dc, x, y, w, h, src, srcX, srcY, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldDcBk);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

// ---------------------------------------------------------------------------

TPicture::TPicture() {
    bitmap_.OnChange = [this](TObject*) {
        if (OnChange)
            OnChange(this);
    };
}

TPicture::~TPicture() {
    // The forwarding to OnChange is dropped before the bitmap member is destroyed.
    bitmap_.OnChange = nullptr;
}

void TPicture::LoadFromFile(const std::string& path) {
    std::string ext;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("\\/");
    // Only a dot after the last path separator starts an extension, and it is compared in lower
    // case. A name without one gives an empty extension and the exception below.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = AnsiLowerCase(path.substr(dot));
    if (ext == ".bmp") {
        bitmap_.LoadFromFile(path);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        // The bitmap takes ownership of the decoded handle.
        bitmap_.SetHandle(LoadJpegFile(path));
    } else {
        throw Exception("Unknown picture file extension (" + ext + ")");
    }
}

void TPicture::SaveToFile(const std::string& path) {
    bitmap_.SaveToFile(path);
}

void TPicture::Assign(const TPicture* other) {
    // A null picture empties this picture's bitmap.
    bitmap_.Assign(other ? &other->bitmap_ : nullptr);
}

void TPicture::Assign(const TBitmap* bmp) {
    bitmap_.Assign(bmp);
}

} // namespace forms
