// Small helpers shared by the album window's tests.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

// The headers of a w x h ".bmp" file of 24 bits with bottom-up rows, and
// room for its rows (zeroed).
inline std::string Bmp24(int w, int h) {
    const int row = (w * 3 + 3) & ~3, size = 54 + row * h;
    std::string b(size, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, row * h);
    return b;
}

// A w x h picture, 24 bits, bottom-up rows, as a ".bmp" file's bytes.
inline std::string SmallBmp(int w = 4, int h = 2) {
    std::string b = Bmp24(w, h);
    for (size_t i = 54; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 7);
    return b;
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The plain files of a folder whose names match the mask, sorted.
inline std::vector<std::string> Files(const std::string& folder, const char* mask = "*") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + mask).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace uitest
