// Times the picture export of the Image Save command: each file is loaded,
// fitted into 1024 x 768 and written as a JPEG of quality 85 by the image
// engine, beside its target and then put in place (WriteReplacing), as the
// command does. Prints one line per file and the total in milliseconds.
//   export_bench OUTFOLDER FILE...
#include "engine/Image.h"
#include "forms/Library.h"
#include "ui/XqwMain.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {
double Now() {
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: export_bench OUTFOLDER FILE...\n");
        return 2;
    }
    forms::Application->Initialize();
    ExportSettings settings;
    settings.Format = 0;
    settings.Quality = 85;
    settings.SizeMode = 1;
    settings.TargetWidth = 1024;
    settings.TargetHeight = 768;
    g_ExportSettings = &settings;
    CImageOpe engine(nullptr);
    engine.LetterboxColour = 0;
    double total = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string dst =
            std::string(argv[1]) + "\\IMAGE" + std::to_string(1000 + i - 1).substr(1) + ".JPG";
        const double t0 = Now();
        const bool ok = WriteReplacing(
            dst, [&](const std::string& path) { return engine.ExportImage(argv[i], path); });
        const double ms = Now() - t0;
        total += ms;
        std::printf("%s %.1f ms%s\n", argv[i], ms, ok ? "" : " FAILED");
        if (!ok)
            return 1;
    }
    std::printf("total %.1f ms\n", total);
    return 0;
}
