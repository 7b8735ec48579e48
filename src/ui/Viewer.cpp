#include "ui/Viewer.h"

#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Position.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/SSTime.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include <algorithm>
#include <cstdio>

using namespace forms;

TfrmView* frmView = nullptr;

namespace {

const char kEmpty[] = "";

int AlbumCountNow() {
    return g_Flames ? g_Flames->count : 0;
}

// The first pixel row of a packed bitmap: after the header, its colour table
// or its three colour masks.
const BYTE* PixelRows(const BITMAPINFOHEADER* h) {
    size_t offset = h->biSize;
    if (h->biBitCount <= 8)
        offset += sizeof(RGBQUAD) * (h->biClrUsed ? h->biClrUsed : (1u << h->biBitCount));
    else if (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
        offset += 3 * sizeof(DWORD);
    return reinterpret_cast<const BYTE*>(h) + offset;
}

} // namespace

unsigned FitZoom(int cw, int ch, int w, int h) {
    if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0)
        return 0;
    const long long window = static_cast<long long>(cw) * 1000 / ch;
    const long long picture = static_cast<long long>(w) * 1000 / h;
    if (window < picture)
        return static_cast<unsigned>(static_cast<long long>(cw) * 100 / w);
    return static_cast<unsigned>(static_cast<long long>(ch) * 100 / h);
}

namespace {

struct TBlitSpan {
    int dest, destLength, src, srcLength;
};

// One direction of the stretch: a surface that fits the client is painted
// whole; a larger one only where the client shows it, from its first visible
// pixel (counted from the picture's bottom row vertically).
TBlitSpan BlitSpan(int z, int picture, int client, int pos, int surface, bool fromBottom) {
    if (client >= surface)
        return {0, surface, 0, z >= 100 ? picture : picture * z / 100};
    const int first = fromBottom ? surface + pos - client : -pos;
    return {-pos, client, z >= 100 ? first * 100 / z : first, z >= 100 ? client * 100 / z : client};
}

} // namespace

TViewerBlit ViewerBlit(unsigned zoom, int w, int h, int cw, int ch, int left, int top, int sw,
                       int sh) {
    const int z = static_cast<int>(zoom);
    const TBlitSpan x = BlitSpan(z, w, cw, left, sw, false);
    const TBlitSpan y = BlitSpan(z, h, ch, top, sh, true);
    return {x.dest, y.dest, x.destLength, y.destLength, x.src, y.src, x.srcLength, y.srcLength};
}

std::string ViewerCaption(const std::string& base, int index, unsigned zoom) {
    char text[48];
    std::snprintf(text, sizeof text, " [ Image%03d %u%% ]", index + 1, zoom);
    return base + text;
}

int SlideShowIntervalFromSetting(bool present, int value) {
    if (present && value >= SlideShowIntervalMin && value <= SlideShowIntervalMax)
        return value;
    return SlideShowDefaultInterval;
}

// ---------------------------------------------------------------------------

TfrmView::TfrmView(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmView";
    SetCaption("Image Viewer");
    SetBounds(0, 0, 428, 294);
    SetColor(static_cast<TColor>(0x696969));

    imgView = new TPaintBox(this);
    imgView->Name = "imgView";
    imgView->SetBounds(0, 0, 0, 0);
    imgView->SetParent(this);

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);

    dlgColor = new TColorDialog(this);
    dlgColor->Name = "dlgColor";

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    TMenuItem* pop = PopupMenu1->Items();
    pmZoom = NewItem(pop, "pmZoom", "Zoom", 2);
    pmAZoom = NewItem(pmZoom, "pmAZoom", "Auto", 0, ShortCut('F', ssCtrl));
    N2 = NewItem(pmZoom, "N2", "-", 0);
    pmZoomR = NewItem(pmZoom, "pmZoomR", "Real Size", 1, ShortCut('R', ssCtrl));
    pmZoomIn = NewItem(pmZoom, "pmZoomIn", "Zoom In", 2, ShortCut('I', ssCtrl));
    pmZoomOut = NewItem(pmZoom, "pmZoomOut", "Zoom Out ", 3, ShortCut('O', ssCtrl));
    pmSlideShow = NewItem(pop, "pmSlideShow", "Slide Show", 0);
    pmSSAuto = NewItem(pmSlideShow, "pmSSAuto", "Auto", 0, ShortCut('S', ssCtrl));
    pmSSSet = NewItem(pmSlideShow, "pmSSSet", "Setting Inaterval Time", 0);
    N3 = NewItem(pop, "N3", "-", 0);
    pmFirst = NewItem(pop, "pmFirst", "First Image", 1, ShortCut(VK_F9, 0));
    pmPrevious = NewItem(pop, "pmPrevious", "Previous Image", 2, ShortCut(VK_F10, 0));
    pmNext = NewItem(pop, "pmNext", "Next Image", 3, ShortCut(VK_F11, 0));
    pmLast = NewItem(pop, "pmLast", "Last Image", 4, ShortCut(VK_F12, 0));
    pmButton = NewItem(pop, "pmButton", "Show Button", 0);
    pmFrm = NewItem(pop, "pmFrm", "Hide Frame", 0);
    pmColor = NewItem(pop, "pmColor", "Back Color", 0);
    PopupMenu = PopupMenu1;
    imgView->PopupMenu = PopupMenu1;

    OnCreate = Bind(this, &TfrmView::FormCreate);
    OnShow = Bind(this, &TfrmView::FormShow);
    OnClose = Bind(this, &TfrmView::FormClose);
    OnResize = Bind(this, &TfrmView::FormResize);
    OnKeyDown = Bind(this, &TfrmView::FormKeyDown);
    OnMouseDown = Bind(this, &TfrmView::FormMouseDown);
    OnDeactivate = Bind(this, &TfrmView::FormDeactivate);
    imgView->OnPaint = Bind(this, &TfrmView::imgViewPaint);
    imgView->OnMouseDown = Bind(this, &TfrmView::FormMouseDown);
    Timer1->OnTimer = Bind(this, &TfrmView::Timer1Timer);
    PopupMenu1->OnPopup = Bind(this, &TfrmView::PopupMenu1Popup);
    pmAZoom->OnClick = Bind(this, &TfrmView::pmAZoomClick);
    pmZoomR->OnClick = pmZoomIn->OnClick = pmZoomOut->OnClick =
        Bind(this, &TfrmView::pmZoomInClick);
    pmSSAuto->OnClick = Bind(this, &TfrmView::pmSSAutoClick);
    pmSSSet->OnClick = Bind(this, &TfrmView::pmSSSetClick);
    pmFirst->OnClick = pmPrevious->OnClick = pmNext->OnClick = pmLast->OnClick =
        Bind(this, &TfrmView::pmFirstClick);
    pmButton->OnClick = Bind(this, &TfrmView::pmButtonClick);
    pmFrm->OnClick = Bind(this, &TfrmView::pmFrmClick);
    pmColor->OnClick = Bind(this, &TfrmView::pmColorClick);
}

TfrmView::~TfrmView() {
    if (frmView == this)
        frmView = nullptr;
    FreePictures();
}

TMenuItem* TfrmView::NewItem(TMenuItem* parent, const char* name, const char* caption, int tag,
                             TShortCut shortCut) {
    auto* item = new TMenuItem(this);
    item->Name = name;
    item->SetCaption(caption);
    item->Tag = tag;
    if (shortCut)
        item->SetShortCut(shortCut);
    parent->Add(item);
    return item;
}

void TfrmView::UnlockPainted() {
    if (lockedHandle_)
        GlobalUnlock(lockedHandle_);
    lockedHandle_ = nullptr;
    PaintedPicture = nullptr;
}

void TfrmView::FreePictures() {
    UnlockPainted();
    if (ReducedPicture)
        ImgFree(ReducedPicture);
    if (FullPicture)
        ImgFree(FullPicture);
    ReducedPicture = FullPicture = nullptr;
}

// Locks a picture as the painted one; a failed load (no handle) leaves
// nothing to paint.
static const BITMAPINFOHEADER* LockPicture(HGLOBAL picture, HGLOBAL& locked) {
    locked = nullptr;
    if (!picture)
        return nullptr;
    auto* p = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
    if (p)
        locked = picture;
    return p;
}

void TfrmView::ShowImage(int index) {
    const int count = AlbumCountNow();
    // The album may have changed in the main window meanwhile: an empty one
    // closes the viewer, an index past its end shows the last picture.
    if (count <= 0) {
        StopSlideShow();
        FreePictures();
        if (Visible())
            Close();
        return;
    }
    index = std::clamp(index, 0, count - 1);
    const AlbumItem* item = g_Flames->Item(index);
    if (!item)
        return;

    imgView->SetVisible(false);
    PictureWidth = item->width;
    PictureHeight = item->height;
    UnlockPainted();
    if (FullPicture)
        ImgFree(FullPicture);
    FullPicture = nullptr;

    if (item->formatCode == IMG_FMT_BMP || item->formatCode == IMG_FMT_JPEG) {
        FullPicture = ImgLoad(item->albumFile, 0, 0, kEmpty, kEmpty, kEmpty);
    } else if (g_ImageOpe && g_Profile) {
        const std::string tmp = g_Profile->ProgramDir() + "\\tmp.bmp";
        if (g_ImageOpe->ConvertToBmp(item->albumFile, tmp, 0))
            FullPicture = ImgLoad(tmp.c_str(), 0, 0, kEmpty, kEmpty, kEmpty);
        DeleteFileA(tmp.c_str());
    }
    PaintedPicture = LockPicture(FullPicture, lockedHandle_);
    CurrentIndex = index;

    if (AutoFit == 1)
        ZoomToFit();
    else
        SetZoom(Zoom);
    UpdateCaption();
    imgView->SetVisible(true);
    EnableSteps();
    if (SlideShowRunning)
        Timer1->SetEnabled(true);
}

void TfrmView::EnableSteps() {
    const int count = AlbumCountNow();
    const bool back = CurrentIndex != 0;
    const bool forward = CurrentIndex != count - 1;
    pmFirst->SetEnabled(back);
    pmPrevious->SetEnabled(back);
    pmNext->SetEnabled(forward);
    pmLast->SetEnabled(forward);
    if (frmViewBtn) {
        frmViewBtn->btnFirst->SetEnabled(back);
        frmViewBtn->btnPrev->SetEnabled(back);
        frmViewBtn->btnNext->SetEnabled(forward);
        frmViewBtn->btnLast->SetEnabled(forward);
    }
}

void TfrmView::SetZoom(unsigned percent) {
    // The bars switched off below resize the client area: no layout of its
    // own for that resize.
    const bool wasZooming = zooming_;
    zooming_ = true;
    const unsigned p = std::clamp(percent, ViewerMinZoom, ViewerMaxZoom);
    // Where the view stands now, before the bars go (switching a bar off
    // scrolls back to its start).
    SavedHorzPos = HorzScrollBar()->Position();
    SavedVertPos = VertScrollBar()->Position();
    SavedWidth = imgView->Width();
    SavedHeight = imgView->Height();
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    const int halfW = ClientWidth() / 2, halfH = ClientHeight() / 2;

    const int width = static_cast<int>(static_cast<long long>(PictureWidth) * p / 100);
    const int height = static_cast<int>(static_cast<long long>(PictureHeight) * p / 100);
    // Keep the centre; a surface that had no size has no centre to keep.
    wantHorzPos_ = SavedWidth > 0 ? static_cast<int>((static_cast<long long>(SavedHorzPos) + halfW) *
                                                         width / SavedWidth -
                                                     halfW)
                                  : 0;
    wantVertPos_ = SavedHeight > 0
                       ? static_cast<int>((static_cast<long long>(SavedVertPos) + halfH) * height /
                                              SavedHeight -
                                          halfH)
                       : 0;
    wantHorzPos_ = std::max(0, wantHorzPos_);
    wantVertPos_ = std::max(0, wantVertPos_);

    UnlockPainted();
    if (ReducedPicture)
        ImgFree(ReducedPicture);
    ReducedPicture = nullptr;
    if (p < 100) {
        // A failed load, or a picture that has no pixels at this zoom, gives
        // nothing to resample.
        if (FullPicture && width > 0 && height > 0 && g_ImageOpe &&
            g_ImageOpe->Resize(FullPicture, ReducedPicture, width, height))
            PaintedPicture = LockPicture(ReducedPicture, lockedHandle_);
    } else {
        PaintedPicture = LockPicture(FullPicture, lockedHandle_);
    }
    Zoom = p;
    imgView->SetBounds(imgView->Left(), imgView->Top(), width, height);
    zooming_ = wasZooming;
    LayoutImage();
    UpdateCaption();
}

void TfrmView::ZoomToFit() {
    // The whole client area, without the bars of the zoom before.
    zooming_ = true;
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    unsigned p = FitZoom(ClientWidth(), ClientHeight(), PictureWidth, PictureHeight);
    zooming_ = false;
    // No fit without a client area (a minimised window) or without a recorded
    // picture size: the zoom stays.
    if (p == 0)
        p = Zoom;
    AutoFit = 1;
    SetZoom(p);
}

void TfrmView::LayoutImage() {
    // The bars that come and go here resize the client area; that resize is
    // part of this layout, not another one.
    if (layingOut_)
        return;
    layingOut_ = true;
    int hpos = wantHorzPos_ >= 0 ? wantHorzPos_ : HorzScrollBar()->Position();
    int vpos = wantVertPos_ >= 0 ? wantVertPos_ : VertScrollBar()->Position();
    wantHorzPos_ = wantVertPos_ = -1;
    imgView->SetVisible(false);
    // Back to the unscrolled origin, so that the surface's place below is
    // counted from it.
    HorzScrollBar()->SetPosition(0);
    VertScrollBar()->SetPosition(0);
    Application->ProcessMessages();

    const int sw = imgView->Width(), sh = imgView->Height();
    // The client area now has no bars (nothing to scroll while the surface
    // is hidden). A bar shows where the surface sticks out, and takes room
    // from the other direction.
    const int cw0 = ClientWidth(), ch0 = ClientHeight();
    const int vbar = GetSystemMetrics(SM_CXVSCROLL), hbar = GetSystemMetrics(SM_CYHSCROLL);
    bool barH = false, barV = false;
    for (int pass = 0; pass < 3; ++pass) {
        barH = sw > cw0 - (barV ? vbar : 0);
        barV = sh > ch0 - (barH ? hbar : 0);
    }
    const int cw = cw0 - (barV ? vbar : 0), ch = ch0 - (barH ? hbar : 0);
    const bool scrollH = sw >= cw, scrollV = sh >= ch;
    if (scrollH)
        HorzScrollBar()->SetVisible(true);
    if (scrollV)
        VertScrollBar()->SetVisible(true);
    imgView->SetBounds(scrollH ? 0 : (cw - sw) / 2, scrollV ? 0 : (ch - sh) / 2, sw, sh);
    imgView->SetVisible(true);
    UpdateScrollBars();
    if (scrollH)
        HorzScrollBar()->SetPosition(hpos);
    if (scrollV)
        VertScrollBar()->SetPosition(vpos);
    imgView->Invalidate();
    layingOut_ = false;
}

void TfrmView::UpdateCaption() {
    SetCaption(ViewerCaption(BaseCaption, CurrentIndex, Zoom));
}

void TfrmView::imgViewPaint(TObject*) {
    if (!PaintedPicture)
        return;
    const TViewerBlit b =
        ViewerBlit(Zoom, PictureWidth, PictureHeight, ClientWidth(), ClientHeight(), imgView->Left(),
                   imgView->Top(), imgView->Width(), imgView->Height());
    StretchDIBits(imgView->Canvas()->Handle(), b.destX, b.destY, b.destW, b.destH, b.srcX, b.srcY,
                  b.srcW, b.srcH, PixelRows(PaintedPicture),
                  reinterpret_cast<const BITMAPINFO*>(PaintedPicture), DIB_RGB_COLORS, SRCCOPY);
}

void TfrmView::Navigate(int kind) {
    const int count = AlbumCountNow();
    if (count < 2)
        return;
    StopSlideShow();
    const int n = std::min(CurrentIndex, count - 1);
    if (kind == 1 && n != 0)
        ShowImage(0);
    else if (kind == 4 && n != count - 1)
        ShowImage(count - 1);
    else if (kind == 2 && n > 0)
        ShowImage(n - 1);
    else if (kind == 3 && n < count - 1)
        ShowImage(n + 1);
    else if (kind == 5)
        pmSSAutoClick(this);
}

void TfrmView::pmSSAutoClick(TObject*) {
    Screen->SetCursor(crHourGlass);
    Timer1->SetInterval(static_cast<unsigned>(Interval) * 1000);
    Timer1->SetEnabled(true);
    SlideShowRunning = 1;
    if (frmViewBtn)
        frmViewBtn->ShowSlideShowPicture(frmViewBtn->imgSSRun);
}

void TfrmView::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    const int count = AlbumCountNow();
    // Fewer than two pictures left: the show ends, its hourglass too.
    if (count <= 1) {
        StopSlideShow();
        return;
    }
    ShowImage(CurrentIndex + 1 < count ? CurrentIndex + 1 : 0);
}

void TfrmView::StopSlideShow() {
    Screen->SetCursor(crDefault);
    Timer1->SetEnabled(false);
    SlideShowRunning = 0;
    if (frmViewBtn)
        frmViewBtn->ShowSlideShowPicture(frmViewBtn->imgSSStop);
}

void TfrmView::WheelScroll(int wheel) {
    TControlScrollBar* bar = nullptr;
    if (VertScrollBar()->IsScrollBarVisible())
        bar = VertScrollBar();
    else if (HorzScrollBar()->IsScrollBarVisible())
        bar = HorzScrollBar();
    if (!bar)
        return;
    const int pos = bar->Position();
    if (wheel < 0)
        bar->SetPosition(pos + bar->Increment < bar->Range() ? pos + bar->Increment : bar->Range());
    else
        bar->SetPosition(pos - bar->Increment > 0 ? pos - bar->Increment : 0);
}

void TfrmView::Dispatch(TMessage& m) {
    if (m.Msg == CM_MOUSEWHEEL)
        WheelScroll(static_cast<int>(m.WParam));
    // The button bar follows the viewer: whatever disables the viewer (the
    // progress window, a modal form, a box) disables the bar too, and both
    // come back together.
    if (m.Msg == WM_ENABLE && frmViewBtn)
        frmViewBtn->SetEnabled(m.WParam != 0);
    TForm::Dispatch(m);
}

// ---------------------------------------------------------------------------
// Events

void TfrmView::FormCreate(TObject*) {
    if (g_Lang) {
        g_Lang->ApplyToForm(this);
        SetCaption(g_Lang->GetText("TI_VEWER"));
    }
    BaseCaption = Caption();
    AutoFit = 1;
}

void TfrmView::FormShow(TObject*) {
    LoadFormPosition(this);
    if (frmViewBtn) {
        // The bar is the viewer's own window: above it in every state of the
        // viewer, also when a window manager lifts a full-screen viewer over
        // every stay-on-top window. It shows right after the viewer's window
        // (SetVisible).
        frmViewBtn->SetOwnerForm(this);
        frmViewBtn->SetBounds(Left(), Top() + Height() - frmViewBtn->Height(), frmViewBtn->Width(),
                              frmViewBtn->Height());
    }
    int value = 0;
    const bool present = g_Profile && g_Profile->ReadInt(ini::INIT, ini::SLIDESHOW, value);
    Interval = SlideShowIntervalFromSetting(present, value);
    int colour = 0;
    if (g_Profile && g_Profile->ReadInt(ini::INIT, ini::VIEW_BG, colour))
        SetColor(static_cast<TColor>(colour));
}

void TfrmView::SetVisible(bool v) {
    const bool showing = v && !Visible();
    TForm::SetVisible(v);
    // A window manager takes the bar for the viewer's own window (kept above
    // it) only when the viewer's window is there before the bar's.
    if (showing && Visible() && frmViewBtn)
        frmViewBtn->Show();
}

void TfrmView::FormClose(TObject*, TCloseAction&) {
    StopSlideShow();
    SlideShowRunning = 0;
    if (frmViewBtn)
        frmViewBtn->Close();
    SaveFormPosition(this);
}

void TfrmView::FormResize(TObject*) {
    // A resize made by the zoom or the layout themselves, or by the bars the
    // form library is switching, is theirs to finish.
    if (zooming_ || layingOut_ || updatingBars_)
        return;
    LayoutImage();
}

void TfrmView::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    const bool ctrlOnly = (Shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl;
    switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
    case VK_RIGHT:
        Navigate(3);
        break;
    case VK_LEFT:
        Navigate(2);
        break;
    case VK_UP:
        Navigate(1);
        break;
    case VK_DOWN:
        Navigate(4);
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (ctrlOnly && Zoom > ViewerMinZoom) {
            AutoFit = 0;
            SetZoom(std::max(Zoom / 2, ViewerMinZoom));
        }
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        if (ctrlOnly && Zoom < ViewerMaxZoom) {
            AutoFit = 0;
            SetZoom(std::min(Zoom * 2, ViewerMaxZoom));
        }
        break;
    default:
        break;
    }
}

void TfrmView::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    StopSlideShow();
}

void TfrmView::FormDeactivate(TObject*) {
    StopSlideShow();
}

void TfrmView::PopupMenu1Popup(TObject*) {
    pmSlideShow->SetEnabled(AlbumCountNow() > 1);
}

void TfrmView::pmAZoomClick(TObject*) {
    ZoomToFit();
}

void TfrmView::pmZoomInClick(TObject* Sender) {
    const auto* item = dynamic_cast<const TMenuItem*>(Sender);
    if (!item)
        return;
    AutoFit = 0;
    switch (item->Tag) {
    case 1:
        SetZoom(100);
        break;
    case 2:
        if (Zoom <= 200)
            SetZoom(Zoom * 2);
        break;
    case 3:
        if (Zoom >= 50)
            SetZoom(Zoom / 2);
        break;
    default:
        break;
    }
}

void TfrmView::pmFirstClick(TObject* Sender) {
    if (const auto* item = dynamic_cast<const TMenuItem*>(Sender))
        Navigate(item->Tag);
}

void TfrmView::pmSSSetClick(TObject*) {
    if (!frmSSTime)
        return;
    frmSSTime->SetInterval(Interval);
    frmSSTime->ShowModal();
    if (frmSSTime->Cancelled)
        return;
    Interval = frmSSTime->IntervalValue();
    if (g_Profile)
        g_Profile->WriteInt(ini::INIT, ini::SLIDESHOW, Interval);
}

void TfrmView::pmButtonClick(TObject*) {
    if (frmViewBtn)
        frmViewBtn->Show();
}

void TfrmView::pmFrmClick(TObject*) {
    SaveFormPosition(this);
    if (pmFrm->Tag == 0) {
        SetBorderStyle(bsNone);
        pmFrm->Tag = 1;
        pmFrm->SetCaption(g_Lang ? g_Lang->GetText("PM_SHOWFRM") : std::string());
    } else {
        SetBorderStyle(bsSizeable);
        pmFrm->Tag = 0;
        pmFrm->SetCaption(g_Lang ? g_Lang->GetText("PM_HIDEBTN") : std::string());
    }
}

void TfrmView::pmColorClick(TObject*) {
    dlgColor->Color = Color();
    if (!dlgColor->Execute())
        return;
    SetColor(dlgColor->Color);
    if (g_Profile)
        g_Profile->WriteInt(ini::INIT, ini::VIEW_BG, static_cast<int>(dlgColor->Color));
}
