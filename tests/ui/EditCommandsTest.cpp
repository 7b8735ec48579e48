// The main window's import and edit commands under Wine: list loading, the
// limit box, the clipboard (the real one), delete, new, the selection
// commands, the import dialogs and their remembered folders, and the
// overwrite and selection questions.
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"
#include "UserInput.h"

#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "ui/AvCtl.h"
#include "ui/Dragdrop.h"
#include "ui/Dropsub.h"
#include "ui/ImgFmt.h"
#include "ui/ImgProp.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using uitest::Box;
using uitest::FileExists;
using uitest::SmallBmp;

namespace {

using uitest::Text;

using TEditMain = uitest::TObservedMain;

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        uitest::ScriptBoxes(boxes, answers, {IDYES, true});
        Seams().ExecuteDialog = [this](TCommonDialog& d) {
            auto& open = dynamic_cast<TOpenDialog&>(d);
            dialogFolders.push_back(open.InitialDir);
            dialogFilters.push_back(open.Filter);
            if (chosen.empty())
                return false;
            open.Files()->Clear();
            for (auto& f : chosen)
                open.Files()->Add(f);
            open.FileName = chosen.front();
            return true;
        };
        uitest::StartAlbumWindow(main);
    }
    void TearDown() override { uitest::EndAlbumWindow(main); }

    // A picture file in the test's folder, w pixels wide (the width tells the
    // pictures apart in the album).
    std::string Picture(const std::string& name, int width) {
        const std::string path = dir / name;
        EXPECT_TRUE(WriteFileBytes(path, SmallBmp(width, 2)));
        return path;
    }
    std::vector<std::string> Pictures(int first, int n) {
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i)
            files.push_back(Picture("p" + std::to_string(first + i) + ".bmp", first + i));
        return files;
    }
    std::vector<int> Widths() const { return uitest::AlbumWidths(); }
    void Select(std::initializer_list<int> indexes) { uitest::SelectOnly(indexes); }
    // Album items without pictures behind them (fast fillers for the limit).
    void FillTo(int n) { uitest::FillAlbumTo(n); }
    static void PutFileList(const std::vector<std::string>& names) { uitest::PutFileList(names); }
    // The clipboard's file list, read back with the shell's own calls.
    static std::vector<std::string> ClipboardFiles() {
        std::vector<std::string> names;
        if (!OpenClipboard(nullptr))
            return names;
        if (auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
            const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char name[MAX_PATH] = {};
                DragQueryFileA(drop, i, name, MAX_PATH);
                names.push_back(name);
            }
        }
        CloseClipboard();
        return names;
    }

    TSeamScope seams;
    TempDir dir;
    std::vector<Box> boxes;
    std::vector<int> answers;
    std::vector<std::string> chosen, dialogFolders, dialogFilters;
    TEditMain* main = nullptr;
};

TEST(EditHelpers, NamesSortByteWiseUpperCaseFirst) {
    EXPECT_EQ(SortedNames({"b.jpg", "A.jpg", "a.jpg"}),
              (std::vector<std::string>{"A.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(SortedNames({"x", "", "x", "\xE9"}),
              (std::vector<std::string>{"", "x", "x", "\xE9"}));
    EXPECT_TRUE(SortedNames({}).empty());
    EXPECT_EQ(ReadDroppedFiles(nullptr), 0);
}

TEST(EditHelpers, ImportFolderRule) {
    TempDir d;
    EXPECT_EQ(ImportFolder(d.Path(), "C:\\Desk"), d.Path());
    EXPECT_EQ(ImportFolder(d / "removed", "C:\\Desk"), "");
    EXPECT_EQ(ImportFolder("", "C:\\Desk"), "C:\\Desk");
}

TEST(EditHelpers, WriteReplacingKeepsTheOldFileUntilTheNewOneIsWritten) {
    TempDir d;
    const std::string target = d / "old.jpg";
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    std::string seen;
    // A writer that fails leaves the old file and no partial file.
    EXPECT_FALSE(WriteReplacing(target, [&](const std::string& path) {
        seen = path;
        WriteFileBytes(path, "part");
        return false;
    }));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(target, text));
    EXPECT_EQ(text, "old");
    EXPECT_FALSE(FileExists(seen));
    // The writer works beside the target, with its extension.
    EXPECT_EQ(FileName(seen).GetDir(), d.Path());
    EXPECT_EQ(FileName(seen).GetExt(), "jpg");
    // A read-only target is replaced by what was written.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(WriteReplacing(
        target, [&](const std::string& path) { return WriteFileBytes(path, "new"); }));
    ASSERT_TRUE(ReadFileBytes(target, text));
    EXPECT_EQ(text, "new");
    // A new file, where there was none.
    EXPECT_TRUE(WriteReplacing(d / "fresh.bmp",
                               [&](const std::string& path) { return WriteFileBytes(path, "x"); }));
    EXPECT_TRUE(FileExists(d / "fresh.bmp"));
}

TEST_F(EditCommands, ListsLoadSortedAndSkipUnreadableFiles) {
    // Byte order: upper case first.
    main->LoadFileList({Picture("b.bmp", 3), Picture("C.bmp", 1), Picture("a.bmp", 2)}, 0);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(frmWait->IsShowing());
    // The third of four is unreadable: the fourth takes its place.
    const std::string bad = dir / "p6.bmp";
    ASSERT_TRUE(WriteFileBytes(bad, "not a picture"));
    main->LoadFileList({Picture("p4.bmp", 4), Picture("p5.bmp", 5), bad, Picture("p7.bmp", 7)},
                       g_Flames->count);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    for (int i = 0; i < g_Flames->count; ++i) {
        EXPECT_TRUE(FileExists(g_Flames->Item(i)->albumFile)) << i;
        EXPECT_EQ(g_Flames->Cell(i)->number, i + 1);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(main->AlbumChanged, 1);
    // An empty list loads nothing.
    main->LoadFileList({}, g_Flames->count);
    EXPECT_EQ(g_Flames->count, 6);
}

TEST_F(EditCommands, StopEndsTheLoadAfterTheCurrentFile) {
    main->Added = [](int) { frmWait->btnAbort->Click(); };
    main->LoadFileList(Pictures(1, 3), 0);
    EXPECT_EQ(Widths(), (std::vector<int>{1}));
    EXPECT_FALSE(frmWait->IsShowing());
}

using uitest::CloseCounter;

// The user's close requests on the progress window while a load runs: Alt+F4
// typed on the keyboard, the system's close command, a close message from
// outside. The window stays, the main window stays disabled, the load goes on,
// and Stop still ends it.
TEST_F(EditCommands, AUserCloseRequestLeavesTheProgressWindowUp) {
    const struct {
        const char* name;
        std::function<void(HWND)> request;
    } cases[] = {
        {"Alt+F4",
         [](HWND wait) {
             // The keys go to the active window: the progress window.
             SetForegroundWindow(wait);
             ASSERT_EQ(GetForegroundWindow(), wait);
             using testsupport::KeyInput;
             EXPECT_EQ(testsupport::SendUserInput({KeyInput(VK_MENU, true), KeyInput(VK_F4, true),
                                                   KeyInput(VK_F4, false),
                                                   KeyInput(VK_MENU, false)}),
                       4u);
         }},
        {"system close command",
         [](HWND wait) { PostMessageA(wait, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"close message", [](HWND wait) { PostMessageA(wait, WM_CLOSE, 0, 0); }},
    };
    std::vector<int> loaded;
    int first = 10; // two digits: the names sort as the numbers
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND wait = frmWait->Handle();
        CloseCounter closes(wait);
        std::vector<bool> showing, mainEnabled;
        int added = 0;
        main->Added = [&](int) {
            if (++added == 1) {
                c.request(wait);
                Application->ProcessMessages();
            }
            showing.push_back(frmWait->IsShowing() && IsWindowVisible(wait));
            mainEnabled.push_back(IsWindowEnabled(main->Handle()) != FALSE);
            if (added == 3)
                frmWait->btnAbort->Click();
        };
        main->LoadFileList(Pictures(first, 4), g_Flames->count);
        main->Added = nullptr;
        EXPECT_EQ(closes.Count(), 1); // the request reached the window
        loaded.insert(loaded.end(), {first, first + 1, first + 2});
        EXPECT_EQ(Widths(), loaded);
        EXPECT_EQ(showing, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(mainEnabled, (std::vector<bool>{false, false, false}));
        EXPECT_FALSE(IsWindowVisible(wait));
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        first += 10;
    }
}

// Close requests from outside while a load runs, to the disabled main window
// (another program's close message) or to the program's hidden window (as a
// task ender sends one to every window): nothing is asked, the progress
// window stays, the main window stays disabled and every picture arrives; the
// session's end is refused meanwhile. Once the load is over, a close asks as
// before. (The system's close command to a disabled window is dropped by the
// system before it becomes a close message, so it would test nothing here.)
TEST_F(EditCommands, ACloseRequestFromOutsideWaitsForTheLoad) {
    const struct {
        const char* name;
        std::function<HWND()> target;
        UINT msg;
        WPARAM wParam;
    } cases[] = {
        {"close message", [this] { return main->Handle(); }, WM_CLOSE, 0},
        {"close message to the program", [] { return Application->Handle(); }, WM_CLOSE, 0},
    };
    // A question, if one came, keeps the album and the program.
    answers.assign(8, IDNO);
    std::vector<int> loaded;
    int first = 10; // two digits: the names sort as the numbers
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND target = c.target();
        CloseCounter closes(target);
        std::vector<bool> showing, mainEnabled;
        std::vector<LRESULT> sessionEnd;
        int added = 0;
        main->Added = [&](int) {
            if (++added == 1) {
                PostMessageA(target, c.msg, c.wParam, 0);
                Application->ProcessMessages();
                for (HWND h : {main->Handle(), Application->Handle()})
                    sessionEnd.push_back(SendMessageA(h, WM_QUERYENDSESSION, 0, 0));
            }
            showing.push_back(frmWait->IsShowing() && IsWindowVisible(frmWait->Handle()));
            mainEnabled.push_back(IsWindowEnabled(main->Handle()) != FALSE);
        };
        main->LoadFileList(Pictures(first, 4), g_Flames->count);
        main->Added = nullptr;
        EXPECT_EQ(closes.Count() + closes.Commands(), 1); // the request reached the window
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        boxes.clear();
        EXPECT_EQ(sessionEnd, (std::vector<LRESULT>{FALSE, FALSE}));
        loaded.insert(loaded.end(), {first, first + 1, first + 2, first + 3});
        EXPECT_EQ(Widths(), loaded);
        EXPECT_EQ(showing, (std::vector<bool>{true, true, true, true}));
        EXPECT_EQ(mainEnabled, (std::vector<bool>{false, false, false, false}));
        EXPECT_FALSE(IsWindowVisible(frmWait->Handle()));
        EXPECT_TRUE(IsWindowEnabled(main->Handle()));
        EXPECT_TRUE(IsWindowVisible(main->Handle()));
        first += 10;
    }
    // The work is over: the session's end is no longer held back but asked
    // as a close asks, to save (No) and to close (No, which refuses it), and
    // only by the main window; a close message asks the same.
    answers = {IDNO, IDNO};
    EXPECT_EQ(SendMessageA(main->Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_NE(SendMessageA(Application->Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);
    const std::vector<std::string> asked = {Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2"),
                                            Text("MSG_CLOSE")};
    EXPECT_EQ(uitest::BoxTexts(boxes), asked);
    boxes.clear();
    answers = {IDNO, IDNO};
    PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(uitest::BoxTexts(boxes), asked);
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
}

// A close request from outside to the main window under a modal dialog of the
// program (Image Format): refused, nothing asked; the dialog ends as its user
// ends it, and the main window is enabled again.
TEST_F(EditCommands, ACloseRequestFromOutsideWaitsForAModalDialog) {
    main->LoadFileList(Pictures(1, 1), 0);
    ASSERT_EQ(main->AlbumChanged, 1);
    answers.assign(4, IDNO);
    auto* format = new TfrmImgFmt(Application);
    format->FormCreate(format);
    bool mainEnabled = true, sessionEnd = true;
    int closes = -1;
    Seams().ModalLoop = [&](TForm& f) {
        CloseCounter counter(main->Handle());
        PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
        Application->ProcessMessages();
        closes = counter.Count() + counter.Commands();
        sessionEnd = SendMessageA(main->Handle(), WM_QUERYENDSESSION, 0, 0) != FALSE;
        mainEnabled = IsWindowEnabled(main->Handle()) != FALSE;
        static_cast<TfrmImgFmt&>(f).btnCancel->Click();
    };
    format->ResetDefaults();
    format->OrigWidth = 640;
    format->OrigHeight = 480;
    format->ShowModal();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_FALSE(mainEnabled);
    EXPECT_FALSE(sessionEnd);
    EXPECT_TRUE(format->Cancelled);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
    FreeAndNil(format);
}

TEST_F(EditCommands, TheLimitBoxEndsTheLoadAt200) {
    FillTo(199);
    main->LoadFileList(Pictures(1, 3), g_Flames->count);
    EXPECT_EQ(g_Flames->count, 200);
    EXPECT_EQ(g_Flames->Item(199)->width, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("MSG_FRMOVER1") + "200" + Text("MSG_FRMOVER2"));
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_FALSE(frmWait->IsShowing());
    EXPECT_EQ(frmWait->StopFlag, 1);
    // Import Image at 200: the box, and no dialog.
    boxes.clear();
    main->mnuImgOpen->Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(dialogFolders.empty());
    // A paste that would bring the album to 201: the box, nothing inserted.
    g_Flames->RemoveLast();
    boxes.clear();
    PutFileList(Pictures(1, 2));
    main->mnuPaste->Click();
    EXPECT_EQ(g_Flames->count, 199);
    EXPECT_EQ(boxes.size(), 1u);
    // Exactly 200 fits.
    g_Flames->RemoveLast();
    boxes.clear();
    main->mnuPaste->Click();
    EXPECT_EQ(g_Flames->count, 200);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommands, PasteIntoASelectionShiftsTheItemsAfterIt) {
    main->LoadFileList(Pictures(1, 6), 0);
    Select({2, 3});
    PutFileList({Picture("x.bmp", 12), Picture("w.bmp", 11)});
    main->AlbumChanged = 0;
    main->mnuPaste->Click();
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 11, 12, 3, 4, 5, 6}));
    EXPECT_EQ(main->AlbumChanged, 1);
    // Every item has files of its own.
    for (int i = 0; i < g_Flames->count; ++i)
        for (int j = i + 1; j < g_Flames->count; ++j)
            EXPECT_STRNE(g_Flames->Item(i)->albumFile, g_Flames->Item(j)->albumFile);
    // Nothing selected: at the end; a name that makes no picture is skipped
    // and leaves no slot behind.
    Select({});
    PutFileList({Picture("y.bmp", 13), dir / "missing.bmp"});
    main->mnuPaste->Click();
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 11, 12, 3, 4, 5, 6, 13}));
    // Into a selection again, with one of two names unreadable: no empty slot.
    Select({0});
    const std::string bad = dir / "bad.bmp";
    ASSERT_TRUE(WriteFileBytes(bad, "no picture"));
    PutFileList({bad, Picture("z.bmp", 14)});
    main->mnuPaste->Click();
    EXPECT_EQ(Widths(), (std::vector<int>{14, 1, 2, 11, 12, 3, 4, 5, 6, 13}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommands, CopyCutAndPasteThroughTheClipboard) {
    main->LoadFileList(Pictures(1, 3), 0);
    Select({0, 2});
    const std::string first = g_Flames->Item(0)->albumFile;
    const std::string third = g_Flames->Item(2)->albumFile;
    main->AlbumChanged = 0;

    // Copy: the list on the clipboard, the album as it was.
    main->mnuCopy->Click();
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{first, third}));
    EXPECT_EQ(GetClipboardOwner(), main->Handle());
    EXPECT_EQ(g_Flames->count, 3);
    EXPECT_EQ(main->AlbumChanged, 0);

    // The block: header, paths with their zeros, one more zero.
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto block = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 2u * MAX_PATH + 22u);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    const auto* header = reinterpret_cast<const DROPFILES*>(bytes);
    EXPECT_EQ(header->pFiles, 20u);
    EXPECT_EQ(header->fWide, 0);
    const std::string list(bytes + 20, first.size() + third.size() + 3);
    EXPECT_EQ(list, first + '\0' + third + '\0' + '\0');
    GlobalUnlock(block);
    CloseClipboard();

    // Cut: the list on the clipboard, the items gone, their files kept.
    main->mnuCut->Click();
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{first, third}));
    EXPECT_EQ(Widths(), (std::vector<int>{2}));
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(third));
    EXPECT_EQ(main->AlbumChanged, 1);
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Paste with nothing selected: back at the end.
    Select({});
    main->mnuPaste->Click();
    EXPECT_EQ(Widths(), (std::vector<int>{2, 1, 3}));
}

TEST_F(EditCommands, CutRemovesNothingWhenNoListReachesTheClipboard) {
    main->LoadFileList(Pictures(1, 2), 0);
    // A capture picture whose conversion fails is not listed; with nothing
    // else selected there is no list, and nothing leaves the album.
    AlbumItem* item = g_Flames->Item(1);
    const std::string real = item->albumFile;
    std::strcpy(item->albumFile, (dir / "gone.yuv").c_str());
    item->formatCode = FormatYuv;
    g_FileWaitLimitMs = 100;
    Select({1});
    main->AlbumChanged = 0;
    main->mnuCut->Click();
    g_FileWaitLimitMs = 10000;
    EXPECT_EQ(g_Flames->count, 2);
    EXPECT_EQ(main->AlbumChanged, 0);
    EXPECT_TRUE(ClipboardFiles().empty());
    std::strcpy(item->albumFile, real.c_str());
}

TEST_F(EditCommands, DeleteAsksWithTheCountAndRemovesTheFiles) {
    main->LoadFileList(Pictures(1, 4), 0);
    Select({0, 1, 3});
    std::vector<std::string> files;
    for (int i : {0, 1, 3})
        files.push_back(g_Flames->Item(i)->albumFile);
    main->AlbumChanged = 0;
    answers = {IDNO};
    main->mnuDelete->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("MSG_DEL1") + "3" + Text("MSG_DEL2"));
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(g_Flames->count, 4);
    EXPECT_EQ(main->AlbumChanged, 0);

    main->mnuCopy->Click();
    answers = {IDYES};
    main->mnuDelete->Click();
    EXPECT_EQ(Widths(), (std::vector<int>{3}));
    for (auto& f : files)
        EXPECT_FALSE(FileExists(f)) << f;
    EXPECT_EQ(main->AlbumChanged, 1);
    // The list that named them is gone from the clipboard.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

    // Nothing selected: no question.
    Select({});
    boxes.clear();
    main->mnuDelete->Click();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommands, SelectAllInverseAndTheSelectionQuestion) {
    EXPECT_FALSE(main->EnsureSelection());
    EXPECT_TRUE(boxes.empty());
    main->LoadFileList(Pictures(1, 3), 0);
    Select({1});
    EXPECT_TRUE(main->EnsureSelection());
    main->mnuInv->Click();
    EXPECT_EQ(g_Flames->selectedCount, 2);
    EXPECT_EQ(g_Flames->firstSelected, 0);
    EXPECT_EQ(g_Flames->lastSelected, 2);
    Select({});
    answers = {IDNO};
    EXPECT_FALSE(main->EnsureSelection());
    EXPECT_EQ(g_Flames->selectedCount, 0);
    answers = {IDYES};
    EXPECT_TRUE(main->EnsureSelection());
    EXPECT_EQ(g_Flames->selectedCount, 3);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text("MSG_NOSELECT1") + "\n" + Text("MSG_NOSELECT2"));
    Select({});
    main->mnuAllSel->Click();
    EXPECT_EQ(g_Flames->selectedCount, 3);
}

TEST_F(EditCommands, OverwriteQuestion) {
    const std::string file = dir / "out.jpg";
    EXPECT_TRUE(main->ConfirmOverwrite(dir / "none.jpg"));
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(WriteFileBytes(file, "old"));
    answers = {IDNO};
    EXPECT_FALSE(main->ConfirmOverwrite(file));
    answers = {IDYES};
    EXPECT_TRUE(main->ConfirmOverwrite(file));
    // The old file stays until the new one is written.
    EXPECT_TRUE(FileExists(file));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2"));
    // A read-only file can be replaced.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
    answers = {IDYES};
    EXPECT_TRUE(main->ConfirmOverwrite(file));
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    boxes.pop_back();
    // A file another program holds open without sharing: the error box.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    answers = {IDYES};
    EXPECT_FALSE(main->ConfirmOverwrite(file));
    CloseHandle(held);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].text, Text("MSG_SAVE_ERR"));
    EXPECT_EQ(boxes[3].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

// The album window's questions act on Yes only: No, a cancel and a box that
// could not show (0, -1) leave the album and the file asked about as they were.
TEST_F(EditCommands, QuestionsActOnYesOnly) {
    main->LoadFileList(Pictures(1, 3), 0);
    const std::string file = dir / "out.jpg";
    ASSERT_TRUE(WriteFileBytes(file, "old"));
    const struct {
        const char* what;
        std::function<bool()> ask; // true when the command acted
    } questions[] = {
        {"overwrite", [&] { return main->ConfirmOverwrite(file); }},
        {"selection",
         [&] {
             Select({});
             return main->EnsureSelection() && g_Flames->selectedCount == 3;
         }},
        {"delete",
         [&] {
             Select({1});
             main->mnuDelete->Click();
             return g_Flames->count == 2;
         }},
    };
    const struct {
        const char* what;
        int answer;
        bool acts;
    } replies[] = {
        {"No", IDNO, false},          {"cancel", IDCANCEL, false}, {"failed box", 0, false},
        {"failed box (-1)", -1, false}, {"Yes", IDYES, true},
    };
    for (const auto& q : questions)
        for (const auto& r : replies) {
            SCOPED_TRACE(std::string(q.what) + ", " + r.what);
            // Three pictures again after a delete.
            if (g_Flames->count != 3) {
                while (g_Flames->count)
                    g_Flames->RemoveLast();
                main->LoadFileList(Pictures(1, 3), 0);
            }
            boxes.clear();
            answers = {r.answer};
            EXPECT_EQ(q.ask(), r.acts);
            EXPECT_EQ(boxes.size(), 1u);
        }
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "old");
}

// A list load that ends in an exception (here the engine's report of an added
// picture throws) gives the album window back all the same: the progress
// window closes, the window is enabled with the normal cursor, and a close
// request reaches the close steps (their question).
TEST_F(EditCommands, ALoadThatThrowsLeavesTheWindowEnabledAndClosable) {
    const auto reportChange = g_MainWindowLink.SetAlbumChanged;
    g_MainWindowLink.SetAlbumChanged = [] { throw Exception("the load failed"); };
    std::vector<std::string> shown;
    Application->OnException = [&](TObject*, const std::string& text) { shown.push_back(text); };
    DroppedNames = Pictures(1, 2);
    SendMessageA(main->Handle(), WM_INSERTFILES, static_cast<WPARAM>(-1), 2);
    g_MainWindowLink.SetAlbumChanged = reportChange;
    Application->OnException = nullptr;
    EXPECT_EQ(shown, (std::vector<std::string>{"the load failed"}));
    EXPECT_FALSE(IsWindowVisible(frmWait->Handle()));
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_EQ(Screen->Cursor(), crDefault);

    boxes.clear();
    answers = {IDNO}; // the window stays
    CloseCounter closes(main->Handle());
    PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(closes.Count(), 1);
    EXPECT_EQ(uitest::BoxTexts(boxes), (std::vector<std::string>{Text("MSG_CLOSE")}));
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
}

TEST_F(EditCommands, NewAsksToSaveAChangedAlbumAndKeepsItWhenTheSaveFails) {
    const std::string save = Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2");
    struct Case {
        const char* what;
        uint8_t changed;
        std::vector<int> answers;
        size_t questions;
        bool emptied;
    };
    // Yes opens the save dialog, which the script cancels: the save failed.
    const Case cases[] = {
        {"unchanged", 0, {}, 0, true},
        {"changed, not saved", 1, {IDNO}, 1, true},
        {"changed, save failed", 1, {IDYES}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (g_Flames->count == 0)
            main->LoadFileList(Pictures(1, 2), 0);
        const std::string file = g_Flames->Item(0)->albumFile;
        Select({0});
        main->mnuCopy->Click();
        main->AlbumChanged = c.changed;
        boxes.clear();
        answers = c.answers;
        main->mnuNew->Click();
        ASSERT_EQ(boxes.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(boxes[0].text, save);
        }
        EXPECT_EQ(g_Flames->count == 0, c.emptied);
        EXPECT_EQ(FileExists(file), !c.emptied);
        EXPECT_EQ(IsClipboardFormatAvailable(CF_HDROP) == 0, c.emptied);
        // New leaves the changed flag as it was.
        EXPECT_EQ(main->AlbumChanged, c.changed);
    }
}

TEST_F(EditCommands, ImportDialogsStartInTheRememberedFolderAndRememberIt) {
    TempDir other;
    const std::string removed = other / "removed";
    struct Case {
        const char* what;
        const char* value; // null: no key
        std::string expected;
    };
    std::string desktop;
    GetDesktopFolderPath(desktop);
    const Case cases[] = {
        {"existing", other.Path().c_str(), other.Path()},
        {"removed", removed.c_str(), ""},
        {"missing key", nullptr, desktop},
    };
    const std::string picture = Picture("pick.bmp", 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* key : {ini::LOADIMAGE, ini::ALBUM})
            WritePrivateProfileStringA(ini::INIT, key, c.value, g_Profile->FilePath().c_str());
        dialogFolders.clear();
        dialogFilters.clear();
        // Cancelled: nothing loaded, nothing remembered.
        chosen.clear();
        main->mnuImgOpen->Click();
        main->mnuAlbumOpen->Click();
        ASSERT_EQ(dialogFolders.size(), 2u);
        EXPECT_EQ(dialogFolders[0], c.expected);
        EXPECT_EQ(dialogFolders[1], c.expected);
        EXPECT_EQ(dialogFilters[0], Text("FD_IMAGE") + "|*.*");
        EXPECT_EQ(dialogFilters[1], Text("FD_ALBUM") + "(*.qka *.wta)|*.qka;*.wta");
        std::string value;
        EXPECT_EQ(g_Profile->ReadString(ini::INIT, ini::LOADIMAGE, value), c.value != nullptr);
        // Chosen: loaded at the end, the folder remembered.
        chosen = {picture};
        const int before = g_Flames->count;
        main->mnuImgOpen->Click();
        EXPECT_EQ(g_Flames->count, before + 1);
        ASSERT_TRUE(g_Profile->ReadString(ini::INIT, ini::LOADIMAGE, value));
        EXPECT_EQ(value, dir.Path());
    }
    // An album file the engine cannot read is skipped; its folder is kept.
    const std::string album = dir / "none.qka";
    ASSERT_TRUE(WriteFileBytes(album, "x"));
    chosen = {album};
    const int before = g_Flames->count;
    main->mnuAlbumOpen->Click();
    EXPECT_EQ(g_Flames->count, before);
    std::string value;
    ASSERT_TRUE(g_Profile->ReadString(ini::INIT, ini::ALBUM, value));
    EXPECT_EQ(value, dir.Path());
}

TEST_F(EditCommands, DroppedNamesAreAppendedSortedAndCaptureShowsTheTransportWindow) {
    main->LoadFileList(Pictures(1, 2), 0);
    DroppedNames = {Picture("d2.bmp", 22), dir / "folder", Picture("d1.bmp", 21)};
    CreateDirectoryA((dir / "folder").c_str(), nullptr);
    main->Perform(WM_INSERTFILES, static_cast<WPARAM>(-1), 3);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 2, 21, 22}));
    // Inserted at an index: the later items move up.
    DroppedNames = {Picture("d3.bmp", 23)};
    main->Perform(WM_INSERTFILES, 1, 1);
    EXPECT_EQ(Widths(), (std::vector<int>{1, 23, 2, 21, 22}));
    EXPECT_TRUE(main->Enabled());
    RemoveDirectoryA((dir / "folder").c_str());

    Application->CreateForm(frmAvCtl);
    main->mnuCapture->Click();
    EXPECT_TRUE(frmAvCtl->Visible());
    FreeAndNil(frmAvCtl);
}

// A grey YUV capture file (16 x 8 pixels).
std::string GreyYuv() {
    const uint32_t w = 16, h = 8, size = w * 3 / 2 * h;
    std::string b = "YUV0";
    for (uint32_t v : {size, w, h})
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>(v >> (8 * i));
    return b + std::string(size, '\x80');
}

TEST_F(EditCommands, ACaptureJoinsAtTheEndAndLeavesAsABitmap) {
    main->LoadFileList(Pictures(1, 1), 0);
    const std::string capture = main->ProgramFolder + "temp.yuv";
    ASSERT_TRUE(WriteFileBytes(capture, GreyYuv()));
    main->Perform(WM_CAPTUREDONE, 1, 0);
    EXPECT_EQ(main->CaptureWorkFile, capture);
    ASSERT_EQ(g_Flames->count, 2);
    const AlbumItem* item = g_Flames->Item(1);
    EXPECT_EQ(item->formatCode, FormatYuv);
    EXPECT_EQ(item->width, 16);
    // Each item keeps its source's size and last-write time.
    const std::pair<int, std::string> sources[] = {{0, dir / "p1.bmp"}, {1, capture}};
    for (const auto& [index, path] : sources) {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) << path;
        const AlbumItem* it = g_Flames->Item(index);
        EXPECT_EQ(it->fileSize, d.nFileSizeLow) << path;
        EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
        EXPECT_EQ(it->sourceTime.dwLowDateTime, d.ftLastWriteTime.dwLowDateTime) << path;
        EXPECT_EQ(it->sourceTime.dwHighDateTime, d.ftLastWriteTime.dwHighDateTime) << path;
    }

    // Copied, the capture is listed as a bitmap beside its album file.
    main->mnuAllSel->Click();
    main->mnuCopy->Click();
    const std::string bitmap = FileName(item->albumFile).GetPathNoExt() + ".bmp";
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{g_Flames->Item(0)->albumFile, bitmap}));
    EXPECT_TRUE(FileExists(bitmap));
    DeleteFileA(bitmap.c_str());
    DeleteFileA(capture.c_str());
}

TEST_F(EditCommands, PropertiesShowTheirDialogModallyForAPicture) {
    Application->CreateForm(frmImgProp);
    std::vector<TForm*> shown;
    Seams().ModalLoop = [&](TForm& f) {
        shown.push_back(&f);
        f.ModalResult = mrOk;
    };
    main->PropertiesIndex = 0;
    main->pmProp->Click();
    EXPECT_TRUE(shown.empty()) << "no picture, no dialog";
    main->LoadFileList(Pictures(1, 1), 0);
    main->pmProp->Click();
    EXPECT_EQ(shown, (std::vector<TForm*>{frmImgProp}));
    FreeAndNil(frmImgProp);
}

TEST_F(EditCommands, TheGridScrollsToANewLastPictureAndFollowsTheWidth) {
    main->SetClientSize(150 + 2 * IFlames::PitchX + 10, 250);
    main->LoadFileList(Pictures(1, 8), 0);
    TControlScrollBar* bar = main->sbTN->VertScrollBar();
    EXPECT_GT(bar->Position(), 0);
    EXPECT_EQ(bar->Position(), bar->Range() - main->sbTN->ClientHeight());
    // Two columns, then three: the cells are placed again.
    EXPECT_EQ(g_Flames->Cell(2)->panel->Left(), IFlames::Margin);
    main->SetClientSize(150 + 3 * IFlames::PitchX + 10, 250);
    EXPECT_EQ(g_Flames->Cell(2)->panel->Left(), 2 * IFlames::PitchX + IFlames::Margin);
}


// Photos are loaded with their thumbnails made ahead on worker threads: the
// order, the skipped unreadable file, Stop and the limit stay as for any
// list, and each thumbnail is the one an add makes by itself.
TEST_F(EditCommands, PhotoListsLoadTheSameWithThumbnailsMadeAhead) {
    const auto photo = [&](const std::string& name, int width) {
        const std::string bmp = Picture("src.bmp", width), jpg = dir / name;
        HGLOBAL h = ImgLoad(bmp.c_str(), 0, 0, "", "", "");
        EXPECT_TRUE(h && ImgSaveJpeg(jpg.c_str(), h, 0, 90, 0, "", 0, "", "", ""));
        ImgFree(h);
        return jpg;
    };
    std::vector<std::string> photos;
    for (int i = 1; i <= 7; ++i)
        photos.push_back(photo("j" + std::to_string(i) + ".jpg", 100 + i));
    ASSERT_TRUE(WriteFileBytes(photos[3], "no picture")); // j4 is unreadable
    main->LoadFileList({photos[6], photos[0], photos[3], photos[2], photos[1], photos[5],
                        photos[4]},
                       0);
    EXPECT_EQ(Widths(), (std::vector<int>{101, 102, 103, 105, 106, 107}));
    EXPECT_TRUE(boxes.empty());
    // Every thumbnail is the one the engine makes from the file alone.
    CImageOpe alone(nullptr, dir.Path() + "\\");
    for (int i = 0; i < g_Flames->count; ++i) {
        ASSERT_TRUE(alone.AddImage(g_Flames->Item(i)->albumFile, 0));
        std::string ahead, own;
        ASSERT_TRUE(ReadFileBytes(g_Flames->Item(i)->thumbnailFile, ahead));
        ASSERT_TRUE(ReadFileBytes(alone.ThumbnailFile, own));
        EXPECT_TRUE(ahead == own) << i;
        DeleteFileA(alone.ThumbnailFile.c_str());
        DeleteFileA(alone.AlbumFile.c_str());
    }
    // Stop after the second picture of a new list.
    main->AlbumChanged = 0;
    main->mnuNewClick(main);
    main->Added = [](int index) {
        if (index == 1)
            frmWait->btnAbort->Click();
    };
    main->LoadFileList(photos, 0);
    EXPECT_EQ(Widths(), (std::vector<int>{101, 102}));
    main->Added = nullptr;
    // The limit ends the list at 200.
    FillTo(198);
    main->LoadFileList({photos[0], photos[1], photos[2], photos[4]}, g_Flames->count);
    EXPECT_EQ(g_Flames->count, 200);
    EXPECT_EQ(g_Flames->Item(198)->width, 101);
    EXPECT_EQ(g_Flames->Item(199)->width, 102);
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
