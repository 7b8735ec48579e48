// The attachment list: command line, list file, full paths and the names the
// open-file dialog returns.
#include "TestSupport.h"
#include "mailsend/AttachmentList.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// Runs each test in a fresh current folder.
class AttachmentList : public ::testing::Test {
protected:
    void SetUp() override {
        char old[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, old);
        oldDir_ = old;
        ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, cwd);
        cwd_ = cwd;
    }
    void TearDown() override { SetCurrentDirectoryA(oldDir_.c_str()); }
    std::string In(const std::string& name) const { return cwd_ + "\\" + name; }

    testsupport::TempDir dir_;
    std::string oldDir_, cwd_;
};

TEST_F(AttachmentList, CommandLineTokensOptionsAndQuotes) {
    std::string parent = cwd_.substr(0, cwd_.rfind('\\'));
    struct Case {
        std::string line;
        bool showDialog;
        Entries expected;
    } cases[] = {
        {"a.jpg", false, {In("a.jpg")}},
        {"C:\\Pics\\A.JPG d:\\q.jpg", false, {"c:\\pics\\a.jpg", "d:\\q.jpg"}},
        {"\"c:\\a b\\x.jpg\" y.jpg", false, {"c:\\a b\\x.jpg", In("y.jpg")}},
        {"a.jpg  b.jpg ", false, {In("a.jpg"), In("b.jpg")}},
        {"sub\\a.jpg ..\\b.jpg", false, {In("sub\\a.jpg"), parent + "\\b.jpg"}},
        // Options are whole tokens outside quotes; inside a path they are text.
        {"c:\\pic-x1.jpg", false, {"c:\\pic-x1.jpg"}},
        {"c:\\dir\\-xmas.jpg -xmas.jpg", false, {"c:\\dir\\-xmas.jpg", In("-xmas.jpg")}},
        {"\"c:\\my -x dir\\p.jpg\"", false, {"c:\\my -x dir\\p.jpg"}},
        {"\"-x\"", false, {In("-x")}},
        {"c:\\a-f b.jpg", false, {"c:\\a-f", In("b.jpg")}},
        {"-X C:\\A.jpg", true, {"c:\\a.jpg"}},
        {"c:\\a.jpg -x", true, {"c:\\a.jpg"}},
        {"-x", true, {}},
        {" ", false, {}},
        {"-f missing.dat c:\\z.jpg", false, {"c:\\z.jpg"}},
    };
    for (const Case& c : cases) {
        Entries entries;
        CommandLineOptions o = ParseCommandLine(c.line, entries);
        EXPECT_FALSE(o.empty) << c.line;
        EXPECT_EQ(o.showDialog, c.showDialog) << c.line;
        EXPECT_EQ(entries, c.expected) << c.line;
    }
    Entries entries;
    EXPECT_TRUE(ParseCommandLine("", entries).empty);
    EXPECT_TRUE(entries.empty());
}

TEST_F(AttachmentList, ListFileLinesInOrderTrimmedAndCompleted) {
    std::string longLine = "c:\\" + std::string(297, 'x');
    ASSERT_TRUE(testsupport::WriteFileBytes(
        In("IMG_LIST.DAT"),
        "a.jpg\r\n\r\n  \t \r\n  sub\\B.JPG  \r\nC:\\Abs\\C.jpg\n" + longLine + "\r\nlast.bmp"));
    Entries expected = {In("a.jpg"),
                        In("sub\\B.JPG"),
                        "C:\\Abs\\C.jpg",
                        longLine.substr(0, 259),
                        In(std::string(41, 'x')),
                        In("last.bmp")};

    Entries entries;
    ReadListFile("img_list.dat", entries);
    EXPECT_EQ(entries, expected);

    // From the command line as the album program gives it (the list file's
    // short path), followed by a second name, which is an attachment; the
    // list's lines keep their case.
    char shortPath[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(In("IMG_LIST.DAT").c_str(), shortPath, MAX_PATH), 0u);
    entries.clear();
    CommandLineOptions o = ParseCommandLine("-f " + std::string(shortPath) + " extra.jpg", entries);
    EXPECT_FALSE(o.showDialog);
    expected.push_back(In("extra.jpg"));
    EXPECT_EQ(entries, expected);

    // "-x" before or after the list, and a quoted list path.
    entries.clear();
    EXPECT_TRUE(ParseCommandLine("-x -f \"" + In("IMG_LIST.DAT") + "\"", entries).showDialog);
    EXPECT_EQ(entries.size(), 6u);
    entries.clear();
    ReadListFile("no such list.dat", entries);
    EXPECT_TRUE(entries.empty());
}

// The list file is read as a whole and split as the C library's text stream
// reads its lines: the same entries for Ctrl-Z, NULs, lone and doubled CRs
// and lines cut into pieces.
TEST_F(AttachmentList, ListFileEntriesMatchTheTextStreamsLines) {
    const std::string cases[] = {
        std::string("a.jpg\r\nb.jpg\x1A c.jpg\r\n", 21),
        std::string("one\0two\nthree\r\r\nfour\rfive\n", 30),
        std::string(258, 'x') + "\r\n" + std::string(259, 'y') + "\r\n" + std::string(260, 'z'),
        std::string("\r\n\r\n \t \n\r", 11),
        "",
    };
    for (const std::string& bytes : cases) {
        ASSERT_TRUE(testsupport::WriteFileBytes(In("l.dat"), bytes));
        Entries expected;
        FILE* f = std::fopen(In("l.dat").c_str(), "rt");
        ASSERT_NE(f, nullptr);
        char line[260];
        while (std::fgets(line, sizeof line, f)) {
            std::string text = line;
            const size_t b = text.find_first_not_of(" \t\r\n\v\f");
            if (b != std::string::npos)
                expected.push_back(text.substr(b, text.find_last_not_of(" \t\r\n\v\f") + 1 - b));
        }
        std::fclose(f);
        EXPECT_EQ(ListFileEntries(bytes.data(), bytes.size()), expected) << bytes.size();
    }
}

TEST_F(AttachmentList, FullPathsStayWithinTheirBound) {
    EXPECT_EQ(MakeFullPath(""), "");
    EXPECT_EQ(MakeFullPath("c:\\x\\..\\y.jpg"), "c:\\x\\..\\y.jpg"); // a drive: as it is
    EXPECT_EQ(MakeFullPath("\\dir\\f.jpg"), cwd_.substr(0, 2) + "\\dir\\f.jpg");
    EXPECT_EQ(MakeFullPath("f.jpg"), In("f.jpg"));
    // Too long for a path: dropped, never cut or overrun.
    EXPECT_EQ(MakeFullPath(std::string(300, 'n')), "");
    EXPECT_EQ(MakeFullPath(std::string(MAX_PATH - cwd_.size() - 1, 'n')), "");
    EXPECT_EQ(MakeFullPath(std::string(MAX_PATH - cwd_.size() - 2, 'n')),
              In(std::string(MAX_PATH - cwd_.size() - 2, 'n')));
    EXPECT_EQ(MakeFullPath("sub\\" + std::string(280, 'n')), "");
}

} // namespace
