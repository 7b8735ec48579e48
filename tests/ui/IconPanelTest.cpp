// The main window's left icon panel under Wine: the icons' places and looks,
// hover, press and release through the panel's mouse messages, the command
// of every icon, the page tabs, the model's hidden icons, the enabling of
// the menus and the popup, and the rubber band on the thumbnails.
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"
#include "WindowPixels.h"

#include "engine/Frames.h"
#include "engine/Lang.h"
#include "ui/Icon.h"
#include "ui/MltImg.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <map>

using namespace forms;

namespace {

class IconPanel : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((testsupport::ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        Seams().MessageBox = [](HWND, const std::string&, const std::string&, UINT) {
            return IDNO;
        };
        Application->CreateForm(main);
        main->Show();
        // Every command counts its runs instead of doing its work.
        for (int page : {1, 0})
            for (int i = 0; i < 8; ++i)
                if (TMenuItem* item = main->IconCommand(page, i))
                    item->OnClick = [this, item](TObject*) { ++runs[item->Name]; };
    }
    void TearDown() override {
        if (GetCapture())
            ReleaseCapture();
        uitest::EndAlbumWindow(main);
    }
    HWND Panel() const { return main->pnlIco->Handle(); }
    void Mouse(HWND window, UINT msg, int x, int y, WPARAM keys = 0) {
        SendMessageA(window, msg, keys, MAKELPARAM(x, y));
    }
    // Puts the pointer on a point of the panel.
    void PointAt(int x, int y) {
        const POINT p = main->pnlIco->ClientToScreen({x, y});
        SetCursorPos(p.x, p.y);
    }
    // A click on the panel at a point, as the mouse gives it.
    void ClickAt(int x, int y) {
        PointAt(x, y);
        Mouse(Panel(), WM_MOUSEMOVE, x, y);
        Mouse(Panel(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(Panel(), WM_LBUTTONUP, x, y);
    }
    static POINT Centre(int n) { return {(n % 2) * 75 + 22 + 16, (n / 2) * 75 + 90 + 16}; }
    // A point inside an icon's frame but beside its picture and caption
    // (the pointer comes over the panel there before it reaches the picture).
    static POINT Beside(int n) { return {(n % 2) * 75 + 22 - 15, (n / 2) * 75 + 90 + 5}; }
    std::vector<int> Selected() const {
        std::vector<int> s;
        for (int i = 0; i < g_Flames->count; ++i)
            if (g_Flames->Cell(i)->selected)
                s.push_back(i);
        return s;
    }

    TSeamScope seams;
    TfrmMain* main = nullptr;
    std::map<std::string, int> runs;
};

TEST_F(IconPanel, BarsPlaceTheirIconsAndShowThePagesIcons) {
    ASSERT_NE(main->ImportBar, nullptr);
    ASSERT_NE(main->ExportBar, nullptr);
    EXPECT_EQ(main->ImportBar->count, 3);
    EXPECT_EQ(main->ExportBar->count, 8);
    // Captions wrap, except for a Japanese user.
    const char* language = std::getenv("QUILLON_EXPECT_LANGUAGE");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), std::atoi(language));
    EXPECT_EQ(main->ExportBar->Icon(4)->caption->WordWrap(), std::atoi(language) != LANG_JAPANESE);
    static const char* const keys[] = {"IC_ALBUM", "IC_IMG",   "IC_MAIL",   "IC_MULTI",
                                       "IC_HTML",  "IC_MOVIE", "IC_FORMAT", "TI_TITLE"};
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const CIcon* icon = main->ExportBar->Icon(n);
        const int x = (n % 2) * 75 + 22, y = (n / 2) * 75 + 90;
        EXPECT_EQ(icon->picture->Left(), x);
        EXPECT_EQ(icon->picture->Top(), y);
        EXPECT_EQ(icon->picture->Width(), 32);
        EXPECT_EQ(icon->picture->Tag, n + 256);
        EXPECT_EQ(icon->caption->Tag, n + 256);
        EXPECT_EQ(icon->caption->Caption(), g_Lang->GetText(keys[n]));
        EXPECT_FALSE(icon->caption->Caption().empty());
        // The caption centred below the picture, the frame around both.
        EXPECT_EQ(icon->caption->Left(), x - (icon->caption->Width() - 32) / 2);
        EXPECT_EQ(icon->caption->Top(), y + 32 + 4);
        EXPECT_EQ(icon->bevel->BoundsRect().left, x - 20);
        EXPECT_EQ(icon->bevel->Top(), y - 5);
        EXPECT_EQ(icon->bevel->Width(), 70);
        EXPECT_FALSE(icon->bevel->Visible());
        // The icon's picture is the image list's, pixel for pixel.
        TBitmap expected;
        main->ilExp->GetBitmap(n, &expected);
        TBitmap* shown = icon->picture->Picture()->Bitmap();
        for (POINT p : {POINT{0, 0}, POINT{16, 16}, POINT{10, 22}, POINT{31, 31}})
            EXPECT_EQ(GetPixel(shown->Canvas()->Handle(), p.x, p.y),
                      GetPixel(expected.Canvas()->Handle(), p.x, p.y));
    }
    // The window opens on the Export page.
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(main->ExportBar->Icon(n)->picture->Visible());
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(main->ImportBar->Icon(n)->caption->Visible());
    main->SetPage(1);
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(main->ImportBar->Icon(n)->caption->Visible());
    for (int n = 0; n < 8; ++n)
        EXPECT_FALSE(main->ExportBar->Icon(n)->picture->Visible());
}

TEST_F(IconPanel, StatesMoveTheIconAndShowItsFrame) {
    CIcon* icon = main->ExportBar->Icon(3); // x 97, y 165
    const int d = (icon->caption->Width() - 32) / 2;
    struct Look {
        int state, left, top, captionLeft, captionTop;
        bool frame;
        TBevelStyle style;
    };
    for (Look c : {Look{1, 96, 164, 97 - d - 1, 165 + 35, true, bsRaised},
                   Look{2, 98, 166, 97 - d + 1, 165 + 37, true, bsLowered},
                   Look{0, 97, 165, 97 - d, 165 + 36, false, bsLowered}}) {
        SCOPED_TRACE(c.state);
        icon->SetState(c.state);
        EXPECT_EQ(icon->state, c.state);
        EXPECT_EQ(icon->picture->Left(), c.left);
        EXPECT_EQ(icon->picture->Top(), c.top);
        EXPECT_EQ(icon->caption->Left(), c.captionLeft);
        EXPECT_EQ(icon->caption->Top(), c.captionTop);
        EXPECT_EQ(icon->bevel->Visible(), c.frame);
        if (c.frame) {
            EXPECT_EQ(icon->bevel->Style(), c.style);
        }
    }
    // An unavailable icon keeps its state.
    icon->available = 0;
    icon->SetState(1);
    EXPECT_EQ(icon->state, 0);
    EXPECT_EQ(icon->picture->Left(), 97);
    icon->available = 1;
    // The frame's box is the hit area, its edges included.
    EXPECT_TRUE(icon->HitTest(77, 160));
    EXPECT_TRUE(icon->HitTest(147, 230));
    EXPECT_FALSE(icon->HitTest(76, 160));
    EXPECT_FALSE(icon->HitTest(148, 200));
    EXPECT_EQ(main->ExportBar->IconAt(77, 160), 3);
    EXPECT_EQ(main->ExportBar->IconAt(60, 50), -1);
}

TEST_F(IconPanel, HoverPressAndReleaseThroughThePanelsMouse) {
    CIcons* bar = main->ExportBar;
    const POINT a = Centre(2), b = Centre(5);
    // Over icon 2: lit, and the panel keeps the pointer.
    Mouse(Panel(), WM_MOUSEMOVE, Beside(2).x, Beside(2).y);
    Mouse(Panel(), WM_MOUSEMOVE, a.x, a.y);
    EXPECT_EQ(bar->hot, 2);
    EXPECT_EQ(bar->Icon(2)->state, 1);
    EXPECT_EQ(GetCapture(), Panel());
    // Pressed, then released over it: lit again, and its command ran once.
    PointAt(a.x, a.y);
    Mouse(Panel(), WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
    EXPECT_EQ(bar->Icon(2)->state, 2);
    Mouse(Panel(), WM_LBUTTONUP, a.x, a.y);
    EXPECT_EQ(bar->Icon(2)->state, 1);
    EXPECT_EQ(runs["mnuMail"], 1);
    // To icon 5: it lights, icon 2 goes back.
    Mouse(Panel(), WM_MOUSEMOVE, Beside(5).x, Beside(5).y);
    EXPECT_EQ(bar->hot, 5);
    EXPECT_EQ(bar->Icon(5)->state, 1);
    EXPECT_EQ(bar->Icon(2)->state, 0);
    // A press on icon 5 released over icon 2: 5 back to normal, 2 lit, no
    // command (the release is no click on the panel's icon 5).
    PointAt(b.x, b.y);
    Mouse(Panel(), WM_LBUTTONDOWN, b.x, b.y, MK_LBUTTON);
    EXPECT_EQ(bar->Icon(5)->state, 2);
    PointAt(a.x, a.y);
    main->imgTabMouseUp(main->pnlIco, mbLeft, 0, 0, 0);
    EXPECT_EQ(bar->Icon(5)->state, 0);
    EXPECT_EQ(bar->Icon(2)->state, 1);
    EXPECT_EQ(bar->hot, 2);
    // Away from every icon: all normal, the pointer free.
    SetCapture(Panel());
    Mouse(Panel(), WM_MOUSEMOVE, 140, 400);
    EXPECT_EQ(bar->hot, -1);
    EXPECT_EQ(bar->Icon(2)->state, 0);
    EXPECT_NE(GetCapture(), Panel());
    // ResetHot puts a lit icon back and keeps the hot index.
    Mouse(Panel(), WM_MOUSEMOVE, Beside(2).x, Beside(2).y);
    bar->ResetHot();
    EXPECT_EQ(bar->Icon(2)->state, 0);
    EXPECT_EQ(bar->hot, 2);
    // A page switch while an icon is lit (the pointer jumped onto a tab
    // label, which takes no moves): the page that goes shows no frame.
    Mouse(Panel(), WM_MOUSEMOVE, 140, 400);
    Mouse(Panel(), WM_MOUSEMOVE, Beside(0).x, Beside(0).y);
    ASSERT_EQ(bar->Icon(0)->state, 1);
    main->lblExpClick(main->lblImp);
    EXPECT_EQ(bar->Icon(0)->state, 0);
    EXPECT_FALSE(bar->Icon(0)->bevel->Visible());
    EXPECT_EQ(bar->hot, -1);
}

TEST_F(IconPanel, EachIconRunsItsCommandAndTheTabsSwitchPages) {
    const char* const exportItems[] = {"mnuAlbumSave", "mnuImgSave", "mnuMail", "mnuMulti",
                                       "mnuHTML",      "mnuMovie",   "mnuFmt",  "mnuTitleImage"};
    for (int n = 0; n < 8; ++n) {
        const POINT c = Centre(n);
        PointAt(c.x, c.y);
        main->pnlIcoClick(main->pnlIco);
        EXPECT_EQ(runs[exportItems[n]], 1) << n;
    }
    // The tab strip: x 75 is Import, 76 Export; the labels by their Tag.
    ClickAt(75, 30);
    EXPECT_EQ(main->PageFlag, 1);
    ClickAt(76, 60);
    EXPECT_EQ(main->PageFlag, 0);
    main->lblExpClick(main->lblImp);
    EXPECT_EQ(main->PageFlag, 1);
    main->lblExpClick(main->lblExp);
    EXPECT_EQ(main->PageFlag, 0);
    main->lblExpClick(main->lblImp);

    const char* const importItems[] = {"mnuAlbumOpen", "mnuImgOpen", "mnuCapture"};
    for (int n = 0; n < 3; ++n) {
        const POINT c = Centre(n);
        ClickAt(c.x, c.y);
        EXPECT_EQ(runs[importItems[n]], 1) << n;
    }
    // Nothing runs from the tab strip or between the icons.
    ClickAt(Centre(0).x, 40);
    ClickAt(140, 400);
    int total = 0;
    for (auto& r : runs)
        total += r.second;
    EXPECT_EQ(total, 11);

}

// Every switch between the pages leaves the panel as a full repaint draws
// it: no part of the page that went stays behind.
TEST_F(IconPanel, APageSwitchLeavesThePanelAsAFullRepaintDrawsIt) {
    // Above the windows of the other tests that share the desktop, which
    // could cover part of the panel between the two readings.
    SetWindowPos(main->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    using testsupport::WindowPixels;
    for (int page : {1, 0, 1, 0}) {
        main->SetPage(page);
        Application->ProcessMessages();
        UpdateWindow(Panel());
        const WindowPixels shown = WindowPixels::Of(Panel());
        const WindowPixels full = WindowPixels::Repainted(Panel());
        EXPECT_GT(full.Colours(), 3u);
        EXPECT_EQ(shown.DifferencesFrom(full), "") << "to page " << page;
    }
    SetWindowPos(main->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

TEST_F(IconPanel, AModelWithoutCaptureOrTitleImageNeitherShowsNorRunsThem) {
    main->ApplyModel("YKP");
    main->SetPage(1);
    EXPECT_FALSE(main->ImportBar->Icon(2)->picture->Visible());
    EXPECT_FALSE(main->ImportBar->Icon(2)->caption->Visible());
    EXPECT_TRUE(main->ImportBar->Icon(1)->picture->Visible());
    ClickAt(Centre(2).x, Centre(2).y);
    EXPECT_EQ(runs["mnuCapture"], 0);
    // Hovering where it would be lights nothing.
    EXPECT_EQ(main->ImportBar->Icon(2)->state, 0);
    main->SetPage(0);
    EXPECT_FALSE(main->ExportBar->Icon(7)->picture->Visible());
    ClickAt(Centre(7).x, Centre(7).y);
    EXPECT_EQ(runs["mnuTitleImage"], 0);
    ClickAt(Centre(6).x, Centre(6).y);
    EXPECT_EQ(runs["mnuFmt"], 1);
}

TEST_F(IconPanel, WhileTheMultiImageWindowShowsThePanelAndPopupEditsRest) {
    Application->CreateForm(frmMltImg);
    frmMltImg->Show();
    uitest::FillAlbumTo(2, true);
    g_Flames->Cell(0)->SetSelected(true);
    const POINT c = Centre(1);
    ClickAt(c.x, c.y);
    Mouse(Panel(), WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(Panel(), WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(runs["mnuImgSave"], 0);
    EXPECT_EQ(main->PageFlag, 0);
    EXPECT_EQ(main->ExportBar->hot, -1);
    main->pmMain->PopupComponent = g_Flames->Cell(0)->panel;
    main->pmMainPopup(main->pmMain);
    EXPECT_TRUE(main->pmProp->Enabled());
    for (TMenuItem* item : {main->pmCut, main->pmCopy, main->pmDelete, main->pmPaste})
        EXPECT_FALSE(item->Enabled()) << item->Name;
    FreeAndNil(frmMltImg);
    main->pmMainPopup(main->pmMain);
    EXPECT_TRUE(main->pmCut->Enabled());

    main->EnableMainMenus(false);
    for (TMenuItem* item : {main->mnuFile, main->mnuEdit, main->mnuInport, main->mnuExport,
                            main->mnuWin})
        EXPECT_FALSE(item->Enabled()) << item->Name;
    EXPECT_TRUE(main->mnuHelp->Enabled());
    main->EnableMainMenus(true);
    EXPECT_TRUE(main->mnuExport->Enabled());
}

TEST_F(IconPanel, MenusEnableByAlbumSelectionAndClipboard) {
    struct Case {
        int items;
        bool selection, fileList;
    };
    for (Case c : {Case{0, false, false}, Case{3, false, true}, Case{3, true, false}}) {
        SCOPED_TRACE(c.items * 10 + c.selection);
        main->AlbumChanged = 0;
        main->mnuNewClick(main);
        uitest::FillAlbumTo(c.items, true);
        if (c.selection)
            g_Flames->Cell(1)->SetSelected(true);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        if (c.fileList) {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + 8);
            static_cast<DROPFILES*>(GlobalLock(h))->pFiles = sizeof(DROPFILES);
            GlobalUnlock(h);
            SetClipboardData(CF_HDROP, h);
        }
        CloseClipboard();

        main->mnuEdit->Click();
        EXPECT_EQ(main->mnuAllSel->Enabled(), c.items > 0);
        for (TMenuItem* item : {main->mnuCut, main->mnuCopy, main->mnuDelete, main->mnuInv})
            EXPECT_EQ(item->Enabled(), c.selection) << item->Name;
        EXPECT_EQ(main->mnuPaste->Enabled(), c.fileList);
        main->mnuExport->Click();
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(main->IconCommand(0, n)->Enabled(), c.items > 0);
        main->mnuWin->Click();
        EXPECT_EQ(main->mnuView->Enabled(), c.items > 0);
        // The popup: from a cell, Properties for its picture; from the
        // thumbnail area, none.
        main->pmMain->PopupComponent = c.items ? g_Flames->Cell(2)->panel : nullptr;
        main->pmMainPopup(main->pmMain);
        EXPECT_EQ(main->pmProp->Enabled(), c.items > 0);
        if (c.items) {
            EXPECT_EQ(main->PropertiesIndex, 2);
        }
        main->pmMain->PopupComponent = main->sbTN;
        main->pmMainPopup(main->pmMain);
        EXPECT_FALSE(main->pmProp->Enabled());
        EXPECT_EQ(main->pmCut->Enabled(), c.selection);
        EXPECT_EQ(main->pmPaste->Enabled(), c.fileList);
    }
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

TEST_F(IconPanel, RubberBandSelectsTheCellsWhoseCentresItHolds) {
    main->SetClientSize(150 + 4 * 118 + 20, 400);
    uitest::FillAlbumTo(8, true); // 4 columns: centres at x 60, 178, 296, 414 and y 55, 163
    const HWND box = main->sbTN->Handle();
    main->pmProp->SetEnabled(true);
    g_Flames->Cell(7)->SetSelected(true);
    // From the right, below, towards the top left: the band is normalised.
    Mouse(box, WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
    EXPECT_TRUE(main->shRect->Visible());
    EXPECT_FALSE(main->pmProp->Enabled());
    EXPECT_TRUE(Selected().empty());
    Mouse(box, WM_MOUSEMOVE, 170, 50, MK_LBUTTON);
    EXPECT_EQ(main->shRect->BoundsRect().left, 170);
    EXPECT_EQ(main->shRect->Width(), 130);
    EXPECT_EQ(main->shRect->Height(), 150);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5, 6}));
    // Outside the thumbnail area the band stays as it was.
    Mouse(box, WM_MOUSEMOVE, -5, 10, MK_LBUTTON);
    EXPECT_EQ(main->shRect->BoundsRect().left, 170);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5, 6}));
    Mouse(box, WM_MOUSEMOVE, 10, 10, MK_LBUTTON);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    Mouse(box, WM_LBUTTONUP, 10, 10);
    EXPECT_FALSE(main->shRect->Visible());
    EXPECT_EQ(g_Flames->selectedCount, 6);
    EXPECT_EQ(g_Flames->firstSelected, 0);
    // A right press on the empty area unselects and shows no band.
    Mouse(box, WM_RBUTTONDOWN, 400, 300, MK_RBUTTON);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(main->shRect->Visible());
}

} // namespace
