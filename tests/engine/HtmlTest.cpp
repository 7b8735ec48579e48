// The HTML album writer: the bytes of its pages, the table rows and links of
// the boundary counts, the markup helpers, and albums on disk that check-html
// gives to tidy, a link walk and a browser.
#include "engine/Html.h"
#include "forms/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using testsupport::TempDir;

namespace {

// Formats a single integer into a printf pattern through a 32-byte buffer, so longer results are
// truncated. For example, Num("%03d", 7) gives "007" and Num("tn%03d.jpg", 12) gives "tn012.jpg".
std::string Num(const char* pattern, int n) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// A writer with link texts of its own (no text store) and the given numbers
// of thumbnails and full-size pictures.
void Fill(HTML& h, int thumbs, int images, const char* thumbPattern = "tn%03d.jpg",
          const char* imagePattern = "fs%03d.jpg") {
    h.PrevText = "Previous";
    h.IndexText = "Index";
    h.NextText = "Next";
    h.SetColors(0xFFFFFF, 0x000000);
    for (int n = 1; n <= thumbs; ++n)
        h.Thumbnails.Add(Num(thumbPattern, n));
    for (int n = 1; n <= images; ++n)
        h.Images.Add(Num(imagePattern, n));
    // The page count is the shorter list's length, so names beyond it get no page. For example,
    // Fill(h, 3, 4) leaves fs004.jpg in Images but sets 3 pages.
    h.PageCount = std::min(thumbs, images);
}

// Each search restarts one character after the last hit, so overlapping matches also count. For
// example, Count("<TR><TR>", "<TR>") is 2.
int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// Pins the ANSI code page to 1252 for every test, so the pages' charset line is kMeta's. TearDown
// sets the override back to 0 so later tests don't inherit it.
class CodePage : public ::testing::Test {
protected:
    void SetUp() override { forms::SetAnsiCodePageOverride(1252); }
    void TearDown() override { forms::SetAnsiCodePageOverride(0); }
};

class HtmlAlbum : public CodePage {};
class HtmlAlbumFullDisk : public CodePage {};

// The META line expected under code page 1252. Under 932 it names Shift_JIS, and under 437 no META
// is written at all.
const char kMeta[] =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n";

} // namespace

// 3 thumbnails and 4 full-size names: 3 pages; the last links back, to the
// index, and to no page that is not written.
TEST_F(HtmlAlbum, PageBytes) {
    HTML h;
    h.Name = "Album";
    h.Title = "T";
    Fill(h, 3, 4);
    std::string cells;
    // One cell per page, all in one row. Each cell links into the sub-folder named after Name,
    // with pages qyw001.htm onwards, and shows the page number and that folder's thumbnail.
    for (int n = 1; n <= 3; ++n)
        cells += "<TD ALIGN=CENTER VALIGN=TOP WIDTH = 80 HEIGHT = 80>\r\n<A HREF=\"Album/qyw" +
                 Num("%03d", n) + ".htm\">\r\n" + Num("%03d", n) + "<BR>\r\n<IMG SRC=\"Album/tn" +
                 Num("%03d", n) + ".jpg\"  BORDER=0><BR>\r\n</A></TD>\r\n";
    EXPECT_EQ(h.IndexMarkup(), std::string("<HTML>\r\n<HEAD>\r\n") + kMeta +
                                   "<TITLE>T\r\n</TITLE>\r\n"
                                   "<BODY BGCOLOR=#FFFFFF TEXT=#000000>\r\n<CENTER>\r\n"
                                   "<H1>T</H1><BR>\r\n<TABLE BORDER=4>\r\n<TR>\r\n" +
                                   cells + "</TR>\r\n</TABLE>\r\n</CENTER>\r\n</BODY>\r\n</HTML>\r\n");
    // Page 3 is the last, so it links only to the previous page and the index. The title shows the
    // picture name in lower case. Links stay inside the sub-folder and reach the index through
    // "../". The CR/LF mix is the exact byte sequence the writer produces.
    EXPECT_EQ(h.PageMarkup(3), std::string("<HTML>\n<HEAD>\r\n") + kMeta +
                                   "<TITLE>T:fs003.jpg</TITLE>\r\n</HEAD>\r\n"
                                   "<BODY BGCOLOR=#FFFFFF TEXT=#000000>\n\n<CENTER>\r\n"
                                   "<H3>T:fs003.jpg</H3>\r\n<BR>\r\n<TABLE BORDER=2>\r\n<TR>\r\n"
                                   "<TD>\r\n<A HREF=\"qyw002.htm\">Previous</A>\r\n</TD>\r\n"
                                   "<TD>\r\n<A HREF=\"../Album.htm\">Index</A>\r\n</TD>\r\n"
                                   "</TR></TABLE><BR>\r\n<IMG SRC=\"fs003.jpg\" BORDER=0>\r\n"
                                   "</CENTER>\r\n</BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(h.IndexPath(), "Album.htm");
    // Paths on disk use a backslash, while links in the markup use '/'.
    EXPECT_EQ(h.PagePath(3), "Album\\qyw003.htm");
}

TEST_F(HtmlAlbum, RowsAndLinksOfTheBoundaryCounts) {
    // Rows follow from five cells per row, rows = ceil(PageCount / 5). So 5 pages make 1 row, 7
    // and 10 make 2, and {11, 12} (11 pages) makes 3. For {4, 3}, the 3 pages fit in 1 row.
    const struct {
        int thumbs, images, rows;
    } cases[] = {{1, 1, 1}, {4, 4, 1}, {5, 5, 1}, {7, 7, 2}, {10, 10, 2}, {4, 3, 1}, {11, 12, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.thumbs) + " thumbnails, " + std::to_string(c.images) +
                     " pictures");
        HTML h;
        h.Name = "a";
        Fill(h, c.thumbs, c.images);
        const std::string index = h.IndexMarkup();
        EXPECT_EQ(Count(index, "<TR>"), c.rows);
        EXPECT_EQ(Count(index, "</TR>"), c.rows);
        EXPECT_EQ(Count(index, "<TD "), h.PageCount);
        for (int n = 1; n <= h.PageCount; ++n) {
            const std::string page = h.PageMarkup(n);
            // Page 1 must not mention qyw000.htm, and every later page links back exactly once.
            EXPECT_EQ(Count(page, "qyw" + Num("%03d", n - 1) + ".htm"), n > 1 ? 1 : 0) << n;
            // The last page must not link to a page past PageCount.
            EXPECT_EQ(Count(page, "qyw" + Num("%03d", n + 1) + ".htm"), n < h.PageCount ? 1 : 0)
                << n;
            EXPECT_EQ(Count(page, "../a.htm"), 1);
        }
    }
}

TEST_F(HtmlAlbum, TextsNamesAndColoursInTheMarkup) {
    // The value is read with red in the low byte and printed as red, green, blue, and the top byte
    // is ignored. So 0xFF123456 gives bytes 56, 34, 12 and then "563412".
    EXPECT_EQ(HTML::ColorText(255), "FF0000");
    EXPECT_EQ(HTML::ColorText(0xFF123456), "563412");
    EXPECT_EQ(HTML::ColorText(0xFFFFFF), "FFFFFF");
    EXPECT_EQ(HTML::Escape("Tom & Jerry <\"x\">"), "Tom &amp; Jerry &lt;&quot;x&quot;&gt;");
    // Space, '#', '%' and '?' are percent-encoded, '/' stays as a path separator, and '&' becomes
    // &amp; because the result sits inside an attribute.
    EXPECT_EQ(HTML::Href("Trip #1 & 50%?/tn001.jpg"),
              "Trip%20%231%20&amp;%2050%25%3F/tn001.jpg");
    EXPECT_EQ(HTML::CharsetName(932), "Shift_JIS");
    EXPECT_EQ(HTML::CharsetName(1252), "windows-1252");
    EXPECT_EQ(HTML::CharsetName(1251), "windows-1251");
    EXPECT_EQ(HTML::CharsetName(437), "");

    HTML h;
    h.Name = "My Album";
    h.Title = "<b>&\"";
    Fill(h, 2, 2, "Tn%03d.JPG", "Fs%03d.JPG");
    // Overrides the colours Fill set; the BODY line shows them as #123456 and #ABCDEF.
    h.SetColors(RGB(0x12, 0x34, 0x56), RGB(0xAB, 0xCD, 0xEF));
    const std::string index = h.IndexMarkup(), page = h.PageMarkup(2);
    // Links name the files as they are written; titles show the picture's
    // name in lower case; the title is text, not markup.
    EXPECT_NE(index.find("<A HREF=\"My%20Album/qyw001.htm\">"), std::string::npos);
    EXPECT_NE(index.find("<IMG SRC=\"My%20Album/Tn002.JPG\"  BORDER=0>"), std::string::npos);
    EXPECT_NE(index.find("<H1>&lt;b&gt;&amp;&quot;</H1>"), std::string::npos);
    EXPECT_NE(index.find("<BODY BGCOLOR=#123456 TEXT=#ABCDEF>"), std::string::npos);
    EXPECT_NE(page.find("<TITLE>&lt;b&gt;&amp;&quot;:fs002.jpg</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("<IMG SRC=\"Fs002.JPG\" BORDER=0>"), std::string::npos);
    EXPECT_NE(page.find("<A HREF=\"../My%20Album.htm\">"), std::string::npos);
    EXPECT_EQ(index.find("<b>"), std::string::npos);

    // The code page is read when the markup is built, so the same writer gives a new charset after
    // the override changes.
    forms::SetAnsiCodePageOverride(932);
    EXPECT_NE(h.PageMarkup(1).find("charset=Shift_JIS\">\r\n<TITLE>"), std::string::npos);
    forms::SetAnsiCodePageOverride(437);
    EXPECT_EQ(h.PageMarkup(1).find("<META"), std::string::npos);
}

// Albums of 3, 4 and 7 pictures left in html\ for check-html, with the
// pictures beside their pages: a title with the characters of markup and a
// folder name with blanks, '#' and '&'; a Japanese title (Shift-JIS, with
// characters whose second byte is a backslash) and names in mixed case.
TEST_F(HtmlAlbum, WritesAlbums) {
    // The albums go beside the executable rather than into a temporary folder, so they stay for
    // check-html. The result of CreateDirectoryA is ignored, so a folder from an earlier run is
    // reused.
    const std::string dir = testsupport::ExeDir() + "\\html\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    const struct {
        const char* name;
        const char* title;
        int pictures;
        unsigned codePage;
        const char* thumbPattern;
        const char* imagePattern;
    } albums[] = {
        {"Trip #3 & Co", "Tom & Jerry <\"Best\"> Pictures", 3, 1252, "tn%03d.jpg", "fs%03d.jpg"},
        {"Japan4",
         "\x89\xC4\x82\xCC\x97\xB7\x8D\x73\x81\x45\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67", 4,
         932, "Tn%03d.JPG", "Fs%03d.Jpg"},
        {"seven", "Seven pictures", 7, 1252, "tn%03d.jpg", "fs%03d.jpg"},
    };
    for (const auto& a : albums) {
        SCOPED_TRACE(a.name);
        // Set before the writer is built and used, so this album's META line names its own
        // charset.
        forms::SetAnsiCodePageOverride(a.codePage);
        HTML h;
        h.OutputFolder = dir;
        h.Name = a.name;
        h.Title = a.title;
        Fill(h, a.pictures, a.pictures, a.thumbPattern, a.imagePattern);
        if (a.codePage == 932) { // the Japanese link texts
            h.PrevText = "\x91\x4F\x82\xD6";
            h.IndexText = "\x96\xDA\x8E\x9F";
            h.NextText = "\x8E\x9F\x82\xD6";
        }
        h.SetColors(RGB(0xFF, 0xF8, 0xE0), RGB(0x20, 0x30, 0x80));
        const std::string sub = dir + a.name;
        // The sub-folder must exist before Write; FailuresAreReported shows that Write fails
        // without it.
        CreateDirectoryA(sub.c_str(), nullptr);
        for (int n = 1; n <= a.pictures; ++n) {
            // Copies the same media under the names the writer will link to, so the mixed-case
            // patterns produce mixed-case files on disk.
            ASSERT_TRUE(CopyFileA(testsupport::MediaPath("html/tn" + Num("%03d", n) + ".jpg").c_str(),
                                  (sub + "\\" + h.Thumbnails[n - 1]).c_str(), FALSE));
            ASSERT_TRUE(CopyFileA(testsupport::MediaPath("html/fs" + Num("%03d", n) + ".jpg").c_str(),
                                  (sub + "\\" + h.Images[n - 1]).c_str(), FALSE));
        }
        EXPECT_TRUE(h.Write());
        std::string bytes;
        EXPECT_TRUE(testsupport::ReadFileBytes(h.PagePath(a.pictures), bytes));
        // The last page on disk must match PageMarkup byte for byte.
        EXPECT_EQ(bytes, h.PageMarkup(a.pictures));
    }
}

TEST_F(HtmlAlbum, FailuresAreReported) {
    TempDir tmp;
    HTML none;
    none.OutputFolder = tmp.Path() + "\\";
    none.Name = "none";
    // A writer with no pictures is refused. After Fill(none, 3, 0) the page count is still 0, and
    // Write is refused again.
    EXPECT_FALSE(none.Write());
    Fill(none, 3, 0);
    EXPECT_FALSE(none.Write());

    HTML noFolder;
    noFolder.OutputFolder = tmp.Path() + "\\missing\\";
    noFolder.Name = "album";
    Fill(noFolder, 2, 2);
    // The missing output folder stops Write before anything is written.
    EXPECT_FALSE(noFolder.Write());

    // The index is written, its sub-folder was never made.
    HTML noPages;
    noPages.OutputFolder = tmp.Path() + "\\";
    noPages.Name = "album";
    Fill(noPages, 2, 2);
    EXPECT_FALSE(noPages.Write());
    // The index file exists even though Write returned false.
    EXPECT_NE(GetFileAttributesA((tmp / "album.htm").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Run by full-disk-run, where no file grows beyond 16 KB: the index page of
// 200 pictures does not fit.
TEST_F(HtmlAlbumFullDisk, FailingWriteIsReported) {
    if (!std::getenv("QUILLON_FULL_DISK"))
        GTEST_SKIP() << "needs full-disk-run";
    TempDir tmp;
    HTML h;
    h.OutputFolder = tmp.Path() + "\\";
    h.Name = "album";
    Fill(h, 200, 200);
    // Ensures the index alone exceeds the 16 KB limit, so the failure comes from the file size.
    ASSERT_GT(h.IndexMarkup().size(), 16384u);
    // The sub-folder is made beforehand, so only the size limit can make Write fail.
    ASSERT_TRUE(CreateDirectoryA((tmp / "album").c_str(), nullptr));
    EXPECT_FALSE(h.Write());
    h.Thumbnails.Clear();
    // Thumbnails now hold 2 names, Images keep their 200, and Fill sets PageCount to min(2, 0) =
    // 0. With this small index, the write is expected to succeed.
    Fill(h, 2, 0);
    EXPECT_TRUE(h.Write());
}
