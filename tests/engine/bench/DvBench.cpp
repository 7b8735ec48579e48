// Converts DV still files to bitmaps with the engine's DV converter, as the
// album does for every DV picture it shows or exports, and prints the time.
//   dv_bench OUTDIR ROUNDS STILL.dvf...
#include "engine/Dv_file.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dv_bench OUTDIR ROUNDS STILL.dvf...\n");
        return 2;
    }
    const std::string out = argv[1];
    const int rounds = std::atoi(argv[2]);
    DV_FILE dv;
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    int n = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 3; i < argc; ++i) {
            // A new file each time, as ffmpeg writes one per frame of a stream.
            const std::string bmp = out + "\\still" + std::to_string(i - 3) + "-" +
                                    std::to_string(r) + ".bmp";
            if (!dv.ConvertToBmp(argv[i], bmp, 0)) {
                std::fprintf(stderr, "conversion of %s failed (%d)\n", argv[i], dv.LastError());
                return 1;
            }
            ++n;
        }
    }
    QueryPerformanceCounter(&t1);
    const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
    std::printf("total %.0f ms for %d conversions\n", ms, n);
    return 0;
}
