// Saves an album as a package and opens the package again with the image
// engine, as the album save and the album import do, and prints the times.
//   album_bench PACKAGE PICTURE...
// The pictures are first added to the album (working copies and thumbnails
// in the program folder, timed apart); the save writes the package of those
// working copies; the reopen removes them and imports the package.
#include "engine/Image.h"

#include "../../support/BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using bench::Now;

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 2, "album_bench PACKAGE PICTURE..."))
        return 2;
    const std::string package = argv[1];
    CImageOpe engine(nullptr);
    g_FileWaitLimitMs = 10000;
    engine.DeleteMatchingFiles(engine.ProgramFolder() + "yxv*.*");

    double t0 = Now();
    std::vector<std::string> album;
    for (int i = 2; i < argc; ++i) {
        if (!engine.AddImage(argv[i], i - 2)) {
            std::fprintf(stderr, "add of %s failed (%d)\n", argv[i], engine.LastError);
            return 1;
        }
        album.push_back(engine.AlbumFile);
    }
    const double added = Now() - t0;
    // What the adds wrote reaches the disk before the save is timed, as the
    // peer's run starts after a sync.
    for (const std::string& file : album) {
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            FlushFileBuffers(h);
            CloseHandle(h);
        }
    }

    t0 = Now();
    if (!engine.WriteAlbumPackage(package, &album)) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }
    const double saved = Now() - t0;

    engine.DeleteMatchingFiles(engine.ProgramFolder() + "yxv*.*");
    t0 = Now();
    if (!engine.ImportAlbumPackage(package)) {
        std::fprintf(stderr, "reopen failed (%d)\n", engine.LastError);
        return 1;
    }
    const double reopened = Now() - t0;
    // Every picture is back.
    for (const std::string& file : album)
        if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "%s is missing after the reopen\n", file.c_str());
            return 1;
        }
    engine.DeleteMatchingFiles(engine.ProgramFolder() + "yxv*.*");
    std::printf("pictures %zu\nadd %.0f ms\nsave %.0f ms\nreopen %.0f ms\n", album.size(), added,
                saved, reopened);
    return 0;
}
