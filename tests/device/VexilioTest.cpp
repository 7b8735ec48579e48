// The command link: frames, checksums, results, pacing and retries against
// the simulator.
#include "SimFixture.h"

#include <atomic>
#include <cstring>
#include <thread>

using CommandLink = SimTest;

namespace {

struct FrameCase {
    int id;
    const uint8_t* row;
    int patch5; // -1: none
    const char* frame;
};

bool AllZero(const uint8_t* b) {
    for (int i = 0; i < FrameBytes; ++i)
        if (b[i])
            return false;
    return true;
}

} // namespace

TEST(CommandLinkChecksum, NegatedSumLowSevenBits) {
    const Bytes f = Hex("ff ff 01 08 4e 20 00 00 00 00");
    EXPECT_EQ(VexilChecksum(f.data(), 10), 0x0B);
    const Bytes r = Hex("fc ff 06 03 05 04 01 42 03 04");
    EXPECT_EQ(VexilChecksum(r.data(), 10), 0x29);
    EXPECT_EQ(VexilChecksum(nullptr, 0), 0);
}

// Every row of the two command tables, byte for byte, also the rows that no
// operation sends (19, 22..24, 27..29, 33 of the deck table).
TEST(CommandLinkTables, EveryRowHoldsItsBytes) {
    const char* const deck[DeckCommandCount] = {
        "08 4e 20 00 00 00 00", // 0
        "08 44 60 00 00 00 00", // 1
        "08 44 65 00 00 00 00", // 2
        "08 44 75 00 00 00 00", // 3
        "08 43 75 00 00 00 00", // 4
        "08 43 6d 00 00 00 00", // 5
        "08 43 20 00 00 00 00", // 6
        "08 43 24 00 00 00 00", // 7
        "08 43 21 00 00 00 00", // 8
        "08 43 25 00 00 00 00", // 9
        "08 42 6d 00 00 00 00", // 10
        "08 42 70 00 00 00 00", // 11
        "08 41 60 00 00 00 00", // 12
        "48 4e 20 00 00 00 00", // 13
        "08 43 65 00 00 00 00", // 14
        "48 46 75 01 00 00 00", // 15
        "48 46 65 01 00 00 00", // 16
        "48 51 75 00 00 00 00", // 17
        "48 52 20 00 00 00 00", // 18
        "0e 4e 20 00 00 00 00", // 19
        "48 53 70 00 00 00 00", // 20
        "3e 40 70 00 00 00 00", // 21
        "3e 40 60 00 00 00 00", // 22
        "7c 40 60 00 00 00 00", // 23
        "7c 40 70 00 00 00 00", // 24
        "7c 41 ff 00 00 00 00", // 25
        "7c 49 00 00 00 00 00", // 26
        "7c 43 60 00 00 00 00", // 27
        "7c 43 70 00 00 00 00", // 28
        "7c 44 ff ff ff ff 00", // 29
        "7c 4c 00 00 00 00 00", // 30
        "7c 4d 00 00 00 00 00", // 31
        "7c 4e 20 00 00 00 00", // 32
        "7c 48 20 00 00 00 00", // 33
        "3e 4e 20 00 00 00 00", // 34
        "7c 45 00 00 00 00 00", // 35
    };
    const char* const capture[CaptureCommandCount] = {
        "16 4e 20 00 00 00 00", // 0
        "16 42 71 00 00 00 00", // 1
        "7c 70 53 50 54 50 31", // 2
        "7c 4f 01 00 00 00 00", // 3
        "7c 56 70 00 00 00 00", // 4
        "18 49 60 00 00 00 00", // 5
        "16 4c 60 00 00 00 00", // 6
    };
    for (int r = 0; r < DeckCommandCount; ++r)
        EXPECT_EQ(ToHex(DeckCommandTable[r], CommandBytes), deck[r]) << "deck row " << r;
    for (int r = 0; r < CaptureCommandCount; ++r)
        EXPECT_EQ(ToHex(CaptureCommandTable[r], CommandBytes), capture[r]) << "capture row " << r;
}

// Every row the program sends, framed for the wire; the device answers each.
TEST_F(CommandLink, FramesOfTheCommandTables) {
    sim.Do("add 6 deck_a");
    const auto& D = DeckCommandTable;
    const auto& C = CaptureCommandTable;
    const FrameCase cases[] = {
        {1, D[drStatusSense], -1, "ff ff 01 08 4e 20 00 00 00 00 0b"},
        {6, D[drStatusSense], -1, "ff ff 06 08 4e 20 00 00 00 00 06"},
        {6, D[drStop], -1, "ff ff 06 08 44 60 00 00 00 00 50"},
        {6, D[drRewind], -1, "ff ff 06 08 44 65 00 00 00 00 4b"},
        {6, D[drFastForward], -1, "ff ff 06 08 44 75 00 00 00 00 3b"},
        {6, D[drPlay], -1, "ff ff 06 08 43 75 00 00 00 00 3c"},
        {6, D[drPause], -1, "ff ff 06 08 43 6d 00 00 00 00 44"},
        {6, D[drSlowForward], -1, "ff ff 06 08 43 20 00 00 00 00 11"},
        {6, D[drSlowReverse], -1, "ff ff 06 08 43 24 00 00 00 00 0d"},
        {6, D[drSearchForward], -1, "ff ff 06 08 43 21 00 00 00 00 10"},
        {6, D[drSearchReverse], -1, "ff ff 06 08 43 25 00 00 00 00 0c"},
        {6, D[drMode13], -1, "ff ff 06 08 42 6d 00 00 00 00 45"},
        {6, D[drMode14], -1, "ff ff 06 08 42 70 00 00 00 00 42"},
        {6, D[drMode0], -1, "ff ff 06 08 41 60 00 00 00 00 53"},
        {6, D[drDetailSense], -1, "ff ff 06 48 4e 20 00 00 00 00 46"},
        {6, D[drReversePlay], -1, "ff ff 06 08 43 65 00 00 00 00 4c"},
        {6, D[drFrameForward], -1, "ff ff 06 48 46 75 01 00 00 00 78"},
        {6, D[drFrameBack], -1, "ff ff 06 48 46 65 01 00 00 00 08"},
        {6, D[drPhotoSearch], -1, "ff ff 06 48 51 75 00 00 00 00 6e"},
        {6, D[drPhotoSense], -1, "ff ff 06 48 52 20 00 00 00 00 42"},
        {6, D[drAux], -1, "ff ff 06 48 53 70 00 00 00 00 71"},
        {6, D[drPowerOn], -1, "ff ff 06 3e 40 70 00 00 00 00 0e"},
        {6, D[drPowerOff], -1, "ff ff 06 3e 40 60 00 00 00 00 1e"},
        {6, D[drCategory], -1, "ff ff 06 7c 49 00 00 00 00 00 37"},
        {6, D[drName1], -1, "ff ff 06 7c 4c 00 00 00 00 00 34"},
        {6, D[drName2], -1, "ff ff 06 7c 4d 00 00 00 00 00 33"},
        {6, D[drPing], -1, "ff ff 06 7c 4e 20 00 00 00 00 12"},
        {6, D[drPowerSense], -1, "ff ff 06 3e 4e 20 00 00 00 00 50"},
        {6, D[drModel], -1, "ff ff 06 7c 45 00 00 00 00 00 3b"},
        {6, C[crStatusSense], -1, "ff ff 06 16 4e 20 00 00 00 00 78"},
        {6, C[crTakeStill], -1, "ff ff 06 16 42 71 00 00 00 00 33"},
        {6, C[crEnterTransfer], -1, "ff ff 06 7c 56 70 00 00 00 00 3a"},
        {6, C[crAfterTransfer], -1, "ff ff 06 18 49 60 00 00 00 00 3b"},
        {6, C[crPreCapture], -1, "ff ff 06 16 4c 60 00 00 00 00 3a"},
        {127, C[crBroadcast], 3, "ff ff 7f 7c 4f 03 00 00 00 00 35"},
        {127, D[drPing], -1, "ff ff 7f 7c 4e 20 00 00 00 00 19"},
        {6, D[drSetID], 7, "ff ff 06 7c 41 07 00 00 00 00 38"},
        {7, C[crSwitchToSptp], -1, "ff ff 07 7c 70 53 50 54 50 31 17"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        link.SetCommand(c.id, c.row);
        if (c.patch5 >= 0)
            link.SetFrameByte(5, static_cast<uint8_t>(c.patch5));
        const int r = link.Transact();
        // Device 6 answers every frame to it (refusing what it does not know),
        // also under its new ID 7; nothing answers ID 1; 127 is not read.
        EXPECT_EQ(r, c.id == 1 ? rcNoReply : rcOk) << c.frame;
        EXPECT_EQ(ToHex(link.Frame(), FrameBytes), c.frame);
        expected.push_back(c.frame);
    }
    EXPECT_EQ(SentFrames(), expected);
}

TEST_F(CommandLink, IdsOutsideTheRangeAreNotSent) {
    for (int id : {0, 128, 255}) {
        link.SetCommand(id, DeckCommandTable[drPing]);
        EXPECT_EQ(link.Transact(), rcBadID) << id;
        EXPECT_EQ(link.Result(), rcBadID);
    }
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(CommandLink, AClosedPortIsNotWrittenTo) {
    link.Close();
    link.SetCommand(6, DeckCommandTable[drPing]);
    EXPECT_EQ(link.Transact(), rcNotSent);
    EXPECT_FALSE(link.TransactRetry(3));
}

// Each fault of the device gives its result, and a failed exchange leaves a
// zeroed reply.
TEST_F(CommandLink, ResultCodesOfDeviceFaults) {
    sim.Do("add 6 deck_a");
    const struct {
        const char* fault;
        int result;
    } cases[] = {
        {"silence", rcNoReply},   {"short", rcNoReply},      {"badheader", rcBadHeader},
        {"garbage", rcBadHeader}, {"badsum", rcBadChecksum}, {"refused", rcOk},
    };
    for (const auto& c : cases) {
        // A good exchange first, so that a zeroed reply shows.
        link.SetCommand(6, DeckCommandTable[drPing]);
        ASSERT_EQ(link.Transact(), rcOk);
        ASSERT_FALSE(AllZero(link.Reply()));
        sim.Do(std::string("fault 6 ") + c.fault);
        EXPECT_EQ(link.Transact(), c.result) << c.fault;
        if (c.result != rcOk)
            EXPECT_TRUE(AllZero(link.Reply())) << c.fault;
        else
            EXPECT_EQ(ToHex(link.Reply(), FrameBytes), "fc ff 06 01 00 00 00 00 00 00 7e");
        // The simulator takes in short and stray bytes; start clean.
        link.Purge();
    }
}

// A reply that comes after its exchange gave up (here: one waiting in the
// input queue) is never read as the answer to the next frame.
TEST_F(CommandLink, ALateReplyIsNotTakenForTheNextAnswer) {
    sim.Do("add 6 deck_a");
    sim.Do("send fcff0603060000001706 59");
    ASSERT_TRUE(link.WaitQueued(FrameBytes));
    link.SetCommand(6, DeckCommandTable[drPing]);
    ASSERT_EQ(link.Transact(), rcOk);
    EXPECT_EQ(ToHex(link.Reply(), 5), "fc ff 06 03 01");
    EXPECT_EQ(link.Reply()[8], 0);
}

TEST_F(CommandLink, PacingAfterUnansweredFramesOnly) {
    sim.Do("add 6 deck_a");
    // Answered: the pacing tick is cleared.
    link.SetCommand(6, DeckCommandTable[drPing]);
    ASSERT_EQ(link.Transact(), rcOk);
    EXPECT_EQ(link.LastSendTick(), 0u);
    // Broadcast (no reply read), then silence: each next frame waits 80 ms.
    link.SetCommand(127, DeckCommandTable[drPing]);
    ASSERT_EQ(link.Transact(), rcOk);
    EXPECT_NE(link.LastSendTick(), 0u);
    link.SetCommand(9, DeckCommandTable[drPing]);
    ASSERT_EQ(link.Transact(), rcNoReply);
    EXPECT_NE(link.LastSendTick(), 0u);
    link.SetCommand(6, DeckCommandTable[drPing]);
    ASSERT_EQ(link.Transact(), rcOk);
    const auto rx = sim.Received();
    ASSERT_EQ(rx.size(), 4u);
    // The simulator's clock counts whole milliseconds.
    EXPECT_GE(rx[2].ms - rx[1].ms, 79);
    EXPECT_GE(rx[3].ms - rx[2].ms, 79);
}

// The status byte decides: refused ends at once (also with the executing bit:
// the refusal is tested first), accepted ends with true, anything else tries
// again.
TEST_F(CommandLink, RetryRulesByStatus) {
    sim.Do("add 6 deck_a");
    const struct {
        const char* fault;
        int count;
        bool accepted;
        size_t frames;
    } cases[] = {
        {"st=03", 1, true, 1},    {"st=43", 1, true, 1},   {"st=02", 1, true, 1},
        {"st=04", 1, true, 1},    {"st=01", 1, false, 1},  {"st=41", 1, false, 1},
        {"st=05", 5, false, 5},   {"st=00", 5, false, 5},  {"st=07", 2, true, 3},
        {"silence", 5, false, 5}, {"silence", 2, true, 3}, {"badheader", 1, false, 1},
        {"badsum", 1, false, 1},
    };
    for (const auto& c : cases) {
        sim.Do("clearlog");
        sim.Do(std::string("fault 6 ") + c.fault + " " + std::to_string(c.count));
        link.SetCommand(6, DeckCommandTable[drStop]);
        EXPECT_EQ(link.TransactRetry(5), c.accepted) << c.fault << " x" << c.count;
        EXPECT_EQ(sim.Received().size(), c.frames) << c.fault << " x" << c.count;
        sim.Do("reset");
        sim.Do("add 6 deck_a");
        link.Purge();
    }
}

// Two threads exchanging at once: every frame reaches the wire whole and each
// thread reads the reply to its own frame.
TEST_F(CommandLink, OneExchangeAtATimeAcrossThreads) {
    sim.Do("add 6 deck_a");
    sim.Do("add 7 capture");
    std::atomic<int> wrong{0};
    auto worker = [&](int id, int row) {
        for (int i = 0; i < 40; ++i) {
            link.SetCommand(id, DeckCommandTable[row]);
            if (link.Transact() != rcOk || link.ReplyByte(2) != id || link.Frame()[2] != id ||
                link.Frame()[3] != DeckCommandTable[row][0])
                ++wrong;
        }
    };
    std::thread a(worker, 6, drStatusSense);
    std::thread b(worker, 7, drCategory);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    const auto log = sim.Log();
    int frames = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].rx)
            continue;
        ++frames;
        ASSERT_LT(i + 1, log.size());
        // The reply follows its own frame before any other frame.
        EXPECT_FALSE(log[i + 1].rx);
        EXPECT_EQ(log[i + 1].bytes[2], log[i].bytes[2]);
    }
    EXPECT_EQ(frames, 80);
}

// A thread waiting for the link keeps serving its window messages, so a
// worker that sends it a message while holding the link cannot deadlock.
TEST_F(CommandLink, WaitingForTheLinkServesMessages) {
    sim.Do("add 6 deck_a");
    HWND wnd =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    std::atomic<bool> held{false};
    std::atomic<bool> delivered{false};
    std::thread holder([&] {
        ASSERT_TRUE(link.LockLink());
        held = true;
        // Cross-thread SendMessage to the window of the waiting thread.
        SendMessageA(wnd, WM_NULL, 0, 0);
        delivered = true;
        link.SetCommand(6, DeckCommandTable[drPing]);
        link.Transact();
        link.UnlockLink();
    });
    while (!held)
        Sleep(1);
    link.SetCommand(6, DeckCommandTable[drStatusSense]);
    EXPECT_EQ(link.Transact(), rcOk);
    holder.join();
    EXPECT_TRUE(delivered.load());
    DestroyWindow(wnd);
}
