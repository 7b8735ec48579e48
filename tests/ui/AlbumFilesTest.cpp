// Album files under Wine: the album save of the main window, the package and
// older-album readers (with files made by an independent script from the
// layouts, tests/ui/make-albums), damaged and hostile files, the question
// before an import, the album limit, Stop, a save that fails on a full disk,
// the save question of Close and New, the file association and the package
// named on the command line.
#include "DialogUser.h"
#include "FileDialogUser.h"
#include "TestSupport.h"
#include "AlbumTestSupport.h"
#include "UiTestSupport.h"

#include "engine/Asct.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/ImageAlbum.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace forms;
using testsupport::ExeDir;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using uitest::Box;
using uitest::FileExists;
using uitest::SmallBmp;

namespace {

using uitest::Text;

std::string Albums(const std::string& name) {
    return MediaPath("albums/" + name);
}

std::string Bytes(const std::string& path) {
    std::string b;
    EXPECT_TRUE(ReadFileBytes(path, b)) << path;
    return b;
}

// Names of the plain files in a folder.
std::set<std::string> Listing(const std::string& dir) {
    const std::vector<std::string> names = uitest::Files(dir);
    return {names.begin(), names.end()};
}

// A work file name an import may leave in the program folder: an album
// picture or thumbnail "yxv1NNN...", the package entry "yxvt.<1-3 letters or
// digits>" or an older album's still "yxvtNNNN.dvf".
bool IsWorkFileName(const std::string& name) {
    const std::string n = AnsiLowerCase(name);
    auto digits = [&](size_t from, size_t count) {
        if (n.size() < from + count)
            return false;
        for (size_t i = from; i < from + count; ++i)
            if (n[i] < '0' || n[i] > '9')
                return false;
        return true;
    };
    if (n.rfind("yxv1", 0) == 0 && digits(4, 3))
        return true;
    if (n.rfind("yxvt.", 0) == 0 && n.size() >= 6 && n.size() <= 8)
        return std::all_of(n.begin() + 5, n.end(), [](char c) { return std::isalnum(uint8_t(c)); });
    return n.size() == 12 && n.rfind("yxvt", 0) == 0 && digits(4, 4) && n.substr(8) == ".dvf";
}

constexpr char kProgramKeys[][32] = {"shell\\open\\command", "shell\\open", "shell", "DefaultIcon",
                                     ""};

void DeleteAssociation(const std::string& id) {
    for (const char* sub : kProgramKeys)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (id + (*sub ? "\\" : "") + sub).c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".qka");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".wta");
}

std::string ClassValue(const std::string& key) {
    char buf[512] = {};
    LONG size = sizeof buf;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS)
        return "<none>";
    return buf;
}

void SetClassValue(const std::string& key, const std::string& value) {
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                           static_cast<DWORD>(value.size())),
              ERROR_SUCCESS);
}

ASSOCIATE AlbumAssociation() {
    ASSOCIATE a;
    a.Extensions = {".qka", ".wta"};
    a.ProgramId = Text("ALBUM_NAME");
    return a;
}

using TAlbumMain = uitest::TObservedMain;

// What a save dialog was given.
struct Dialog {
    std::string InitialDir, FileName, Filter, DefaultExt;
};

class AlbumFiles : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteFileA((ExeDir() + "\\xqw40.ini").c_str());
        Application->Initialize();
        uitest::ScriptBoxes(boxes, answers, {IDYES, true});
        Seams().ExecuteDialog = [this](TCommonDialog& d) {
            auto& save = dynamic_cast<TSaveDialog&>(d);
            dialogs.push_back({save.InitialDir, save.FileName, save.Filter, save.DefaultExt});
            if (savePaths.empty())
                return false;
            save.FileName = savePaths.front();
            savePaths.erase(savePaths.begin());
            return !save.FileName.empty();
        };
        uitest::StartAlbumWindow(main);
        program = ExeDir();
        g_ImageOpe->DeleteMatchingFiles(program + "\\yxv*.*");
        // Album files open with this program already: no offer after a save.
        ASSERT_TRUE(AlbumAssociation().Register());
    }
    void TearDown() override {
        g_PackageWriteFile = systemWrite;
        answers.clear();
        uitest::EndAlbumWindow(main);
        g_ImageOpe->DeleteMatchingFiles(program + "\\yxv*.*");
    }

    void Load(const std::vector<std::string>& files) { main->LoadFileList(files, main->AlbumCount()); }
    // Pictures told apart by their width.
    std::vector<std::string> Pictures(int first, int n) {
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            files.push_back(dir / ("p" + std::to_string(100 + first + i) + ".bmp"));
            EXPECT_TRUE(WriteFileBytes(files.back(), SmallBmp(first + i, 2)));
        }
        return files;
    }
    std::vector<std::string> AlbumFileBytes() const {
        std::vector<std::string> all;
        for (int i = 0; i < g_Flames->count; ++i)
            all.push_back(Bytes(g_Flames->Item(i)->albumFile));
        return all;
    }
    std::vector<int> Widths() const { return uitest::AlbumWidths(); }
    // Album items without pictures behind them (fast fillers for the limit).
    void FillTo(int n) { uitest::FillAlbumTo(n); }
    void Empty() {
        main->AlbumChanged = 0;
        main->mnuNewClick(main);
        ASSERT_EQ(g_Flames->count, 0);
    }
    std::string Remembered() const { return uitest::IniValue(ini::ALBUM); }
    // Saves the album under the path the dialog returns.
    bool Save(const std::string& path) {
        savePaths = {path};
        return main->SaveAlbum();
    }

    TSeamScope seams;
    // The package writer's write call as the program has it (a test may replace it).
    const std::function<BOOL(HANDLE, const void*, DWORD, DWORD*)> systemWrite = g_PackageWriteFile;
    TempDir dir;
    std::string program;
    std::vector<Box> boxes;
    std::vector<int> answers;
    std::vector<std::string> savePaths;
    std::vector<Dialog> dialogs;
    TAlbumMain* main = nullptr;
};

} // namespace

TEST(PackageLayout, EntryExtensionsAreLettersOrDigitsAndNoAlbumType) {
    struct Case {
        const char ext[4];
        bool ok;
        const char* result;
    };
    const Case cases[] = {
        {"jpg", true, "jpg"}, {"JP", true, "JP"},   {"a\0b", true, "a"},  {"dvf", true, "dvf"},
        {"T1f", true, "T1f"}, {"", false, ""},      {":ab", false, ""},   {"\\ab", false, ""},
        {"..", false, ""},    {"a/b", false, ""},   {"a b", false, ""},   {"qka", false, ""},
        {"QkA", false, ""},   {"wta", false, ""},   {"\xe9" "ab", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        uint8_t entry[16] = {};
        std::memcpy(entry + 8, c.ext, 3);
        std::string ext = "x";
        EXPECT_EQ(album::PackageEntryExtension(entry, ext), c.ok);
        EXPECT_EQ(ext, c.result);
    }
    uint8_t entry[16];
    // The first three characters of the extension.
    album::MakePackageEntry(entry, 7, 0x01020304, "jpeg");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry), 16),
              std::string("\x07\0\0\0\x04\x03\x02\x01jpe\0\0\0\0\0", 16));
    uint8_t header[16];
    album::MakePackageHeader(header, 200);
    uint32_t count = 0;
    EXPECT_TRUE(album::ParsePackageHeader(header, 16, count));
    EXPECT_EQ(count, 200u);
    EXPECT_FALSE(album::ParsePackageHeader(header, 15, count));
    uint32_t first = 0;
    const uint8_t older[7] = {'W', 'T', 'A', 0, 12, 0x01, 0x02};
    EXPECT_TRUE(album::ParseOlderHeader(older, 7, count, first));
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(first, 0x102u);
    EXPECT_FALSE(album::ParseOlderHeader(older, 6, count, first));
    EXPECT_EQ(album::OlderFrameSequences('5'), 10);
    EXPECT_EQ(album::OlderFrameSequences('6'), 12);
    EXPECT_EQ(album::OlderFrameSequences('9'), 0);
    EXPECT_EQ(album::OlderFrameSequences('?'), 0);
}

TEST_F(AlbumFiles, SavedAndReopenedAlbumIsTheSameAlbum) {
    // Pictures of several formats, an 8-bit bitmap (kept as 24 bits), a YUV
    // capture and a DV still.
    std::vector<std::string> files;
    for (const char* f : {"good-0.bmp", "good-1.jpg", "good-2.png", "good-3.tif", "good-4.pcx",
                          "good-5.yuv", "good-6.dvf"})
        files.push_back(Albums(f));
    files.push_back(MediaPath("imaging/bmp8.bmp"));
    Load(files);
    ASSERT_EQ(g_Flames->count, 8);
    const std::vector<std::string> before = AlbumFileBytes();
    std::vector<int> formats;
    for (int i = 0; i < 8; ++i)
        formats.push_back(g_Flames->Item(i)->formatCode);
    const std::vector<int> widths = Widths();
    // Only one picture selected: the package still holds all.
    g_Flames->Cell(2)->SetSelected(true);
    EXPECT_EQ(main->AlbumChanged, 1);

    ASSERT_TRUE(Save(dir / "trip"));
    const std::string package = dir / "trip.qka";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(main->AlbumChanged, 0);
    EXPECT_EQ(Remembered(), dir.Path());
    const std::string bytes = Bytes(package);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("QKA\0\x08\0\0\0", 8));

    Empty();
    Load({package});
    ASSERT_EQ(g_Flames->count, 8);
    EXPECT_EQ(AlbumFileBytes(), before);
    EXPECT_EQ(Widths(), widths);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_Flames->Item(i)->formatCode, formats[i]);
        EXPECT_TRUE(FileExists(g_Flames->Item(i)->thumbnailFile));
    }
    // Reopened into an empty album, the album is as saved: no question, unchanged.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(main->AlbumChanged, 0);
}

TEST_F(AlbumFiles, FilesMadeFromTheLayoutImport) {
    struct Case {
        const char* file;
        std::vector<const char*> originals;
    };
    const Case cases[] = {
        {"good.qka",
         {"good-0.bmp", "good-1.jpg", "good-2.png", "good-3.tif", "good-4.pcx", "good-5.yuv",
          "good-6.dvf"}},
        {"good.wta", {"ntsc.dvf", "pal.dvf", "ntsc.dvf"}},
        {"offset.wta", {"pal.dvf", "ntsc.dvf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Empty();
        EXPECT_TRUE(main->LoadFile(Albums(c.file), 0));
        ASSERT_EQ(g_Flames->count, static_cast<int>(c.originals.size()));
        for (size_t i = 0; i < c.originals.size(); ++i) {
            SCOPED_TRACE(c.originals[i]);
            EXPECT_TRUE(Bytes(g_Flames->Item(int(i))->albumFile) == Bytes(Albums(c.originals[i])));
            EXPECT_TRUE(FileExists(g_Flames->Item(int(i))->thumbnailFile));
        }
        EXPECT_EQ(main->AlbumChanged, 0);
    }
    // A DV still of an older album is one: 720 x 480 frames give 640 x 480.
    EXPECT_EQ(g_Flames->Item(1)->formatCode, FormatDvStill);
    EXPECT_EQ(g_Flames->Item(1)->width, 640);
}

// An album file in a list adds all its pictures: the next file goes after
// them, not over the album's second picture.
TEST_F(AlbumFiles, ListWithAnAlbumFileThenAPicture) {
    ASSERT_TRUE(CopyFileA(Albums("good.qka").c_str(), (dir / "a.qka").c_str(), FALSE));
    const std::string picture = dir / "b.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, SmallBmp(5, 2)));
    Load({picture, dir / "a.qka"});
    ASSERT_EQ(g_Flames->count, 8);
    EXPECT_TRUE(Bytes(g_Flames->Item(1)->albumFile) == Bytes(Albums("good-1.jpg")));
    EXPECT_TRUE(Bytes(g_Flames->Item(6)->albumFile) == Bytes(Albums("good-6.dvf")));
    EXPECT_TRUE(Bytes(g_Flames->Item(7)->albumFile) == Bytes(picture));
    EXPECT_EQ(g_Flames->Item(7)->width, 5);
}

// A new album started by a package inside a list load frees the numbers of
// the pictures it removed: the package's pictures take the first free
// numbers, as they do outside a load.
TEST_F(AlbumFiles, ANewAlbumInsideAListLoadFreesTheNumbersOfTheRemovedPictures) {
    ASSERT_TRUE(CopyFileA(Albums("good.qka").c_str(), (dir / "b.qka").c_str(), FALSE));
    const std::string picture = dir / "a.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, SmallBmp(5, 2)));
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "list load" : "one file at a time");
        Empty();
        Load(Pictures(1, 2));
        boxes.clear();
        // A new album, the old one not saved.
        answers = {IDYES, IDNO};
        if (loading) {
            // The picture comes first and takes the third number.
            Load({dir / "b.qka", picture});
        } else {
            EXPECT_TRUE(main->LoadFile(picture, 2));
            EXPECT_TRUE(main->LoadFile(dir / "b.qka", 3));
        }
        EXPECT_EQ(boxes.size(), 2u);
        ASSERT_EQ(g_Flames->count, 7);
        for (int i = 0; i < 7; ++i) {
            char name[16];
            wsprintfA(name, "yxv1%03d", i);
            EXPECT_EQ(AnsiLowerCase(FileName(g_Flames->Item(i)->albumFile).GetName()), name);
        }
    }
}

TEST_F(AlbumFiles, DamagedAndHostileFilesAreRefusedOrPartlyImported) {
    struct Case {
        const char* file;
        bool result;
        std::vector<const char*> added; // originals of the pictures that come in
    };
    const Case cases[] = {
        {"badmagic.qka", false, {}},
        {"badzero.qka", false, {}},
        // The empty entry is refused by the add; the next picture takes its place.
        {"zero.qka", true, {"good-1.jpg", "good-2.png"}},
        {"hostile.qka", true, {"good-1.jpg"}},
        {"truncated-header.qka", false, {"good-1.jpg"}},
        {"truncated-entry.qka", false, {"good-1.jpg"}},
        {"past-end.qka", false, {"good-1.jpg"}},
        {"past-end-max.qka", false, {"good-1.jpg"}},
        {"count-more.qka", false, {"good-1.jpg", "good-2.png"}},
        {"truncated.wta", false, {"ntsc.dvf", "pal.dvf"}},
        {"kind9.wta", false, {"ntsc.dvf"}},
        {"count-more.wta", false, {"ntsc.dvf"}},
    };
    // Counting reads the headers alone.
    EXPECT_EQ(g_ImageOpe->CountImages(Albums("good.qka")), 7);
    EXPECT_EQ(g_ImageOpe->CountImages(Albums("good.wta")), 3);
    EXPECT_EQ(g_ImageOpe->CountImages(Albums("badmagic.qka")), 0);
    EXPECT_EQ(g_ImageOpe->CountImages(Albums("badzero.qka")), 0);
    const std::string parent = FileName(program).GetDir();
    const std::string albums = FileName(Albums("good.qka")).GetDir();
    const std::set<std::string> programBefore = Listing(program), parentBefore = Listing(parent),
                                albumsBefore = Listing(albums);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Empty();
        EXPECT_EQ(main->LoadFile(Albums(c.file), 0), c.result);
        ASSERT_EQ(g_Flames->count, static_cast<int>(c.added.size()));
        for (size_t i = 0; i < c.added.size(); ++i) {
            const AlbumItem* item = g_Flames->Item(int(i));
            ASSERT_FALSE(IFlames::IsVacant(*item));
            EXPECT_TRUE(Bytes(item->albumFile) == Bytes(Albums(c.added[i]))) << c.added[i];
        }
        // Nothing outside the program folder, and only work files in it.
        EXPECT_EQ(Listing(parent), parentBefore);
        EXPECT_EQ(Listing(albums), albumsBefore);
        for (const std::string& name : Listing(program))
            if (!programBefore.count(name)) {
                EXPECT_TRUE(IsWorkFileName(name)) << name;
            }
    }
}

TEST_F(AlbumFiles, ImportsStopAtTheAlbumLimit) {
    FillTo(180);
    // Fifty pictures into 180: twenty come in, then the limit box; a success.
    answers = {IDNO};
    EXPECT_TRUE(main->LoadFile(Albums("fifty.qka"), 180));
    ASSERT_EQ(g_Flames->count, 200);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text("MSG_ADDALBUM"));
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].text, Text("MSG_FRMOVER1") + "200" + Text("MSG_FRMOVER2"));
    for (int i = 180; i < 200; ++i)
        EXPECT_EQ(g_Flames->Item(i)->width, i - 179);
    EXPECT_EQ(main->AlbumChanged, 1);
    // Twelve older-album stills into 195: five come in.
    while (g_Flames->count > 195)
        g_Flames->RemoveLast();
    boxes.clear();
    answers = {IDNO};
    EXPECT_TRUE(main->LoadFile(Albums("twelve.wta"), 195));
    EXPECT_EQ(g_Flames->count, 200);
    EXPECT_EQ(g_Flames->Item(199)->formatCode, FormatDvStill);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AlbumFiles, TheQuestionBeforeAnImport) {
    struct Case {
        const char* what;
        std::vector<int> answers; // new album?, save?
        std::vector<std::string> savePaths;
        size_t questions;
        bool result;
        int count; // pictures afterwards (2 before)
        uint8_t changed;
    };
    const std::string package = Albums("good.qka");
    const Case cases[] = {
        {"add to the album", {IDNO}, {}, 1, true, 9, 1},
        // Only Yes starts a new album: a cancel, or a box that could not
        // show, adds to the album as No does.
        {"cancelled: add", {IDCANCEL}, {}, 1, true, 9, 1},
        {"failed box: add", {0}, {}, 1, true, 9, 1},
        {"failed box (-1): add", {-1}, {}, 1, true, 9, 1},
        {"new album, not saved", {IDYES, IDNO}, {}, 2, true, 7, 0},
        {"new album, save cancelled", {IDYES, IDYES}, {}, 2, false, 2, 1},
        {"new album, saved", {IDYES, IDYES}, {dir / "kept.qka"}, 2, true, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Empty();
        Load(Pictures(1, 2));
        boxes.clear();
        answers = c.answers;
        savePaths = c.savePaths;
        EXPECT_EQ(main->LoadFile(package, 2), c.result);
        ASSERT_EQ(boxes.size(), c.questions);
        EXPECT_EQ(boxes[0].text, Text("MSG_ADDALBUM"));
        if (c.questions > 1) {
            EXPECT_EQ(boxes[1].text, Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2"));
        }
        EXPECT_EQ(g_Flames->count, c.count);
        EXPECT_EQ(main->AlbumChanged, c.changed);
        if (!c.savePaths.empty()) {
            EXPECT_TRUE(FileExists(c.savePaths[0]));
        }
    }
}

// A real OLE drag from a second program while the real question before an
// import shows (work asks it with the progress window closed): the drag gets
// no effect, the album window stays disabled under the box, and after No the
// album holds its own pictures, then the package's, in order.
TEST_F(AlbumFiles, ADragFromAnotherProgramUnderTheImportQuestionGetsNoEffect) {
    Load(Pictures(1, 3));
    Seams().MessageBox = SystemSeams().MessageBox;
    const HWND window = main->Handle();
    const POINT over = main->sbTN->ClientToScreen({5, 5});
    const std::vector<std::string> dropped = Pictures(20, 3);
    std::string question, pointed;
    DWORD effect = 0;
    bool enabled = true;
    testsupport::DialogUser user({{"No", [](HWND) { return true; },
                                   [&](HWND box) {
                                       question = testsupport::ReadMessageBox(box).text;
                                       if (GetAncestor(WindowFromPoint(over), GA_ROOT) != window)
                                           pointed = "the album is not under the drag point";
                                       effect =
                                           uitest::DragFromAnotherProgram(over, dropped, false);
                                       enabled = IsWindowEnabled(window) != 0;
                                       testsupport::DialogUser::Press(box, IDNO);
                                       return pointed;
                                   }}});
    Load({Albums("good.qka")});
    Application->ProcessMessages();
    EXPECT_THAT(user.errors(), ::testing::IsEmpty());
    EXPECT_EQ(question, Text("MSG_ADDALBUM"));
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(enabled);
    ASSERT_EQ(g_Flames->count, 10);
    const std::vector<int> widths = Widths();
    EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + 3), (std::vector<int>{1, 2, 3}));
    // The package's pictures (tests/ui/make-albums), kept as they were.
    const char* kinds[] = {"bmp", "jpg", "png", "tif", "pcx", "yuv", "dvf"};
    for (int i = 0; i < 7; ++i) {
        const std::string original = Albums("good-" + std::to_string(i) + "." + kinds[i]);
        EXPECT_TRUE(Bytes(g_Flames->Item(3 + i)->albumFile) == Bytes(original)) << original;
    }
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_FALSE(frmWait->IsShowing());
}

TEST_F(AlbumFiles, StopEndsAPackageReadAfterTheCurrentPicture) {
    main->Added = [](int) { frmWait->StopFlag = 1; };
    EXPECT_FALSE(main->LoadFile(Albums("good.qka"), 0));
    EXPECT_EQ(g_Flames->count, 1);
    // A stop while the album is saved: a failed save.
    Load(Pictures(1, 2));
    main->Added = nullptr;
    g_PackageWriteFile = [](HANDLE h, const void* p, DWORD n, DWORD* w) {
        frmWait->StopFlag = 1;
        return WriteFile(h, p, n, w, nullptr);
    };
    EXPECT_FALSE(Save(dir / "stopped.qka"));
    EXPECT_FALSE(FileExists(dir / "stopped.qka"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("MSG_SAVE_ERR"));
    EXPECT_EQ(main->AlbumChanged, 1);
}

TEST_F(AlbumFiles, SaveDialogNameFolderAndExtension) {
    // An empty album: no dialog.
    EXPECT_FALSE(main->SaveAlbum());
    EXPECT_TRUE(dialogs.empty());
    Load(Pictures(1, 3));
    ASSERT_TRUE(WriteFileBytes(dir / "ALBUM001.qka", "x"));
    g_Profile->WriteString(ini::INIT, ini::ALBUM, dir.Path());
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {{"x.txt", "x.qka"}, {"y", "y.qka"}, {"Z.QKA", "Z.QKA"},
                          {"my.trip.jpeg", "my.qka"}, {"my.trip.qka", "my.trip.qka"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        ASSERT_TRUE(Save(dir / c.typed));
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].InitialDir, dir.Path());
        // The next free numbered name is proposed.
        EXPECT_EQ(dialogs[0].FileName, dir / "ALBUM002.qka");
        EXPECT_EQ(dialogs[0].Filter, Text("FD_ALBUM") + "(*.qka)|*.qka");
        EXPECT_EQ(dialogs[0].DefaultExt, "qka");
        EXPECT_EQ(Bytes(dir / c.saved).substr(0, 8), std::string("QKA\0\x03\0\0\0", 8));
        if (std::string(c.typed) != c.saved) {
            EXPECT_FALSE(FileExists(dir / c.typed));
        }
    }
    // The overwrite question is about the file written, and No keeps it.
    ASSERT_TRUE(WriteFileBytes(dir / "q.qka", "old"));
    boxes.clear();
    answers = {IDNO};
    EXPECT_FALSE(Save(dir / "q.r.txt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2"));
    EXPECT_EQ(Bytes(dir / "q.qka"), "old");
    EXPECT_FALSE(FileExists(dir / "q.r.qka"));
    // A remembered folder that is gone: the desktop; and a failed save
    // remembers nothing and keeps the album changed.
    g_Profile->WriteString(ini::INIT, ini::ALBUM, dir / "gone");
    main->AlbumChanged = 1;
    boxes.clear();
    EXPECT_FALSE(Save(dir / "gone\\a.qka"));
    EXPECT_EQ(dialogs.back().InitialDir, main->DesktopFolder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("MSG_SAVE_ERR"));
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Remembered(), dir / "gone");
    EXPECT_EQ(main->AlbumChanged, 1);
}

// The real open and save dialogs, typed into as a user would: three pictures
// picked in one folder, then the album saved under a full path shorter than
// the proposed one, and saved again under a bare name in the same run.
TEST_F(AlbumFiles, RealDialogsImportAndSaveUnderShortNames) {
    Seams().ExecuteDialog = SystemSeams().ExecuteDialog;
    TempDir pictures;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(WriteFileBytes(pictures / ("p" + std::to_string(i) + ".bmp"), SmallBmp(i, 2)));
    {
        testsupport::FileDialogUser user({pictures.Path(), "\"p1.bmp\" \"p2.bmp\" \"p3.bmp\""});
        main->mnuImgOpenClick(main);
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    std::vector<int> widths = Widths();
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(uitest::IniValue(ini::LOADIMAGE), pictures.Path());

    const std::string typed = dir / "a.qka";
    ASSERT_LT(typed.size(), (main->DesktopFolder + "\\ALBUM001.qka").size());
    {
        testsupport::FileDialogUser user({typed});
        EXPECT_TRUE(main->SaveAlbum());
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    {
        // The dialog now opens in the remembered folder.
        testsupport::FileDialogUser user({"b"});
        EXPECT_TRUE(main->SaveAlbum());
        EXPECT_EQ(user.errors(), std::vector<std::string>());
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"a.qka", "b.qka"}));
    EXPECT_EQ(Bytes(dir / "a.qka").substr(0, 8), std::string("QKA\0\x03\0\0\0", 8));
    EXPECT_EQ(Bytes(dir / "b.qka"), Bytes(dir / "a.qka"));
}

// A save onto a full disk: on the drive QUILLON_FULL_DRIVE names (a small
// mounted file system, tests/ui/full-disk), else through writes that fail at
// a chosen byte.
TEST_F(AlbumFiles, FailedSaveLeavesThePreviousPackageAsItWas) {
    const char* drive = std::getenv("QUILLON_FULL_DRIVE");
    const std::string folder = drive && *drive ? std::string(drive) : dir / "out";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string package = folder + "\\album.qka";
    DeleteFileA(package.c_str());
    Load(Pictures(1, 2));
    ASSERT_TRUE(Save(package));
    const std::string previous = Bytes(package);
    // A bigger album: several large pictures.
    std::vector<std::string> big;
    for (int i = 0; i < 6; ++i) {
        big.push_back(dir / ("big" + std::to_string(i) + ".bmp"));
        ASSERT_TRUE(WriteFileBytes(big.back(), SmallBmp(400 + i, 300)));
    }
    Load(big);
    if (!drive || !*drive) {
        auto written = std::make_shared<DWORD>(0);
        g_PackageWriteFile = [written](HANDLE h, const void* p, DWORD n, DWORD* w) {
            if (*written + n > 500000) {
                *w = 0;
                SetLastError(ERROR_DISK_FULL);
                return FALSE;
            }
            *written += n;
            return WriteFile(h, p, n, w, nullptr);
        };
    }
    boxes.clear();
    answers = {IDYES}; // replace the existing package
    EXPECT_FALSE(Save(package));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Text("MSG_SAVEOW1") + "\n" + Text("MSG_SAVEOW2"));
    EXPECT_EQ(boxes[1].text, Text("MSG_SAVE_ERR"));
    EXPECT_TRUE(Bytes(package) == previous);
    EXPECT_EQ(Listing(folder), std::set<std::string>{"album.qka"});
    EXPECT_EQ(main->AlbumChanged, 1);
    EXPECT_EQ(g_Flames->count, 8);
    DeleteFileA(package.c_str());
}

TEST_F(AlbumFiles, SaveQuestionOfCloseAndNew) {
    const std::string save = Text("MSG_SAVE1") + "\n" + Text("MSG_SAVE2");
    struct Case {
        const char* what;
        bool newCommand; // New, else Close
        std::string path;
        bool saved;
    };
    const Case cases[] = {
        {"close, saved", false, dir / "closed.qka", true},
        {"close, save failed", false, dir / "gone\\closed.qka", false},
        {"close, dialog cancelled", false, "", false},
        {"new, saved", true, dir / "new.qka", true},
        {"new, save failed", true, dir / "gone\\new.qka", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (g_Flames->count == 0)
            Load(Pictures(1, 3));
        const std::string first = g_Flames->Item(0)->albumFile;
        main->AlbumChanged = 1;
        boxes.clear();
        answers = {IDYES, IDYES};
        savePaths = {c.path};
        if (c.newCommand) {
            main->mnuNewClick(main);
            EXPECT_EQ(g_Flames->count == 0, c.saved);
        } else {
            bool canClose = false;
            main->FormCloseQuery(main, canClose);
            EXPECT_EQ(canClose, c.saved);
            EXPECT_EQ(g_Flames->count, 3);
        }
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, save);
        EXPECT_EQ(FileExists(c.path), c.saved);
        // The album is kept whole, and still changed, when it was not saved.
        EXPECT_EQ(FileExists(first), !c.newCommand || !c.saved);
        EXPECT_EQ(main->AlbumChanged, c.saved ? 0 : 1);
        if (c.saved && !c.newCommand) {
            EXPECT_EQ(boxes.back().text, Text("MSG_CLOSE"));
        }
    }
}

TEST_F(AlbumFiles, AssociationOfferAfterASave) {
    const std::string id = Text("ALBUM_NAME");
    ASSERT_FALSE(id.empty());
    const std::string offer = Text("MSG_ASSOCIATE1") + "\n" + Text("MSG_ASSOCIATE2");
    const std::string exe = ASSOCIATE::ProgramFile();
    Load(Pictures(1, 1));
    DeleteAssociation(id);
    // No: nothing written; the offer comes again with the next save.
    answers = {IDNO};
    ASSERT_TRUE(Save(dir / "a.qka"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, offer);
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(ClassValue(".qka"), "<none>");
    // Yes: every key.
    answers = {IDYES};
    ASSERT_TRUE(Save(dir / "b.qka"));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ClassValue(".qka"), id);
    EXPECT_EQ(ClassValue(".wta"), id);
    EXPECT_EQ(ClassValue(id), id);
    EXPECT_EQ(ClassValue(id + "\\shell\\open\\command"), "\"" + exe + "\"%1");
    EXPECT_EQ(ClassValue(id + "\\DefaultIcon"), exe + ",1");
    // The program file has an icon of that index.
    HICON icon = nullptr;
    EXPECT_EQ(ExtractIconExA(exe.c_str(), 1, &icon, nullptr, 1), 1u);
    if (icon)
        DestroyIcon(icon);
    // In place: no offer.
    ASSERT_TRUE(Save(dir / "c.qka"));
    EXPECT_EQ(boxes.size(), 2u);
    // An extension that another program has taken stays with it: it still
    // counts as registered, and no offer comes.
    SetClassValue(".wta", "Other.Viewer");
    EXPECT_TRUE(AlbumAssociation().IsRegistered());
    ASSERT_TRUE(Save(dir / "other.qka"));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ClassValue(".wta"), "Other.Viewer");
    // What does not count as this program's association.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"extension key missing",
         [&] { RegDeleteKeyA(HKEY_CLASSES_ROOT, ".wta"); }},
        {"command in other letter case",
         [&] { SetClassValue(id + "\\shell\\open\\command", "\"" + AnsiUpperCase(exe) + "\"%1"); }},
        {"command of another copy",
         [&] { SetClassValue(id + "\\shell\\open\\command", "\"C:\\Old\\quillon.exe\"%1"); }},
        {"no default icon", [&] { RegDeleteKeyA(HKEY_CLASSES_ROOT, (id + "\\DefaultIcon").c_str()); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(AlbumAssociation().IsRegistered());
        c.change();
        EXPECT_FALSE(AlbumAssociation().IsRegistered());
        boxes.clear();
        answers = {IDYES};
        ASSERT_TRUE(Save(dir / ("d" + std::to_string(++n) + ".qka")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, offer);
    }
    EXPECT_TRUE(AlbumAssociation().IsRegistered());
    // Without a program id nothing is written or offered.
    ASSOCIATE nameless;
    nameless.Extensions = {".qkz"};
    EXPECT_FALSE(nameless.Register());
    EXPECT_FALSE(nameless.IsRegistered());
    EXPECT_EQ(ClassValue(".qkz"), "<none>");
}

TEST_F(AlbumFiles, PackageNamedOnTheCommandLineIsImported) {
    // As the shell runs the program for an associated file: the quoted
    // program path followed at once by the document path.
    const std::string tail =
        CommandLineTail("\"C:\\Program Files\\Quillon\\quillon.exe\"" + Albums("good.qka"));
    g_CommandLineFile = CommandLineFilePath(tail);
    main->LoadCommandLineFile();
    g_CommandLineFile.clear();
    EXPECT_EQ(g_Flames->count, 7);
    EXPECT_EQ(main->AlbumChanged, 0);
}
