// Colours, fonts, cursors and bitmaps.
#pragma once

#include "forms/Classes.h"

#include <windows.h>

#include <string>

namespace forms {

// 0x00BBGGRR, or 0x80000000 | COLOR_xxx for a system colour.
using TColor = int;
constexpr TColor clSystemColor = static_cast<int>(0x80000000);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour (system colours resolved with GetSysColor).
COLORREF ColorToRGB(TColor c);

// Cursor numbers (crDefault leaves the window's own cursor).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// The system cursor of a cursor number (null for crNone).
HCURSOR CursorHandle(TCursor c);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description; the GDI font is made when first asked for and remade
// after a change. Size is in points, Height in pixels (negative: character
// height, as LOGFONT); setting one sets the other through PixelsPerInch.
class TFont : public TObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Assign(const TFont& f);

    std::string Name() const { return name_; }
    void SetName(const std::string& n);
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    BYTE Charset() const { return charset_; }
    void SetCharset(BYTE c);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch p);

    HFONT Handle() const;
    // Called after any change.
    TNotifyEvent OnChange;

    // Pixels per inch used for Size <-> Height (the screen's).
    int PixelsPerInch = 96;

private:
    void Changed();
    std::string name_ = "MS Shell Dlg";
    int height_ = -11;
    BYTE charset_ = DEFAULT_CHARSET;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    TFontPitch pitch_ = fpDefault;
    mutable HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// A pen description; the GDI pen is made when first asked for. Styled pens
// wider than one pixel keep their style (geometric pens).
class TPen : public TObject {
public:
    TPen() = default;
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;
    void Assign(const TPen& p);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    int Width() const { return width_; }
    void SetWidth(int w);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);
    HPEN Handle() const;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    mutable HPEN handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TObject {
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;
    void Assign(const TBrush& b);

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);
    // A hollow brush for bsClear.
    HBRUSH Handle() const;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    mutable HBRUSH handle_ = nullptr;
};

class TBitmap;
class TBitmapCanvas;

// Drawing on a device context with a pen (lines and outlines), a brush
// (fills, and the text background unless its style is bsClear) and a font.
// The objects are selected for each operation only, so they may change at
// any time. Coordinates are logical ones of the device context.
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The device context; a canvas that has none asks CreateHandle for one.
    HDC Handle();
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return dc_ != nullptr; }
    TPen* Pen() { return &pen_; }
    TBrush* Brush() { return &brush_; }
    TFont* Font() { return &font_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Outline with the pen, inside filled with the brush (right and bottom
    // edges excluded, as GDI).
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const RECT& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void Ellipse(int x1, int y1, int x2, int y2);
    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void DrawFocusRect(const RECT& r);
    void TextOut(int x, int y, const std::string& text);
    // Text clipped to r, starting at (x, y).
    void TextRect(const RECT& r, int x, int y, const std::string& text);
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // The bitmap at its own size with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& bmp);
    // The bitmap scaled into r.
    void StretchDraw(const RECT& r, const TBitmap& bmp);
    COLORREF Pixel(int x, int y);
    void SetPixel(int x, int y, TColor c);
    // Raised after each drawing operation (a bitmap passes it on to its
    // picture and image, which repaint).
    TNotifyEvent OnChange;

protected:
    virtual void CreateHandle() {}
    void Changed() {
        if (OnChange)
            OnChange(this);
    }
    HDC dc_ = nullptr;

private:
    TPen pen_;
    TBrush brush_;
    TFont font_;
};

// A bitmap. Bitmaps made here or loaded are device-independent sections, so
// their pixel rows can be read and written directly (ScanLine); SetSize makes
// 24 bits per pixel, rows of blue, green, red bytes.
class TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool Empty() const { return handle_ == nullptr; }
    int Width() const;
    int Height() const;
    // Bits per pixel (0 when empty).
    int BitCount() const;
    // Resizes, keeping what fits of the picture; new area is white.
    void SetSize(int w, int h);
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    HBITMAP Handle() const { return handle_; }
    // Takes ownership of the bitmap handle.
    void SetHandle(HBITMAP h);
    // Gives up the handle to the caller.
    HBITMAP ReleaseHandle();
    // Copies (the two bitmaps share nothing afterwards).
    void Assign(const TBitmap* other);
    // Loads a ".bmp" file; throws Exception when it cannot be read.
    void LoadFromFile(const std::string& path);
    // Writes a ".bmp" file at the bitmap's own depth; throws Exception.
    void SaveToFile(const std::string& path);
    // Loads a bitmap resource of the program.
    void LoadFromResourceName(HINSTANCE inst, const std::string& name);
    // The colour of the bottom-left pixel, the transparent colour of glyphs.
    COLORREF BottomLeftColor() const;
    void Clear() { SetHandle(nullptr); }
    // Drawing on the bitmap.
    TCanvas* Canvas();
    // The first byte of pixel row y (0 = top row); throws Exception when y
    // is outside the bitmap.
    BYTE* ScanLine(int y);
    // Gives up the canvas's device context (it comes back when drawn on), so
    // that the bitmap can be selected elsewhere.
    void Dormant() const;

    TNotifyEvent OnChange;

private:
    void Changed();
    HBITMAP handle_ = nullptr;
    TBitmapCanvas* canvas_ = nullptr;
};

// A picture of any kind the program reads; held as a bitmap.
class TPicture : public TObject {
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The format comes from the extension: ".bmp" (Windows bitmap), ".jpg"
    // or ".jpeg" (JPEG). Throws Exception for another extension or a file
    // that cannot be read; the picture is unchanged then.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);
    // Copies (nullptr empties the picture).
    void Assign(const TPicture* other);
    void Assign(const TBitmap* bmp);
    TBitmap* Bitmap() { return &bitmap_; }
    const TBitmap* Bitmap() const { return &bitmap_; }
    bool Empty() const { return bitmap_.Empty(); }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }
    void Clear() { bitmap_.Clear(); }

    TNotifyEvent OnChange;

private:
    TBitmap bitmap_;
};

// Decodes a JPEG file into a 24-bit bitmap handle; throws Exception.
HBITMAP LoadJpegFile(const std::string& path);
// Makes a 24-bit device-independent bitmap (white), null on failure.
HBITMAP CreateDib24(int w, int h);

// Draws part of a bitmap with the given colour left out (transparent).
void DrawTransparent(HDC dc, int x, int y, const TBitmap& bmp, int srcX, int srcY, int w, int h,
                     COLORREF transparent);

} // namespace forms
