// The image viewer under Wine: the painted rectangle for pictures and windows
// of several sizes (painted into memory and read back), the zoom steps of the
// menu and the keys, the wheel, navigation and the slide show, the settings
// it keeps, and the zero sizes it must not divide by.
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"
#include "DialogUser.h"
#include "WindowOrder.h"

#include "engine/Dv_file.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Position.h"
#include "engine/Profile.h"
#include "ui/Cspin.h"
#include "ui/PBar.h"
#include "ui/SSTime.h"
#include "ui/Viewer.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

const Rgb kBack{0x69, 0x69, 0x69};
const Rgb kTopLeft{255, 0, 0}, kTopRight{0, 255, 0}, kBottomLeft{0, 0, 255},
    kBottomRight{255, 255, 0};

// A w x h picture in four solid quarters (split at w / 2, h / 2).
std::string QuarterBmp(int w, int h) {
    const int row = (w * 3 + 3) & ~3;
    std::string b = uitest::Bmp24(w, h);
    for (int y = 0; y < h; ++y) {     // y counted from the top
        const int fileRow = h - 1 - y; // rows are stored bottom first
        for (int x = 0; x < w; ++x) {
            const Rgb c = y < h / 2 ? (x < w / 2 ? kTopLeft : kTopRight)
                                    : (x < w / 2 ? kBottomLeft : kBottomRight);
            char* p = &b[54 + fileRow * row + x * 3];
            p[0] = static_cast<char>(c.b);
            p[1] = static_cast<char>(c.g);
            p[2] = static_cast<char>(c.r);
        }
    }
    return b;
}

// What the viewer's client area shows, painted into memory.
class Shot {
public:
    explicit Shot(TfrmView* v) {
        bmp.SetSize(v->ClientWidth(), v->ClientHeight());
        v->PaintTo(bmp.Canvas()->Handle(), 0, 0);
    }
    Rgb At(int x, int y) {
        const uint8_t* p = bmp.ScanLine(y) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    // The smallest rectangle holding every pixel that is not background.
    RECT Painted() {
        RECT r{bmp.Width(), bmp.Height(), 0, 0};
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (!(At(x, y) == kBack)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    TBitmap bmp;
};

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        Seams().MessageBox = [](HWND, const std::string&, const std::string&, UINT) {
            return IDOK;
        };
        Application->CreateForm(frmMain);
        Application->CreateForm(frmView);
        Application->CreateForm(frmViewBtn);
        Application->CreateForm(frmSSTime);
    }
    void TearDown() override {
        if (frmView)
            frmView->StopSlideShow();
        FreeAndNil(frmWait);
        FreeAndNil(frmSSTime);
        FreeAndNil(frmViewBtn);
        FreeAndNil(frmView);
        uitest::EndMainWindow();
    }
    // Adds a picture of w x h (four quarters) to the album.
    void Add(int w, int h) {
        const std::string path = dir / ("q" + std::to_string(g_Flames->count) + ".bmp");
        ASSERT_TRUE(WriteFileBytes(path, QuarterBmp(w, h)));
        ASSERT_TRUE(frmMain->LoadFile(path, g_Flames->count));
    }
    // Opens the viewer on a picture with the given client size.
    void Open(int index, int cw, int ch) {
        frmView->Show();
        frmView->SetClientSize(cw, ch);
        Application->ProcessMessages();
        frmView->ShowImage(index);
    }

    TSeamScope seams;
    TempDir dir;
};

// ---------------------------------------------------------------------------
// Geometry

struct FitCase {
    int w, h, cw, ch;
    unsigned zoom;
    RECT painted; // in the client area
};

TEST_F(Viewer, FitCentresThePictureAtTheZoomThatFits) {
    const FitCase cases[] = {
        // 400000 / 400 < 640000 / 480: the width decides, 62 %, a 396 x 297 copy
        {640, 480, 400, 400, 62, {2, 51, 398, 348}},
        // 600 % clamped to 400: a 400 x 300 surface
        {100, 75, 600, 450, 400, {100, 75, 500, 375}},
        // a tie goes to the height: 200 %
        {200, 150, 400, 300, 200, {0, 0, 400, 300}},
        // a tall picture in a wide window: the height decides, 50 %
        {300, 800, 500, 400, 50, {175, 0, 325, 400}},
        // a tiny one is enlarged only to 400 %
        {3, 2, 300, 300, 400, {144, 146, 156, 154}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " +
                     std::to_string(c.cw) + "x" + std::to_string(c.ch));
        while (g_Flames->count)
            g_Flames->RemoveLast();
        Add(c.w, c.h);
        frmView->AutoFit = 1;
        Open(0, c.cw, c.ch);
        EXPECT_EQ(frmView->Zoom, c.zoom);
        EXPECT_EQ(frmView->AutoFit, 1);
        EXPECT_FALSE(frmView->HorzScrollBar()->IsScrollBarVisible());
        EXPECT_FALSE(frmView->VertScrollBar()->IsScrollBarVisible());
        Shot shot(frmView);
        RECT r = shot.Painted();
        EXPECT_EQ(r.left, c.painted.left);
        EXPECT_EQ(r.top, c.painted.top);
        EXPECT_EQ(r.right, c.painted.right);
        EXPECT_EQ(r.bottom, c.painted.bottom);
        // Each quarter where it belongs.
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        EXPECT_EQ(shot.At((r.left + midX) / 2, (r.top + midY) / 2), kTopLeft);
        EXPECT_EQ(shot.At((midX + r.right) / 2, (r.top + midY) / 2), kTopRight);
        EXPECT_EQ(shot.At((r.left + midX) / 2, (midY + r.bottom) / 2), kBottomLeft);
        EXPECT_EQ(shot.At((midX + r.right) / 2, (midY + r.bottom) / 2), kBottomRight);
    }
}

TEST_F(Viewer, RealSizeKeepsTheCentreAndPaintsTheVisiblePartScrolled) {
    Add(800, 600);
    Open(0, 400, 300);
    ASSERT_EQ(frmView->Zoom, 50u);
    frmView->pmZoomR->Click();
    EXPECT_EQ(frmView->Zoom, 100u);
    EXPECT_EQ(frmView->AutoFit, 0);
    ASSERT_TRUE(frmView->HorzScrollBar()->IsScrollBarVisible());
    ASSERT_TRUE(frmView->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(frmView->HorzScrollBar()->Range(), 800);
    EXPECT_EQ(frmView->VertScrollBar()->Range(), 600);
    // The centre of the fitted view (200, 150 of the picture at 50 %) stays
    // in the middle: the view starts at 400 - 200, 300 - 150.
    EXPECT_EQ(frmView->HorzScrollBar()->Position(), 200);
    EXPECT_EQ(frmView->VertScrollBar()->Position(), 150);
    EXPECT_EQ(frmView->imgView->Left(), -200);
    EXPECT_EQ(frmView->imgView->Top(), -150);
    EXPECT_EQ(frmView->Caption(), ViewerCaption(frmView->BaseCaption, 0, 100));

    auto check = [&](int hpos, int vpos) {
        SCOPED_TRACE(std::to_string(hpos) + "," + std::to_string(vpos));
        Shot shot(frmView);
        const int cw = frmView->ClientWidth(), ch = frmView->ClientHeight();
        EXPECT_EQ(shot.Painted().right, cw);
        // Every client pixel shows the picture pixel (position + pixel).
        for (int y : {0, ch / 3, ch - 1})
            for (int x : {0, cw / 2, cw - 1}) {
                const int px = hpos + x, py = vpos + y;
                const Rgb want = py < 300 ? (px < 400 ? kTopLeft : kTopRight)
                                          : (px < 400 ? kBottomLeft : kBottomRight);
                if (std::abs(px - 400) > 1 && std::abs(py - 300) > 1) {
                    EXPECT_EQ(shot.At(x, y), want) << x << "," << y;
                }
            }
    };
    check(200, 150);
    // A wheel notch towards the user scrolls the vertical bar 8 pixels down,
    // away from the user 8 back; at the start it stays at 0.
    frmView->WheelScroll(static_cast<int>(static_cast<unsigned>(-120) << 16));
    EXPECT_EQ(frmView->VertScrollBar()->Position(), 158);
    check(200, 158);
    frmView->VertScrollBar()->SetPosition(3);
    frmView->WheelScroll(120 << 16);
    EXPECT_EQ(frmView->VertScrollBar()->Position(), 0);
    frmView->HorzScrollBar()->SetPosition(390);
    check(390, 0);
    // The whole way down stays within the range.
    frmView->VertScrollBar()->SetPosition(10000);
    const int last = 600 - frmView->ClientHeight();
    EXPECT_EQ(frmView->VertScrollBar()->Position(), last);
    frmView->WheelScroll(static_cast<int>(static_cast<unsigned>(-120) << 16));
    EXPECT_EQ(frmView->VertScrollBar()->Position(), last);
    check(390, last);
}

TEST_F(Viewer, ZoomStepsOfTheMenuAndOfTheKeys) {
    Add(200, 100);
    Open(0, 300, 300);
    struct Step {
        unsigned from;
        int how; // 0 menu out, 1 menu in, 2 Ctrl+minus, 3 Ctrl+plus, 4 numpad minus, 5 numpad plus
        unsigned to;
        uint8_t autoFit;
    };
    const Step steps[] = {
        {30, 0, 30, 0},   // the menu halves only from 50 up, but auto-fit goes
        {30, 2, 20, 0},   // the key halves down to 20
        {20, 2, 20, 1},   // and leaves auto-fit alone when it does not zoom
        {50, 0, 25, 0},   {300, 1, 300, 0}, // the menu doubles only up to 200
        {300, 3, 400, 0}, {400, 5, 400, 1}, {200, 1, 400, 0}, {100, 4, 50, 0},
        {100, 5, 200, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + " step " + std::to_string(s.how));
        frmView->SetZoom(s.from);
        frmView->AutoFit = 1;
        WORD key = 0;
        switch (s.how) {
        case 0:
            frmView->pmZoomOut->Click();
            break;
        case 1:
            frmView->pmZoomIn->Click();
            break;
        case 2:
            key = VK_OEM_MINUS;
            break;
        case 3:
            key = VK_OEM_PLUS;
            break;
        case 4:
            key = VK_SUBTRACT;
            break;
        case 5:
            key = VK_ADD;
            break;
        }
        if (key)
            frmView->FormKeyDown(frmView, key, ssCtrl);
        EXPECT_EQ(frmView->Zoom, s.to);
        EXPECT_EQ(frmView->AutoFit, s.autoFit);
        EXPECT_EQ(frmView->imgView->Width(), static_cast<int>(200 * s.to / 100));
    }
    // Without Ctrl alone the keys do nothing.
    frmView->SetZoom(100);
    WORD key = VK_OEM_PLUS;
    frmView->FormKeyDown(frmView, key, ssCtrl | ssShift);
    key = VK_ADD;
    frmView->FormKeyDown(frmView, key, 0);
    EXPECT_EQ(frmView->Zoom, 100u);
    // A manual zoom carries over to the next picture; Auto fits again.
    Add(400, 200);
    frmView->SetZoom(200);
    frmView->AutoFit = 0;
    frmView->ShowImage(1);
    EXPECT_EQ(frmView->Zoom, 200u);
    EXPECT_EQ(frmView->imgView->Width(), 800);
    frmView->pmAZoom->Click();
    EXPECT_EQ(frmView->AutoFit, 1);
    EXPECT_EQ(frmView->Zoom, FitZoom(frmView->ClientWidth(), frmView->ClientHeight(), 400, 200));
}

TEST_F(Viewer, PaintTableOfTheStretchCall) {
    struct Case {
        unsigned z;
        int w, h, cw, ch, l, t, sw, sh;
        TViewerBlit want;
    };
    const Case cases[] = {
        // reduced copy, centred: copied one to one
        {62, 640, 480, 400, 400, 2, 51, 396, 297, {0, 0, 396, 297, 0, 0, 396, 297}},
        // full picture enlarged, centred
        {200, 100, 50, 400, 300, 100, 100, 200, 100, {0, 0, 200, 100, 0, 0, 100, 50}},
        // 1:1 scrolled: only the visible part
        {100, 800, 600, 383, 283, -200, -150, 800, 600,
         {200, 150, 383, 283, 200, 600 - 150 - 283, 383, 283}},
        // 400 % scrolled: the visible part of the picture, stretched
        {400, 300, 200, 400, 300, -40, -80, 1200, 800, {40, 80, 400, 300, 10, 105, 100, 75}},
        // below 100 % and scrolled: the reduced copy one to one
        {50, 2000, 1000, 400, 300, -10, -20, 1000, 500, {10, 20, 400, 300, 10, 180, 400, 300}},
    };
    for (const auto& c : cases) {
        TViewerBlit b = ViewerBlit(c.z, c.w, c.h, c.cw, c.ch, c.l, c.t, c.sw, c.sh);
        SCOPED_TRACE(c.z);
        EXPECT_EQ(b.destX, c.want.destX);
        EXPECT_EQ(b.destY, c.want.destY);
        EXPECT_EQ(b.destW, c.want.destW);
        EXPECT_EQ(b.destH, c.want.destH);
        EXPECT_EQ(b.srcX, c.want.srcX);
        EXPECT_EQ(b.srcY, c.want.srcY);
        EXPECT_EQ(b.srcW, c.want.srcW);
        EXPECT_EQ(b.srcH, c.want.srcH);
    }
    EXPECT_EQ(ViewerCaption("Image Viewer", 11, 83), "Image Viewer [ Image012 83% ]");
    EXPECT_EQ(ViewerCaption("V", 4, 100), "V [ Image005 100% ]");
}

TEST_F(Viewer, ZeroSizesAreNeverDividedBy) {
    EXPECT_EQ(FitZoom(0, 300, 100, 100), 0u);
    EXPECT_EQ(FitZoom(300, 0, 100, 100), 0u);
    EXPECT_EQ(FitZoom(300, 300, 0, 100), 0u);
    EXPECT_EQ(FitZoom(300, 300, 100, 0), 0u);
    // A one-pixel picture: fitted at 400 %, and 20 % of it is nothing to
    // resample.
    Add(1, 1);
    Open(0, 300, 200);
    EXPECT_EQ(frmView->Zoom, 400u);
    frmView->SetZoom(20);
    EXPECT_EQ(frmView->imgView->Width(), 0);
    EXPECT_EQ(frmView->PaintedPicture, nullptr);
    Shot(frmView).Painted();
    // An item that records no size (its picture is missing too): nothing is
    // painted, the zoom stays, navigation goes on.
    Add(10, 10);
    AlbumItem* item = g_Flames->Item(1);
    item->width = item->height = 0;
    DeleteFileA(item->albumFile);
    std::strcpy(item->albumFile, "C:\\nowhere\\gone.bmp");
    frmView->SetZoom(150);
    frmView->AutoFit = 1;
    frmView->ShowImage(1);
    EXPECT_EQ(frmView->Zoom, 150u);
    EXPECT_EQ(frmView->PaintedPicture, nullptr);
    EXPECT_EQ(frmView->CurrentIndex, 1);
    RECT r = Shot(frmView).Painted();
    EXPECT_GE(r.left, r.right); // nothing but background
    frmView->Navigate(2);
    EXPECT_EQ(frmView->CurrentIndex, 0);
    // A minimised window has no client area: the fit keeps the zoom.
    frmView->SetZoom(300);
    frmView->SetWindowState(wsMinimized);
    Application->ProcessMessages();
    frmView->pmAZoom->Click();
    EXPECT_EQ(frmView->Zoom, 300u);
    frmView->SetWindowState(wsNormal);
}

// ---------------------------------------------------------------------------
// Navigation and the slide show

TEST_F(Viewer, NavigationEnablesTheStepsAndStopsAtTheEnds) {
    for (int i = 0; i < 3; ++i)
        Add(10 + i, 10);
    // The View command opens the first selected picture.
    g_Flames->SelectRange(1, 1);
    g_Flames->UpdateSelection();
    frmMain->mnuViewClick(frmMain);
    ASSERT_TRUE(frmView->Visible());
    EXPECT_TRUE(frmViewBtn->Visible());
    EXPECT_EQ(frmView->CurrentIndex, 1);
    EXPECT_EQ(frmView->PictureWidth, 11);

    struct Step {
        int kind, index;
    };
    const Step steps[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {3, 2}, {2, 1}, {0, 1}, {1, 0}};
    for (const auto& s : steps) {
        frmView->Navigate(s.kind);
        SCOPED_TRACE(s.kind);
        EXPECT_EQ(frmView->CurrentIndex, s.index);
        EXPECT_EQ(frmView->PictureWidth, 10 + s.index);
        const bool back = s.index != 0, forward = s.index != 2;
        EXPECT_EQ(frmView->pmFirst->Enabled(), back);
        EXPECT_EQ(frmView->pmPrevious->Enabled(), back);
        EXPECT_EQ(frmViewBtn->btnFirst->Enabled(), back);
        EXPECT_EQ(frmViewBtn->btnPrev->Enabled(), back);
        EXPECT_EQ(frmView->pmNext->Enabled(), forward);
        EXPECT_EQ(frmView->pmLast->Enabled(), forward);
        EXPECT_EQ(frmViewBtn->btnNext->Enabled(), forward);
        EXPECT_EQ(frmViewBtn->btnLast->Enabled(), forward);
    }
    // Keys of the window and of the button bar, and the buttons.
    const std::pair<WORD, int> keys[] = {{VK_RIGHT, 1}, {VK_SPACE, 2}, {VK_LEFT, 1},
                                         {VK_DOWN, 2},  {VK_UP, 0},    {VK_RETURN, 1}};
    for (bool bar : {false, true}) {
        frmView->ShowImage(0);
        for (auto [key, index] : keys) {
            WORD k = key;
            if (bar)
                frmViewBtn->btnFirstKeyDown(frmViewBtn->btnFirst, k, 0);
            else
                frmView->FormKeyDown(frmView, k, 0);
            EXPECT_EQ(frmView->CurrentIndex, index) << key << (bar ? " on the bar" : "");
        }
    }
    frmViewBtn->btnLast->Click();
    EXPECT_EQ(frmView->CurrentIndex, 2);
    frmViewBtn->btnFirst->Click();
    EXPECT_EQ(frmView->CurrentIndex, 0);
    frmView->pmNext->Click();
    EXPECT_EQ(frmView->CurrentIndex, 1);
    EXPECT_EQ(frmView->Caption(), ViewerCaption(frmView->BaseCaption, 1, frmView->Zoom));
    // One picture: all four steps off, and navigation does nothing at all.
    g_Flames->RemoveLast();
    g_Flames->RemoveLast();
    frmView->ShowImage(0);
    EXPECT_FALSE(frmView->pmFirst->Enabled());
    EXPECT_FALSE(frmView->pmNext->Enabled());
    EXPECT_FALSE(frmViewBtn->btnPrev->Enabled());
    EXPECT_FALSE(frmViewBtn->btnLast->Enabled());
    frmView->PopupMenu1Popup(frmView->PopupMenu1);
    EXPECT_FALSE(frmView->pmSlideShow->Enabled());
    // An index left behind by deletions in the main window is not used.
    frmView->ShowImage(5);
    EXPECT_EQ(frmView->CurrentIndex, 0);
}

TEST_F(Viewer, SlideShowAdvancesAtItsIntervalWrapsAndStops) {
    for (int i = 0; i < 3; ++i)
        Add(20 + i, 10);
    Open(1, 300, 200);
    frmView->PopupMenu1Popup(frmView->PopupMenu1);
    EXPECT_TRUE(frmView->pmSlideShow->Enabled());
    // Windows of other test programs on the shared desktop may take the
    // activation at any moment, which stops a show; the loss of activation
    // is checked by calling its handler below.
    frmView->OnDeactivate = nullptr;

    frmView->Interval = 7;
    frmViewBtn->btnSS->Click(); // Tag 5
    EXPECT_EQ(frmView->SlideShowRunning, 1);
    EXPECT_TRUE(frmView->Timer1->Enabled());
    EXPECT_EQ(frmView->Timer1->Interval(), 7000u);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(frmViewBtn->btnSS->Glyph()->BottomLeftColor(),
              frmViewBtn->imgSSRun->Picture()->Bitmap()->BottomLeftColor());
    // Each tick shows the next picture, after the last the first, and the
    // timer runs again from the new picture.
    for (int want : {2, 0, 1}) {
        frmView->Timer1Timer(frmView->Timer1);
        EXPECT_EQ(frmView->CurrentIndex, want);
        EXPECT_TRUE(frmView->Timer1->Enabled());
        EXPECT_EQ(frmView->SlideShowRunning, 1);
    }
    // A key stops it (Up on the first picture too, showing nothing new).
    frmView->ShowImage(0);
    WORD up = VK_UP;
    frmView->FormKeyDown(frmView, up, 0);
    EXPECT_EQ(frmView->SlideShowRunning, 0);
    EXPECT_FALSE(frmView->Timer1->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(frmView->CurrentIndex, 0);
    // A mouse button, the loss of activation and the close stop it too.
    using Stopper = void (*)();
    const Stopper stoppers[] = {
        [] { frmView->FormMouseDown(frmView->imgView, mbLeft, 0, 1, 1); },
        [] { frmView->FormDeactivate(frmView); },
        [] { frmView->Close(); },
    };
    for (Stopper stop : stoppers) {
        frmView->pmSSAutoClick(frmView);
        ASSERT_EQ(frmView->SlideShowRunning, 1);
        stop();
        EXPECT_EQ(frmView->SlideShowRunning, 0);
        EXPECT_FALSE(frmView->Timer1->Enabled());
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    EXPECT_EQ(frmViewBtn->btnSS->Glyph()->BottomLeftColor(),
              frmViewBtn->imgSSStop->Picture()->Bitmap()->BottomLeftColor());
    EXPECT_FALSE(frmViewBtn->Visible());

    // The real window timer advances the show (one second here).
    Open(2, 300, 200);
    frmView->Interval = 1;
    frmView->pmSSAutoClick(frmView);
    const DWORD start = GetTickCount();
    while (frmView->CurrentIndex == 2 && GetTickCount() - start < 30000) {
        Application->ProcessMessages();
        Sleep(10);
    }
    EXPECT_EQ(frmView->CurrentIndex, 0);
    frmView->StopSlideShow();

    // The album shrinks to one picture during a show: the show ends with its
    // hourglass.
    frmView->pmSSAutoClick(frmView);
    g_Flames->RemoveLast();
    g_Flames->RemoveLast();
    frmView->Timer1Timer(frmView->Timer1);
    EXPECT_EQ(frmView->SlideShowRunning, 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // With fewer than two pictures navigation does nothing, not even stop.
    frmView->SlideShowRunning = 1;
    frmView->Navigate(5);
    frmView->Navigate(0);
    EXPECT_EQ(frmView->SlideShowRunning, 1);
    frmView->SlideShowRunning = 0;
}

TEST_F(Viewer, SettingsIntervalAndBackgroundColourAndFrameToggle) {
    struct IntervalCase {
        const char* value; // null: no key
        int interval;
    };
    const IntervalCase cases[] = {{nullptr, 5}, {"0", 5},  {"61", 5}, {"-3", 5},
                                  {"abc", 5},   {"1", 1},  {"60", 60}, {"30", 30}};
    Add(40, 30);
    const std::string ini = ExeDir() + "\\xqw40.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        WritePrivateProfileStringA("INIT", "SLIDESHOW", c.value, ini.c_str());
        frmView->Interval = 33;
        frmView->Show();
        EXPECT_EQ(frmView->Interval, c.interval);
        frmView->Close();
    }
    // The button bar stands at the viewer's bottom left.
    frmView->Show();
    EXPECT_EQ(frmViewBtn->Left(), frmView->Left());
    EXPECT_EQ(frmViewBtn->Top() + frmViewBtn->Height(), frmView->Top() + frmView->Height());
    EXPECT_EQ(frmViewBtn->ClientWidth(), 150);
    EXPECT_EQ(frmViewBtn->ClientHeight(), 25);

    // The background colour: chosen, stored, and applied at the next showing.
    Seams().ExecuteDialog = [](TCommonDialog& d) {
        dynamic_cast<TColorDialog&>(d).Color = 0x00123456;
        return true;
    };
    frmView->pmColor->Click();
    EXPECT_EQ(frmView->Color(), 0x00123456);
    EXPECT_EQ(GetPrivateProfileIntA("INIT", "VIEW_BG", -1, ini.c_str()), 0x00123456);
    frmView->SetColor(0x696969);
    frmView->Close();
    frmView->Show();
    EXPECT_EQ(frmView->Color(), 0x00123456);

    // The frame toggle saves the place first, then drops or restores the
    // border with the item's caption.
    DeleteFileA(ini.c_str());
    frmView->pmFrm->Click();
    EXPECT_NE(GetPrivateProfileIntA("frmView", "Width", -1, ini.c_str()), -1);
    EXPECT_EQ(frmView->BorderStyle(), bsNone);
    EXPECT_EQ(GetWindowLongA(frmView->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_EQ(frmView->pmFrm->Tag, 1);
    EXPECT_EQ(frmView->pmFrm->Caption(), g_Lang->GetText("PM_SHOWFRM"));
    frmView->pmFrm->Click();
    EXPECT_EQ(frmView->BorderStyle(), bsSizeable);
    EXPECT_NE(GetWindowLongA(frmView->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(frmView->pmFrm->Tag, 0);
    EXPECT_EQ(frmView->pmFrm->Caption(), g_Lang->GetText("PM_HIDEBTN"));
    // Show Button brings a closed bar back.
    frmViewBtn->Close();
    frmView->pmButton->Click();
    EXPECT_TRUE(frmViewBtn->Visible());
    frmView->Close();
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// The Interval Time dialog from the viewer's menu

void SendKey(TWinControl* c, WORD key) {
    SendMessageA(c->Handle(), WM_KEYDOWN, key, 0);
    SendMessageA(c->Handle(), WM_KEYUP, key, 0xC0000000);
}

TEST_F(Viewer, IntervalDialogChecksTheNumberAndTheViewerStoresIt) {
    Add(10, 10);
    Add(11, 10);
    Open(0, 300, 200);
    frmView->Interval = 5;
    const std::string ini = ExeDir() + "\\xqw40.ini";
    TCSpinEdit* cs = frmSSTime->csTime;
    EXPECT_EQ(cs->MinValue, 1);
    EXPECT_EQ(cs->MaxValue, 60);
    EXPECT_EQ(frmSSTime->Caption(), g_Lang->GetText("TI_SSTIME"));

    struct Case {
        std::function<void(TfrmSSTime&)> script;
        int interval; // the viewer's interval afterwards
    };
    const Case cases[] = {
        // 0 and 61 are red with OK off, and Enter does nothing; 30 and Enter
        // closes.
        {[&](TfrmSSTime& f) {
             EXPECT_EQ(cs->Value(), 5);
             EXPECT_EQ(f.Cancelled, 1);
             for (const char* bad : {"0", "61"}) {
                 cs->SetText(bad);
                 EXPECT_EQ(cs->Font()->Color(), 255) << bad;
                 EXPECT_FALSE(f.btnOk->Enabled()) << bad;
                 SendKey(cs, VK_RETURN);
                 EXPECT_EQ(f.ModalResult, mrNone) << bad;
             }
             cs->SetText("30");
             EXPECT_EQ(cs->Font()->Color(), clBlack);
             EXPECT_TRUE(f.btnOk->Enabled());
             SendKey(cs, VK_RETURN);
             EXPECT_NE(f.ModalResult, mrNone);
         },
         30},
        // Esc in the field cancels.
        {[&](TfrmSSTime&) {
             EXPECT_EQ(cs->Value(), 30);
             cs->SetText("45");
             SendKey(cs, VK_ESCAPE);
         },
         30},
        // The close box keeps the old interval.
        {[&](TfrmSSTime& f) {
             cs->SetText("12");
             f.Close();
         },
         30},
        // OK takes the number, Cancel and Esc on a button do not.
        {[&](TfrmSSTime& f) {
             cs->SetText("7");
             f.btnOk->Click();
         },
         7},
        {[&](TfrmSSTime& f) {
             cs->SetText("8");
             f.btnCancel->Click();
         },
         7},
        {[&](TfrmSSTime& f) {
             cs->SetText("9");
             SendKey(f.btnOk, VK_ESCAPE);
         },
         7},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Seams().ModalLoop = [&](TForm& f) { cases[i].script(dynamic_cast<TfrmSSTime&>(f)); };
        frmView->pmSSSet->Click();
        EXPECT_FALSE(frmSSTime->Visible());
        EXPECT_EQ(frmView->Interval, cases[i].interval);
        EXPECT_EQ(GetPrivateProfileIntA("INIT", "SLIDESHOW", -1, ini.c_str()),
                  cases[i].interval);
    }
    // The slide show then runs at the new interval.
    frmView->pmSSAuto->Click();
    EXPECT_EQ(frmView->Timer1->Interval(), 7000u);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Opening from the album, and capture formats

TEST_F(Viewer, DoubleClickOnACellOpensItsPicture) {
    for (int i = 0; i < 3; ++i)
        Add(30 + i, 20);
    frmMain->Show();
    // The pointer as the cells read it: no key held, inside the cell.
    CellInput saved = g_CellInput;
    g_CellInput.AsyncKeyState = [](int) -> SHORT { return 0; };
    g_CellInput.CursorPos = [] {
        POINT p{20, 20};
        ClientToScreen(g_Flames->Cell(2)->panel->Handle(), &p);
        return p;
    };
    TControl* thumb = g_Flames->Cell(2)->thumbnail;
    HWND panel = g_Flames->Cell(2)->panel->Handle();
    const LPARAM at = MAKELPARAM(thumb->Left() + 5, thumb->Top() + 5);
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(panel, WM_LBUTTONUP, 0, at);
    SendMessageA(panel, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(panel, WM_LBUTTONUP, 0, at);
    g_CellInput = saved;
    EXPECT_TRUE(frmView->Visible());
    EXPECT_EQ(frmView->CurrentIndex, 2);
    EXPECT_EQ(frmView->PictureWidth, 32);
    frmView->Close();
}

// While the progress window shows, only it takes input: the main window, the
// viewer and the viewer's button bar (a stay-on-top window of its own) are
// disabled, and all come back when it closes.
TEST_F(Viewer, TheButtonBarFollowsTheViewerUnderTheProgressWindow) {
    for (int i = 0; i < 2; ++i)
        Add(10 + i, 10);
    Application->CreateForm(frmWait);
    frmWait->GuardedWindows[TfrmWait::gwMain] = [] { return static_cast<TForm*>(frmMain); };
    frmWait->GuardedWindows[TfrmWait::gwView] = [] { return static_cast<TForm*>(frmView); };
    frmMain->Show();
    Open(0, 300, 200);
    ASSERT_TRUE(frmViewBtn->Visible());
    struct Window {
        const char* name;
        TForm* form;
    };
    const Window windows[] = {
        {"main window", frmMain}, {"viewer", frmView}, {"button bar", frmViewBtn}};
    const auto enabled = [](const Window& w) { return IsWindowEnabled(w.form->Handle()) != 0; };
    for (const Window& w : windows)
        EXPECT_TRUE(enabled(w)) << w.name;

    std::string caption = "work";
    SendMessageA(frmWait->Handle(), WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 3);
    ASSERT_TRUE(frmWait->IsShowing());
    EXPECT_TRUE(IsWindowEnabled(frmWait->Handle()));
    for (const Window& w : windows)
        EXPECT_FALSE(enabled(w)) << w.name << " while the progress window shows";
    SendMessageA(frmWait->Handle(), WM_WAITCLOSE, 0, 0);
    for (const Window& w : windows)
        EXPECT_TRUE(enabled(w)) << w.name << " after the progress window";
    frmView->Close();
}

// ---------------------------------------------------------------------------
// Over the other windows

// The viewer's window while its bar's window shows (-1: the bar did not show).
int g_viewerShownAtBarShow = -1;
LRESULT CALLBACK BarShowProc(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) {
        const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(l);
        if (frmViewBtn && frmView && cwp->hwnd == frmViewBtn->Handle() &&
            cwp->message == WM_SHOWWINDOW && cwp->wParam)
            g_viewerShownAtBarShow = IsWindowVisible(frmView->Handle()) ? 1 : 0;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

// The button bar belongs to the viewer, whose window is there before the
// bar's shows (a window manager keeps a window's own windows above it, also
// a full-screen window it lifts over every stay-on-top one), and lies above
// the viewer in each of its states. A real box over the viewer maximised
// without its frame lies above both, and the viewer is not full screen while
// the box shows (the manager would keep the viewer over the box); afterwards
// it is full screen and maximised again, where it was.
TEST_F(Viewer, TheBarBelongsToTheViewerAndABoxComesAboveItFullScreen) {
    using testsupport::Above;
    for (int i = 0; i < 2; ++i)
        Add(40 + i, 30);
    frmMain->Show();
    const HHOOK hook =
        SetWindowsHookExA(WH_CALLWNDPROC, BarShowProc, nullptr, GetCurrentThreadId());
    g_viewerShownAtBarShow = -1;
    Open(0, 300, 200);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_viewerShownAtBarShow, 1) << "the bar showed before the viewer";
    const HWND viewer = frmView->Handle(), bar = frmViewBtn->Handle();
    const struct {
        const char* state;
        std::function<void()> enter;
    } states[] = {
        {"framed", [] {}},
        {"maximised", [] { frmView->SetWindowState(wsMaximized); }},
        {"maximised without its frame", [] { frmView->pmFrmClick(frmView); }},
        {"in the slide show", [] { frmView->pmSSAutoClick(frmView); }},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        s.enter();
        Application->ProcessMessages();
        EXPECT_EQ(GetWindow(bar, GW_OWNER), viewer);
        EXPECT_TRUE(IsWindowVisible(bar));
        EXPECT_TRUE(Above(bar, viewer));
    }
    frmView->StopSlideShow();
    ASSERT_EQ(frmView->BorderStyle(), bsNone);
    ASSERT_TRUE(FullScreenWindow(viewer)) << "the maximised viewer without its frame";
    RECT before;
    GetWindowRect(viewer, &before);

    Seams().MessageBox = SystemSeams().MessageBox;
    std::vector<std::string> wrong;
    testsupport::DialogUser user({{"box", [](HWND) { return true; },
                                   [&](HWND b) {
                                       if (!Above(b, viewer))
                                           wrong.push_back("under the viewer");
                                       if (!Above(b, bar))
                                           wrong.push_back("under the bar");
                                       if (FullScreenWindow(viewer))
                                           wrong.push_back("the viewer full screen");
                                       PostMessageA(b, WM_COMMAND, IDCANCEL, 0);
                                       return std::string();
                                   }}});
    Application->MessageBox("Text");
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_EQ(wrong, std::vector<std::string>());
    RECT after;
    GetWindowRect(viewer, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_TRUE(FullScreenWindow(viewer));
    EXPECT_EQ(frmView->WindowState(), wsMaximized);
    EXPECT_TRUE(Above(bar, viewer));
    frmView->pmFrmClick(frmView);
    frmView->Close();
}

// A viewer closed while maximised stored the maximised place and size, larger
// than the work area; the next run opens it whole on the work area, and what
// is stored stays.
TEST_F(Viewer, OpensOnTheWorkAreaAfterAMaximisedSizeWasStored) {
    Add(40, 30);
    Open(0, 300, 200);
    frmView->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    frmView->Close();
    const std::string ini = ExeDir() + "\\xqw40.ini";
    const auto stored = [&](const char* key) {
        return static_cast<int>(GetPrivateProfileIntA("frmView", key, -9999, ini.c_str()));
    };
    const int top = stored("Top"), left = stored("Left"), width = stored("Width"),
              height = stored("Height");
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    ASSERT_TRUE(left < area.left || top < area.top || left + width > area.right ||
                top + height > area.bottom)
        << "stored " << left << "," << top << " " << width << "x" << height;

    // The next run: a viewer that was never maximised.
    FreeAndNil(frmViewBtn);
    FreeAndNil(frmView);
    Application->CreateForm(frmView);
    Application->CreateForm(frmViewBtn);
    frmView->Show();
    RECT r;
    GetWindowRect(frmView->Handle(), &r);
    EXPECT_EQ(frmView->WindowState(), wsNormal);
    EXPECT_GE(r.left, area.left);
    EXPECT_GE(r.top, area.top);
    EXPECT_LE(r.right, area.right);
    EXPECT_LE(r.bottom, area.bottom);
    EXPECT_EQ(stored("Width"), width);
    EXPECT_EQ(stored("Height"), height);
    frmView->Hide();
}

TEST_F(Viewer, CaptureFormatsAreShownThroughAConvertedBitmap) {
    std::string dv;
    ASSERT_TRUE(testsupport::ReadFileBytes(testsupport::MediaPath("dv-ntsc-43.dv"), dv));
    const std::string dvf = dir / "still.dvf";
    ASSERT_TRUE(WriteDvStill(dvf, reinterpret_cast<const uint8_t*>(dv.data()), dv.size(), 10));
    ASSERT_TRUE(frmMain->LoadFile(dvf, 0));
    ASSERT_TRUE(frmMain->LoadFile(testsupport::MediaPath("yuv-testsrc.yuv"), 1));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Open(i, 400, 300);
        const AlbumItem* item = g_Flames->Item(i);
        EXPECT_EQ(frmView->PictureWidth, item->width);
        ASSERT_NE(frmView->FullPicture, nullptr);
        EXPECT_NE(frmView->PaintedPicture, nullptr);
        // The work bitmap is gone at once.
        EXPECT_FALSE(uitest::FileExists(ExeDir() + "\\tmp.bmp"));
        RECT r = Shot(frmView).Painted();
        const unsigned z = frmView->Zoom;
        EXPECT_EQ(r.right - r.left, static_cast<LONG>(item->width * z / 100));
        EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(item->height * z / 100));
    }
}

} // namespace
