// Captures one DV still from the device simulator at 115200 baud, as the
// capture button does, the device's bytes taking their time on the line, and
// prints how long it took with what the transfer carried: packets, and bytes
// on the line both ways.
//   capture_bench FRAME.dv   (run under tests/sim/vexilsim.py)
#include "../SimClient.h"
#include "device/Vexilcpt.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_bench FRAME.dv (under vexilsim.py)\n");
        return 2;
    }
    SimClient sim;
    if (!sim.Connected()) {
        std::fprintf(stderr, "no simulator\n");
        return 2;
    }
    sim.Do("reset");
    sim.Do("add 6 capture");
    const auto answer = sim.Do(std::string("picture 6 dv 40 525 ") + argv[1]);
    CVexilIO link;
    if (!link.Open(SimClient::Com()) || !link.SetupControlLink()) {
        std::fprintf(stderr, "COM%d cannot be opened\n", SimClient::Com());
        return 1;
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    VexilCpt cpt(link, nullptr);
    cpt.SetCaptureID(6);
    cpt.Setup().programFolder = folder;
    cpt.Setup().baudRate = 115200;
    sim.Do("wire 1");
    sim.Do("clearlog");

    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    const int code = cpt.CaptureStill();
    QueryPerformanceCounter(&t1);
    link.Close();
    const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);

    // The device sends a packet while the host waits its 150 ms before
    // reading: per packet the later of the two ends it.
    long long bytes = 0, otherBytes = 0;
    int packets = 0;
    double overlapped = 0;
    for (const auto& e : sim.Log()) {
        const auto n = static_cast<long long>(e.bytes.size());
        bytes += n;
        if (!e.rx && n > 800) {
            ++packets;
            const double wire = double(n) * 10 * 1000 / 115200;
            overlapped += wire > 150 ? wire : 150;
        } else {
            otherBytes += n;
        }
    }
    std::printf("%s\n", answer.empty() ? "" : answer[0].c_str());
    std::printf("result %d\n", code);
    std::printf("capture %.0f ms\n", ms);
    std::printf("packets %d\n", packets);
    std::printf("bytes %lld\n", bytes);
    std::printf("overlapped %.0f\n", overlapped);
    std::printf("other %lld\n", otherBytes);
    DeleteFileA((std::string(folder) + "temp.dvf").c_str());
    return code == 0 ? 0 : 1;
}
