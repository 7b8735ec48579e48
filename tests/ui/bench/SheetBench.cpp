// Times the multi-image sheet: the pictures (at most 16) go into the cells of
// a 4 x 4 grid, and the sheet is composed at 1600 x 1200 on black and written
// as a JPEG of quality 85, as the Save button does after its dialogs. Prints
// the time in milliseconds.
//   sheet_bench OUTFILE FILE...
#include "engine/Image.h"
#include "forms/Library.h"
#include "imaging/Imaging.h"
#include "ui/MltImg.h"

#include "../../support/BenchSupport.h"
#include "JpegExportSettings.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 2, "sheet_bench OUTFILE FILE..."))
        return 2;
    forms::Application->Initialize();
    bench::UseJpegExportSettings(1600, 1200);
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
    const double t0 = bench::Now();
    const bool ok = frmMltImg->ComposeSheet(argv[1]);
    const double ms = bench::Now() - t0;
    std::printf("total %.1f ms%s\n", ms, ok ? "" : " FAILED");
    return ok ? 0 : 1;
}
