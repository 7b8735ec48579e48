// Times the thumbnail path of a picture as the image engine takes it: the
// file's facts, the picture loaded at the reduced scale that leaves twice the
// thumbnail's size, resampled into the 100 x 75 box, the thumbnail saved as a
// BMP. Prints one line per file and the total in milliseconds.
//   imaging_bench OUTFOLDER FILE...
#include "imaging/Imaging.h"

#include "../../support/BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using bench::Now;

namespace {

const char* const E = "";

bool Thumbnail(const char* src, const std::string& dst) {
    const double t0 = Now();
    ImgFileInfoRecord facts{};
    if (!ImgFileInfo(src, 0, &facts) || !facts.width || !facts.height)
        return false;
    // The fitted size within 100 x 75, as the thumbnail writer computes it.
    const unsigned w = facts.width, h = facts.height;
    unsigned nw = 100, nh = 75;
    if (w * 3 > h * 4)
        nh = h * 100 / w;
    else
        nw = w * 75 / h;
    HGLOBAL pic = ImgLoadAtLeast(src, int(nw) * 2, (int(nh) + 1) * 2);
    const double t1 = Now();
    ImgInfoRecord info{};
    if (!pic || !ImgInfo(pic, &info)) {
        ImgFree(pic);
        return false;
    }
    HGLOBAL a[2] = {}, b[2] = {};
    ImgSelect(pic, a, 1, nullptr, 0, 0, 1, 0, 0, 0, 0, E, E, E);
    const double t2 = Now();
    ImgResampleSelection(a, b, int(nw), int(nh) + 1, 1, 0, E, E, E);
    const double t3 = Now();
    if (getenv("BENCH_STEPS"))
        std::printf("load %.1f select %.1f resample %.1f\n", t1 - t0, t2 - t1, t3 - t2);
    ImgFree(a[0]);
    ImgFree(a[1]);
    ImgFree(b[1]);
    const POINT pts[4] = {{0, 1}, {LONG(nw), 1}, {LONG(nw), LONG(nh) + 1}, {0, LONG(nh) + 1}};
    ImgSelect(b[0], a, 2, pts, 4, 0, 1, 0, 0, 0, 0, E, E, E);
    const bool ok = a[0] && ImgSaveBmp(dst.c_str(), a[0], 0, 0, E, E, E);
    for (HGLOBAL h : {pic, a[0], a[1], b[0]})
        ImgFree(h);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 2, "imaging_bench OUTFOLDER FILE..."))
        return 2;
    return bench::TimeEachFile(argc, argv, 2, [&](int i) {
        return Thumbnail(argv[i],
                         std::string(argv[1]) + "\\thumb" + std::to_string(i - 1) + ".bmp");
    });
}
