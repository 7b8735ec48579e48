// Times the picture export of the Image Save command: each file is loaded,
// fitted into 1024 x 768 and written as a JPEG of quality 85 by the image
// engine, beside its target and then put in place (WriteReplacing), as the
// command does. Prints one line per file and the total in milliseconds.
//   export_bench OUTFOLDER FILE...
#include "engine/Image.h"
#include "forms/Library.h"
#include "ui/XqwMain.h"

#include "../../support/BenchSupport.h"
#include "JpegExportSettings.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 2, "export_bench OUTFOLDER FILE..."))
        return 2;
    forms::Application->Initialize();
    bench::UseJpegExportSettings(1024, 768);
    CImageOpe engine(nullptr);
    engine.LetterboxColour = 0;
    return bench::TimeEachFile(argc, argv, 2, [&](int i) {
        const std::string dst =
            std::string(argv[1]) + "\\IMAGE" + std::to_string(1000 + i - 1).substr(1) + ".JPG";
        return WriteReplacing(
            dst, [&](const std::string& path) { return engine.ExportImage(argv[i], path); });
    });
}
