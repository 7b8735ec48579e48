// Timing and argument helpers shared by the benchmark programs (header only:
// the benchmarks link no test library).
#pragma once

#include <windows.h>

#include <cstdio>

namespace bench {

// The performance counter in milliseconds.
inline double Now() {
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / perMs;
}

// True when at least min arguments follow the program's name; otherwise the
// usage line ("usage: " and usage) goes to stderr.
inline bool HasArgs(int argc, int min, const char* usage) {
    if (argc > min)
        return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

// Times one(i) for each file argument argv[i] from first on: prints a line per
// file ("FILE MS ms", " FAILED" after a failure) and the total. Stops at the
// first failure with 1; 0 when every file went through.
template <class One> int TimeEachFile(int argc, char** argv, int first, One one) {
    double total = 0;
    for (int i = first; i < argc; ++i) {
        const double t0 = Now();
        const bool ok = one(i);
        const double ms = Now() - t0;
        total += ms;
        std::printf("%s %.1f ms%s\n", argv[i], ms, ok ? "" : " FAILED");
        if (!ok)
            return 1;
    }
    std::printf("total %.1f ms\n", total);
    return 0;
}

} // namespace bench
