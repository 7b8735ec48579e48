// Writes an uncompressed AVI movie from a folder of numbered bitmaps with the
// engine's movie writer, as the Movie command does, and prints the time.
//   movie_bench FRAME_PATTERN COUNT MOVIE.avi ROUNDS
// FRAME_PATTERN is a printf pattern of the frame files, numbered from 1.
#include "engine/Ssmovie.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: movie_bench FRAME_PATTERN COUNT MOVIE.avi ROUNDS\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[4]);
    forms::TStringList frames;
    for (int i = 1; i <= count; ++i) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, argv[1], i);
        frames.Add(name);
    }
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    for (int r = 0; r < rounds; ++r) {
        // One frame a second, as the peer's -framerate 1.
        if (!WriteAviFromBitmaps(frames, argv[3], 1, 1, 0)) {
            std::fprintf(stderr, "the movie could not be written\n");
            return 1;
        }
    }
    QueryPerformanceCounter(&t1);
    const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);
    std::printf("total %.0f ms for %d movies of %d frames\n", ms, rounds, count);
    return 0;
}
