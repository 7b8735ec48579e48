#include "mailsend/AttachmentList.h"

#include <windows.h>

#include <cstdio>

namespace {

// The full path of `path` from GetFullPathNameA, or "" when it fails or the
// result would not fit in MAX_PATH characters.
std::string AbsolutePath(const std::string& path) {
    if (path.size() >= MAX_PATH)
        return {};
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::string(full, n);
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsTrimmed(text[b]))
        ++b;
    while (e > b && IsTrimmed(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// A token without the double quotes at both of its ends.
std::string Unquote(const std::string& token) {
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
        return token.substr(1, token.size() - 2);
    return token;
}

} // namespace

std::string MakeFullPath(const std::string& text) {
    if (text.empty())
        return {};
    bool drive = text.size() >= 2 && text[1] == ':';
    if (drive)
        return text;
    bool directory = text.find_first_of("\\/") != std::string::npos;
    if (directory)
        return AbsolutePath(text);
    char cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, cwd);
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string joined(cwd, n);
    if (joined.back() != '\\')
        joined += '\\';
    return AbsolutePath(joined + text);
}

void ReadListFile(const std::string& path, std::vector<std::string>& entries) {
    std::string full = MakeFullPath(path);
    if (full.empty())
        return;
    FILE* f = std::fopen(full.c_str(), "rt");
    if (!f)
        return;
    char line[260];
    while (std::fgets(line, sizeof line, f)) {
        std::string entry = MakeFullPath(Trim(line));
        if (!entry.empty())
            entries.push_back(entry);
    }
    std::fclose(f);
}

CommandLineOptions ParseCommandLine(const std::string& commandLine,
                                    std::vector<std::string>& entries) {
    CommandLineOptions options;
    std::string text = commandLine;
    if (text.empty()) {
        options.empty = true;
        return options;
    }
    // Lower-cased as the system does it, so that the trail bytes of double-
    // byte characters are left alone.
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));

    bool listMode = false;
    auto takeToken = [&](std::size_t from, std::size_t to) {
        std::string token = Unquote(text.substr(from, to - from));
        if (listMode) {
            ReadListFile(token, entries);
            listMode = false;
            return;
        }
        std::string entry = MakeFullPath(token);
        if (!entry.empty())
            entries.push_back(entry);
    };
    // An option is a whole token: it starts where a token starts and ends at
    // a blank (or the end of the text for "-x"), and its blank ends no token.
    // A path that merely contains "-x" or "-f " is a path.
    auto optionAt = [&](std::size_t i, const char* option, bool needsBlank) {
        std::size_t len = std::char_traits<char>::length(option);
        if (text.compare(i, len, option) != 0)
            return false;
        std::size_t after = i + len;
        return after == text.size() ? !needsBlank : text[after] == ' ';
    };

    bool inQuote = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c == ' ') {
            takeToken(start, i);
            start = i + 1;
            continue;
        }
        if (i != start)
            continue;
        if (optionAt(i, "-f", true)) {
            listMode = true;
            start = i + 3;
            i += 2;
        } else if (optionAt(i, "-x", false)) {
            options.showDialog = true;
            std::size_t len = i + 2 < text.size() ? 3 : 2; // with its blank
            start = i + len;
            i += len - 1;
        }
    }
    if (start <= text.size())
        takeToken(start, text.size());
    return options;
}

std::vector<std::string> SplitOpenFileNames(const char* buffer, std::size_t size) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < size && buffer[i] != '\0') {
        std::size_t e = i;
        while (e < size && buffer[e] != '\0')
            ++e;
        if (e == size) // no terminator inside the buffer: nothing trustworthy
            return {};
        pieces.emplace_back(buffer + i, e - i);
        i = e + 1;
    }
    if (pieces.size() <= 1)
        return pieces;
    std::string folder = pieces.front();
    if (folder.back() != '\\')
        folder += '\\';
    std::vector<std::string> paths;
    for (std::size_t k = 1; k < pieces.size(); ++k)
        paths.push_back(folder + pieces[k]);
    return paths;
}
