// Whole automatic capture runs against the device simulator: the deck
// controller's polling thread drives the steps, the deck moves its tape in
// real time, and each still comes over the line as a tiny YUV picture into an
// album of the image engine.
#include "AutoRunHost.h"
#include "SimFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

class AutoRun : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // A deck that takes its own stills, as the transport window runs it.
        sim.Do("add 6 deck_a");
        sim.Do("picture 6 yuv 32 16");
        DeleteFileA((album.folder + "temp.yuv").c_str());
        vtr.SetDeviceID(6);
        vtr.SetNotifyWindow(album.wnd);
        vtr.AutoHost = &host;
        cpt.SetCaptureID(6);
        CaptureSetup& s = cpt.Setup();
        s.mainWindow = album.wnd;
        s.programFolder = album.folder;
        s.baudRate = 115200;
        InterlockedExchange(&AutoAbortCode, 0);
    }
    void TearDown() override {
        vtr.StopPolling();
        if (HasFailure()) {
            // The last frames on the line tell how the run went.
            const auto log = sim.Log();
            for (size_t i = log.size() > 60 ? log.size() - 60 : 0; i < log.size(); ++i)
                std::printf("%6d %s %s\n", log[i].ms, log[i].rx ? "rx" : "tx",
                            ToHex(log[i].bytes.size() > 16 ? Bytes(log[i].bytes.begin(),
                                                                   log[i].bytes.begin() + 16)
                                                             : log[i].bytes)
                                .c_str());
        }
        vtr.AutoHost = nullptr;
        SimTest::TearDown();
    }
    // Polls until the deck's frame count and mode are known, then starts the
    // run as the dialog's OK and the transport window do.
    void Start(int mode, int num) {
        host.live.MODE = mode;
        host.live.NUM_PICT = num;
        vtr.StartPolling();
        ASSERT_TRUE(PumpUntil([&] { return vtr.PowerOn() && vtr.DeckModeValue() == dmPause; }, 10000));
        vtr.IntervalStart = vtr.Frames();
        vtr.JitterReference = vtr.Frames();
        vtr.PicturesTaken = 0;
        vtr.Approach = 0;
        host.running = true;
    }
    // Waits for the end of the run and lets the polling thread finish the
    // pass that ended it (the end stops the deck and closes the progress
    // window after the run is marked over).
    bool Ended(DWORD limitMs) {
        const bool ended = PumpUntil([&] { return !host.running; }, limitMs);
        vtr.StopPolling();
        WaitPumping(50); // a WM_AUTOCAPTUREEND posted at the end
        return ended;
    }
    int DeckMode() {
        // The simulator's own idea of the deck: its status block's mode.
        vtr.StopPolling();
        vtr.PollStatus();
        return vtr.RawMode();
    }

    Album album{testsupport::ExeDir() + "\\"};
    VexilVtr vtr{link};
    VexilCpt cpt{link, &vtr};
    RunHost host{vtr, cpt, album};
};

// Interval run of 3 pictures 4 s apart from frame 1000: the first at once,
// the next two 6 frames before 1120 and 1240 or a little later (the deck
// plays past, searches back and plays in); then the deck stops and nothing is
// reported.
TEST_F(AutoRun, IntervalRunTakesEachStillAtItsTimeCode) {
    sim.Do("set 6 mode=5 frames=1000");
    host.live.INTERVALSEC = 4;
    host.live.IntervalFrames = 120;
    Start(AutoModeInterval, 3);
    ASSERT_TRUE(Ended(120000)) << host.Captured().size();
    const std::vector<int> at = host.Captured();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(album.added, 3);
    EXPECT_EQ(at[0], 1000);
    for (int k = 1; k < 3; ++k) {
        const int target = 1000 + 120 * k;
        EXPECT_GE(at[k], target - 6) << k;
        EXPECT_LE(at[k], target + 30) << k;
    }
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    EXPECT_FALSE(host.stop);
    EXPECT_TRUE(album.endCodes.empty());
    EXPECT_EQ(DeckMode(), dmStop);
}

// Photo-scene run with rewind: the deck is stopped and rewound to the start,
// then one still at each scene the deck finds; asked for one picture more
// than the tape holds, the run ends with code 1 when the deck finds no
// further scene.
TEST_F(AutoRun, PhotoSceneRunTakesEachSceneThenReportsTheEndOfTheTape) {
    sim.Do("set 6 mode=5 frames=900 scenes=150,450,750");
    vtr.PhotoStep = 0;
    Start(AutoModePhoto, 4);
    ASSERT_TRUE(Ended(120000)) << host.Captured().size();
    EXPECT_EQ(host.Captured(), (std::vector<int>{150, 450, 750}));
    EXPECT_EQ(album.added, 3);
    {
        std::lock_guard<std::mutex> g(host.lock);
        EXPECT_EQ(host.deckCommands, (std::vector<int>{dmStop, dmRewind}));
    }
    EXPECT_EQ(album.endCodes, std::vector<int>{1});
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(DeckMode(), dmStop);
}

// Stop during an interval run ends it at the next step (at the latest after
// the capture or wait under way, a few seconds); the album keeps every
// picture taken, and nothing is reported.
TEST_F(AutoRun, StopEndsTheRunWithTheAlbumIntact) {
    sim.Do("set 6 mode=5 frames=3000");
    host.live.INTERVALSEC = 60;
    host.live.IntervalFrames = 1800;
    Start(AutoModeInterval, 10);
    ASSERT_TRUE(PumpUntil([&] { return album.added == 1; }, 60000));
    WaitPumping(500); // the deck now searches toward the next target
    const DWORD t0 = GetTickCount();
    host.stop = true;
    ASSERT_TRUE(Ended(15000));
    const DWORD took = GetTickCount() - t0;
    RecordProperty("stop_ms", static_cast<int>(took));
    EXPECT_EQ(album.added, 1);
    EXPECT_EQ(host.Captured().size(), 1u);
    EXPECT_EQ(album.Files(), 1);
    EXPECT_TRUE(album.endCodes.empty());
    EXPECT_FALSE(host.stop); // cleared by the end
    EXPECT_EQ(DeckMode(), dmStop);
}

// An interval run of four into an album of 196 ends after the picture that
// leaves 199 in the album, one short, with no box and nothing reported.
TEST_F(AutoRun, IntervalRunEndsWhenTheAlbumHolds199) {
    sim.Do("set 6 mode=5 frames=1000");
    host.live.INTERVALSEC = 4;
    host.live.IntervalFrames = 120;
    host.albumBase = 196;
    Start(AutoModeInterval, 4);
    ASSERT_TRUE(Ended(120000)) << host.Captured().size();
    EXPECT_EQ(host.Captured().size(), 3u);
    EXPECT_EQ(album.added, 3);
    EXPECT_EQ(album.Files(), 3);
    EXPECT_EQ(host.limitBoxes, 0);
    EXPECT_TRUE(album.endCodes.empty());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(DeckMode(), dmStop);
}

// An album two pictures short of 200: a photo run of five takes two and, at
// the next scene, finds the album full: the 200-picture limit box, and the
// run ends; no picture is lost.
TEST_F(AutoRun, AlbumFillingTo200EndsTheRun) {
    sim.Do("set 6 mode=5 frames=100 scenes=200,300,400,500,600");
    host.albumBase = 198;
    vtr.PhotoStep = 3;
    Start(AutoModePhoto, 5);
    ASSERT_TRUE(Ended(120000)) << host.Captured().size();
    EXPECT_EQ(album.added, 2);
    EXPECT_EQ(album.Files(), 2);
    EXPECT_EQ(host.Captured().size(), 2u);
    EXPECT_EQ(host.limitBoxes, 1);
    EXPECT_TRUE(album.endCodes.empty());
}

} // namespace
