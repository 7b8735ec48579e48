// Still capture: packet reading, the time code pack, every fault a device
// can show during a capture, and stills captured end to end into album
// pictures that match ffmpeg's own decode.
#include "BmpCompare.h"
#include "SimFixture.h"
#include "TestSupport.h"
#include "device/Defvtrcmd.h"
#include "device/Vexilcpt.h"
#include "engine/Image.h"
#include "engine/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

using testsupport::ExeDir;
using testsupport::MediaPath;
using testsupport::TempDir;

namespace {

Bytes Dle(const Bytes& b) {
    Bytes out;
    for (uint8_t c : b) {
        out.push_back(c);
        if (c == 0x10)
            out.push_back(0x10);
    }
    return out;
}

// A picture packet as a device sends it.
Bytes Packet(uint16_t block, uint32_t total, uint8_t flags, const Bytes& payload,
             uint8_t end = 0x03, uint16_t w = 720, uint16_t h = 480) {
    const Bytes header = {uint8_t(block >> 8), uint8_t(block), 0, uint8_t(total >> 24),
                          uint8_t(total >> 16), uint8_t(total >> 8), uint8_t(total), flags, 0, 0,
                          uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
    Bytes p = {0x10, 0x16, 0x06, 0x10, 0x01};
    for (uint8_t c : Dle(header))
        p.push_back(c);
    p.push_back(0x10);
    p.push_back(0x02);
    for (uint8_t c : Dle(payload))
        p.push_back(c);
    for (uint8_t c : {uint8_t(0x10), end, uint8_t(0x12), uint8_t(0x34)})
        p.push_back(c);
    return p;
}

Bytes Payload(int n, int offset) {
    Bytes b(n);
    for (int i = 0; i < n; ++i)
        b[i] = uint8_t(i % 5 == 0 ? 0x10 : i * 7 + offset);
    return b;
}

bool Parse(VexilCpt& cpt, const Bytes& p) {
    if (p.size() > size_t(VexilCpt::ReceiveAreaSize))
        return false;
    std::copy(p.begin(), p.end(), cpt.ReceiveArea());
    cpt.SetReceivedCount(int(p.size()));
    return cpt.ParsePacket();
}

TEST(CapturePackets, ParsedInOrderAndBounded) {
    CVexilIO link;
    VexilCpt cpt(link, nullptr);
    const uint32_t dvTotal = 134400;
    cpt.BeginTransfer();
    // Blocks 0..16 of a DV still: header and payload undoubled (block 16 comes
    // as 00 10 10), each placed at its block.
    for (int k = 0; k <= 16; ++k) {
        const Bytes payload = Payload(1920, k);
        ASSERT_TRUE(Parse(cpt, Packet(uint16_t(k), dvTotal, 0x40, payload))) << k;
        EXPECT_EQ(cpt.BlockNumber(), k);
        EXPECT_EQ(cpt.FillCount(), (k + 1) * 1920);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(),
                               cpt.Data().ImageBuffer.begin() + k * 1920));
        if (k == 3) {
            EXPECT_EQ(cpt.FillCount(), 7680);
        }
    }
    EXPECT_EQ(cpt.TotalSize(), dvTotal);
    EXPECT_EQ(cpt.DataFlags(), 0x40);
    EXPECT_EQ(cpt.Width(), 720);
    EXPECT_EQ(cpt.EndByte(), 0x03);

    // Bad packets, each rejected with the fill count kept.
    Bytes shortOne = Packet(17, dvTotal, 0x40, Payload(1920, 1));
    shortOne.resize(799);
    Bytes endByte = Packet(17, dvTotal, 0x40, Payload(1920, 1));
    endByte[endByte.size() - 3] = 0x02;
    const struct {
        const char* what;
        Bytes packet;
    } bad[] = {
        {"799 bytes", shortOne},
        {"end byte 02", endByte},
        {"payload 1919", Packet(17, dvTotal, 0x40, Payload(1919, 1))},
        {"payload 1921", Packet(17, dvTotal, 0x40, Payload(1921, 1))},
        {"skipped block", Packet(18, dvTotal, 0x40, Payload(1920, 1))},
        {"earlier block", Packet(5, dvTotal, 0x40, Payload(1920, 1))},
        {"other total", Packet(17, dvTotal + 1920, 0x40, Payload(1920, 1))},
        {"other kind", Packet(17, dvTotal, 0x00, Payload(2048, 1))},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(Parse(cpt, b.packet)) << b.what;
        EXPECT_EQ(cpt.FillCount(), 17 * 1920) << b.what;
    }

    // Sizes from the device that do not fit the image buffer.
    const struct {
        const char* what;
        uint16_t block;
        uint32_t total;
    } huge[] = {{"block 400", 400, 768}, {"total 0x7FFFFFFF", 0, 0x7FFFFFFF}, {"total 0", 0, 0},
                {"block 0xFFFF", 0xFFFF, 700000}};
    for (const auto& h : huge) {
        cpt.BeginTransfer();
        EXPECT_FALSE(Parse(cpt, Packet(h.block, h.total, 0x00, Payload(2048, 2)))) << h.what;
        EXPECT_EQ(cpt.FillCount(), 0) << h.what;
    }
    // A YUV last packet.
    cpt.BeginTransfer();
    EXPECT_TRUE(Parse(cpt, Packet(0, 768, 0x00, Payload(2048, 3), 0x17, 32, 16)));
    EXPECT_EQ(cpt.EndByte(), 0x17);
    EXPECT_EQ(cpt.Height(), 16);
    EXPECT_EQ(cpt.FillCount(), 2048);
}

TEST(CapturePackets, TimecodePackFromTheDeck) {
    CVexilIO link;
    VexilVtr vtr(link);
    VexilCpt cpt(link, &vtr);
    auto status = [&](uint8_t mode, uint8_t rate, int h, int m, int s, int f, bool negative) {
        Bytes r = {0xFC, 0xFF, 6, 0x03, mode, rate, uint8_t(h), uint8_t(m | (negative ? 0x40 : 0)),
                   uint8_t(s), uint8_t(f), 0};
        vtr.DecodeStatus(r.data());
    };
    const struct {
        uint8_t mode, rate;
        int h, m, s, f;
        bool negative;
        const char* pack;
    } cases[] = {
        {5, 0, 1, 2, 3, 29, false, "13 e9 83 82 c1"},  // pause: the deck's place
        {6, 0, 1, 2, 3, 29, false, "13 c5 84 82 c1"},  // play: six frames on
        {5, 4, 10, 20, 30, 15, false, "13 d5 b0 a0 d0"}, // 25 frames/s
        {5, 0, 0, 0, 1, 0, true, "13 c0 80 80 c0"},    // before zero: zero
        {5, 0, 45, 0, 0, 0, false, "13 e9 d9 d9 f9"},  // hours stop at 39
    };
    for (const auto& c : cases) {
        status(c.mode, c.rate, c.h, c.m, c.s, c.f, c.negative);
        // A moving deck's mode comes from its detail query.
        vtr.SetDeckMode(c.mode);
        cpt.MakeTimecodePack();
        EXPECT_EQ(ToHex(cpt.Data().TimecodePack, 5), c.pack) << c.h << ":" << c.m;
    }
}

// A DV frame the decoder refuses is no still: nothing is written.
TEST(CapturePackets, UndecodableDvFrameIsNoStill) {
    CVexilIO link;
    VexilCpt cpt(link, nullptr);
    TempDir dir;
    cpt.Setup().programFolder = dir.Path() + "\\";
    StillCaptureData& d = cpt.Data();
    d.DataFlags = 0x70;
    d.FillCount = 115200;
    for (int i = 0; i < d.FillCount; ++i)
        d.ImageBuffer[i] = uint8_t(i * 13 + i / 80);
    EXPECT_FALSE(cpt.WriteDvfFile());
    EXPECT_EQ(GetFileAttributesA((dir / "temp.dvf").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The main window's part: takes the capture file into the album through the
// image engine, as WM_CAPTUREDONE asks.
struct AlbumHost {
    static AlbumHost* current;
    HWND wnd = nullptr;
    std::unique_ptr<CImageOpe> engine;
    std::string folder;
    int done = 0;
    int added = 0;
    std::string albumFile, timeCode;
    int width = 0, height = 0, format = 0;
    TempDir scratch; // the capture's folder when nothing goes into an album

    explicit AlbumHost(bool addToAlbum) {
        wnd = MessageWindow("AlbumHost", Proc);
        // With an album the capture writes where the program's files are,
        // else into a folder of its own.
        if (addToAlbum)
            engine = std::make_unique<CImageOpe>(wnd);
        folder = addToAlbum ? ExeDir() + "\\" : scratch.Path() + "\\";
        current = this;
    }
    ~AlbumHost() {
        if (engine)
            engine->DeleteMatchingFiles(folder + "yxv*.*");
        DestroyWindow(wnd);
        if (current == this)
            current = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        AlbumHost* a = current;
        if (m == WM_CAPTUREDONE && a) {
            ++a->done;
            const std::string file = a->folder + (w ? "temp.yuv" : "temp.dvf");
            if (a->engine && WaitForFile(file) && a->engine->AddImage(file, a->added))
                ++a->added;
            return 0;
        }
        if (m == WM_IMAGEADDED && a && a->engine) {
            a->albumFile = a->engine->AlbumFile;
            a->timeCode = a->engine->TimeCode;
            a->width = a->engine->Width;
            a->height = a->engine->Height;
            a->format = a->engine->FormatCode;
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};
AlbumHost* AlbumHost::current = nullptr;

class Capture : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim.Do("add 6 capture");
        Prepare();
    }
    void Prepare() {
        cpt.SetCaptureID(6);
        CaptureSetup& s = cpt.Setup();
        s.mainWindow = host->wnd;
        s.stopFlag = &stop;
        s.programFolder = host->folder;
        s.baudRate = 115200;
        DeleteFileA((host->folder + "temp.yuv").c_str());
        DeleteFileA((host->folder + "temp.dvf").c_str());
    }
    bool Exists(const char* name) {
        return GetFileAttributesA((host->folder + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::string Line() { return sim.Do("line").at(0); }
    std::string Mode() { return sim.Do("mode").at(0); }

    std::unique_ptr<AlbumHost> host = std::make_unique<AlbumHost>(false);
    std::atomic<BYTE> stop{0};
    VexilVtr vtr{link};
    VexilCpt cpt{link, &vtr};
};

// Every fault ends with its code, writes no file, adds nothing to the album
// and leaves device and port on the control link; a clean capture follows.
TEST_F(Capture, FaultsEndWithTheirCodeAndTheLinkRestored) {
    const struct {
        const char* what;
        std::vector<std::string> setup;
        int code;
    } cases[] = {
        {"silent device", {"fault 6 silence 3"}, ccNotReady},
        {"refused take-a-still", {"fault 6 refused"}, ccNotReady},
        {"busy for good", {"set 6 capture_busy=1000"}, ccNotReady},
        {"no picture to take", {"set 6 abandon=1"}, ccNoSignal},
        {"bad checksum on the switch", {"fault 6 ok 3", "fault 6 badsum"}, ccEnterFailed},
        {"rate refused", {"fault 6 ok 4", "fault 6 nak 3"}, ccRateFailed},
        {"start never answered", {"fault 6 ok 5", "fault 6 silence 3"}, ccReceiveFailed},
        {"first packet silent", {"pfault 6 silence 4"}, ccReceiveFailed},
        {"garbage", {"pfault 6 ok", "pfault 6 garbage 4"}, ccReceiveFailed},
        {"short packet", {"pfault 6 ok", "pfault 6 short 4"}, ccReceiveFailed},
        {"payload short", {"pfault 6 ok", "pfault 6 badpacket 4"}, ccReceiveFailed},
        {"skipped block", {"pfault 6 ok", "pfault 6 skipblock 4"}, ccReceiveFailed},
        {"oversized block number", {"pfault 6 bigblock 4"}, ccReceiveFailed},
        {"huge total size", {"pfault 6 hugetotal 4"}, ccReceiveFailed},
        {"packet past the receive area", {"pfault 6 overlong 4"}, ccReceiveFailed},
        {"device leaves mid-transfer", {"pfault 6 ok", "pfault 6 leave"}, ccReceiveFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.Do("reset");
        sim.Do("add 6 capture");
        sim.Do("picture 6 yuv 64 64"); // three packets
        for (const auto& line : c.setup)
            sim.Do(line);
        host->done = 0;
        const DWORD start = GetTickCount();
        EXPECT_EQ(cpt.CaptureStill(), c.code);
        EXPECT_LT(GetTickCount() - start, 40000u);
        EXPECT_EQ(host->done, 0);
        EXPECT_FALSE(Exists("temp.yuv"));
        EXPECT_EQ(Line().substr(0, 30), "speed=9600 bits=8 parity=odd s");
        EXPECT_EQ(Mode(), "control");
        // Device and port take the next capture as usual.
        sim.Do("set 6 abandon=0 capture_busy=0");
        EXPECT_EQ(cpt.CaptureStill(), ccOk);
        EXPECT_EQ(host->done, 1);
        EXPECT_TRUE(Exists("temp.yuv"));
        DeleteFileA((host->folder + "temp.yuv").c_str());
    }
}

TEST_F(Capture, StopBetweenPacketsEndsQuietly) {
    sim.Do("picture 6 yuv 64 64");
    stop = 1;
    EXPECT_EQ(cpt.CaptureStill(), ccStopped);
    EXPECT_EQ(host->done, 0);
    EXPECT_EQ(Mode(), "control");
    EXPECT_TRUE(CaptureMessage(ccStopped).empty());
    EXPECT_TRUE(CaptureMessage(ccOk).empty());
    // Without a text store only the code of a transfer error shows.
    EXPECT_EQ(CaptureMessage(ccEnterFailed), "[132]");
    EXPECT_EQ(CaptureMessage(ccReceiveFailed), "[144]");
    EXPECT_EQ(CaptureMessage(ccNoSignal), "");
    // The transfer ended with ';' and the closing command on the control link.
    const auto log = SentFrames();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "10 16 06 10 02 00 3b 10 03 00 8c");
    EXPECT_EQ(log.back().substr(0, 17), "ff ff 06 18 49 60");
}

// A progress window that keeps what it was sent.
struct ProgressStub {
    static std::vector<std::pair<UINT, WPARAM>> seen;
    static std::string caption;
    // Set: each progress step tries to talk on the link meanwhile.
    static CVexilIO* link;
    static std::vector<int> results;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_WAITOPEN) {
            caption = *reinterpret_cast<const std::string*>(w);
            seen.push_back({m, WPARAM(l)});
            return 0;
        }
        if (m == WM_WAITSTOPENABLE || m == WM_WAITPROGRESS || m == WM_WAITCLOSE) {
            seen.push_back({m, w});
            if (m == WM_WAITPROGRESS && link) {
                link->SetCommand(6, DeckCommandTable[drPing]);
                results.push_back(link->Transact());
            }
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};
std::vector<std::pair<UINT, WPARAM>> ProgressStub::seen;
std::string ProgressStub::caption;
CVexilIO* ProgressStub::link = nullptr;
std::vector<int> ProgressStub::results;

TEST_F(Capture, ProgressDeckRateAndDiagnostics) {
    HWND progress = MessageWindow("ProgressStub", ProgressStub::Proc);
    cpt.Setup().progressWindow = progress;
    std::atomic<BYTE> error{1}; // the Error button: the first packet is asked for again
    cpt.Setup().errorFlag = &error;
    sim.Do("picture 6 yuv 64 64");
    ProgressStub::link = &link;
    ASSERT_EQ(cpt.CaptureStill(), ccOk);
    ProgressStub::link = nullptr;
    EXPECT_EQ(error, 0);
    // A handler of this thread that wants the line during the transfer is
    // refused: no control frame goes out on the transfer link.
    ASSERT_FALSE(ProgressStub::results.empty());
    for (int r : ProgressStub::results)
        EXPECT_EQ(r, rcNotSent);
    for (const auto& f : SentFrames())
        EXPECT_NE(f.substr(0, 17), "ff ff 06 7c 4e 20");
    // Opened with Stop shown, gauge reset and Stop disabled; Stop enabled for
    // the transfer; the gauge up to 100; Stop disabled again; closed.
    const auto& s = ProgressStub::seen;
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s.front(), std::make_pair(WM_WAITOPEN, WPARAM(7)));
    EXPECT_EQ(s[1], std::make_pair(WM_WAITSTOPENABLE, WPARAM(1)));
    EXPECT_EQ(s[s.size() - 3], std::make_pair(WM_WAITPROGRESS, WPARAM(100)));
    EXPECT_EQ(s[s.size() - 2], std::make_pair(WM_WAITSTOPENABLE, WPARAM(0)));
    EXPECT_EQ(s.back(), std::make_pair(WM_WAITCLOSE, WPARAM(0)));
    // The packet spoilt by the Error button was asked for again ('5').
    const auto frames = SentFrames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "10 16 06 10 02 00 35 10 03 00 86"),
              frames.end());
    EXPECT_FALSE(Exists("pct2.dat")); // dumps only for the diagnostic model

    // A type A deck is paused through the capture device; another deck is
    // stopped (with wait) at its own ID. At 38400 baud the device is told
    // 0384 and the packets are polled every 50 ms; the diagnostic model
    // dumps what it received.
    sim.Do("add 5 deck");
    vtr.SetDeviceID(5);
    DeviceRecord typeA, other;
    std::memcpy(typeA.model, "\x00\x01\x00\x01\x5a\x00", 6);
    std::memcpy(other.model, "\x00\x01\x00\x03\x5e\x00", 6);
    const struct {
        const DeviceRecord* deck;
        int baud;
        const char* deckFrame;
        const char* rateFrame;
        int poll;
    } cases[] = {
        {&typeA, 38400, "ff ff 06 08 43 6d", "10 16 06 10 02 00 32 03 84 10 03 01 0a", 50},
        {&other, 19200, "ff ff 05 08 44 60", "10 16 06 10 02 00 32 01 92 10 03 01 16", 100},
    };
    for (const auto& c : cases) {
        sim.Do("clearlog");
        cpt.Setup().deck = c.deck;
        cpt.Setup().baudRate = c.baud;
        cpt.Setup().diagnostic = true;
        ASSERT_EQ(cpt.CaptureStill(), ccOk) << c.baud;
        EXPECT_EQ(cpt.PollInterval(), c.poll);
        const auto sent = SentFrames();
        bool deckFrame = false;
        for (const auto& f : sent)
            deckFrame = deckFrame || f.substr(0, 17) == c.deckFrame;
        EXPECT_TRUE(deckFrame) << c.deckFrame;
        EXPECT_NE(std::find(sent.begin(), sent.end(), c.rateFrame), sent.end()) << c.rateFrame;
        EXPECT_TRUE(Exists("pct2.dat"));
    }
    DestroyWindow(progress);
}

class CaptureEndToEnd : public Capture {
protected:
    void SetUp() override {
        host = std::make_unique<AlbumHost>(true);
        Capture::SetUp();
    }
    static std::string UnixMedia(const std::string& name) {
        const char* dir = std::getenv("QUILLON_TEST_DATA");
        return std::string(dir ? dir : ".") + "/" + name;
    }
    void ExpectPicture(const std::string& reference, int w, int h) {
        TempDir tmp;
        ASSERT_TRUE(host->engine->ConvertToBmp(host->albumFile, tmp / "album.bmp", 0));
        bmptest::Picture ours, ref;
        ASSERT_TRUE(bmptest::ParseBmp(bmptest::ReadAll(tmp / "album.bmp"), ours));
        ASSERT_TRUE(bmptest::ParseBmp(bmptest::ReadAll(MediaPath(reference)), ref));
        ASSERT_EQ(ours.Width, w);
        ASSERT_EQ(ours.Height, h);
        ASSERT_EQ(ref.Pixels.size(), ours.Pixels.size());
        EXPECT_GE(bmptest::Psnr(ours, ref), 35.0);
    }
};

TEST_F(CaptureEndToEnd, YuvStillBecomesAnAlbumPicture) {
    sim.Do("picture 6 yuv 160 120 " + UnixMedia("yuv-testsrc43.yuv"));
    ASSERT_EQ(cpt.CaptureStill(), ccOk);
    ASSERT_EQ(host->added, 1);
    EXPECT_EQ(host->format, FormatYuv);
    EXPECT_EQ(host->width, 160);
    EXPECT_EQ(host->height, 120);
    // The capture file is the device's data behind its header, unchanged.
    std::string sent, got;
    ASSERT_TRUE(testsupport::ReadFileBytes(MediaPath("yuv-testsrc43.yuv"), sent));
    ASSERT_TRUE(testsupport::ReadFileBytes(host->folder + "temp.yuv", got));
    EXPECT_TRUE(sent == got);
    ExpectPicture("yuv-testsrc43.bmp", 160, 120);
    EXPECT_EQ(Mode(), "control");
}

TEST_F(CaptureEndToEnd, DvStillsOfBothSystemsAndShapes) {
    const struct {
        const char* name;
        const char* layout;
        int lines, width, height;
        const char* timeCode;
        const char* deckStatus; // the deck's place for the pack layout 60 writes
    } cases[] = {
        {"dv-ntsc-43", "40", 525, 640, 480, "01:02:03:29", nullptr},
        {"dv-ntsc-169", "60", 525, 848, 480, "10:20:30:15", "fcff0603 05 00 0a 14 1e 0f 00"},
        {"dv-pal-43", "70", 625, 768, 576, "01:02:03:24", nullptr},
        {"dv-pal-169", "40", 625, 1024, 576, "23:59:59:24", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.deckStatus) {
            Bytes r = Hex(c.deckStatus);
            r.resize(FrameBytes);
            vtr.DecodeStatus(r.data());
        }
        sim.Do(std::string("picture 6 dv ") + c.layout + " " + std::to_string(c.lines) + " " +
               UnixMedia(std::string(c.name) + ".dv"));
        const int before = host->added;
        ASSERT_EQ(cpt.CaptureStill(), ccOk);
        ASSERT_EQ(host->added, before + 1);
        EXPECT_EQ(host->format, FormatDvStill);
        EXPECT_EQ(host->width, c.width);
        EXPECT_EQ(host->height, c.height);
        EXPECT_EQ(host->timeCode, c.timeCode);
        ExpectPicture(std::string(c.name) + "-square.bmp", c.width, c.height);
    }
}

// A whole DV still (70 blocks, 134400 bytes) whose headers announce a block
// more, or a block less: its last packet leaves the fill count short of the
// total size, or past it. The transfer fails; no file, nothing added.
TEST_F(CaptureEndToEnd, ADvStillWhoseFillMissesItsTotalIsNoPicture) {
    const std::string still = "picture 6 dv 40 525 " + UnixMedia("dv-ntsc-43.dv");
    for (const char* total : {"136320", "132480"}) {
        SCOPED_TRACE(total);
        sim.Do(still);
        sim.Do(std::string("set 6 total=") + total);
        EXPECT_EQ(cpt.CaptureStill(), ccReceiveFailed);
        EXPECT_EQ(host->added, 0);
        EXPECT_FALSE(Exists("temp.dvf"));
        EXPECT_EQ(Mode(), "control");
    }
    // Announced as sent, the same still comes.
    sim.Do(still);
    EXPECT_EQ(cpt.CaptureStill(), ccOk);
    EXPECT_EQ(host->added, 1);
}

} // namespace
