// The HTML album writer: an index page with a table of numbered thumbnails,
// five to a row, and one page per picture with previous / index / next links
// above the full-size picture. The caller writes the pictures (thumbnails and
// full-size JPEG files in the sub-folder named after the index page) and
// hands their file names over; the writer makes only the pages.
//
// Files, for n = 1 .. page count (NNN: n with three digits):
//   index page      OutputFolder + Name + ".htm"
//   picture page n  OutputFolder + Name + "\qywNNN.htm"
// Every link and picture reference is relative and names a file exactly as it
// is written (the same case), so the album works from any web server. Texts
// are the program's 8-bit ANSI texts; each page names that code page's
// character set, so that a browser shows a Japanese title as it was typed.
#pragma once

#include "forms/Classes.h"

#include <windows.h>

#include <string>

class HTML {
public:
    HTML();
    ~HTML();
    HTML(const HTML&) = delete;
    HTML& operator=(const HTML&) = delete;

    // Filled by the caller.
    std::string OutputFolder; // the index page's folder, ending in "\"
    std::string Name;         // the index page's name, also the sub-folder's
    std::string Title;
    forms::TStringList Images;     // full-size picture file names, in picture order
    forms::TStringList Thumbnails; // thumbnail file names, in picture order
    // The smaller of the two list counts, set by Write.
    int PageCount = 0;
    // Link texts ("HT_PREV", "HT_INDEX", "HT_NEXT").
    std::string PrevText;
    std::string IndexText;
    std::string NextText;
    // Colours as six upper-case hex digits RRGGBB.
    std::string BackColor;
    std::string TextColor;

    // Takes the link texts from the language text store.
    void LoadLinkTexts();
    // Sets both colours from colour values 0x00BBGGRR (the top byte is dropped).
    void SetColors(COLORREF back, COLORREF text);
    // Writes the index page and every picture page; false when there is no
    // picture or a page could not be written whole (the pages written before
    // it stay).
    bool Write();
    // False when the index page cannot be created or written whole.
    bool WriteIndex();
    // False when picture page n cannot be created or written whole.
    bool WritePage(int n);

    // The bytes of the index page and of picture page n (PageCount as set).
    std::string IndexMarkup() const;
    std::string PageMarkup(int n) const;
    // The paths of the pages.
    std::string IndexPath() const;
    std::string PagePath(int n) const;

    // Helpers of the markup, for its tests.
    // The colour value as RRGGBB.
    static std::string ColorText(COLORREF color);
    // Text with &, <, > and " written as character references.
    static std::string Escape(const std::string& text);
    // A relative link to a file name: the bytes that would change what a URL
    // means (blanks and controls, '"', '#', '%', '?') percent-encoded, then
    // escaped for an attribute.
    static std::string Href(const std::string& path);
    // The character set of a Windows code page as browsers name it; empty for
    // a code page they do not know.
    static std::string CharsetName(unsigned codePage);

private:
    std::string Meta() const;
    static bool WriteWhole(const std::string& path, const std::string& bytes);
};
