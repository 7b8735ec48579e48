// Captures one DV still from the device simulator at 115200 baud, as the
// capture button does, and prints how long it took with what the transfer
// carried: packets, and bytes on the line both ways.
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
    sim.Do("clearlog");

    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    const int code = cpt.CaptureStill();
    QueryPerformanceCounter(&t1);
    link.Close();
    const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);

    long long bytes = 0;
    int packets = 0;
    for (const auto& e : sim.Log()) {
        bytes += static_cast<long long>(e.bytes.size());
        if (!e.rx && e.bytes.size() > 800)
            ++packets;
    }
    std::printf("%s\n", answer.empty() ? "" : answer[0].c_str());
    std::printf("result %d\n", code);
    std::printf("capture %.0f ms\n", ms);
    std::printf("packets %d\n", packets);
    std::printf("bytes %lld\n", bytes);
    DeleteFileA((std::string(folder) + "temp.dvf").c_str());
    return code == 0 ? 0 : 1;
}
