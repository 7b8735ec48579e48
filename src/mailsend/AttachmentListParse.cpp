#include "mailsend/AttachmentListParse.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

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

CommandLineOptions TokenizeCommandLine(const std::string& text, std::vector<CommandToken>& tokens) {
    CommandLineOptions options;
    options.empty = text.empty();
    bool listMode = false;
    auto takeToken = [&](std::size_t from, std::size_t to) {
        tokens.push_back({Unquote(text.substr(from, to - from)), listMode});
        listMode = false;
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

std::vector<std::string> ListFileEntries(const char* bytes, std::size_t size) {
    // The file as a text-mode stream reads it: it ends at a Ctrl-Z, and a CR
    // before an LF goes.
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size && bytes[i] != '\x1A'; ++i)
        if (!(bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n'))
            text += bytes[i];
    // Lines in pieces of at most 259 characters, as read into a 260-byte
    // buffer, each up to its first NUL.
    std::vector<std::string> entries;
    constexpr std::size_t piece = 259;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + piece);
        // Searched within the piece only: a long text without line ends
        // is split in one pass.
        const char* from = text.data() + at;
        if (const void* newline = std::memchr(from, '\n', end - at))
            end = at + (static_cast<const char*>(newline) - from) + 1;
        const void* nul = std::memchr(from, '\0', end - at);
        const std::size_t stop = nul ? at + (static_cast<const char*>(nul) - from) : end;
        std::string entry = Trim(text.substr(at, stop - at));
        if (!entry.empty())
            entries.push_back(std::move(entry));
        at = end;
    }
    return entries;
}
