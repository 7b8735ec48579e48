// Paths taken apart, the disk questions about them, and the settings file.
#include "engine/Profile.h"
#include "forms/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <vector>

using testsupport::TempDir;

namespace {

struct PathCase {
    const char* path;
    const char* ext;
    const char* name;
    const char* noExt;
    const char* dir;
    const char* drive;
};

// One row per path; every piece is checked on a fresh object and again right
// after another path was asked, so nothing is carried from call to call.
const PathCase kPaths[] = {
    {"", "", "", "", "", ""},
    {"C:\\Pics\\trip.jpg", "jpg", "trip", "C:\\Pics\\trip", "C:\\Pics", "C"},
    {"C:\\Pics\\README", "", "README", "C:\\Pics\\README", "C:\\Pics", "C"},
    {"photo.jpg", "jpg", "photo", "photo", "", ""},
    {"C:\\photo.jpg", "jpg", "photo", "C:\\photo", "C:", "C"},
    {"C:\\Pics\\.qka", "qka", "", "", "C:\\Pics", "C"},
    {"C:\\Pics\\", "", "", "", "C:\\Pics", "C"},
    {"d:\\album.tar.qka", "qka", "album", "d:\\album", "d:", "d"},
    {"c:\\x\\photo.jpeg", "jpeg", "photo", "c:\\x\\photo", "c:\\x", "c"},
    // The name ends at its first dot, the extension begins after its last one.
    {"c:\\x\\notes.backup", "", "notes", "c:\\x\\notes", "c:\\x", "c"},
    {"C:\\Pics\\trip.2001.jpg", "jpg", "trip", "C:\\Pics\\trip", "C:\\Pics", "C"},
    {"C:\\Pics\\a..b", "b", "a", "C:\\Pics\\a", "C:\\Pics", "C"},
    {"C:\\Pics\\.hidden.jpg", "jpg", "", "", "C:\\Pics", "C"},
    // A dot in a folder name is no extension.
    {"C:\\Photos.v1\\x", "", "x", "C:\\Photos.v1\\x", "C:\\Photos.v1", "C"},
    {"C:\\a.b\\c", "", "c", "C:\\a.b\\c", "C:\\a.b", "C"},
    {"1:\\x", "", "x", "1:\\x", "1:", ""},
    {"c", "", "c", "c", "", ""},
    {"\\\\server\\share\\p.bmp", "bmp", "p", "\\\\server\\share\\p", "\\\\server\\share", ""},
};

void ExpectPieces(const FileName& f, const PathCase& c) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(f.GetExt(), c.ext);
    EXPECT_EQ(f.GetName(), c.name);
    EXPECT_EQ(f.GetPathNoExt(), c.noExt);
    EXPECT_EQ(f.GetDir(), c.dir);
    EXPECT_EQ(f.GetDrive(), c.drive);
}

class Sjis : public ::testing::Test {
protected:
    void SetUp() override { forms::SetAnsiCodePageOverride(932); }
    void TearDown() override { forms::SetAnsiCodePageOverride(0); }
};

} // namespace

TEST(FileNameTest, PiecesOfPaths) {
    FileName other("C:\\Other\\with.ext");
    for (const auto& c : kPaths) {
        ExpectPieces(FileName(c.path), c);
        FileName reused;
        reused.Set(c.path);
        (void)other.GetExt();
        (void)other.GetDir();
        ExpectPieces(reused, c);
    }
}

TEST_F(Sjis, TrailBytesAreNeverSeparators) {
    // 0x95 0x5C is one character whose trail byte equals the backslash; 0x83 0x2E
    // is not a character (0x2E is no trail byte), 0x82 0xA0 is one.
    const std::string hyo = "\x95\x5C";
    const PathCase cases[] = {
        {"C:\\\x95\x5C\\a.jpg", "jpg", "a", "C:\\\x95\x5C\\a", "C:\\\x95\x5C", "C"},
        {"C:\\\x95\x5C", "", "\x95\x5C", "C:\\\x95\x5C", "C:", "C"},
        {"C:\\dir\\\x95\x5C.bmp", "bmp", "\x95\x5C", "C:\\dir\\\x95\x5C", "C:\\dir", "C"},
    };
    for (const auto& c : cases)
        ExpectPieces(FileName(c.path), c);
    EXPECT_EQ(forms::ByteType(hyo, 1), forms::mbLeadByte);
    EXPECT_EQ(forms::ByteType(hyo, 2), forms::mbTrailByte);
}

TEST_F(Sjis, FoldersWithTrailBackslashAreMadeLevelByLevel) {
    // The file system reads names in the process's own code page; the
    // engine_test_sjis run starts this program with code page 932.
    if (GetACP() != 932)
        GTEST_SKIP() << "needs the system code page 932";
    TempDir tmp;
    const std::string deep = tmp / "\x95\x5C" + "\\sub\\file.txt";
    EXPECT_TRUE(FileName(deep).CheckDir(true));
    const DWORD a = GetFileAttributesA((tmp / "\x95\x5C" + "\\sub").c_str());
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
    // One folder only, named by the whole character.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((tmp / "*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do {
        if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..")
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    EXPECT_EQ(names, std::vector<std::string>{"\x95\x5C"});
}

TEST(FileNameTest, CheckDirCreatesOnlyFolderLevels) {
    TempDir tmp;
    const std::string a = tmp / "A", b = a + "\\B";
    EXPECT_FALSE(FileName(b + "\\file.txt").CheckDir(false));
    EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(FileName(b + "\\file.txt").CheckDir(true));
    EXPECT_NE(GetFileAttributesA(b.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((b + "\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileName(b + "\\file.txt").CheckDir(false));

    // Without a trailing backslash the last level is taken for a file name.
    const std::string c = tmp / "C";
    EXPECT_TRUE(FileName(c + "\\D").CheckDir(true));
    EXPECT_NE(GetFileAttributesA(c.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((c + "\\D").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileName(c + "\\D\\").CheckDir(true));
    EXPECT_NE(GetFileAttributesA((c + "\\D").c_str()), INVALID_FILE_ATTRIBUTES);

    // A file standing where a level should be stops the walk.
    testsupport::WriteFileBytes(tmp / "F", "x");
    EXPECT_FALSE(FileName(tmp / "F" + "\\G\\x.txt").CheckDir(true));
}

TEST(FileNameTest, CheckDirOnMissingDriveOrNoDriveIsFalse) {
    const DWORD drives = GetLogicalDrives();
    char letter = 0;
    for (int i = 25; i >= 3 && !letter; --i)
        if (!(drives & (1u << i)))
            letter = static_cast<char>('A' + i);
    ASSERT_NE(letter, 0);
    EXPECT_FALSE(FileName(std::string(1, letter) + ":\\A\\B\\x.txt").CheckDir(true));
    EXPECT_FALSE(FileName("\\\\nosuchserver\\share\\x.txt").CheckDir(true));
}

TEST(FileNameTest, ExistsAndSize) {
    TempDir tmp;
    const std::string file = tmp / "f.bin";
    testsupport::WriteFileBytes(file, std::string(1234, 'q'));
    uint32_t size = 7;
    EXPECT_TRUE(FileName(file).Exists());
    EXPECT_TRUE(FileName(file).GetSize(size));
    EXPECT_EQ(size, 1234u);

    size = 7;
    EXPECT_FALSE(FileName(tmp / "none").Exists());
    EXPECT_FALSE(FileName(tmp / "none").GetSize(size));
    EXPECT_EQ(size, 7u);
    EXPECT_FALSE(FileName(tmp.Path()).Exists()); // a folder is no file
}

TEST(FileNameTest, DiskFreeIsCappedAt32Bits) {
    EXPECT_EQ(FileName::CapFreeBytes(8, 512, 1000), 4096000u);
    EXPECT_EQ(FileName::CapFreeBytes(8, 512, 1048576), 0xFFFFFFFFu); // exactly 4 GB
    EXPECT_EQ(FileName::CapFreeBytes(8, 512, 1048575), 4294963200u);
    EXPECT_EQ(FileName::CapFreeBytes(64, 4096, 0xFFFFFFFFu), 0xFFFFFFFFu);
    uint32_t free = 0;
    TempDir tmp;
    EXPECT_TRUE(FileName(tmp / "x").GetDiskFree(free));
    EXPECT_GT(free, 0u);
}

TEST(FileNameTest, NextFreeName) {
    TempDir tmp;
    std::string out = "junk";
    EXPECT_TRUE(FileName(tmp / "ALBUM000.qka").NextFreeName(1, out));
    EXPECT_EQ(out, tmp / "ALBUM001.qka");

    // Files and folders of a candidate's name are both taken.
    testsupport::WriteFileBytes(tmp / "ALBUM001.qka", "x");
    CreateDirectoryA((tmp / "ALBUM002.qka").c_str(), nullptr);
    EXPECT_TRUE(FileName(tmp / "ALBUM000.qka").NextFreeName(1, out));
    EXPECT_EQ(out, tmp / "ALBUM003.qka");
    EXPECT_TRUE(FileName(tmp / "ALBUM000.qka").NextFreeName(0, out));
    EXPECT_EQ(out, tmp / "ALBUM000.qka");

    // Numbers grow past the pattern's width only by padding, never beyond it.
    EXPECT_TRUE(FileName(tmp / "yxvt0000.dvf").NextFreeName(9999, out));
    EXPECT_EQ(out, tmp / "yxvt9999.dvf");
    struct {
        const char* name;
        int start;
    } none[] = {
        {"yxvt0000.dvf", 10000}, // four places allow 0..9999
        {"page.HTM", 1},         // no digit
        {"x123456789.jpg", 1},   // more than eight places
        {"12345x6789.jpg", 1},   // nine digits, wherever they stand
    };
    for (const auto& c : none) {
        out = "junk";
        EXPECT_FALSE(FileName(tmp / c.name).NextFreeName(c.start, out)) << c.name;
        EXPECT_EQ(out, "") << c.name;
    }
    // Every digit of the name counts, and as many characters are cut from
    // its end: a1b2 holds two digits, so b2 gives way to two places.
    EXPECT_TRUE(FileName(tmp / "a1b2.jpg").NextFreeName(7, out));
    EXPECT_EQ(out, tmp / "a107.jpg");
    EXPECT_TRUE(FileName(tmp / "a1b.jpg").NextFreeName(3, out));
    EXPECT_EQ(out, tmp / "a13.jpg");
    // The name ends at its first dot: the part after it is not kept.
    EXPECT_TRUE(FileName(tmp / "MVTMP000.v2.BMP").NextFreeName(4, out));
    EXPECT_EQ(out, tmp / "MVTMP004.BMP");
    EXPECT_FALSE(FileName(tmp / "trip.2001.jpg").NextFreeName(0, out));
    EXPECT_EQ(out, "");
    // No extension: none is added.
    EXPECT_TRUE(FileName(tmp / "MV07").NextFreeName(8, out));
    EXPECT_EQ(out, tmp / "MV08");
}

TEST(FileNameTest, FullPathAndDesktop) {
    EXPECT_EQ(FileName("C:\\a\\b.txt").GetFullPath(), "C:\\a\\b.txt");
    EXPECT_EQ(FileName("").GetFullPath(), "");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_EQ(FileName("rel.txt").GetFullPath(), std::string(cwd) + "\\rel.txt");
    std::string desktop = "junk";
    if (GetDesktopFolderPath(desktop)) {
        EXPECT_FALSE(desktop.empty());
        EXPECT_EQ(FileName(desktop).GetDrive().size(), 1u);
    } else {
        EXPECT_EQ(desktop, "");
    }
}

TEST(CProfileTest, PathsFollowTheProgram) {
    CProfile p;
    EXPECT_EQ(p.ProgramDir(), testsupport::ExeDir());
    EXPECT_EQ(p.FilePath(), testsupport::ExeDir() + "\\xqw40.ini");
}

TEST(CProfileTest, ReadsAndWrites) {
    TempDir tmp;
    CProfile p(tmp.Path());
    std::string s = "keep";
    int v = 42;
    // No file: every key is missing, and reading makes no file.
    EXPECT_FALSE(p.ReadString(ini::INIT, ini::ALBUM, s));
    EXPECT_FALSE(p.ReadInt(ini::INIT, ini::SLIDESHOW, v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(FileName(p.FilePath()).Exists());

    // The first write makes it.
    EXPECT_TRUE(p.WriteString(ini::INIT, ini::ALBUM, "C:\\Albums"));
    EXPECT_TRUE(FileName(p.FilePath()).Exists());
    EXPECT_TRUE(p.ReadString(ini::INIT, ini::ALBUM, s));
    EXPECT_EQ(s, "C:\\Albums");

    EXPECT_TRUE(p.WriteInt(ini::AUTO, ini::TIMECODE, -1500));
    EXPECT_TRUE(p.ReadInt(ini::AUTO, ini::TIMECODE, v));
    EXPECT_EQ(v, -1500);
    EXPECT_TRUE(p.ReadString(ini::AUTO, ini::TIMECODE, s));
    EXPECT_EQ(s, "-1500");

    // A long folder path comes back whole.
    const std::string longPath = "C:\\" + std::string(250, 'd') + "\\" + std::string(40, 'e');
    EXPECT_TRUE(p.WriteString(ini::INIT, ini::SAVEIMAGE, longPath));
    EXPECT_TRUE(p.ReadString(ini::INIT, ini::SAVEIMAGE, s));
    EXPECT_EQ(s, longPath);

    // Nothing is cached: a change made by someone else is read at once.
    EXPECT_TRUE(WritePrivateProfileStringA("INIT", "SLIDESHOW", "60", p.FilePath().c_str()));
    EXPECT_TRUE(p.ReadInt(ini::INIT, ini::SLIDESHOW, v));
    EXPECT_EQ(v, 60);
}

TEST(CProfileTest, EmptyAndHandEditedValuesCountAsMissing) {
    TempDir tmp;
    CProfile p(tmp.Path());
    {
        std::ofstream f(p.FilePath());
        f << "[INIT]\nALBUM=\nSLIDESHOW=abc\nHTML_SIZE=12x\nVIEW_BG=16777215\nCOM=  3\n"
             "HTML_BG=99999999999\nHTML_TX=-2147483648\n"
             "[frmMain]\nTop=-20\n";
    }
    std::string s = "keep";
    EXPECT_FALSE(p.ReadString(ini::INIT, ini::ALBUM, s));
    struct {
        const char* section;
        const char* key;
        bool found;
        int value;
    } cases[] = {
        {ini::INIT, ini::ALBUM, false, 7},        {ini::INIT, ini::SLIDESHOW, false, 7},
        {ini::INIT, ini::HTML_SIZE, false, 7},    {ini::INIT, ini::VIEW_BG, true, 16777215},
        {ini::INIT, ini::COM, true, 3},           {ini::INIT, ini::HTML_BG, false, 7},
        {ini::INIT, ini::HTML_TX, true, INT_MIN}, {ini::frmMain, ini::Top, true, -20},
        {ini::frmMain, ini::Left, false, 7},
    };
    for (const auto& c : cases) {
        int v = 7;
        EXPECT_EQ(p.ReadInt(c.section, c.key, v), c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
}

TEST(CProfileTest, DeviceKeys) {
    EXPECT_EQ(ini::DeviceIdKey(0), "ID0");
    EXPECT_EQ(ini::DeviceIdKey(12), "ID12");
}
