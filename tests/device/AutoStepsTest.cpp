// The automatic capture's state machines against a fake host and deck: status
// replies are fed to the deck controller's decode as the polling thread would,
// and every command, wait and capture the run asks for is written down. No
// serial line.
#include "AutoFakeHost.h"

#include "device/Defvtrcmd.h"
#include "engine/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class AutoSteps : public ::testing::Test {
protected:
    void SetUp() override {
        wnd = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        vtr.SetNotifyWindow(wnd);
        vtr.AutoHost = &host;
        host.vtr = &vtr;
        host.live.IntervalFrames = 2700;
        host.live.INTERVALSEC = 90;
        host.live.NUM_PICT = 3;
        InterlockedExchange(&AutoAbortCode, 0);
    }
    void TearDown() override {
        vtr.AutoHost = nullptr;
        DestroyWindow(wnd);
    }

    // A status as the deck sends it: raw mode, time code at 30 fps.
    void Feed(int raw, int frames) { vtr.DecodeStatus(StatusReply(raw, frames).data()); }
    // The deck in a mode at a frame count, with no step run.
    void Place(int mode, int frames) {
        const bool was = host.running;
        host.running = false;
        Feed(mode == dmStop ? 1 : 5, frames);
        vtr.SetDeckMode(static_cast<uint8_t>(mode));
        host.running = was;
    }
    // Readings from..to (inclusive) in steps, with the deck's raw mode.
    void Run(int raw, int from, int to, int step) {
        for (int f = from; step > 0 ? f <= to : f >= to; f += step)
            Feed(raw, f);
    }
    // WM_AUTOCAPTUREEND's lParam, or -1 when none was posted.
    int EndMessage() {
        MSG m;
        if (!PeekMessageA(&m, wnd, WM_AUTOCAPTUREEND, WM_AUTOCAPTUREEND, PM_REMOVE))
            return -1;
        return static_cast<int>(m.lParam);
    }

    HWND wnd = nullptr;
    CVexilIO link; // never opened
    VexilVtr vtr{link};
    FakeHost host;
};

using Log = std::vector<std::string>;

// 1 min 30 s at 30 fps from frame 1000: pictures at 1000, at 3700 - 6 and at
// 6400 - 6, the deck searching forward to 20 s before each target and playing
// in from there; then the deck stops and nothing is reported.
TEST_F(AutoSteps, IntervalRunTakesEachTargetAndEnds) {
    Place(dmPause, 1000);
    vtr.IntervalStart = 1000;
    vtr.JitterReference = 1000;
    host.running = true;
    Feed(5, 1001); // paused a frame on: the first picture at once
    EXPECT_EQ(host.log, (Log{"open", "capture 1001", "cmd 6 wait"}));
    host.log.clear();
    vtr.SetDeckMode(dmPlay);
    Feed(6, 1010); // playing 20 s and more before 3700: search forward
    EXPECT_EQ(host.log, (Log{"cmd 38 wait", "wait 100"}));
    host.log.clear();
    vtr.SetDeckMode(dmSearchForward);
    Run(6, 1100, 3099, 90);
    EXPECT_TRUE(host.log.empty());
    Feed(6, 3100); // 20 s before: play, and approach
    EXPECT_EQ(host.log, (Log{"cmd 6 wait", "wait 100"}));
    EXPECT_EQ(vtr.Approach, 1);
    host.log.clear();
    vtr.SetDeckMode(dmPlay);
    Run(6, 3110, 3690, 20);
    Feed(6, 3693);
    EXPECT_TRUE(host.log.empty());
    Feed(6, 3694); // 6 frames before the target
    EXPECT_EQ(host.log, (Log{"capture 3694", "cmd 6 wait", "deck 38"}));
    EXPECT_EQ(vtr.PicturesTaken, 2);
    EXPECT_EQ(vtr.Approach, 0);
    host.log.clear();
    vtr.SetDeckMode(dmSearchForward);
    Run(6, 3780, 5850, 90);
    EXPECT_EQ(host.log, (Log{"cmd 6 wait", "wait 100"}));
    host.log.clear();
    vtr.SetDeckMode(dmPlay);
    Run(6, 5880, 6390, 30);
    Feed(6, 6395);
    EXPECT_EQ(host.log, (Log{"capture 6395", "end", "cmd 1 wait", "stop 0", "close"}));
    EXPECT_FALSE(host.running);
    EXPECT_EQ(vtr.PicturesTaken, 0);
    EXPECT_EQ(EndMessage(), -1); // a normal end reports nothing
}

// Every row of the seek table: target 10000 at 30 fps (W 600, R 150 frames).
TEST_F(AutoSteps, SeekTableRows) {
    const struct {
        int mode, approach, cur;
        Log log;
        int approachAfter;
        bool result;
    } rows[] = {
        {38, 0, 9399, {}, 0, false},
        {38, 0, 9400, {"cmd 6 wait", "wait 100"}, 1, false},
        {39, 0, 9851, {}, 0, false},
        {39, 0, 9850, {"cmd 6 wait", "wait 500"}, 1, false},
        {6, 0, 9399, {"cmd 38 wait", "wait 100"}, 0, false},
        {6, 0, 9851, {"cmd 39 wait", "wait 100"}, 0, false},
        {6, 0, 10500, {"cmd 39 wait", "wait 100"}, 0, false},
        {6, 0, 9400, {}, 0, false},
        {6, 0, 9850, {}, 0, false},
        {6, 1, 9993, {}, 1, false},
        {6, 1, 9994, {"capture 9994", "cmd 6 wait"}, 0, true},
        {6, 1, 10050, {"capture 10050", "cmd 6 wait"}, 0, true},
        {5, 1, 9994, {}, 1, false},
        {22, 0, 9000, {}, 0, false},
        {38, 1, 9994, {}, 1, false},
        {39, 1, 9000, {}, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("mode " + std::to_string(r.mode) + " approach " +
                     std::to_string(r.approach) + " at " + std::to_string(r.cur));
        Place(r.mode, r.cur);
        vtr.JitterReference = r.cur;
        vtr.Approach = static_cast<uint8_t>(r.approach);
        vtr.PicturesTaken = 1;
        host.running = true;
        host.log.clear();
        EXPECT_EQ(vtr.SeekAndCapture(10000), r.result);
        EXPECT_EQ(host.log, r.log);
        EXPECT_EQ(vtr.Approach, r.approachAfter);
        EXPECT_EQ(AutoAbortCode, 0);
    }
}

// A reading more than 100 frames from the one before is ignored once (and
// becomes the new reference); one above 2700000 always; exactly 100 counts.
TEST_F(AutoSteps, JitterAndOutOfRangeReadingsAreIgnored) {
    const struct {
        int ref, cur;
        bool captured;
        int refAfter;
    } cases[] = {
        {9893, 9994, false, 9994}, {9894, 9994, true, 9994},   {10095, 9994, false, 9994},
        {10094, 9994, true, 9994}, {2700001, 2700001, false, 2700001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ref) + " -> " + std::to_string(c.cur));
        Place(dmPlay, c.cur);
        vtr.JitterReference = c.ref;
        vtr.Approach = 1;
        vtr.PicturesTaken = 1;
        host.running = true;
        host.log.clear();
        vtr.SeekAndCapture(c.cur > 2700000 ? c.cur : 10000);
        EXPECT_EQ(!host.log.empty() && host.log[0].rfind("capture", 0) == 0, c.captured);
        EXPECT_EQ(vtr.JitterReference, c.refAfter);
    }
    // The ignored reading counts at the next status.
    Place(dmPlay, 9994);
    vtr.JitterReference = 9000;
    vtr.Approach = 1;
    host.log.clear();
    vtr.SeekAndCapture(10000);
    EXPECT_TRUE(host.log.empty());
    vtr.SeekAndCapture(10000);
    EXPECT_EQ(host.log.at(0), "capture 9994");
}

// The ReSeek choice after each interval picture: only from pause or forward
// movement; search forward, search back or play.
TEST_F(AutoSteps, ReSeekCommand) {
    const AutoCaptureSettings s;
    const struct {
        int mode, cur, expected;
    } cases[] = {
        {5, 9399, 38}, {6, 9400, 6},  {22, 9850, 6},   {38, 9851, 39}, {6, 10001, 39},
        {1, 100, 0},   {7, 100, 0},   {39, 100, 0},    {3, 100, 0},    {2, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReSeekCommand(c.mode, c.cur, 10000, 30, s), c.expected)
            << c.mode << " at " << c.cur;
    // 25 fps: W 500, R 125.
    EXPECT_EQ(ReSeekCommand(5, 9499, 10000, 25, s), 38);
    EXPECT_EQ(ReSeekCommand(5, 9500, 10000, 25, s), 6);
    EXPECT_EQ(ReSeekCommand(5, 9876, 10000, 25, s), 39);
}

// The ways a run ends: the user's Stop (no message), a failed capture (the
// capture routine told the user), a deck stopped or off during a seek
// (message with code 1 at the next step).
TEST_F(AutoSteps, EndsAndAbortCodes) {
    // Stop: the next step ends the run quietly.
    Place(dmPlay, 5000);
    vtr.PicturesTaken = 1;
    vtr.JitterReference = 5000;
    host.running = true;
    host.stop = true;
    Feed(6, 5001);
    EXPECT_EQ(host.log, (Log{"end", "cmd 1 wait", "stop 0", "close"}));
    EXPECT_EQ(EndMessage(), -1);

    // The deck stopped under a seek: the Stop flag now, the message next.
    const struct {
        bool stopped, powerOff;
    } aborts[] = {{true, false}, {false, true}};
    for (const auto& a : aborts) {
        Place(a.stopped ? dmStop : dmPlay, 6000);
        if (a.powerOff)
            vtr.SetPowerOn(false);
        vtr.PicturesTaken = 1;
        vtr.JitterReference = 6000;
        host.running = true;
        host.log.clear();
        EXPECT_FALSE(vtr.SeekAndCapture(9000));
        EXPECT_EQ(host.log, (Log{"stop 1"}));
        EXPECT_EQ(AutoAbortCode, 1);
        EXPECT_TRUE(host.running);
        host.log.clear();
        vtr.AutoCaptureStep();
        EXPECT_EQ(host.log, (Log{"end", "cmd 1 wait", "stop 0", "close"}));
        EXPECT_EQ(EndMessage(), 1);
        EXPECT_EQ(AutoAbortCode, 0);
        EXPECT_EQ(EndMessage(), -1);
    }

    // A failed capture ends the run at once, with no message of its own.
    Place(dmPause, 7000);
    vtr.PicturesTaken = 0;
    host.running = true;
    host.captureOk = false;
    host.log.clear();
    Feed(5, 7001);
    EXPECT_EQ(host.log, (Log{"open", "capture 7001", "end", "cmd 1 wait", "stop 0", "close"}));
    EXPECT_EQ(EndMessage(), -1);
}

// Photo-scene search: stop, rewind and wait for the stop at the start; then
// search, sense until a scene is found, capture 2000 ms later, search again.
TEST_F(AutoSteps, PhotoSceneSteps) {
    host.live.MODE = AutoModePhoto;
    host.live.NUM_PICT = 2;
    const struct {
        int step, mode;
        const char* command; // nullptr: none
        int next;
        bool result;
    } prepare[] = {
        {0, 3, nullptr, 2, false}, {0, 1, nullptr, 1, false}, {0, 5, "deck 1", 0, false},
        {1, 3, nullptr, 2, false}, {1, 1, "deck 3", 1, false}, {2, 1, nullptr, 3, true},
        {2, 3, nullptr, 2, false}, {3, 5, nullptr, 3, true},   {5, 38, nullptr, 5, true},
    };
    for (const auto& p : prepare) {
        SCOPED_TRACE("step " + std::to_string(p.step) + " mode " + std::to_string(p.mode));
        Place(p.mode, 100);
        vtr.PhotoStep = p.step;
        host.log.clear();
        EXPECT_EQ(vtr.PhotoPrepare(), p.result);
        EXPECT_EQ(vtr.PhotoStep, p.next);
        EXPECT_EQ(host.log, p.command ? Log{p.command} : Log{});
    }

    // A whole run from step 0 with the deck paused mid-tape.
    Place(dmPause, 3000);
    vtr.PhotoStep = 0;
    host.running = true;
    host.log.clear();
    Feed(5, 3001);
    EXPECT_EQ(host.log, (Log{"open", "deck 1"}));
    vtr.SetDeckMode(dmStop);
    host.log.clear();
    Feed(1, 3002);
    Feed(1, 3003);
    EXPECT_EQ(host.log, (Log{"deck 3"}));
    Feed(3, 2000);
    Feed(3, 0);
    Feed(1, 1); // stopped at the start
    EXPECT_EQ(vtr.PhotoStep, 5);
    EXPECT_EQ(host.log, (Log{"deck 3", "search", "sense"}));
    host.log.clear();
    // Still searching; a lost reply; then a scene (status 03, byte 4 = 02).
    host.senses = {{rcOk, 0x03, 0x00}, {rcNoReply, 0, 0}, {rcOk, 0x03, 0x02}};
    vtr.SetDeckMode(dmSearchForward);
    Feed(6, 100);
    Feed(6, 200);
    EXPECT_EQ(host.log, (Log{"sense", "sense"}));
    EXPECT_EQ(AutoAbortCode, 0);
    host.log.clear();
    Feed(5, 300);
    EXPECT_EQ(host.log, (Log{"sense", "wait 2000", "capture 300"}));
    EXPECT_EQ(vtr.PicturesTaken, 1);
    EXPECT_EQ(vtr.PhotoStep, 4);
    host.log.clear();
    host.senses = {{rcOk, 0x03, 0x02}};
    Feed(6, 400); // search again, a scene at once: the second and last picture
    EXPECT_EQ(host.log,
              (Log{"search", "sense", "wait 2000", "capture 400", "end", "cmd 1 wait", "stop 0",
                   "close"}));
    EXPECT_EQ(EndMessage(), -1);
}

// The photo search ends with code 1 when the deck refuses the search, when a
// sense answers another status, or when it sets bit 2 (no further scene).
TEST_F(AutoSteps, PhotoSearchAborts) {
    host.live.MODE = AutoModePhoto;
    const struct {
        int search;
        FakeHost::Sense sense;
        Log log;
    } cases[] = {
        {psRefused, {rcOk, 0x03, 0}, {"search"}},
        {psAccepted, {rcOk, 0x01, 0}, {"search", "sense"}},
        {psAccepted, {rcOk, 0x03, 0x04}, {"search", "sense"}},
        {psAccepted, {rcOk, 0x03, 0x06}, {"search", "sense"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        Place(dmPause, 1000);
        vtr.PhotoStep = 3;
        host.running = true;
        host.search = c.search;
        host.senses = {c.sense};
        host.log.clear();
        Feed(5, 1001);
        Log expected{"open"};
        expected.insert(expected.end(), c.log.begin(), c.log.end());
        for (const char* s : {"end", "cmd 1 wait", "stop 0", "close"})
            expected.push_back(s);
        EXPECT_EQ(host.log, expected);
        EXPECT_FALSE(host.running);
        EXPECT_EQ(EndMessage(), 1);
    }
}

// A search start or a sense that gets no answer is asked again at the next
// status; the run goes on.
TEST_F(AutoSteps, LostRepliesDoNotEndAPhotoRun) {
    host.live.MODE = AutoModePhoto;
    Place(dmPause, 1000);
    vtr.PhotoStep = 3;
    host.running = true;
    host.search = psNoAnswer;
    Feed(5, 1001);
    EXPECT_EQ(host.log, (Log{"open", "search"}));
    EXPECT_EQ(vtr.PhotoStep, 4);
    host.search = psAccepted;
    host.senses = {{rcNoReply, 0, 0}, {rcBadChecksum, 0x01, 0x04}, {rcOk, 0x03, 0x00}};
    host.log.clear();
    Feed(5, 1002);
    Feed(5, 1003);
    Feed(5, 1004);
    EXPECT_EQ(host.log, (Log{"search", "sense", "sense", "sense"}));
    EXPECT_TRUE(host.running);
    EXPECT_EQ(AutoAbortCode, 0);
    EXPECT_EQ(EndMessage(), -1);
}

// The album's limits: an interval run ends after a picture that leaves the
// album with 199 pictures or more (no box: the run simply ends); a photo run
// goes on; no run ever captures into a full album (the limit box, and the run
// ends). The log of a second status follows where one is fed.
TEST_F(AutoSteps, AlbumLimit) {
    const Log ended = {"end", "cmd 1 wait", "stop 0", "close"};
    const auto then = [&](Log log) {
        log.insert(log.end(), ended.begin(), ended.end());
        return log;
    };
    const struct {
        int mode, album, taken, num;
        Log log, next;
    } cases[] = {
        // Full before the first interval picture.
        {AutoModeInterval, 200, 0, 3, then({"open", "limit"}), {}},
        // The first interval picture leaves 199: the run goes on to its seek.
        {AutoModeInterval, 198, 0, 3, {"open", "capture 9994", "cmd 6 wait"}, {}},
        // A seek's picture leaves 200, 199, 199 with the last picture, 198.
        {AutoModeInterval, 199, 1, 3, then({"open", "capture 9994"}), {}},
        {AutoModeInterval, 198, 1, 3, then({"open", "capture 9994"}), {}},
        {AutoModeInterval, 198, 1, 2, then({"open", "capture 9994"}), {}},
        {AutoModeInterval, 197, 1, 3, {"open", "capture 9994", "cmd 6 wait", "deck 38"}, {}},
        // Photo search into a full album; a scene's picture that fills it
        // leaves the run going until the next scene.
        {AutoModePhoto, 200, 0, 3, then({"open", "search", "sense", "wait 2000", "limit"}), {}},
        {AutoModePhoto, 199, 0, 3, {"open", "search", "sense", "wait 2000", "capture 9994"},
         then({"search", "sense", "wait 2000", "limit"})},
        {AutoModePhoto, 198, 0, 3, {"open", "search", "sense", "wait 2000", "capture 9994"},
         {"search", "sense", "wait 2000", "capture 9995"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " album " + std::to_string(c.album) +
                     " taken " + std::to_string(c.taken));
        Place(c.taken == 0 && c.mode == AutoModeInterval ? dmPause : dmPlay, 9993);
        host.live.MODE = c.mode;
        host.live.NUM_PICT = c.num;
        host.album = c.album;
        vtr.PicturesTaken = c.taken;
        vtr.PhotoStep = 3;
        vtr.Approach = 1;
        vtr.JitterReference = 9993;
        vtr.IntervalStart = 10000 - 2700 * c.taken;
        host.senses = {{rcOk, 0x03, 0x02}, {rcOk, 0x03, 0x02}};
        host.running = true;
        host.showing = false;
        host.log.clear();
        const int raw = c.mode == AutoModeInterval && c.taken == 0 ? 5 : 6;
        Feed(raw, 9994);
        EXPECT_EQ(host.log, c.log);
        if (!c.next.empty()) {
            host.log.clear();
            Feed(raw, 9995);
            EXPECT_EQ(host.log, c.next);
        }
        EXPECT_EQ(EndMessage(), -1);
        host.running = false;
    }
}

// Steps never nest: a status decoded while a step runs (a capture on this
// thread, or any other thread) starts no second step.
TEST_F(AutoSteps, StepsNeverNest) {
    Place(dmPause, 2000);
    vtr.IntervalStart = 2000;
    host.running = true;
    host.onCapture = [&] {
        Feed(5, 2005);
        std::thread other([&] { Feed(5, 2006); });
        other.join();
    };
    Feed(5, 2001);
    // Nothing but the one step's own calls.
    EXPECT_EQ(host.log, (Log{"open", "capture 2001", "cmd 6 wait"}));
}

} // namespace
