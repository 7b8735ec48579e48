// Times the multi-image sheet: the pictures (at most 16) go into the cells of
// a 4 x 4 grid, and the sheet is composed at 1600 x 1200 on black and written
// as a JPEG of quality 85, as the Save button does after its dialogs. Prints
// the time in milliseconds.
//   sheet_bench OUTFILE FILE...
#include "engine/Image.h"
#include "forms/Library.h"
#include "imaging/Imaging.h"
#include "ui/MltImg.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
        std::fprintf(stderr, "usage: sheet_bench OUTFILE FILE...\n");
        return 2;
    }
    forms::Application->Initialize();
    ExportSettings settings;
    settings.Format = 0;
    settings.Quality = 85;
    settings.SizeMode = 1;
    settings.TargetWidth = 1600;
    settings.TargetHeight = 1200;
    g_ExportSettings = &settings;
    forms::Application->CreateForm(frmMltImg);
    frmMltImg->SetCellCount(4);
    frmMltImg->SetBackColor(0);
    for (int i = 2; i < argc && i - 2 < TfrmMltImg::MaxCells; ++i) {
        ImgFileInfoRecord info{};
        if (!ImgFileInfo(argv[i], 0, &info))
            return 1;
        MultiImageCell& c = frmMltImg->cells[i - 2];
        c.width = info.width;
        c.height = info.height;
        std::strncpy(c.pictureFile, argv[i], MAX_PATH - 1);
    }
    const double t0 = Now();
    const bool ok = frmMltImg->ComposeSheet(argv[1]);
    const double ms = Now() - t0;
    std::printf("total %.1f ms%s\n", ms, ok ? "" : " FAILED");
    return ok ? 0 : 1;
}
