/*
 * Completes attachment names to full paths with Windows calls and feeds the command-line and
 * list-file parsers of AttachmentListParse. ParseCommandLine lower-cases the text, tokenizes it,
 * and passes each token either to ReadListFile, when it follows -f, or to MakeFullPath.
 * ReadListFile reads the whole file, splits it with ListFileEntries and completes each line the
 * same way; entries whose path comes back empty are dropped.
 */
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
    // When the buffer is too small, GetFullPathNameA returns the size it needs including the
    // terminating NUL, so n at or above MAX_PATH means the path did not fit.
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::string(full, n);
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
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f)
        return;
    std::string bytes;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.append(chunk, got);
    std::fclose(f);
    // Relative lines are resolved against the current directory, not the list file's directory.
    for (const std::string& line : ListFileEntries(bytes.data(), bytes.size())) {
        std::string entry = MakeFullPath(line);
        if (!entry.empty())
            entries.push_back(entry);
    }
}

CommandLineOptions ParseCommandLine(const std::string& commandLine,
                                    std::vector<std::string>& entries) {
    if (commandLine.empty()) {
        CommandLineOptions options;
        options.empty = true;
        return options;
    }
    // Lower-cased as the system does it, so that the trail bytes of double-
    // byte characters are left alone.
    std::string text = commandLine;
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    std::vector<CommandToken> tokens;
    const CommandLineOptions options = TokenizeCommandLine(text, tokens);
    for (const CommandToken& token : tokens) {
        if (token.listFile) {
            ReadListFile(token.text, entries);
            continue;
        }
        std::string entry = MakeFullPath(token.text);
        if (!entry.empty())
            entries.push_back(entry);
    }
    return options;
}
