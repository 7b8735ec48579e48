// Times a whole automatic capture run from the device simulator, whose bytes
// take their time on the line as on a real one: a photo-scene search over a
// tape with a scene every 10 s, one YUV still at each, and prints the parts
// of the floor the protocol and the tape set: the search over the tape at the
// deck's search speed, the 2000 ms the run waits at each scene, and for each
// still its packets (150 ms each before the host reads) and bytes at 115200
// baud.
//   auto_bench [SCENES]   (run under tests/sim/vexilsim.py; default 3)
#include "../AutoRunHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int scenes = argc > 1 ? std::atoi(argv[1]) : 3;
    SimClient sim;
    if (!sim.Connected() || scenes < 1) {
        std::fprintf(stderr, "usage: auto_bench [SCENES] (under vexilsim.py)\n");
        return 2;
    }
    constexpr int Spacing = 300; // frames between scenes: 10 s of tape
    std::string list;
    for (int i = 1; i <= scenes; ++i)
        list += (i > 1 ? "," : "") + std::to_string(i * Spacing);
    sim.Do("reset");
    sim.Do("add 6 deck_a");
    sim.Do("picture 6 yuv 160 120");
    sim.Do("set 6 mode=5 frames=0 scenes=" + list);
    CVexilIO link;
    if (!link.Open(SimClient::Com()) || !link.SetupControlLink()) {
        std::fprintf(stderr, "COM%d cannot be opened\n", SimClient::Com());
        return 1;
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    int result = 1;
    {
        Album album(folder);
        VexilVtr vtr(link);
        VexilCpt cpt(link, &vtr);
        RunHost host(vtr, cpt, album);
        vtr.SetDeviceID(6);
        vtr.SetNotifyWindow(album.wnd);
        vtr.AutoHost = &host;
        cpt.SetCaptureID(6);
        cpt.Setup().mainWindow = album.wnd;
        cpt.Setup().programFolder = folder;
        cpt.Setup().baudRate = 115200;
        host.live.MODE = AutoModePhoto;
        host.live.NUM_PICT = scenes;
        sim.Do("wire 1");
        vtr.StartPolling();
        if (!PumpUntil([&] { return vtr.PowerOn() && vtr.DeckModeValue() == dmPause; })) {
            std::fprintf(stderr, "the deck does not answer\n");
            return 1;
        }
        vtr.PhotoStep = 3;
        sim.Do("clearlog");
        LARGE_INTEGER freq, t0, t1;
        QueryPerformanceFrequency(&freq);
        QueryPerformanceCounter(&t0);
        host.running = true;
        const bool ended = PumpUntil([&] { return !host.running; }, 600000);
        QueryPerformanceCounter(&t1);
        vtr.StopPolling();
        vtr.AutoHost = nullptr;
        const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(freq.QuadPart);

        long long stillBytes = 0;
        int packets = 0;
        double overlapped = 0; // per packet the later of its wire time and the host's wait
        for (const auto& e : sim.Log()) {
            if (!e.rx && e.bytes.size() > 800) {
                ++packets;
                stillBytes += static_cast<long long>(e.bytes.size());
                const double wire = double(e.bytes.size()) * 10 * 1000 / 115200;
                overlapped += wire > 150 ? wire : 150;
            }
        }
        // The deck searches at ten times play speed (30 fps).
        const double search = double(scenes * Spacing) * 1000.0 / (10 * 30);
        std::printf("run %.0f ms\n", ms);
        std::printf("pictures %d\n", static_cast<int>(album.added));
        std::printf("search %.0f\n", search);
        std::printf("settle %d\n", scenes * 2000);
        std::printf("packets %d\n", packets);
        std::printf("bytes %lld\n", stillBytes);
        std::printf("overlapped %.0f\n", overlapped);
        result = ended && album.added == scenes ? 0 : 1;
        if (result != 0) {
            std::fprintf(stderr, "the run ended early (codes %d):\n",
                         static_cast<int>(album.endCodes.size()));
            for (const auto& e : sim.Log())
                std::fprintf(stderr, "%6d %s %s\n", e.ms, e.rx ? "rx" : "tx",
                             ToHex(Bytes(e.bytes.begin(), e.bytes.begin() +
                                                           std::min<size_t>(e.bytes.size(), 16)))
                                 .c_str());
        }
    }
    link.Close();
    return result;
}
