/*
 * Builds the album's HTML as strings and writes each page whole with CreateFileA and WriteFile.
 * Write first sets PageCount from the two name lists, then writes the index page and pages 1 ..
 * PageCount in order, stopping at the first failure. Every file name and text passes through Href
 * or Escape before it reaches the markup. Meta gives each page the character set of the ANSI code
 * page.
 */
#include "engine/Html.h"

#include "engine/Lang.h"
#include "forms/SysUtils.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Number3(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// Page 7 is "qyw007.htm"; it is a bare name because the picture pages link to each other within
// the sub-folder.
std::string PageFile(int n) {
    return "qyw" + Number3(n) + ".htm";
}

std::string Lower(const std::string& s) {
    return forms::AnsiLowerCase(s);
}

// The link text is escaped and the target goes through Href, so callers pass raw names.
std::string LinkCell(const std::string& target, const std::string& text) {
    return "<TD>\r\n<A HREF=\"" + HTML::Href(target) + "\">" + HTML::Escape(text) +
           "</A>\r\n</TD>\r\n";
}

} // namespace

HTML::HTML() {
    LoadLinkTexts();
}

HTML::~HTML() = default;

// Without a language store the link texts keep their current values, which are empty after
// construction.
void HTML::LoadLinkTexts() {
    if (!g_Lang)
        return;
    PrevText = g_Lang->GetText("HT_PREV");
    IndexText = g_Lang->GetText("HT_INDEX");
    NextText = g_Lang->GetText("HT_NEXT");
}

std::string HTML::ColorText(COLORREF color) {
    // COLORREF keeps red in the low byte, so the bytes are reordered into RRGGBB: 0x00FF8000 (blue
    // FF, green 80, red 00) becomes "0080FF". The value never exceeds six digits, leaving room in
    // text for the terminator.
    const unsigned rgb = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

void HTML::SetColors(COLORREF back, COLORREF text) {
    BackColor = ColorText(back);
    TextColor = ColorText(text);
}

std::string HTML::Escape(const std::string& text) {
    // The four characters are single bytes that no double-byte character of
    // the ANSI code pages uses as its trail byte, so a byte scan is safe.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HTML::Href(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass through, so ANSI file names are kept as they are. "a b#1.jpg"
        // becomes "a%20b%231.jpg", and the Escape that follows turns & into &amp; for the
        // attribute.
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '#' || c == '%' || c == '?') {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        } else {
            url += ch;
        }
    }
    return Escape(url);
}

std::string HTML::CharsetName(unsigned codePage) {
    switch (codePage) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "Big5";
    case 65001: return "UTF-8";
    default:
        // Code pages 1250 to 1258 share one naming pattern, so 1252 gives "windows-1252".
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + std::to_string(codePage);
        return "";
    }
}

std::string HTML::Meta() const {
    const std::string charset = CharsetName(forms::AnsiCodePage());
    // An unknown code page produces no META line rather than a wrong character set.
    if (charset.empty())
        return "";
    return "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + charset +
           "\">\r\n";
}

std::string HTML::IndexPath() const {
    return OutputFolder + Name + ".htm";
}

std::string HTML::PagePath(int n) const {
    // Uses a backslash for the file system path, while the markup links with "/".
    return OutputFolder + Name + "\\" + PageFile(n);
}

std::string HTML::IndexMarkup() const {
    const std::string title = Escape(Title);
    std::string s = "<HTML>\r\n<HEAD>\r\n" + Meta();
    s += "<TITLE>" + title + "\r\n</TITLE>\r\n";
    s += "<BODY BGCOLOR=#" + BackColor + " TEXT=#" + TextColor + ">\r\n<CENTER>\r\n";
    s += "<H1>" + title + "</H1><BR>\r\n";
    s += "<TABLE BORDER=4>\r\n";
    // Each row holds five cells: n % 5 == 1 opens a row and n % 5 == 0 closes it. With 7 pages,
    // rows open at 1 and 6 and close at 5, and the row holding 6 and 7 is closed after the loop.
    for (int n = 1; n <= PageCount; ++n) {
        if (n % 5 == 1)
            s += "<TR>\r\n";
        s += "<TD ALIGN=CENTER VALIGN=TOP WIDTH = 80 HEIGHT = 80>\r\n";
        s += "<A HREF=\"" + Href(Name + "/" + PageFile(n)) + "\">\r\n";
        s += Number3(n) + "<BR>\r\n";
        s += "<IMG SRC=\"" + Href(Name + "/" + Thumbnails.Get(n - 1)) + "\"  BORDER=0><BR>\r\n";
        s += "</A></TD>\r\n";
        if (n % 5 == 0)
            s += "</TR>\r\n";
    }
    if (PageCount % 5 != 0)
        s += "</TR>\r\n";
    s += "</TABLE>\r\n</CENTER>\r\n</BODY>\r\n</HTML>\r\n";
    return s;
}

std::string HTML::PageMarkup(int n) const {
    const std::string image = Images.Get(n - 1);
    // The picture name is lower-cased only in the title and heading; the IMG reference keeps its
    // original case.
    const std::string heading = Escape(Title) + ":" + Escape(Lower(image));
    std::string s = "<HTML>\n<HEAD>\r\n" + Meta();
    s += "<TITLE>" + heading + "</TITLE>\r\n</HEAD>\r\n";
    s += "<BODY BGCOLOR=#" + BackColor + " TEXT=#" + TextColor + ">\n\n<CENTER>\r\n";
    s += "<H3>" + heading + "</H3>\r\n";
    s += "<BR>\r\n<TABLE BORDER=2>\r\n<TR>\r\n";
    if (n > 1)
        s += LinkCell(PageFile(n - 1), PrevText);
    // Picture pages sit in the sub-folder, so the index page is one level up, while the
    // neighbouring pages and the picture are referenced by bare name in the same folder.
    s += LinkCell("../" + Name + ".htm", IndexText);
    // Only pages that are written are linked.
    if (n < PageCount)
        s += LinkCell(PageFile(n + 1), NextText);
    s += "</TR></TABLE><BR>\r\n";
    s += "<IMG SRC=\"" + Href(image) + "\" BORDER=0>\r\n";
    s += "</CENTER>\r\n</BODY>\r\n</HTML>\r\n";
    return s;
}

bool HTML::WriteWhole(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file, so an older, longer page leaves no trailing bytes.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    // The handle is closed even after a failed write, and a failed close also makes the result
    // false.
    ok = CloseHandle(f) && ok;
    return ok;
}

bool HTML::WriteIndex() {
    return WriteWhole(IndexPath(), IndexMarkup());
}

bool HTML::WritePage(int n) {
    // n is also checked against Images, because PageCount can differ from the list counts when
    // Write did not set it.
    if (n < 1 || n > PageCount || n > Images.Count())
        return false;
    return WriteWhole(PagePath(n), PageMarkup(n));
}

bool HTML::Write() {
    // Pictures without a thumbnail, or thumbnails without a picture, are left out: 5 images and 4
    // thumbnails give 4 pages.
    PageCount = std::min(Images.Count(), Thumbnails.Count());
    if (PageCount == 0)
        return false;
    if (!WriteIndex())
        return false;
    for (int n = 1; n <= PageCount; ++n) {
        if (!WritePage(n))
            return false;
    }
    return true;
}
