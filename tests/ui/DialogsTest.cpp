// The Image Properties dialog for the right-clicked picture (JPEG, DV still,
// YUV capture), and the splash and About window in both languages.
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"

#include "engine/Dv_file.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Profile.h"
#include "ui/ImgProp.h"
#include "ui/TITLE.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// ---------------------------------------------------------------------------
// Image Properties

TEST(ImgPropTexts, SizeAndFormatTables) {
    const std::pair<uint32_t, const char*> sizes[] = {
        {0, "0B"},           {1024, "1024B"},      {1025, "1.0KB"},      {1125, "1.0KB"},
        {1126, "1.1KB"},     {2047, "1.9KB"},      {1048576, "1024.0KB"}, {1048577, "1.0MB"},
        {2097151, "1.9MB"},  {3500000, "3.3MB"},   {4294967295u, "4095.9MB"},
    };
    for (auto [n, text] : sizes)
        EXPECT_EQ(FileSizeText(n), text) << n;
    const std::pair<int, const char*> formats[] = {
        {1, "BMP"},  {3, "BMP"},  {4, "JPEG"}, {5, "JPEG"}, {6, "GIF"},  {7, "GIF"},
        {8, "TIFF"}, {14, "TIFF"}, {15, "PNG"}, {16, "FPX"}, {18, "FPX"}, {19, "PCX"},
        {257, "DV"}, {273, "YUV"}, {0, "?"},    {20, "?"},   {100, "?"},  {256, "?"},
    };
    for (auto [code, name] : formats)
        EXPECT_EQ(ImageFormatName(code, "?"), name) << code;
}

class Properties : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmImgProp);
    }
    void TearDown() override {
        FreeAndNil(frmImgProp);
        uitest::EndMainWindow();
    }
    TSeamScope seams;
    TempDir dir;
};

struct Shown {
    std::string caption, width, height, format, size, timecode, date;
    bool visible = false;
};

TEST_F(Properties, TheDialogDescribesThePictureThatWasRightClicked) {
    // A JPEG, a DV still and a YUV capture, each its own size.
    std::string dv;
    ASSERT_TRUE(ReadFileBytes(MediaPath("dv-ntsc-43.dv"), dv));
    const std::string dvf = dir / "still.dvf";
    ASSERT_TRUE(WriteDvStill(dvf, reinterpret_cast<const uint8_t*>(dv.data()), dv.size(), 10));
    const std::string files[] = {MediaPath("testsrc.jpg"), dvf, MediaPath("yuv-testsrc.yuv")};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frmMain->LoadFile(files[i], i)) << files[i];
    ASSERT_EQ(g_Flames->count, 3);

    struct Want {
        std::string width, height, format;
        bool timecode;
    };
    // (The capture's height is the one the engine records for its lines.)
    const Want wants[] = {{"160", "120", "JPEG", false},
                          {"640", "480", "DV", true},
                          {"64", std::to_string(g_Flames->Item(2)->height), "YUV", false}};
    Shown shown;
    Seams().ModalLoop = [&](TForm& f) {
        auto& p = dynamic_cast<TfrmImgProp&>(f);
        shown = {p.Caption(),           p.lblWidthV->Caption(), p.lblHeightV->Caption(),
                 p.lblTypeV->Caption(), p.lblFSizeV->Caption(), p.lblTimecodeV->Caption(),
                 p.lblFileTimeV->Caption(), p.Visible()};
        p.btnOk->Click();
    };
    // Right-clicked last first, so that a dialog stuck on item 0 fails.
    for (int i : {2, 1, 0}) {
        SCOPED_TRACE(files[i]);
        // The popup menu opened on the cell's thumbnail (what a right click
        // does), then its Properties item.
        frmMain->pmMain->PopupComponent = g_Flames->Cell(i)->thumbnail;
        frmMain->pmMain->OnPopup(frmMain->pmMain);
        ASSERT_TRUE(frmMain->pmProp->Enabled());
        frmMain->pmProp->Click();
        EXPECT_EQ(frmMain->PropertiesIndex, i);
        EXPECT_TRUE(shown.visible);
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i + 1);
        EXPECT_EQ(shown.caption,
                  g_Lang->GetText("TI_IMGPROP") + " [ Image" + number + "  ]");
        EXPECT_EQ(shown.width, wants[i].width);
        EXPECT_EQ(shown.height, wants[i].height);
        EXPECT_EQ(shown.format, wants[i].format);
        // The size and time of the file the picture came from.
        WIN32_FILE_ATTRIBUTE_DATA a{};
        ASSERT_TRUE(GetFileAttributesExA(files[i].c_str(), GetFileExInfoStandard, &a));
        EXPECT_EQ(shown.size, FileSizeText(a.nFileSizeLow));
        FILETIME local{};
        SYSTEMTIME st{};
        FileTimeToLocalFileTime(&a.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &st);
        char date[64], clock[64];
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, sizeof clock);
        EXPECT_EQ(shown.date, std::string(date) + " " + clock);
        EXPECT_EQ(shown.timecode,
                  wants[i].timecode ? "01:02:03:29" : g_Lang->GetText("LBL_NONE"));
    }
    // Sides above 32767 (the record keeps 16 bits each) are no negative numbers.
    g_Flames->Item(0)->width = 40000;
    g_Flames->Item(0)->height = 65535;
    frmMain->pmMain->PopupComponent = g_Flames->Cell(0)->thumbnail;
    frmMain->pmMain->OnPopup(frmMain->pmMain);
    frmMain->pmProp->Click();
    EXPECT_EQ(shown.width, "40000");
    EXPECT_EQ(shown.height, "65535");
    EXPECT_FALSE(frmImgProp->Visible());
    // The date row lies inside the dialog, above its button.
    EXPECT_LE(frmImgProp->lblFileTimeV->Top() + frmImgProp->lblFileTimeV->Height(),
              frmImgProp->btnOk->Top());
    EXPECT_LE(frmImgProp->btnOk->Top() + frmImgProp->btnOk->Height(), frmImgProp->ClientHeight());
    // Opened on the empty thumbnail area: no picture, no Properties.
    frmMain->pmMain->PopupComponent = frmMain->sbTN;
    frmMain->pmMain->OnPopup(frmMain->pmMain);
    EXPECT_FALSE(frmMain->pmProp->Enabled());
}

// ---------------------------------------------------------------------------
// Splash and About

// Row y (from the top) of a 24-bit bitmap file.
std::string FileRow(const std::string& path, int y) {
    std::string b;
    EXPECT_TRUE(ReadFileBytes(path, b));
    if (b.size() < 54)
        return {};
    auto get32 = [&](int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(b[at + i]);
        return v;
    };
    const int w = static_cast<int>(get32(18)), h = static_cast<int>(get32(22));
    const int row = (w * 3 + 3) & ~3;
    return b.substr(get32(10) + static_cast<size_t>(h - 1 - y) * row, w * 3);
}

std::string PictureRow(TImage* image, int y) {
    const uint8_t* p = image->Picture()->Bitmap()->ScanLine(y);
    return std::string(reinterpret_cast<const char*>(p), image->Picture()->Width() * 3);
}

class Title : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        Seams().MessageBox = [this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        };
        Application->CreateForm(frmMain);
    }
    void TearDown() override {
        FreeAndNil(frmTitle);
        uitest::EndMainWindow();
    }
    // Runs the real modal loop until the window closes (at most 30 s).
    static void RealLoopWithLimit() {
        Seams().ModalLoop = [](TForm& f) {
            const DWORD start = GetTickCount();
            while (f.ModalResult == mrNone && GetTickCount() - start < 30000) {
                Application->ProcessMessages();
                Sleep(10);
            }
        };
    }
    static void PumpFor(DWORD ms) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            Application->ProcessMessages();
            Sleep(10);
        }
    }
    TSeamScope seams;
    std::vector<std::string> boxes;
};

TEST_F(Title, PictureFileOfTheLanguage) {
    TempDir dir;
    // Language 17 with only the English file: the English one.
    ASSERT_TRUE(WriteFileBytes(dir / "qln10_e.dat", "e"));
    EXPECT_EQ(SplashPictureFile(dir.Path(), 17), dir / "qln10_e.dat");
    ASSERT_TRUE(WriteFileBytes(dir / "qln10_j.dat", "j"));
    EXPECT_EQ(SplashPictureFile(dir.Path(), 17), dir / "qln10_j.dat");
    // Language 9 never takes the Japanese one.
    EXPECT_EQ(SplashPictureFile(dir.Path(), 9), dir / "qln10_e.dat");
    EXPECT_EQ(SplashPictureFile(dir.Path(), 12), dir / "qln10_e.dat");
}

TEST_F(Title, SplashOfTheUsersLanguageClosesItselfAfterTheClip) {
    const bool japanese = g_Lang->Language() == MLang::LangJapanese;
    if (std::getenv("LC_ALL") && std::string(std::getenv("LC_ALL")).rfind("ja", 0) == 0) {
        EXPECT_TRUE(japanese);
    }
    Application->CreateForm(frmTitle);
    EXPECT_TRUE(boxes.empty());
    // The picture of the language, loaded whole; the work copy is gone.
    const std::string shown = ExeDir() + (japanese ? "\\qln10_j.dat" : "\\qln10_e.dat");
    const std::string other = ExeDir() + (japanese ? "\\qln10_e.dat" : "\\qln10_j.dat");
    ASSERT_EQ(frmTitle->Image1->Picture()->Width(), 430);
    ASSERT_EQ(frmTitle->Image1->Picture()->Height(), 210);
    EXPECT_EQ(PictureRow(frmTitle->Image1, 200), FileRow(shown, 200));
    EXPECT_NE(PictureRow(frmTitle->Image1, 200), FileRow(other, 200));
    EXPECT_EQ(PictureRow(frmTitle->Image1, 20), FileRow(shown, 20));
    EXPECT_FALSE(uitest::FileExists(ExeDir() + "\\splash.bmp"));
    EXPECT_EQ(frmTitle->anmSp->FrameCount(), 10);
    EXPECT_EQ(frmTitle->anmSp->Width(), 242);
    EXPECT_EQ(frmTitle->anmSp->Height(), 95);

    // The main window's first showing shows it modally in splash mode: the
    // hourglass, the picture's height, and it closes by itself.
    bool sawSplash = false;
    Seams().ModalLoop = [&](TForm& f) {
        ASSERT_EQ(&f, frmTitle);
        sawSplash = frmTitle->SplashMode == 1 && Screen->Cursor() == crHourGlass &&
                    frmTitle->ClientHeight() == 210 && frmTitle->ClientWidth() == 430 &&
                    frmTitle->FormStyle() == fsStayOnTop && frmTitle->BorderStyle() == bsNone;
        const DWORD start = GetTickCount();
        while (f.ModalResult == mrNone && GetTickCount() - start < 30000) {
            Application->ProcessMessages();
            Sleep(10);
        }
    };
    frmMain->Show();
    EXPECT_TRUE(sawSplash);
    EXPECT_FALSE(frmTitle->Visible());
    EXPECT_EQ(frmTitle->SplashMode, 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(frmTitle->Timer1->Enabled());
    EXPECT_FALSE(frmTitle->Timer2->Enabled());
}

TEST_F(Title, AClickEndsTheSplashAtOnceAndTheAboutWindowWaitsForTheUser) {
    Application->CreateForm(frmTitle);
    // A click on the picture closes the splash before its timers end it.
    Seams().ModalLoop = [](TForm&) {
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        frmTitle->Image1->OnClick(frmTitle->Image1);
    };
    frmTitle->SplashMode = 1;
    frmTitle->ShowModal();
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(frmTitle->SplashMode, 0);
    EXPECT_FALSE(frmTitle->Timer2->Enabled());

    // Help > About: the picture above the panel with OK; no timer closes it,
    // Escape on OK does, and so do OK and a click on the picture.
    int shows = 0;
    Seams().ModalLoop = [&](TForm& f) {
        ++shows;
        EXPECT_EQ(frmTitle->SplashMode, 0);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_EQ(f.ClientHeight(), 210 + 36);
        EXPECT_EQ(frmTitle->Panel1->Top(), 210);
        EXPECT_EQ(frmTitle->Panel1->Width(), 430);
        EXPECT_TRUE(frmTitle->btnOk->Visible());
        if (shows == 1) {
            PumpFor(3500); // longer than the splash lives
            EXPECT_EQ(f.ModalResult, mrNone);
            WORD other = 'A';
            frmTitle->btnOkKeyDown(frmTitle->btnOk, other, 0);
            EXPECT_EQ(f.ModalResult, mrNone);
            WORD esc = VK_ESCAPE;
            frmTitle->btnOkKeyDown(frmTitle->btnOk, esc, 0);
        } else if (shows == 2) {
            frmTitle->btnOk->Click();
        } else {
            frmTitle->Image1->OnClick(frmTitle->Image1);
        }
        EXPECT_NE(f.ModalResult, mrNone);
    };
    for (int i = 0; i < 3; ++i)
        frmMain->mnuAboutClick(frmMain);
    EXPECT_EQ(shows, 3);
    EXPECT_FALSE(frmTitle->Visible());
}

TEST_F(Title, MissingDataFilesLeaveAnEmptyPictureArea) {
    TempDir dir;
    CProfile* saved = g_Profile;
    g_Profile = new CProfile(dir.Path());
    Application->CreateForm(frmTitle);
    delete g_Profile;
    g_Profile = saved;
    // The loader's error is reported; the window keeps its designed area.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(frmTitle->Image1->Picture()->Bitmap()->Empty());
    EXPECT_EQ(frmTitle->anmSp->FrameCount(), 0);
    RealLoopWithLimit();
    frmTitle->SplashMode = 1;
    frmTitle->ShowModal();
    EXPECT_EQ(frmTitle->ClientWidth(), 430);
    EXPECT_EQ(frmTitle->ClientHeight(), 210);
    EXPECT_EQ(frmTitle->SplashMode, 0);
}

} // namespace
