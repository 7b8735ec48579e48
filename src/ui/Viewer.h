// The image viewer: one album picture at a time in a window of its own, at a
// zoom of 20 to 400 percent or fitted to the window, stepping through the
// whole album, with a slide show that goes back to the first picture after
// the last. Its small tool window with the navigation buttons is TfrmViewBtn
// (VwBtn.h).
#pragma once

#include "forms/Library.h"
#include "ui/SSTime.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Zoom limits of the viewer, in percent.
constexpr unsigned ViewerMinZoom = 20;
constexpr unsigned ViewerMaxZoom = 400;
// Slide-show interval in seconds when none is set.
constexpr int SlideShowDefaultInterval = 5;

// The zoom that fits a picture of w x h into a client area of cw x ch: the
// width decides when the window is relatively narrower than the picture, else
// the height (ties included); not clamped. A zero size on either side has no
// fit: the result is 0.
unsigned FitZoom(int cw, int ch, int w, int h);

// The one StretchDIBits call of a paint: destination on the surface, source
// in the painted picture (y counted from its bottom row).
struct TViewerBlit {
    int destX, destY, destW, destH;
    int srcX, srcY, srcW, srcH;
};
// zoom Z, picture W x H, client CW x CH, surface left L, top T, size SW x SH.
TViewerBlit ViewerBlit(unsigned zoom, int w, int h, int cw, int ch, int left, int top, int sw,
                       int sh);

// The window caption: base + " [ Image" + number (three digits at least) +
// " " + zoom + "% ]".
std::string ViewerCaption(const std::string& base, int index, unsigned zoom);

// The slide-show interval from the settings file's text: a whole number of
// 1..60, else the default.
int SlideShowIntervalFromSetting(bool present, int value);

class TfrmView : public forms::TForm {
public:
    explicit TfrmView(forms::TComponent* AOwner);
    ~TfrmView() override;

    // Components.
    forms::TPaintBox* imgView;
    forms::TTimer* Timer1;
    forms::TColorDialog* dlgColor;
    forms::TPopupMenu* PopupMenu1;
    forms::TMenuItem* pmZoom;
    forms::TMenuItem* pmAZoom;
    forms::TMenuItem* N2;
    forms::TMenuItem* pmZoomR;
    forms::TMenuItem* pmZoomIn;
    forms::TMenuItem* pmZoomOut;
    forms::TMenuItem* pmSlideShow;
    forms::TMenuItem* pmSSAuto;
    forms::TMenuItem* pmSSSet;
    forms::TMenuItem* N3;
    forms::TMenuItem* pmFirst;
    forms::TMenuItem* pmPrevious;
    forms::TMenuItem* pmNext;
    forms::TMenuItem* pmLast;
    forms::TMenuItem* pmButton;
    forms::TMenuItem* pmFrm;
    forms::TMenuItem* pmColor;

    // State, in the window's order.
    int32_t CurrentIndex = 0;
    uint32_t Zoom = 100;
    int32_t SavedHorzPos = 0, SavedVertPos = 0, SavedWidth = 0, SavedHeight = 0;
    uint8_t AutoFit = 1;
    std::string BaseCaption;
    uint8_t SlideShowRunning = 0;
    int32_t Interval = SlideShowDefaultInterval;
    // The locked packed bitmap that is painted (null: nothing to paint).
    const BITMAPINFOHEADER* PaintedPicture = nullptr;
    // The picture at its own size, and the resampled copy used below 100 %.
    HGLOBAL FullPicture = nullptr;
    HGLOBAL ReducedPicture = nullptr;
    int32_t PictureWidth = 0, PictureHeight = 0;

    void ShowImage(int index);
    void SetZoom(unsigned percent);
    void ZoomToFit();
    void LayoutImage();
    void UpdateCaption();
    // 0 stop only, 1 first, 2 previous, 3 next, 4 last, 5 start the slide show.
    void Navigate(int kind);
    void StopSlideShow();
    void WheelScroll(int wheel);

    // Event handlers.
    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void FormResize(forms::TObject* Sender);
    void FormKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void FormMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                       forms::TShiftState Shift, int X, int Y);
    void FormDeactivate(forms::TObject* Sender);
    void imgViewPaint(forms::TObject* Sender);
    void Timer1Timer(forms::TObject* Sender);
    void PopupMenu1Popup(forms::TObject* Sender);
    void pmAZoomClick(forms::TObject* Sender);
    void pmZoomInClick(forms::TObject* Sender);
    void pmSSAutoClick(forms::TObject* Sender);
    void pmSSSetClick(forms::TObject* Sender);
    void pmFirstClick(forms::TObject* Sender);
    void pmButtonClick(forms::TObject* Sender);
    void pmFrmClick(forms::TObject* Sender);
    void pmColorClick(forms::TObject* Sender);

    // Showing the viewer shows its button bar after it.
    void SetVisible(bool v) override;

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    forms::TMenuItem* NewItem(forms::TMenuItem* parent, const char* name, const char* caption,
                              int tag, forms::TShortCut shortCut = 0);
    // Unlocks the painted picture (the painted pointer becomes null).
    void UnlockPainted();
    // Frees both pictures.
    void FreePictures();
    void EnableSteps();
    // Where SetZoom wants the scroll bars once the surface is laid out (-1:
    // keep the bars' own positions).
    int wantHorzPos_ = -1, wantVertPos_ = -1;
    HGLOBAL lockedHandle_ = nullptr;
    bool layingOut_ = false;
    bool zooming_ = false;
};

extern TfrmView* frmView;
