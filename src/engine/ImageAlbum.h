// Album files: the links of the album-file readers and writer (the layouts
// and their pure byte work are in AlbumLayout.h).
#pragma once

#include "engine/AlbumLayout.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What the album-file readers and writer need of the album windows; the main
// window fills it when it is created. Each part may be empty.
struct AlbumFileLink {
    // The progress window (to close and reopen it around a question).
    std::function<HWND()> WaitWindow;
    // True once the progress window's Stop was pressed.
    std::function<bool()> StopRequested;
    // The main window's New command; true when the album is empty afterwards
    // (false: the save it asked for was cancelled or failed).
    std::function<bool()> NewAlbum;
    // Sets the album's changed flag to the value.
    std::function<void(uint8_t)> SetAlbumChanged;
};
extern AlbumFileLink g_AlbumFileLink;

// The write call of the package writer (WriteFile), replaceable so that a
// test can make a write fail at a chosen byte where no small drive can be
// mounted.
extern std::function<BOOL(HANDLE, const void*, DWORD, DWORD*)> g_PackageWriteFile;
