// What an open or save dialog hands back in its file buffer (OPENFILENAME's
// lpstrFile), read as the system defines it. Header only: the mail sender,
// which has no form library, reads its own open dialog with it too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace forms {

// The chosen paths. A save dialog, and an open dialog without multi-selection,
// give one path up to its zero. A multi-selection open dialog gives a folder,
// a zero and the names, each ended by a zero and the last by two, only when
// the byte before fileOffset (nFileOffset) is a zero; otherwise it gave one
// full path too. Nothing past the returned list, or past size bytes, is read
// (the buffer still holds whatever the dialog did not overwrite, such as the
// rest of a longer proposed name). A path or list without its ending zero
// inside the buffer gives nothing.
inline std::vector<std::string> FileDialogPaths(const char* buffer, std::size_t size,
                                                std::size_t fileOffset, bool multiSelect) {
    std::vector<std::string> paths;
    auto piece = [&](std::size_t at, std::string& out) {
        std::size_t end = at;
        while (end < size && buffer[end] != '\0')
            ++end;
        if (end >= size)
            return false;
        out.assign(buffer + at, end - at);
        return true;
    };
    std::string first;
    if (!piece(0, first) || first.empty())
        return paths;
    if (!multiSelect || fileOffset != first.size() + 1) {
        paths.push_back(first);
        return paths;
    }
    if (first.back() != '\\')
        first += '\\';
    std::vector<std::string> names;
    for (std::size_t at = fileOffset;;) {
        std::string name;
        if (!piece(at, name))
            return paths;
        if (name.empty())
            break;
        at += name.size() + 1;
        names.push_back(first + name);
    }
    return names;
}

} // namespace forms
