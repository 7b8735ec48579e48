// The deck controller: status decoding, the polling thread against the
// simulated deck, commands beside the polls, and the command link refusing a
// second exchange from a message handler that runs inside the first.
#include "SimFixture.h"
#include "device/Defvtrcmd.h"
#include "engine/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

Bytes Reply(const std::string& hex) {
    Bytes r = Hex(hex);
    r.resize(FrameBytes);
    return r;
}

// The Part's worked cases of the status decode.
TEST(DeckDecode, StatusRepliesGiveModeFrameRateAndTimecode) {
    CVexilIO link;
    VexilVtr vtr(link);
    vtr.SetDeckMode(dmUnknown);

    // Pause at 25 frames/s, -01:02:03:04.
    EXPECT_TRUE(vtr.DecodeStatus(Reply("FCFF0603 05 04 01 42 03 04 29").data()));
    EXPECT_EQ(vtr.DeckModeValue(), dmPause);
    EXPECT_EQ(vtr.Fps(), 25);
    EXPECT_EQ(vtr.Frames(), -93079);
    EXPECT_EQ(vtr.TimecodeText(), "-01:02:03:04");
    EXPECT_EQ(vtr.StatusBits(), dsPowerChanged | dsTimecodeChanged | dsModeChanged | dsPowerOn);
    vtr.PowerChanged = vtr.TimecodeChanged = vtr.ModeChanged = 0;

    // Stop with the same time code: idle, no time code change.
    EXPECT_FALSE(vtr.DecodeStatus(Reply("FCFF0603 01 04 01 42 03 04 00").data()));
    EXPECT_EQ(vtr.DeckModeValue(), dmStop);
    EXPECT_TRUE(vtr.Idle());
    EXPECT_EQ(vtr.StatusBits(), dsModeChanged | dsPowerOn);
    vtr.ModeChanged = 0;

    // No time code (byte 8 bit 6): time code and text stay.
    EXPECT_FALSE(vtr.DecodeStatus(Reply("FCFF0603 01 00 05 05 45 05 00").data()));
    EXPECT_EQ(vtr.Frames(), -93079);
    EXPECT_EQ(vtr.TimecodeText(), "-01:02:03:04");

    // Still executing: nothing but idle changes.
    EXPECT_TRUE(vtr.DecodeStatus(Reply("FCFF0643 06 00 00 00 09 09 00").data()));
    EXPECT_FALSE(vtr.Idle());
    EXPECT_EQ(vtr.DeckModeValue(), dmStop);
    EXPECT_FALSE(vtr.Moving());
    EXPECT_EQ(vtr.StatusBits(), dsPowerOn);

    // Moving: the mode waits for the detail query; the time code goes on.
    EXPECT_TRUE(vtr.DecodeStatus(Reply("FCFF0603 06 00 00 00 00 01 00").data()));
    EXPECT_TRUE(vtr.Moving());
    EXPECT_EQ(vtr.DeckModeValue(), dmStop);
    EXPECT_EQ(vtr.TimecodeText(), " 00:00:00:01");
    EXPECT_EQ(vtr.Frames(), 1);
}

// A host window that acknowledges WM_DECKSTATUS as the transport window does:
// a power change alone, then time code and mode; it keeps what it saw.
struct DeckHost {
    static DeckHost* current;
    VexilVtr* vtr = nullptr;
    std::vector<int> modes;         // each mode change shown
    std::vector<std::string> texts; // each time code shown
    std::vector<bool> power;        // each power change shown
    int messages = 0;
    HWND wnd = nullptr;

    DeckHost() {
        wnd = MessageWindow("DeckHost", Proc);
        current = this;
    }
    ~DeckHost() {
        DestroyWindow(wnd);
        current = nullptr;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_DECKSTATUS && current && current->vtr) {
            DeckHost& d = *current;
            ++d.messages;
            if (l & dsPowerChanged) {
                d.power.push_back((l & dsPowerOn) != 0);
                d.vtr->PowerChanged = 0;
                return 0;
            }
            if (l & dsTimecodeChanged) {
                d.texts.push_back(d.vtr->TimecodeText());
                d.vtr->TimecodeChanged = 0;
            }
            if (l & dsModeChanged) {
                d.modes.push_back(static_cast<int>(w));
                d.vtr->ModeChanged = 0;
            }
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};
DeckHost* DeckHost::current = nullptr;

class Deck : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        sim.Do("add 6 deck_a");
        vtr.SetDeviceID(6);
        vtr.SetDeckMode(dmUnknown);
        vtr.SetNotifyWindow(host.wnd);
        host.vtr = &vtr;
    }
    void TearDown() override {
        vtr.StopPolling();
        SimTest::TearDown();
    }
    bool ShowsMode(int mode) {
        return PumpUntil([&] { return !host.modes.empty() && host.modes.back() == mode; });
    }
    // The frames the host sent since the log was cleared, with their time.
    std::vector<SimClient::Entry> Sent() { return sim.Received(); }

    DeckHost host;
    VexilVtr vtr{link};
};

TEST_F(Deck, PollingFollowsPlayStopSearchAndPause) {
    sim.Do("set 6 mode=1 frames=0 fps=30");
    vtr.StartPolling();
    ASSERT_TRUE(ShowsMode(dmStop));
    ASSERT_TRUE(PumpUntil([&] { return !host.power.empty(); }) || vtr.PowerOn());

    struct Step {
        int command, shown;
    };
    // Play, stop, search forward and back, reverse play, slow, pause: each
    // shown once the deck has settled (moving modes through the detail query).
    const Step steps[] = {{dmPlay, dmPlay},
                          {dmStop, dmStop},
                          {dmSearchForward, dmSearchForward},
                          {dmSearchReverse, dmSearchReverse},
                          {dmSlowForward, dmSlowForward},
                          {dmPause, dmPause}};
    for (const Step& s : steps) {
        ASSERT_TRUE(vtr.SendCommand(s.command, true)) << s.command;
        EXPECT_TRUE(ShowsMode(s.shown)) << "mode " << s.command << " shown as "
                                        << (host.modes.empty() ? -1 : host.modes.back());
    }
    // Paused at a known place: the counter tells it.
    host.texts.clear();
    sim.Do("set 6 frames=" + std::to_string(((1 * 60 + 2) * 60 + 3) * 30 + 29));
    EXPECT_TRUE(PumpUntil([&] { return !host.texts.empty() && host.texts.back() == " 01:02:03:29"; }))
        << (host.texts.empty() ? "" : host.texts.back());
    sim.Do("set 6 fps=25 frames=-93079");
    EXPECT_TRUE(PumpUntil([&] { return !host.texts.empty() && host.texts.back() == "-01:02:03:04"; }))
        << (host.texts.empty() ? "" : host.texts.back());
    EXPECT_EQ(vtr.Fps(), 25);
    // Every mode shown is one the deck was in; no mode 0 from an empty reply.
    for (int m : host.modes)
        EXPECT_TRUE(m == dmStop || m == dmPlay || m == dmPause || m == dmSearchForward ||
                    m == dmSearchReverse || m == dmSlowForward || m == 6 || m == 7)
            << m;
}

TEST_F(Deck, SilentOrGarblingDeckGivesNoFalseStatus) {
    // Table: how the deck fails every answer.
    for (const char* fault : {"silence", "garbage", "badsum", "badheader", "short"}) {
        SCOPED_TRACE(fault);
        sim.Do(std::string("fault 6 ") + fault + " 1000");
        host.modes.clear();
        host.texts.clear();
        host.power.clear();
        host.messages = 0;
        vtr.SetDeckMode(dmUnknown);
        vtr.StartPolling();
        WaitPumping(1500); // many passes, and the power query after 31 of them
        vtr.StopPolling();
        EXPECT_EQ(host.messages, 0);
        EXPECT_EQ(vtr.DeckModeValue(), dmUnknown);
        EXPECT_FALSE(vtr.PowerOn());
        sim.Do("reset");
        sim.Do("add 6 deck_a");
    }
    // A deck that answered and then falls silent is reported off.
    sim.Do("set 6 mode=5 frames=100");
    vtr.StartPolling();
    ASSERT_TRUE(ShowsMode(dmPause));
    ASSERT_TRUE(PumpUntil([&] { return vtr.PowerOn(); }));
    host.power.clear();
    sim.Do("fault 6 silence 100000");
    EXPECT_TRUE(PumpUntil([&] { return !host.power.empty(); }));
    EXPECT_FALSE(host.power.empty() ? true : host.power.back());
    EXPECT_EQ(vtr.DeckModeValue(), dmPause);
}

TEST_F(Deck, StopDuringABusyPollEndsPromptlyAndNothingFollows) {
    // The deck never answers: every pass waits out its reply, and the power
    // query takes five tries of its own.
    sim.Do("fault 6 silence 100000");
    for (DWORD after : {0u, 50u, 700u, 1300u}) {
        vtr.StartPolling();
        WaitPumping(after);
        const DWORD start = GetTickCount();
        vtr.StopPolling();
        const DWORD took = GetTickCount() - start;
        // One pass at most (a power query of five unanswered tries is about
        // one second); generous for a loaded machine.
        EXPECT_LT(took, 5000u) << "after " << after;
        EXPECT_EQ(PollRunningFlag, 0);
        sim.Do("clearlog");
        WaitPumping(300);
        EXPECT_TRUE(Sent().empty()) << "a frame after StopPolling";
    }
}

// The host's frames on the wire, walked in order, with the commands going to
// one deck and the polling thread asking another on the same line: every
// frame to the commanded deck is a command frame or one of that command's
// completion senses; every other frame is the polling thread's.
struct WireWalk {
    struct Sequence {
        int senses = 0; // completion senses after the command frame
        int polls = 0;  // polling frames between the command frame and its last sense
    };
    std::vector<Sequence> commands;
    int pollsBetween = 0; // polling frames after a command's last sense and before the next command

    // Commands with a polling frame inside their sequence.
    int Shared() const {
        return int(std::count_if(commands.begin(), commands.end(),
                                 [](const Sequence& s) { return s.polls > 0; }));
    }
};

WireWalk WalkWire(const std::vector<SimClient::Entry>& log, int commandDeck) {
    WireWalk walk;
    int polls = 0; // polling frames since the last frame to the commanded deck
    for (const auto& e : log) {
        if (!e.rx || e.bytes.size() != FrameBytes)
            continue;
        if (e.bytes[2] != commandDeck) {
            ++polls;
            continue;
        }
        const bool sense = std::equal(e.bytes.begin() + 3, e.bytes.begin() + 3 + CommandBytes,
                                      DeckCommandTable[drStatusSense]);
        if (!sense) {
            if (!walk.commands.empty())
                walk.pollsBetween += polls;
            walk.commands.emplace_back();
        } else if (!walk.commands.empty()) {
            ++walk.commands.back().senses;
            walk.commands.back().polls += polls;
        }
        polls = 0;
    }
    return walk;
}

TEST_F(Deck, CommandsAndPollsNeverShareTheLink) {
    // The polling thread asks deck 6 while a second controller on the same
    // link sends commands to deck 7: the deck a frame is for tells a poll
    // from a command's own frame. Deck 7 reports each command still executing
    // for a few senses, so that every command's sequence spans several frames.
    constexpr int Settle = 8;
    sim.Do("set 6 mode=1");
    sim.Do("add 7 deck_a mode=1 settle=" + std::to_string(Settle));
    VexilVtr deck7(link);
    deck7.SetDeviceID(7);
    vtr.StartPolling();
    ASSERT_TRUE(ShowsMode(dmStop));
    sim.Do("clearlog");
    // Commands from this thread while the thread polls, until a few of its
    // polls went on the wire between them, however long the thread waits for
    // its turn on a busy machine.
    WireWalk seen;
    const DWORD start = GetTickCount();
    for (int i = 0;
         (seen.commands.size() < 6 || seen.pollsBetween < 3) && GetTickCount() - start < 30000;
         ++i) {
        ASSERT_TRUE(deck7.SendCommand(i % 2 ? dmPause : dmPlay, true)) << "command " << i;
        WaitPumping(30);
        seen = WalkWire(sim.Log(), 7);
    }
    vtr.StopPolling();
    const std::vector<SimClient::Entry> log = sim.Log();
    // Every frame on the wire is answered before the next one goes.
    bool lastWasHost = false;
    for (auto& e : log) {
        if (e.rx) {
            EXPECT_FALSE(lastWasHost) << "two frames without a reply between, at " << e.ms;
        }
        lastWasHost = e.rx;
    }
    // No polling frame between a command and its last completion sense.
    seen = WalkWire(log, 7);
    EXPECT_GE(seen.commands.size(), 6u);
    EXPECT_GE(seen.pollsBetween, 3) << "polls between " << seen.commands.size() << " commands";
    EXPECT_EQ(seen.Shared(), 0) << "of " << seen.commands.size()
                                << " commands had polling frames inside their sequence";
    for (size_t i = 0; i < seen.commands.size(); ++i)
        EXPECT_EQ(seen.commands[i].senses, Settle + 1) << "command " << i;

    // While another holds the link a command is refused with nothing sent.
    ASSERT_TRUE(TryClaimLink());
    sim.Do("clearlog");
    EXPECT_FALSE(vtr.SendCommand(dmPlay, false));
    EXPECT_FALSE(vtr.StepFrame(true));
    ReleaseLink();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Deck, CommandWithWaitGivesUpAfterItsSenses) {
    sim.Do("set 6 executing=100000");
    sim.Do("clearlog");
    EXPECT_FALSE(vtr.SendCommand(dmPlay, true));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u + VexilVtr::CompletionSenses);
    EXPECT_EQ(ToHex(sent[1].bytes.data() + 3, 3), "08 4e 20");
}

// A window whose handler starts an exchange; it runs inside the exchange of
// the same thread when that exchange serves the thread's messages.
struct Reentry {
    static CVexilIO* link;
    static std::vector<int> results;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_USER + 1 && link) {
            link->SetCommand(6, DeckCommandTable[drPing]);
            results.push_back(link->Transact());
            results.push_back(link->TransactRetry(3) ? 1 : 0);
            results.push_back(link->LockLink(100) ? 1 : 0);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};
CVexilIO* Reentry::link = nullptr;
std::vector<int> Reentry::results;

TEST_F(Deck, AHandlerInsideAnExchangeCannotStartAnother) {
    HWND wnd = MessageWindow("ReentryHost", Reentry::Proc);
    Reentry::link = &link;
    Reentry::results.clear();
    sim.Do("fault 6 silence"); // the status sense waits out its reply, serving messages
    sim.Do("clearlog");
    PostMessageA(wnd, WM_USER + 1, 0, 0);
    link.SetCommand(6, DeckCommandTable[drStatusSense]);
    EXPECT_EQ(link.Transact(), rcNoReply);
    ASSERT_EQ(Reentry::results.size(), 3u) << "the handler did not run inside the exchange";
    EXPECT_EQ(Reentry::results[0], rcNotSent);
    EXPECT_EQ(Reentry::results[1], 0);
    EXPECT_EQ(Reentry::results[2], 0);
    EXPECT_EQ(Sent().size(), 1u);
    // Outside an exchange the same handler talks as usual.
    Reentry::results.clear();
    SendMessageA(wnd, WM_USER + 1, 0, 0);
    ASSERT_EQ(Reentry::results.size(), 3u);
    EXPECT_EQ(Reentry::results[0], rcOk);
    EXPECT_EQ(Reentry::results[1], 1);
    EXPECT_EQ(Reentry::results[2], 1);
    link.UnlockLink();
    Reentry::link = nullptr;
    DestroyWindow(wnd);
}

} // namespace
