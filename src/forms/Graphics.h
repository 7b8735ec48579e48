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

// A device-dependent bitmap held by handle.
class TBitmap : public TObject {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool Empty() const { return handle_ == nullptr; }
    int Width() const;
    int Height() const;
    HBITMAP Handle() const { return handle_; }
    // Takes ownership of the bitmap handle.
    void SetHandle(HBITMAP h);
    // Copies (the two bitmaps share nothing afterwards).
    void Assign(const TBitmap* other);
    // Loads a ".bmp" file; throws Exception when it cannot be read.
    void LoadFromFile(const std::string& path);
    // Loads a bitmap resource of the program.
    void LoadFromResourceName(HINSTANCE inst, const std::string& name);
    // The colour of the bottom-left pixel, the transparent colour of glyphs.
    COLORREF BottomLeftColor() const;
    void Clear() { SetHandle(nullptr); }

    TNotifyEvent OnChange;

private:
    HBITMAP handle_ = nullptr;
};

// Draws part of a bitmap with the given colour left out (transparent).
void DrawTransparent(HDC dc, int x, int y, const TBitmap& bmp, int srcX, int srcY, int w, int h,
                     COLORREF transparent);

} // namespace forms
