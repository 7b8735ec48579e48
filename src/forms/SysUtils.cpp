/*
 * Implements the ANSI-code-page helpers: the code page in force (the system's unless an override
 * is set), lead and trail byte classification by scanning from the start of a string, and case
 * mapping through the Win32 ANSI buffer functions on a copy of the text.
 */
#include "SysUtils.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace forms {

namespace {
// Zero means no override, so AnsiCodePage falls back to GetACP.
unsigned g_codePageOverride = 0;

std::string MapCase(const std::string& s, DWORD flags) {
    if (s.empty())
        return s;
    // The copy gets a terminator, but only s.size() bytes are mapped and returned, so embedded
    // zero bytes keep their place.
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    if (flags == LCMAP_LOWERCASE)
        CharLowerBuffA(buf.data(), static_cast<DWORD>(s.size()));
    else
        CharUpperBuffA(buf.data(), static_cast<DWORD>(s.size()));
    return std::string(buf.data(), s.size());
}
} // namespace

unsigned AnsiCodePage() {
    return g_codePageOverride ? g_codePageOverride : GetACP();
}

void SetAnsiCodePageOverride(unsigned codePage) {
    g_codePageOverride = codePage;
}

std::vector<TMbcsByteType> ByteTypes(const std::string& s) {
    std::vector<TMbcsByteType> types(s.size(), mbSingleByte);
    const unsigned cp = AnsiCodePage();
    // Scanning forward keeps pairs aligned, so a byte that follows a lead byte is marked trail
    // even if it looks like a single character.
    for (size_t i = 0; i < s.size(); ++i) {
        // A lead byte as the very last byte has no trail: it stands alone.
        if (i + 1 < s.size() && IsDBCSLeadByteEx(cp, static_cast<BYTE>(s[i]))) {
            types[i] = mbLeadByte;
            types[++i] = mbTrailByte;
        }
    }
    return types;
}

TMbcsByteType ByteType(const std::string& s, size_t pos) {
    if (pos < 1 || pos > s.size())
        return mbSingleByte;
    return ByteTypes(s)[pos - 1];
}

std::string AnsiLowerCase(const std::string& s) {
    return MapCase(s, LCMAP_LOWERCASE);
}

std::string AnsiUpperCase(const std::string& s) {
    return MapCase(s, LCMAP_UPPERCASE);
}

} // namespace forms
