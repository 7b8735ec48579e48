// The album program's entry and main window under Wine: the command-line rule,
// the model table, window positions, the first showing, the wheel, the close
// sequence, and a second start of the real program.
#include "DialogUser.h"
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"
#include "UserInput.h"
#include "WindowPixels.h"
#include "WindowTexts.h"

#include "device/Comm.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Position.h"
#include "engine/Profile.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "ui/AutoCpt.h"
#include "ui/AutoSave.h"
#include "ui/AvCtl.h"
#include "ui/HTMLdlg.h"
#include "ui/ImgFmt.h"
#include "ui/ImgProp.h"
#include "ui/MltImg.h"
#include "ui/Movie.h"
#include "ui/PBar.h"
#include "ui/SSTime.h"
#include "ui/TITLE.h"
#include "ui/TiView.h"
#include "ui/VexilDev.h"
#include "ui/Viewer.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::ReadFileBytes;
using testsupport::KeyStroke;
using testsupport::PointerInput;
using testsupport::SendUserInput;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using testsupport::ButtonTextMargin;
using testsupport::CheckChildWindowTexts;
using testsupport::GlyphSpace;
using testsupport::TextSize;
using testsupport::WindowFont;
using uitest::FileExists;
using uitest::SmallBmp;

namespace {

bool MutexExists() {
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, InstanceMutexName);
    if (!h)
        return false;
    CloseHandle(h);
    return true;
}

using uitest::Text;

// ---------------------------------------------------------------------------
// Command line

struct CommandLineCase {
    const char* commandLine;
    const char* tail;
    const char* file;
};

TEST(CommandLine, TailAfterTheProgramNameAndTheFilePathItNames) {
    const CommandLineCase cases[] = {
        {"quillon.exe", "", ""},
        {"\"C:\\Program Files\\Quillon\\quillon.exe\"", "", ""},
        {"quillon.exe C:\\a.qka", "C:\\a.qka", "C:\\a.qka"},
        {"quillon.exe \t  C:\\My Pictures\\b c.jpg", "C:\\My Pictures\\b c.jpg",
         "C:\\My Pictures\\b c.jpg"},
        {"\"C:\\Prog Dir\\quillon.exe\" \"C:\\My Pictures\\a.qka\"", "\"C:\\My Pictures\\a.qka\"",
         "C:\\My Pictures\\a.qka"},
        // The file association's form: the path follows the quoted name at once.
        {"\"C:\\Prog\\quillon.exe\"C:\\My Albums\\a.qka", "C:\\My Albums\\a.qka",
         "C:\\My Albums\\a.qka"},
        {"quillon.exe \"C:\\x y.bmp\"  ", "\"C:\\x y.bmp\"  ", "C:\\x y.bmp"},
        // Only one enclosing pair goes; a lone quote stays.
        {"quillon.exe \"C:\\x.bmp", "\"C:\\x.bmp", "\"C:\\x.bmp"},
        {"quillon.exe a b  c", "a b  c", "a b  c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        std::string tail = CommandLineTail(c.commandLine);
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(CommandLineFilePath(tail), c.file);
    }
}

// ---------------------------------------------------------------------------
// Model table and help files

struct ModelCase {
    const char* code;
    bool captureHidden, titleHidden, diagnostic;
    const char* helpEnglish;
    const char* helpJapanese;
};

const ModelCase kModels[] = {
    {"YKM", true, false, false, "qln10e6.hlp", "qln10j6.hlp"},
    {"YKN", false, true, false, "qln10e2.hlp", "qln10j2.hlp"},
    {"YKP", true, true, false, "qln10e3.hlp", "qln10j3.hlp"},
    {"YKR", false, false, true, "qln10e3.hlp", "qln10j3.hlp"},
    {"ykm", false, false, false, "qln10e3.hlp", "qln10j3.hlp"},
    {"", false, false, false, "qln10e3.hlp", "qln10j3.hlp"},
};

TEST(Model, RulesAndHelpFileNames) {
    for (const auto& c : kModels) {
        SCOPED_TRACE(c.code);
        TModelRules r = ModelRules(c.code);
        EXPECT_EQ(r.CaptureHidden, c.captureHidden);
        EXPECT_EQ(r.TitleImageHidden, c.titleHidden);
        EXPECT_EQ(r.Diagnostic, c.diagnostic);
        EXPECT_EQ(HelpFileName(c.code, false), c.helpEnglish);
        EXPECT_EQ(HelpFileName(c.code, true), c.helpJapanese);
    }
}

// ---------------------------------------------------------------------------
// Window positions

class Position : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        form = new TForm(Application);
        form->Name = "frmView";
        area.WorkArea = {0, 30, 1000, 700};
        area.ScreenWidth = 1024;
        area.ScreenHeight = 768;
    }
    void TearDown() override { FreeAndNil(form); }
    void Write(const char* key, int v) { profile.WriteInt("frmView", key, v); }

    TempDir dir;
    CProfile profile{dir.Path()};
    TForm* form = nullptr;
    TPlacementArea area;
};

struct PlaceCase {
    const char* what;
    bool sizeable;
    std::vector<std::pair<const char*, int>> keys;
    bool restored;
    int left, top, width, height;
};

TEST_F(Position, RestoreClampOrCentre) {
    // A form of 300 x 200 unless the case sizes it.
    const PlaceCase cases[] = {
        {"stored place",
         true,
         {{"Top", 40}, {"Left", 50}, {"Width", 640}, {"Height", 480}},
         true,
         50,
         40,
         640,
         480},
        {"above and left of the work area",
         true,
         {{"Top", 5}, {"Left", -20}, {"Width", 640}, {"Height", 480}},
         true,
         0,
         30,
         640,
         480},
        // The window opens on the work area: moved back onto it, and no
        // larger than it (a size stored while maximised).
        {"corner inside, rest outside",
         true,
         {{"Top", 690}, {"Left", 990}, {"Width", 640}, {"Height", 480}},
         true,
         360,
         220,
         640,
         480},
        {"maximised size",
         true,
         {{"Top", 26}, {"Left", -4}, {"Width", 1008}, {"Height", 678}},
         true,
         0,
         30,
         1000,
         670},
        {"fixed border past the edges",
         false,
         {{"Top", 650}, {"Left", 900}},
         true,
         700,
         500,
         300,
         200},
        {"below the work area",
         true,
         {{"Top", 701}, {"Left", 50}, {"Width", 640}, {"Height", 480}},
         false,
         256,
         192,
         512,
         384},
        {"right of the work area",
         true,
         {{"Top", 40}, {"Left", 1001}, {"Width", 640}, {"Height", 480}},
         false,
         256,
         192,
         512,
         384},
        {"no width", true, {{"Top", 40}, {"Left", 50}, {"Height", 480}}, false, 256, 192, 512, 384},
        {"negative height",
         true,
         {{"Top", 40}, {"Left", 50}, {"Width", 640}, {"Height", -1}},
         false,
         256,
         192,
         512,
         384},
        // A size of nothing (a hand-edited file) would make the window vanish.
        {"zero width",
         true,
         {{"Top", 40}, {"Left", 50}, {"Width", 0}, {"Height", 480}},
         false,
         256,
         192,
         512,
         384},
        {"nothing stored", true, {}, false, 256, 192, 512, 384},
        {"no left", true, {{"Top", 40}}, false, 256, 192, 512, 384},
        // A window without a sizeable border keeps its size and reads no size.
        {"fixed border",
         false,
         {{"Top", 40}, {"Left", 50}, {"Width", 640}},
         true,
         50,
         40,
         300,
         200},
        {"fixed border, centred", false, {}, false, 362, 284, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WritePrivateProfileStringA("frmView", nullptr, nullptr, profile.FilePath().c_str());
        for (auto& [k, v] : c.keys)
            Write(k, v);
        form->SetBorderStyle(c.sizeable ? bsSizeable : bsNone);
        form->SetBounds(1, 2, 300, 200);
        EXPECT_EQ(LoadFormPosition(form, profile, area), c.restored);
        EXPECT_EQ(form->Left(), c.left);
        EXPECT_EQ(form->Top(), c.top);
        EXPECT_EQ(form->Width(), c.width);
        EXPECT_EQ(form->Height(), c.height);
    }
}

TEST_F(Position, SaveWritesTopLeftHeightWidthInThatOrder) {
    form->SetBorderStyle(bsNone);
    form->SetBounds(11, 22, 333, 244);
    SaveFormPosition(form, profile);
    std::string text;
    ASSERT_TRUE(ReadFileBytes(profile.FilePath(), text));
    size_t top = text.find("Top=22"), left = text.find("Left=11"), height = text.find("Height=244"),
           width = text.find("Width=333");
    ASSERT_NE(top, std::string::npos) << text;
    ASSERT_NE(left, std::string::npos) << text;
    ASSERT_NE(height, std::string::npos) << text;
    ASSERT_NE(width, std::string::npos) << text;
    EXPECT_LT(top, left);
    EXPECT_LT(left, height);
    EXPECT_LT(height, width);
    EXPECT_EQ(text.find("[frmView]"), 0u);
}

// ---------------------------------------------------------------------------
// The main window

// The main window with a scripted album: a picture count and a save command.
class TTestMain : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    int AlbumCount() const override { return count; }
    bool SaveAlbum() override {
        ++saves;
        if (saveSucceeds)
            AlbumChanged = 0;
        return saveSucceeds;
    }
    int count = 0;
    bool saveSucceeds = true;
    int saves = 0;
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(MutexExists()) << "a main window of an earlier test is still alive";
        DeleteFileA(IniPath().c_str());
        Application->Initialize();
        Seams().MessageBox = [this](HWND, const std::string& text, const std::string& caption,
                                    UINT flags) {
            asked.push_back(text);
            EXPECT_EQ(caption, Application->Title());
            EXPECT_EQ(flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
            if (answers.empty())
                return IDYES;
            int a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        Application->CreateForm(main);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        if (main)
            main->Free();
        main = nullptr;
        // The album list lives as long as the program; a test's list goes with
        // its window (left, not deleted).
        g_Flames = nullptr;
        Screen->SetCursor(crDefault);
    }
    static std::string IniPath() { return ExeDir() + "\\xqw40.ini"; }
    // Runs the close as the close box does, without ending the test's loop.
    bool RunClose() {
        bool canClose = true;
        main->FormCloseQuery(main, canClose);
        if (canClose) {
            TCloseAction action = caHide;
            main->FormClose(main, action);
        }
        return canClose;
    }

    TSeamScope seams;
    std::vector<std::string> asked;
    std::vector<int> answers;
    TTestMain* main = nullptr;
};

TEST_F(MainWindow, ComponentsMenusAndShortcuts) {
    EXPECT_EQ(main->Name, "frmMain");
    EXPECT_EQ(frmMain, main);
    EXPECT_TRUE(MutexExists());
    EXPECT_EQ(Application->Title(), main->Caption());
    EXPECT_EQ(main->Menu(), main->MainMenu1);
    struct Item {
        TMenuItem* item;
        const char* name;
        TShortCut shortCut;
    };
    const Item items[] = {
        {main->mnuCut, "mnuCut", ShortCut('X', ssCtrl)},
        {main->mnuCopy, "mnuCopy", ShortCut('C', ssCtrl)},
        {main->mnuPaste, "mnuPaste", ShortCut('V', ssCtrl)},
        {main->mnuDelete, "mnuDelete", ShortCut(VK_DELETE, 0)},
        {main->mnuAllSel, "mnuAllSel", ShortCut('A', ssCtrl)},
        {main->mnuInv, "mnuInv", 0},
        {main->mnuCapture, "mnuCapture", 0},
        {main->mnuTitleImage, "mnuTitleImage", 0},
        {main->pmProp, "pmProp", 0},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.name);
        EXPECT_EQ(main->FindComponent(i.name), i.item);
        EXPECT_EQ(i.item->ShortCut(), i.shortCut);
    }
    ASSERT_EQ(main->MainMenu1->Items()->Count(), 6);
    EXPECT_EQ(main->MainMenu1->Items()->Items(2), main->mnuInport);
    EXPECT_EQ(main->mnuExport->Count(), 8);
    EXPECT_EQ(main->pmMain->Items()->Count(), 7);
    EXPECT_EQ(main->sbTN->PopupMenu, main->pmMain);
    EXPECT_EQ(main->lblExp->Tag, 1);
    EXPECT_FALSE(main->Timer1->Enabled());
    EXPECT_EQ(main->Timer1->Interval(), 500u);
    EXPECT_EQ(main->PageFlag, 1);
    EXPECT_EQ(main->ProgramFolder, ExeDir() + "\\");
}

TEST_F(MainWindow, ModelTableOnMenusIconsAndDiagnosticFlag) {
    TfrmMain* m = main;
    for (const auto& c : kModels) {
        SCOPED_TRACE(c.code);
        main->Free();
        main = nullptr;
        Application->CreateForm(main);
        m = main;
        m->ApplyModel(c.code);
        EXPECT_EQ(m->ModelCode, c.code);
        EXPECT_EQ(m->mnuCapture->Visible(), !c.captureHidden);
        EXPECT_EQ(m->mnuTitleImage->Visible(), !c.titleHidden);
        EXPECT_EQ(m->IconAvailable(1, 2), !c.captureHidden);
        EXPECT_EQ(m->IconAvailable(0, 7), !c.titleHidden);
        EXPECT_TRUE(m->IconAvailable(1, 0));
        EXPECT_TRUE(m->IconAvailable(0, 6));
        EXPECT_EQ(m->DiagnosticFlag, c.diagnostic ? 1 : 0);
    }
}

TEST_F(MainWindow, FirstShowingOpensOnTheExportPageUnchangedAtTheDefaultSize) {
    main->AlbumChanged = 1;
    main->Show();
    EXPECT_EQ(main->PageFlag, 0);
    EXPECT_EQ(main->AlbumChanged, 0);
    EXPECT_TRUE(main->Timer1->Enabled());
    EXPECT_EQ(main->Width(), 600);
    EXPECT_EQ(main->Height(), 450);
    EXPECT_EQ(main->sbTN->Width(), main->ClientWidth() - main->pnlIco->Width());
    main->Hide();
}

// The shipped texts: captions, the title, the model code and the help file of
// the user's language.
TEST_F(MainWindow, TextsModelAndHelpFileOfTheUsersLanguage) {
    const char* expected = std::getenv("QUILLON_EXPECT_LANGUAGE");
    ASSERT_NE(expected, nullptr);
    const bool japanese = std::atoi(expected) == MLang::LangJapanese;
    EXPECT_EQ(g_Lang->Language(), japanese ? MLang::LangJapanese : MLang::LangEnglish);
    EXPECT_EQ(main->Caption(), "Image Quillon");
    EXPECT_EQ(Application->Title(), "Image Quillon");
    main->Show();
    EXPECT_EQ(main->ModelCode, Text("MODEL_ID"));
    EXPECT_TRUE(main->mnuCapture->Visible());
    EXPECT_TRUE(main->mnuTitleImage->Visible());
    EXPECT_EQ(Application->HelpFile, ExeDir() + "\\" + (japanese ? "qln10j3.hlp" : "qln10e3.hlp"));
    EXPECT_EQ(main->mnuFile->Caption(),
              japanese ? "\x83\x74\x83\x40\x83\x43\x83\x8B(&F)" : "&File");
    EXPECT_EQ(main->lblImp->Caption(),
              japanese ? "\x83\x43\x83\x93\x83\x7C\x81\x5B\x83\x67" : "Import");
    main->Hide();
}

TEST_F(MainWindow, PicturesOfThePanelAndTheExportPageAtTheFirstShowing) {
    EXPECT_EQ(main->ilPage->Count(), 2);
    EXPECT_EQ(main->ilImp->Count(), 3);
    EXPECT_EQ(main->ilExp->Count(), 8);
    EXPECT_EQ(main->ilImp->Width(), 32);
    EXPECT_EQ(main->imgTab->Width(), 150);
    EXPECT_EQ(main->imgTab->Height(), 240);
    EXPECT_EQ(main->imgBack->Picture()->Width(), 105);
    EXPECT_FALSE(main->imgBack->Visible());
    EXPECT_FALSE(main->shRect->Visible());
    EXPECT_EQ(main->shRect->Parent(), main->sbTN);
    EXPECT_EQ(main->pnlIco->Left(), 0);
    EXPECT_EQ(main->sbTN->Left(), 150);

    // The tab picture is the page's picture of ilPage, row by row.
    auto samePixels = [](TBitmap* a, TBitmap* b) {
        if (a->Width() != b->Width() || a->Height() != b->Height())
            return false;
        for (int y = 0; y < a->Height(); ++y)
            for (int x = 0; x < a->Width(); ++x)
                if (GetPixel(a->Canvas()->Handle(), x, y) != GetPixel(b->Canvas()->Handle(), x, y))
                    return false;
        return true;
    };
    TBitmap page0, page1;
    main->ilPage->GetBitmap(0, &page0);
    main->ilPage->GetBitmap(1, &page1);
    EXPECT_TRUE(samePixels(main->imgTab->Picture()->Bitmap(), &page0));
    main->Show();
    EXPECT_TRUE(samePixels(main->imgTab->Picture()->Bitmap(), &page1));
    main->SetPage(1);
    EXPECT_TRUE(samePixels(main->imgTab->Picture()->Bitmap(), &page0));
    EXPECT_EQ(main->PageFlag, 1);

    // The edges below the tab picture follow the window's height.
    struct Size {
        int height;
        bool bottomShown;
        int rightHeight;
    };
    for (Size c : {Size{500, true, 500 - 240 - 11}, Size{245, true, 0}, Size{240, false, 0}}) {
        SCOPED_TRACE(c.height);
        main->SetClientSize(600, c.height);
        EXPECT_EQ(main->imgPageU->Visible(), c.bottomShown);
        EXPECT_EQ(main->imgPageR->Height(), c.rightHeight);
        EXPECT_EQ(main->imgPageR->Top(), 240);
        if (c.bottomShown) {
            EXPECT_EQ(main->imgPageU->Top(), c.height - 11);
        }
    }
    main->Hide();
}

TEST_F(MainWindow, StoredPositionIsRestoredAtTheFirstShowing) {
    g_Profile->WriteInt("frmMain", "Top", 20);
    g_Profile->WriteInt("frmMain", "Left", 30);
    g_Profile->WriteInt("frmMain", "Width", 500);
    g_Profile->WriteInt("frmMain", "Height", 400);
    main->Show();
    EXPECT_EQ(main->Left(), 30);
    EXPECT_EQ(main->Top(), 20);
    EXPECT_EQ(main->Width(), 500);
    EXPECT_EQ(main->Height(), 400);
    main->Hide();
}

TEST_F(MainWindow, TheCommandLineFileOpensOnceWhenTheTimerFires) {
    const std::string picture = ExeDir() + "\\command line.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, SmallBmp()));
    g_CommandLineFile = picture;
    main->Show();
    EXPECT_TRUE(main->Timer1->Enabled());
    main->Timer1Timer(main->Timer1);
    EXPECT_FALSE(main->Timer1->Enabled());
    EXPECT_EQ(main->AlbumChanged, 1) << "engine error " << g_ImageOpe->LastError;
    // The picture is the album's first item, with its thumbnail in its cell.
    ASSERT_EQ(g_Flames->count, 1);
    EXPECT_TRUE(FileExists(g_Flames->Item(0)->albumFile));
    EXPECT_TRUE(FileExists(g_Flames->Item(0)->thumbnailFile));
    EXPECT_EQ(g_Flames->Item(0)->width, 4);
    EXPECT_EQ(g_Flames->Cell(0)->thumbnail->Picture()->Width(), 100);
    EXPECT_TRUE(g_Flames->Cell(0)->panel->Visible());
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((ExeDir() + "\\yxv*.bmp").c_str(), &fd);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);

    // A file that cannot be added is passed over without a word.
    main->AlbumChanged = 0;
    g_CommandLineFile = ExeDir() + "\\missing.bmp";
    main->Timer1Timer(main->Timer1);
    EXPECT_EQ(main->AlbumChanged, 0);
    EXPECT_TRUE(asked.empty());

    g_CommandLineFile.clear();
    RunClose();
    DeleteFileA(picture.c_str());
}

TEST_F(MainWindow, AFlashPixPictureOnTheCommandLineBecomesAnAlbumItem) {
    const std::string picture = ExeDir() + "\\trip photo.fpx";
    ASSERT_TRUE(CopyFileA(testsupport::MediaPath("flashpix\\jpeg-rgb-333x250.fpx").c_str(),
                          picture.c_str(), FALSE));
    g_CommandLineFile = picture;
    main->Show();
    main->Timer1Timer(main->Timer1);
    EXPECT_EQ(main->AlbumChanged, 1) << "engine error " << g_ImageOpe->LastError;
    ASSERT_EQ(g_Flames->count, 1);
    const auto* item = g_Flames->Item(0);
    EXPECT_EQ(item->formatCode, 16);
    EXPECT_EQ(item->width, 333);
    EXPECT_EQ(item->height, 250);
    const std::string albumFile = item->albumFile;
    EXPECT_EQ(albumFile.substr(albumFile.size() - 4), ".fpx");
    std::string original, kept;
    ASSERT_TRUE(ReadFileBytes(picture, original));
    ASSERT_TRUE(ReadFileBytes(item->albumFile, kept));
    EXPECT_TRUE(original == kept);
    EXPECT_TRUE(FileExists(item->thumbnailFile));
    // 333 x 250 shrunk into the 100 x 75 box.
    EXPECT_EQ(g_Flames->Cell(0)->thumbnail->Picture()->Width(), 99);
    EXPECT_EQ(g_Flames->Cell(0)->thumbnail->Picture()->Height(), 75);
    g_CommandLineFile.clear();
    RunClose();
    DeleteFileA(picture.c_str());
}

TEST_F(MainWindow, KeywordHelpAsksTheHelpFileForItsIndex) {
    std::vector<std::pair<UINT, std::string>> calls;
    Seams().WinHelp = [&](HWND, const std::string& file, UINT cmd, ULONG_PTR data) {
        calls.push_back({cmd, file});
        EXPECT_STREQ(reinterpret_cast<const char*>(data), "");
        return true;
    };
    Application->HelpFile = "C:\\x\\qln10e3.hlp";
    main->mnuKey->Click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, static_cast<UINT>(HELP_KEY));
    EXPECT_EQ(calls[0].second, "C:\\x\\qln10e3.hlp");
}

TEST_F(MainWindow, WheelMovesOneIncrementPerNotchWithinTheRange) {
    // Nothing to scroll: nothing moves.
    main->Show();
    main->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(MAKEWPARAM(0, -120)), 0);
    EXPECT_EQ(main->sbTN->VertScrollBar()->Position(), 0);

    auto* tall = new TPanel(main);
    tall->SetBounds(0, 0, 100, 1000);
    tall->SetParent(main->sbTN);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    ASSERT_TRUE(bar->IsScrollBarVisible());
    const int limit = bar->Range() - main->sbTN->ClientHeight();
    // Towards the user: down one increment per message, whatever the delta.
    SendMessageA(main->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(bar->Position(), 60);
    main->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(MAKEWPARAM(0, -360)), 0);
    EXPECT_EQ(bar->Position(), 120);
    for (int i = 0; i < 30; ++i)
        main->Perform(CM_MOUSEWHEEL, static_cast<WPARAM>(MAKEWPARAM(0, -120)), 0);
    EXPECT_EQ(bar->Position(), limit);
    main->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(bar->Position(), limit - 60);
    for (int i = 0; i < 30; ++i)
        main->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(bar->Position(), 0);
    main->Hide();
}

// An album of a given count of cells, each with a small thumbnail.
void FillAlbum(const TempDir& dir, int count) {
    for (int k = 0; k < count; ++k) {
        const std::string thumb = dir / ("cell" + std::to_string(k) + "TN.bmp");
        ASSERT_TRUE(WriteFileBytes(thumb, SmallBmp(100, 75)));
        ASSERT_EQ(g_Flames->AddItem(k, thumb), k);
    }
}

// Wheel turns queued faster than the album is painted (a wheel spun fast):
// once the painting is done, the album shows its cells and the white between
// them exactly as a full repaint does, going down and going up.
TEST_F(MainWindow, QueuedWheelTurnsLeaveTheAlbumAsAFullRepaintShowsIt) {
    main->Show();
    // Above the windows of the other tests that share the desktop, which
    // could cover part of the album between the two readings.
    SetWindowPos(main->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_NE(g_Flames, nullptr);
    TempDir dir;
    FillAlbum(dir, 40);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    ASSERT_TRUE(bar->IsScrollBarVisible());
    const HWND box = main->sbTN->Handle();
    const auto settle = [box] {
        Application->ProcessMessages();
        UpdateWindow(box);
    };
    using testsupport::WindowPixels;
    for (const short delta : {-120, 120}) {
        for (const int turns : {2, 3, 6}) {
            bar->SetPosition(delta < 0 ? 0 : bar->Range());
            settle();
            for (int i = 0; i < turns; ++i) // handled before any painting
                PostMessageA(main->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
            settle();
            const WindowPixels shown = WindowPixels::Of(box);
            const WindowPixels full = WindowPixels::Repainted(box);
            EXPECT_GT(full.Colours(), 3u);
            EXPECT_EQ(shown.DifferencesFrom(full), "")
                << turns << " turns of " << delta << ", to " << bar->Position();
        }
    }
    while (g_Flames->RemoveLast() >= 0) {
    }
    SetWindowPos(main->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    main->Hide();
}

// The rest of a user's gesture, given once the system's size loop has the
// pointer (input queued before would go to whatever lies under the pointer);
// a loop that has missed its own end is ended with Esc after 5 s, so that a
// failing test ends.
std::vector<std::vector<INPUT>> g_sizeGesture;
int g_sizeTicks = 0;

VOID CALLBACK GiveTheRestOfTheGesture(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_sizeGesture.empty()) {
        if (!InSizeMoveLoop())
            return;
        for (const std::vector<INPUT>& in : g_sizeGesture)
            SendUserInput(in);
        g_sizeGesture.clear();
    } else if (++g_sizeTicks % 100 == 0 && frmMain) {
        // Posted, it reaches the loop whichever window has the focus.
        PostMessageA(frmMain->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    }
}

// The system's own size loop, driven as a user drives it, across a change of
// the album's column count: the bottom-right corner dragged 130 x 80 pixels
// outwards in six steps and released; and Size from the system menu, Right
// for the right edge, the edge moved 130 pixels and Enter. The steps come
// faster than the album places its cells again (which lets pending messages
// run): the loop must still get every step and its end, and end with the
// window where the user ended it, the cells placed for the new columns.
TEST_F(MainWindow, TheSizeLoopEndsWhereTheUserEndsItAlsoAcrossAColumn) {
    main->Show();
    SetForegroundWindow(main->Handle());
    SetWindowPos(main->Handle(), HWND_TOPMOST, 0, 0, 640, 480, 0);
    ASSERT_NE(g_Flames, nullptr);
    TempDir dir;
    FillAlbum(dir, 150);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    for (const bool pointer : {true, false}) {
        SCOPED_TRACE(pointer ? "pointer" : "keys");
        SetWindowPos(main->Handle(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
        Application->ProcessMessages();
        bar->SetPosition(600);
        const int columns = g_Flames->CurrentColumns();
        g_sizeTicks = 0;
        if (pointer) {
            const POINT at{640 - 2, 480 - 2};
            SendUserInput({PointerInput(at), PointerInput(at, MOUSEEVENTF_LEFTDOWN)});
            for (int step = 1; step <= 6; ++step)
                g_sizeGesture.push_back({PointerInput({at.x + 130 * step / 6, at.y + 80 * step / 6})});
            g_sizeGesture.push_back({PointerInput({at.x + 130, at.y + 80}, MOUSEEVENTF_LEFTUP)});
        } else {
            PostMessageA(main->Handle(), WM_SYSCOMMAND, SC_SIZE, 0);
            SendUserInput(KeyStroke(VK_RIGHT)); // the right edge, which takes the pointer
            const int edge = 640 - GetSystemMetrics(SM_CXFRAME) / 2;
            g_sizeGesture.push_back({PointerInput({edge + 130, 240})});
            g_sizeGesture.push_back(KeyStroke(VK_RETURN));
        }
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, GiveTheRestOfTheGesture);
        Application->ProcessMessages(); // the loop runs in here
        for (const DWORD start = GetTickCount(); InSizeMoveLoop() || !g_sizeGesture.empty();) {
            ASSERT_LT(GetTickCount() - start, 20000u) << "the size loop never started";
            Application->ProcessMessages();
            Sleep(10);
        }
        KillTimer(nullptr, timer);
        Application->ProcessMessages();
        RECT after{};
        GetWindowRect(main->Handle(), &after);
        EXPECT_EQ(after.right - after.left, 770);
        EXPECT_EQ(after.bottom - after.top, pointer ? 560 : 480);
        EXPECT_FALSE(InSizeMoveLoop());
        // The cells were placed again for the new columns, from the top.
        EXPECT_NE(g_Flames->CurrentColumns(), columns);
        EXPECT_EQ(bar->Position(), 0);
        int x = 0, y = 0;
        g_Flames->CellOrigin(149, x, y);
        EXPECT_EQ(g_Flames->Cell(149)->panel->Left(), x);
        EXPECT_EQ(g_Flames->Cell(149)->panel->Top(), y);
    }
    while (g_Flames->RemoveLast() >= 0) {
    }
    SetWindowPos(main->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    main->Hide();
}

// Minimised and restored, the album stays where the user had scrolled it;
// a real change of the column count (maximised and restored) starts again at
// the top, as the album's layout asks.
TEST_F(MainWindow, MinimiseAndRestoreKeepTheAlbumWhereItWas) {
    main->Show();
    SetWindowPos(main->Handle(), nullptr, 0, 0, 640, 480, SWP_NOZORDER);
    ASSERT_NE(g_Flames, nullptr);
    TempDir dir;
    FillAlbum(dir, 150);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    const auto cellPlaces = [] {
        std::vector<std::pair<int, int>> places;
        for (int i = 0; i < g_Flames->count; ++i)
            places.emplace_back(g_Flames->Cell(i)->panel->Left(), g_Flames->Cell(i)->panel->Top());
        return places;
    };
    for (const UINT command : {SC_MINIMIZE, SC_MAXIMIZE}) {
        SCOPED_TRACE(command == SC_MINIMIZE ? "minimised" : "maximised");
        bar->SetPosition(bar->Range());
        Application->ProcessMessages();
        const int end = bar->Position();
        ASSERT_GT(end, 0);
        const auto places = cellPlaces();
        SendMessageA(main->Handle(), WM_SYSCOMMAND, command, 0);
        Application->ProcessMessages();
        SendMessageA(main->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
        Application->ProcessMessages();
        EXPECT_EQ(main->Width(), 640);
        EXPECT_EQ(main->Height(), 480);
        if (command == SC_MINIMIZE) {
            EXPECT_EQ(bar->Position(), end);
            EXPECT_EQ(cellPlaces(), places);
        } else {
            EXPECT_EQ(bar->Position(), 0);
        }
    }
    while (g_Flames->RemoveLast() >= 0) {
    }
    main->Hide();
}

TEST_F(MainWindow, ResizeKeepsTheThumbnailsBesideThePanel) {
    main->SetClientSize(700, 500);
    EXPECT_EQ(main->sbTN->Width(), 550);
    main->SetClientSize(400, 300);
    EXPECT_EQ(main->sbTN->Width(), 250);
}

// The close: its questions, and what the close removes and keeps.
struct CloseCase {
    const char* what;
    uint8_t changed;
    int count;
    bool saveSucceeds;
    std::vector<int> answers;
    std::vector<std::string> asked;
    int saves;
    bool closes;
};

TEST_F(MainWindow, CloseQuestions) {
    const std::string save = Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2");
    const std::string close = Text("MSG_CLOSE");
    ASSERT_FALSE(close.empty());
    const CloseCase cases[] = {
        {"unchanged album", 0, 5, true, {IDYES}, {close}, 0, true},
        {"changed but empty album", 1, 0, true, {IDYES}, {close}, 0, true},
        {"saved, then quit", 1, 5, true, {IDYES, IDYES}, {save, close}, 1, true},
        {"not saved, then quit", 1, 5, true, {IDNO, IDYES}, {save, close}, 0, true},
        {"saved, then stay", 1, 5, true, {IDYES, IDNO}, {save, close}, 1, false},
        {"no to quit", 0, 5, true, {IDNO}, {close}, 0, false},
        // Only Yes saves or closes: a cancel, or a box that could not show
        // (0, -1), is No.
        {"cancel keeps the window", 0, 5, true, {IDCANCEL}, {close}, 0, false},
        {"failed box keeps the window", 0, 5, true, {0}, {close}, 0, false},
        {"failed box (-1) keeps the window", 0, 5, true, {-1}, {close}, 0, false},
        {"cancelled save question saves nothing", 1, 5, true, {IDCANCEL, IDYES}, {save, close}, 0,
         true},
        {"failed save question saves nothing", 1, 5, true, {0, IDYES}, {save, close}, 0, true},
        // A save that was cancelled or failed keeps the album: no close.
        {"save failed", 1, 5, false, {IDYES}, {save}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        answers = c.answers;
        main->AlbumChanged = c.changed;
        main->count = c.count;
        main->saveSucceeds = c.saveSucceeds;
        main->saves = 0;
        bool canClose = true;
        main->FormCloseQuery(main, canClose);
        EXPECT_EQ(canClose, c.closes);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(main->saves, c.saves);
    }
}

// The close question in the system's own message box, as a user meets it:
// the program's title, the question, its icon and Yes and No; No keeps the
// window, Yes lets it close.
TEST_F(MainWindow, CloseQuestionInTheSystemsMessageBox) {
    Seams().MessageBox = SystemSeams().MessageBox;
    main->Show();
    main->AlbumChanged = 0;
    std::vector<testsupport::BoxContents> seen;
    const auto answer = [&seen](const char* label, int button) {
        return testsupport::DialogUser::Step{label, [](HWND) { return true; },
                                             [&seen, button](HWND box) {
                                                 seen.push_back(testsupport::ReadMessageBox(box));
                                                 testsupport::DialogUser::Press(box, button);
                                                 return std::string();
                                             }};
    };
    testsupport::DialogUser user({answer("No", IDNO), answer("Yes", IDYES)});
    bool canClose = true;
    main->FormCloseQuery(main, canClose);
    EXPECT_FALSE(canClose);
    canClose = false;
    main->FormCloseQuery(main, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    ASSERT_EQ(seen.size(), 2u);
    for (const testsupport::BoxContents& box : seen) {
        EXPECT_EQ(box.caption, Application->Title());
        EXPECT_EQ(box.text, Text("MSG_CLOSE"));
        EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_QUESTION));
        EXPECT_THAT(box.buttons, ::testing::ElementsAre(IDYES, IDNO));
    }
}

TEST_F(MainWindow, CloseRemovesTheWorkFilesSavesThePlaceAndReleasesTheMutex) {
    const std::string dir = ExeDir() + "\\";
    const char* work[] = {"yxv1000.bmp", "yxv1000TN.bmp", "YXV1001.jpg", "yxvtemp"};
    const char* kept[] = {"album.qka", "xyxv.bmp", "temp.yuv"};
    for (auto* f : work)
        ASSERT_TRUE(WriteFileBytes(dir + f, "x"));
    for (auto* f : kept)
        ASSERT_TRUE(WriteFileBytes(dir + f, "x"));
    ASSERT_TRUE(CreateDirectoryA((dir + "yxvfolder").c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteFileBytes(dir + "temp.dvf", "x"));
    main->CaptureWorkFile = dir + "temp.dvf";
    main->Show();
    main->SetBounds(40, 50, 620, 470);
    // The transport window showing, and a file list of the program's own on
    // the clipboard.
    Application->CreateForm(frmAvCtl);
    frmAvCtl->Show();
    ASSERT_TRUE(uitest::PutClipboardText(main->Handle(), "abc"));
    ASSERT_EQ(GetClipboardOwner(), main->Handle());

    EXPECT_TRUE(RunClose());
    EXPECT_FALSE(frmAvCtl->Visible());
    FreeAndNil(frmAvCtl);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(main->Enabled());
    for (auto* f : work)
        EXPECT_FALSE(FileExists(dir + f)) << f;
    for (auto* f : kept)
        EXPECT_TRUE(FileExists(dir + f)) << f;
    EXPECT_TRUE(FileExists(dir + "yxvfolder"));
    EXPECT_FALSE(FileExists(dir + "temp.dvf"));
    EXPECT_FALSE(MutexExists());
    EXPECT_EQ(main->InstanceMutex, nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    std::string ini;
    ASSERT_TRUE(ReadFileBytes(IniPath(), ini));
    EXPECT_NE(ini.find("[frmMain]\r\nTop=50\r\nLeft=40\r\nHeight=470\r\nWidth=620"),
              std::string::npos)
        << ini;

    RemoveDirectoryA((dir + "yxvfolder").c_str());
    for (auto* f : kept)
        DeleteFileA((dir + f).c_str());
}

TEST_F(MainWindow, AFailedSaveAtCloseKeepsTheAlbumFiles) {
    const std::string file = ExeDir() + "\\yxv1000.bmp";
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    main->AlbumChanged = 1;
    main->count = 1;
    main->saveSucceeds = false;
    answers = {IDYES, IDYES};
    EXPECT_FALSE(RunClose());
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(MutexExists());
    DeleteFileA(file.c_str());
}

// ---------------------------------------------------------------------------
// The program's windows

// Frees the windows CreateProgramWindows made, the main window last.
void FreeProgramWindows() {
    FreeAndNil(frmMltImg);
    FreeAndNil(frmImgProp);
    FreeAndNil(frmSSTime);
    FreeAndNil(frmAutoSave);
    FreeAndNil(frmTiView);
    FreeAndNil(frmHTML);
    FreeAndNil(frmMovie);
    FreeAndNil(frmImgFmt);
    FreeAndNil(frmVexilDev);
    FreeAndNil(frmAvCtl);
    FreeAndNil(frmWait);
    FreeAndNil(frmAuto);
    FreeAndNil(frmTitle);
    FreeAndNil(frmViewBtn);
    FreeAndNil(frmView);
    FreeAndNil(frmMain);
    g_Flames = nullptr;
}

TEST(ProgramWindows, SixteenWindowsInTheirOrderTheMainWindowFirst) {
    ASSERT_FALSE(MutexExists());
    Application->Initialize();
    const int before = Screen->FormCount();
    CreateProgramWindows();
    TForm* const expected[] = {frmMain,     frmView,     frmViewBtn, frmTitle, frmAuto, frmWait,
                               frmAvCtl,    frmVexilDev, frmImgFmt,  frmMovie, frmHTML, frmTiView,
                               frmAutoSave, frmSSTime,   frmImgProp, frmMltImg};
    const char* names[] = {"frmMain",     "frmView",   "frmViewBtn", "frmTitle",
                           "frmAuto",     "frmWait",   "frmAvCtl",   "frmVexilDev",
                           "frmImgFmt",   "frmMovie",  "frmHTML",    "frmTiView",
                           "frmAutoSave", "frmSSTime", "frmImgProp", "frmMltImg"};
    ASSERT_EQ(Screen->FormCount(), before + 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(expected[i], nullptr);
        EXPECT_EQ(Screen->Forms(before + i), expected[i]);
        EXPECT_EQ(expected[i]->Name, names[i]);
        EXPECT_FALSE(expected[i]->Visible());
    }
    EXPECT_EQ(Application->MainForm(), frmMain);
    EXPECT_NE(g_Profile, nullptr);
    EXPECT_NE(g_Lang, nullptr);
    EXPECT_NE(g_ImageOpe, nullptr);
    EXPECT_EQ(g_ImageOpe->NotifyWindow(), frmMain->Handle());
    // The album list on the thumbnail area, and what the progress window guards.
    ASSERT_NE(g_Flames, nullptr);
    EXPECT_EQ(g_Flames->scrollBox, frmMain->sbTN);
    EXPECT_EQ(g_Flames->PopupMenu, frmMain->pmMain);
    EXPECT_EQ(g_Flames->PropItem, frmMain->pmProp);
    EXPECT_EQ(g_Flames->BackPicture, frmMain->imgBack->Picture());
    EXPECT_EQ(frmWait->GuardedWindows[TfrmWait::gwAvCtl](), frmAvCtl);
    EXPECT_EQ(frmWait->GuardedWindows[TfrmWait::gwView](), frmView);
    EXPECT_EQ(frmWait->GuardedWindows[TfrmWait::gwMain](), frmMain);
    EXPECT_EQ(frmWait->GuardedWindows[TfrmWait::gwVexilDev](), frmVexilDev);
    EXPECT_EQ(frmWait->GuardedWindows[TfrmWait::gwMltImg](), frmMltImg);
    frmMain->DiagnosticFlag = 1;
    EXPECT_TRUE(frmWait->DiagnosticModel());
    frmMain->DiagnosticFlag = 0;
    EXPECT_FALSE(frmWait->DiagnosticModel());

    FreeProgramWindows();
    EXPECT_FALSE(MutexExists());
}

// ---------------------------------------------------------------------------
// The texts of every window fit their places, in the user's language

std::string Where(TControl* c) {
    std::string path = c->Name;
    for (TWinControl* p = c->Parent(); p; p = p->Parent())
        path = p->Name + "." + path;
    return path;
}

// What a control's caption needs: its text's rectangle in the parent's
// coordinates, and whether the control holds it whole. Empty when the
// control shows no caption of its own.
struct CaptionPlace {
    bool shown = false;
    RECT text{};
    bool fits = true;
    int needed = 0;
};

CaptionPlace PlaceOfCaption(TControl* c) {
    CaptionPlace p;
    const std::string text = c->Caption();
    if (text.empty())
        return p;
    const int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    auto centred = [&](int tw) { return RECT{l + (w - tw) / 2, t, l + (w + tw) / 2, t + h}; };
    if (auto* label = dynamic_cast<TLabel*>(c)) {
        const UINT flags = (label->WordWrap() ? DT_WORDBREAK : DT_SINGLELINE) |
                           (label->ShowAccelChar ? 0u : UINT(DT_NOPREFIX));
        const SIZE s = TextSize(label->Font()->Handle(), text, flags, label->WordWrap() ? w : 0);
        p.needed = s.cx;
        // A wrapped caption must also keep its last line inside.
        p.fits = s.cx <= w && (!label->WordWrap() || s.cy <= h);
        const int tw = std::min<int>(s.cx, w);
        p.text = label->Alignment() == taRightJustify ? RECT{l + w - tw, t, l + w, t + h}
                 : label->Alignment() == taCenter     ? centred(tw)
                                                      : RECT{l, t, l + tw, t + h};
    } else if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) {
        const SIZE s = TextSize(WindowFont(static_cast<TWinControl*>(c)->Handle()), text,
                                DT_SINGLELINE);
        p.needed = GlyphSpace() + s.cx;
        p.fits = p.needed <= w;
        p.text = RECT{l + GlyphSpace(), t, l + std::min(p.needed, w), t + h};
    } else if (dynamic_cast<TButton*>(c)) {
        const SIZE s = TextSize(WindowFont(static_cast<TWinControl*>(c)->Handle()), text,
                                DT_SINGLELINE);
        p.needed = s.cx + ButtonTextMargin;
        p.fits = p.needed <= w;
        p.text = centred(std::min<int>(s.cx, w));
    } else if (auto* group = dynamic_cast<TGroupBox*>(c)) {
        const SIZE s = TextSize(group->Font()->Handle(), text, DT_SINGLELINE);
        p.needed = s.cx + 16;
        p.fits = p.needed <= w;
        p.text = RECT{l + 8, t, l + std::min(p.needed, w) - 8, t + s.cy};
    } else {
        return p;
    }
    p.shown = true;
    return p;
}

// Every fault of one form's layout: a control past its parent's client area,
// a caption wider than its control or covered by a windowed sibling, a radio
// group's item that does not fit (its items are system buttons, checked as a
// dialog's are), and the form's own scroll bars.
void CheckLayout(TWinControl* parent, std::vector<std::string>& faults) {
    auto fault = [&faults](const std::string& text) { faults.push_back(text); };
    auto* form = dynamic_cast<TForm*>(parent);
    if (form) {
        if (form->HorzScrollBar()->IsScrollBarVisible())
            fault(form->Name + ": horizontal scroll bar");
        if (form->VertScrollBar()->IsScrollBarVisible())
            fault(form->Name + ": vertical scroll bar");
    }
    // The contents of a scroll box move inside it; only a form must hold its own.
    const bool scrolled = !form && dynamic_cast<TScrollingWinControl*>(parent);
    const int cw = parent->ClientWidth(), ch = parent->ClientHeight();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (!scrolled && c->Align() == alNone &&
            (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > cw ||
             c->Top() + c->Height() > ch))
            fault(Where(c) + " (" + std::to_string(c->Left()) + "," + std::to_string(c->Top()) +
                  " " + std::to_string(c->Width()) + "x" + std::to_string(c->Height()) +
                  ") reaches past the client area " + std::to_string(cw) + "x" +
                  std::to_string(ch));
        const CaptionPlace place = PlaceOfCaption(c);
        if (place.shown && !place.fits)
            fault(Where(c) + ": caption \"" + c->Caption() + "\" needs " +
                  std::to_string(place.needed) + " pixels, the control is " +
                  std::to_string(c->Width()));
        for (int k = 0; place.shown && k < parent->ControlCount(); ++k) {
            TControl* other = parent->Controls(k);
            RECT box{other->Left(), other->Top(), other->Left() + other->Width(),
                     other->Top() + other->Height()},
                cut;
            if (other != c && other->Visible() && other->IsWindowed() &&
                IntersectRect(&cut, &place.text, &box))
                fault(Where(c) + ": caption \"" + c->Caption() + "\" (" +
                      std::to_string(place.text.left) + ".." + std::to_string(place.text.right) +
                      ") is covered by " + other->Name + " (" + std::to_string(box.left) + ".." +
                      std::to_string(box.right) + ")");
        }
        if (auto* group = dynamic_cast<TRadioGroup*>(c))
            CheckChildWindowTexts(group->Handle(), Where(c), faults);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            CheckLayout(w, faults);
    }
}

// Every window the program makes, shown in the user's language (the run's
// locale picks it): no form grows scroll bars, no control reaches past its
// parent, every caption fits its control in the control's own font and no
// other control covers it.
TEST(ProgramWindowTexts, EveryCaptionFitsItsPlaceAndNoWindowScrolls) {
    ASSERT_FALSE(MutexExists());
    Application->Initialize();
    CreateProgramWindows();
    ASSERT_NE(g_Lang, nullptr);
    if (const char* expected = std::getenv("QUILLON_EXPECT_LANGUAGE")) {
        ASSERT_EQ(g_Lang->Language(), std::atoi(expected));
    }
    TForm* const forms[] = {frmMain,  frmView,     frmViewBtn, frmTitle,  frmAuto,     frmWait,
                            frmAvCtl, frmVexilDev, frmImgFmt,  frmMovie,  frmHTML,     frmTiView,
                            frmAutoSave, frmSSTime, frmImgProp, frmMltImg};
    std::vector<std::string> faults;
    for (TForm* form : forms) {
        SCOPED_TRACE(form->Name);
        // The main window takes its texts, the Title Image dialog makes its
        // drive box and the About window places its OK bar when they show;
        // the others have theirs from their creation and are shown without
        // their show handlers (which would start the devices or the progress
        // window's work).
        const bool ownShow = form == frmMain || form == frmTiView || form == frmTitle;
        if (ownShow)
            form->Show();
        else
            ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
        Application->ProcessMessages();
        // QUILLON_SHOW_MS: each window stays that long on the screen (to look
        // at it on a display).
        if (const char* show = std::getenv("QUILLON_SHOW_MS"))
            WaitPumping(static_cast<DWORD>(std::atoi(show)));
        CheckLayout(form, faults);
        if (form == frmTiView || form == frmTitle)
            form->Close();
        else if (ownShow)
            form->Hide();
        else
            ShowWindow(form->Handle(), SW_HIDE);
    }
    EXPECT_THAT(faults, ::testing::IsEmpty())
        << "language " << g_Lang->Language() << ":\n" << ::testing::PrintToString(faults);
    FreeProgramWindows();
    EXPECT_FALSE(MutexExists());
}

// ---------------------------------------------------------------------------
// A second start of the real program

std::string ProgramPath() {
    return testsupport::HostPath(QUILLON_EXE);
}

using uitest::Start;

// The process's exit code once it has ended by itself (bounded: a program
// that stays up fails the test instead of hanging it).
DWORD AwaitExit(PROCESS_INFORMATION& pi) {
    DWORD code = 1;
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, INFINITE);
        code = 99;
    } else {
        GetExitCodeProcess(pi.hProcess, &code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Polls a condition every 50 ms, at most 20 s.
template <class F> bool Eventually(F cond) {
    for (int i = 0; i < 400 && !cond(); ++i)
        Sleep(50);
    return cond();
}

struct WindowSearch {
    DWORD pid;
    const char* cls;
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND h, LPARAM l) {
    auto* s = reinterpret_cast<WindowSearch*>(l);
    DWORD owner = 0;
    GetWindowThreadProcessId(h, &owner);
    char cls[64] = {}, text[256] = {};
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    if (owner == s->pid && IsWindowVisible(h) && std::string(text) == s->caption &&
        (!*s->cls || std::string(cls) == s->cls)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the process with that class ("" any) and
// caption.
HWND FindProcessWindow(DWORD pid, const char* className, const char* caption) {
    WindowSearch s{pid, className, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool AnyWorkFile(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\yxv*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

BOOL CALLBACK CountCell(HWND h, LPARAM l) {
    RECT r;
    GetWindowRect(h, &r);
    if (IsWindowVisible(h) && r.right - r.left == IFlames::CellWidth &&
        r.bottom - r.top == IFlames::CellHeight)
        ++*reinterpret_cast<int*>(l);
    return TRUE;
}

// The thumbnail cells a window shows (visible child windows of a cell's size).
int CountVisibleCells(HWND window) {
    int n = 0;
    EnumChildWindows(window, CountCell, reinterpret_cast<LPARAM>(&n));
    return n;
}

TEST(SecondInstance, EndsAtOnceWithCodeZero) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, InstanceMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(Start(ProgramPath(), "C:\\nothing.qka", pi)) << ProgramPath();
    // A program that went on to show its window would not end by itself.
    EXPECT_EQ(AwaitExit(pi), 0u);
    CloseHandle(mutex);
}

// The real program in a folder of its own, started with a picture on its
// command line; the picture becomes the album's first (a changed album).
struct ProgramRun {
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
    std::string exe, picture;
};

void StartProgramWithAPicture(const TempDir& dir, ProgramRun& run) {
    run.exe = dir / "quillon.exe";
    ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), run.exe.c_str(), FALSE));
    for (const char* f : {"xqw40.sty", "xqw40.cpt", "qln10_e.dat", "qln10_j.dat", "qln10_m.dat"})
        ASSERT_TRUE(CopyFileA((ExeDir() + "\\" + f).c_str(), (dir / f).c_str(), FALSE));
    run.picture = dir / "a picture.bmp";
    ASSERT_TRUE(WriteFileBytes(run.picture, SmallBmp()));
    ASSERT_TRUE(Start(run.exe, "\"" + run.picture + "\"", run.process));
    EXPECT_TRUE(Eventually([&] {
        return (run.main = FindProcessWindow(run.process.dwProcessId, "", "Image Quillon")) !=
               nullptr;
    }));
    // The command-line file becomes the album's first picture, shown as a
    // cell of the thumbnail grid.
    EXPECT_TRUE(Eventually([&] { return AnyWorkFile(dir.Path()); }));
    EXPECT_TRUE(Eventually([&] { return run.main && CountVisibleCells(run.main) == 1; }));
}

// What the real program leaves when it has closed: it ended by itself with
// code 0, released its one-instance lock, removed its work files and saved
// its window's place.
void ExpectClosed(const TempDir& dir, PROCESS_INFORMATION& process) {
    EXPECT_EQ(AwaitExit(process), 0u);
    EXPECT_FALSE(MutexExists());
    EXPECT_FALSE(AnyWorkFile(dir.Path()));
    std::string ini;
    ASSERT_TRUE(ReadFileBytes(dir / "xqw40.ini", ini));
    EXPECT_NE(ini.find("[frmMain]\r\nTop="), std::string::npos) << ini;
}

// The real program from a folder of its own: it opens the quoted file named on
// its command line, turns a second start away, asks before it closes, and
// leaves its place and no work file behind.
TEST(Program, StartOpenRefuseASecondStartAndClose) {
    ASSERT_FALSE(MutexExists());
    TempDir dir;
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(StartProgramWithAPicture(dir, run));
    PROCESS_INFORMATION& first = run.process;
    const std::string& exe = run.exe;
    const std::string& picture = run.picture;
    HWND main = run.main;
    EXPECT_TRUE(MutexExists());

    PROCESS_INFORMATION second;
    ASSERT_TRUE(Start(exe, "", second));
    EXPECT_EQ(AwaitExit(second), 0u);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    if (main) {
        // The picture changed the album: No to saving it, then Yes to closing.
        PostMessageA(main, WM_CLOSE, 0, 0);
        HWND previous = nullptr;
        for (int answer : {IDNO, IDYES}) {
            HWND box = nullptr;
            EXPECT_TRUE(Eventually([&] {
                box = FindProcessWindow(first.dwProcessId, "#32770", "Image Quillon");
                return box != nullptr && box != previous;
            }));
            if (box)
                PostMessageA(box, WM_COMMAND, answer, 0);
            previous = box;
        }
    }
    ExpectClosed(dir, first);
    EXPECT_TRUE(FileExists(picture));
}

// A message sent as Wine's wineboot sends the session's end, the program's
// boxes answered meanwhile with the buttons given, in order.
struct Answers {
    bool agreed = true;             // every answer was TRUE
    std::vector<std::string> asked; // the boxes' texts
};

Answers SendToEveryWindow(DWORD pid, UINT msg, WPARAM wParam, std::vector<int> buttons) {
    Answers a;
    HWND previous = nullptr;
    const testsupport::WindowAnswers w = testsupport::SendToProcessWindows(pid, msg, wParam, [&] {
        HWND box = FindProcessWindow(pid, "#32770", "Image Quillon");
        if (box && box != previous) {
            a.asked.push_back(testsupport::ReadMessageBox(box).text);
            // A question too many is answered No (the answer that keeps all).
            PostMessageA(box, WM_COMMAND, buttons.empty() ? IDNO : buttons.front(), 0);
            if (!buttons.empty())
                buttons.erase(buttons.begin());
            previous = box;
        }
    });
    EXPECT_GT(w.sent, 2); // the forms and the application window
    EXPECT_EQ(w.pending, 0) << "not every window answered";
    a.agreed = w.agreed;
    return a;
}

// The session's end with a changed album, asked of the real program as
// wineboot asks it: the close's questions come, once; No to quitting refuses
// the end and keeps the program and its album. Agreed to, the end leaves no
// work file by the time the program has answered it (the process may be
// ended then), and the program ends by itself.
TEST(Program, TheSessionsEndAsksAndClosesAsACloseDoes) {
    ASSERT_FALSE(MutexExists());
    TempDir dir;
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(StartProgramWithAPicture(dir, run));
    const DWORD pid = run.process.dwProcessId;
    MLang texts;
    texts.SetLanguage();
    ASSERT_TRUE(texts.LoadCaptions(dir / "xqw40.cpt"));
    const std::vector<std::string> questions = {
        texts.GetText("MSG_SAVE1") + "\n" + texts.GetText("MSG_SAVE2"), texts.GetText("MSG_CLOSE")};

    const Answers refused = SendToEveryWindow(pid, WM_QUERYENDSESSION, 0, {IDNO, IDNO});
    EXPECT_FALSE(refused.agreed);
    EXPECT_EQ(refused.asked, questions);
    EXPECT_THAT(SendToEveryWindow(pid, WM_ENDSESSION, FALSE, {}).asked, ::testing::IsEmpty());
    EXPECT_EQ(WaitForSingleObject(run.process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(AnyWorkFile(dir.Path()));
    EXPECT_EQ(CountVisibleCells(run.main), 1);

    const Answers agreed = SendToEveryWindow(pid, WM_QUERYENDSESSION, 0, {IDNO, IDYES});
    EXPECT_TRUE(agreed.agreed);
    EXPECT_EQ(agreed.asked, questions);
    EXPECT_THAT(SendToEveryWindow(pid, WM_ENDSESSION, TRUE, {}).asked, ::testing::IsEmpty());
    EXPECT_FALSE(AnyWorkFile(dir.Path()));
    ExpectClosed(dir, run.process);
}

} // namespace
