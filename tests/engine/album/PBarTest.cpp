// The progress window under Wine: its messages, the Stop and Error flags, the
// enabled states of the windows it covers, focus, and a worker thread that
// drives it while the main thread pumps.
#include "DialogUser.h"
#include "TestSupport.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "ui/PBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace forms;

namespace {

// The forms are created once and kept in static members across tests. SetUp only re-registers the
// guarded windows and the diagnostic query, which reads this test's own diagnostic flag, then
// shows and enables all five windows so each test starts alike.
class PBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        if (!main) {
            Application->CreateForm(main);
            Application->CreateForm(frmWait);
            Application->CreateForm(view);
            Application->CreateForm(avctl);
            Application->CreateForm(vexildev);
            Application->CreateForm(mltimg);
        }
        wait = frmWait;
        wait->GuardedWindows[TfrmWait::gwVexilDev] = [] { return vexildev; };
        wait->GuardedWindows[TfrmWait::gwAvCtl] = [] { return avctl; };
        wait->GuardedWindows[TfrmWait::gwMain] = [] { return main; };
        wait->GuardedWindows[TfrmWait::gwView] = [] { return view; };
        wait->GuardedWindows[TfrmWait::gwMltImg] = [] { return mltimg; };
        wait->DiagnosticModel = [this] { return diagnostic; };
        for (TForm* f : {main, view, avctl, vexildev, mltimg}) {
            f->Show();
            f->SetEnabled(true);
        }
    }
    // Every test must end with the window closed; closing here first keeps a failing test from
    // leaving it open for the next one.
    void TearDown() override {
        Send(WM_WAITCLOSE);
        ASSERT_FALSE(wait->Visible());
    }
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) {
        return SendMessageA(wait->Handle(), msg, w, l);
    }
    // The message carries a pointer to the caption. SendMessage returns only after the window has
    // handled it, so a caller's local string lives long enough.
    void Open(const std::string& caption, LPARAM bits) {
        Send(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), bits);
    }

    static inline TForm* main = nullptr;
    static inline TForm* view = nullptr;
    static inline TForm* avctl = nullptr;
    static inline TForm* vexildev = nullptr;
    static inline TForm* mltimg = nullptr;
    TfrmWait* wait = nullptr;
    bool diagnostic = false;
};

TEST_F(PBarTest, OpenSetsCaptionGaugeAndStop) {
    // The open bits as this table shows them: 1 shows Stop, 2 shows the gauge, and 4 leaves Stop
    // disabled. The gauge is set to 50 first, so reading 0 proves a shown gauge was reset and
    // reading 50 proves a hidden one was left alone.
    const struct {
        LPARAM bits;
        bool gauge, stopVisible, stopEnabled;
    } cases[] = {{0, false, false, true},
                 {1, false, true, true},
                 {3, true, true, true},
                 {7, true, true, false},
                 {2, true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        wait->Gauge1->SetProgress(50);
        Open("Saving", c.bits);
        EXPECT_TRUE(wait->Visible());
        EXPECT_TRUE(wait->IsShowing());
        EXPECT_TRUE(GetWindowLongA(wait->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(wait->Caption(), "Saving");
        EXPECT_EQ(wait->Panel1->Visible(), c.gauge);
        EXPECT_EQ(wait->Gauge1->Progress(), c.gauge ? 0 : 50);
        EXPECT_EQ(wait->btnAbort->Visible(), c.stopVisible);
        EXPECT_EQ(wait->btnAbort->Enabled(), c.stopEnabled);
        Send(WM_WAITCLOSE);
        EXPECT_FALSE(wait->Visible());
        EXPECT_FALSE(wait->IsShowing());
    }
}

// With both gauge and Stop shown, the client area is 246 x 57 and needs no scroll bars.
TEST_F(PBarTest, LayoutFitsTheClientArea) {
    Open("Layout", 3);
    EXPECT_EQ(wait->ClientWidth(), 246);
    EXPECT_EQ(wait->ClientHeight(), 57);
    EXPECT_FALSE(GetWindowLongA(wait->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

// A caption argument of 0 or -1 keeps the caption already shown.
TEST_F(PBarTest, CaptionZeroOrMinusOneKeepsTheCaption) {
    Open("Loading", 1);
    Send(WM_WAITOPEN, 0, 1);
    EXPECT_EQ(wait->Caption(), "Loading");
    Send(WM_WAITOPEN, static_cast<WPARAM>(-1), 1);
    EXPECT_EQ(wait->Caption(), "Loading");
    Open("Next", 1);
    EXPECT_EQ(wait->Caption(), "Next");
}

// Pressing Stop sets the flag and disables the button. A second open re-enables the button, but
// only an open after a close clears the flag.
TEST_F(PBarTest, StopSetsTheFlagAndASecondOpenKeepsIt) {
    Open("Export", 3);
    EXPECT_EQ(wait->StopFlag, 0);
    wait->btnAbort->Click();
    EXPECT_EQ(wait->StopFlag, 1);
    EXPECT_FALSE(wait->btnAbort->Enabled());
    Open("Export", 3); // already showing: no second show
    EXPECT_EQ(wait->StopFlag, 1);
    EXPECT_TRUE(wait->btnAbort->Enabled());
    Send(WM_WAITCLOSE);
    EXPECT_EQ(wait->StopFlag, 1); // left for the loop that stops
    Open("Export", 3);
    EXPECT_EQ(wait->StopFlag, 0);
}

// A WM_WAITSTOPENABLE argument of 0 disables Stop, 2 enables it without moving the focus, and 1
// enables it and focuses it, unless the button is hidden.
TEST_F(PBarTest, StopEnableAndFocus) {
    Open("Capture", 7);
    EXPECT_FALSE(wait->btnAbort->Enabled());
    Send(WM_WAITSTOPENABLE, 2);
    EXPECT_TRUE(wait->btnAbort->Enabled());
    EXPECT_NE(GetFocus(), wait->btnAbort->Handle());
    Send(WM_WAITSTOPENABLE, 0);
    EXPECT_FALSE(wait->btnAbort->Enabled());
    Send(WM_WAITSTOPENABLE, 1);
    EXPECT_TRUE(wait->btnAbort->Enabled());
    EXPECT_EQ(GetFocus(), wait->btnAbort->Handle());
    // A hidden Stop button is enabled but not focused.
    Open("Capture", 0);
    Send(WM_WAITSTOPENABLE, 0);
    Send(WM_WAITSTOPENABLE, 1);
    EXPECT_TRUE(wait->btnAbort->Enabled());
    EXPECT_NE(GetFocus(), wait->btnAbort->Handle());
}

TEST_F(PBarTest, ShowingWindowsAreDisabledAndAllGetTheirStateBack) {
    // Per window (transport, viewer, main, devices, Multi Image): shown at
    // opening, enabled at opening.
    constexpr int n = 5;
    const struct {
        const char* name;
        bool shown[n];
        bool enabled[n];
    } cases[] = {
        {"all shown and enabled", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"transport and devices hidden", {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}},
        {"viewer disabled before", {1, 1, 1, 1, 0}, {1, 0, 1, 1, 1}},
        {"only main shown", {0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}},
    };
    // Listed in the order of the comment above. After opening, a window stays enabled only if it
    // was both enabled and hidden. Closing gives each window back its state from the opening, even
    // a hidden one disabled in the meantime.
    TForm* const windows[n] = {avctl, view, main, vexildev, mltimg};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int w = 0; w < n; ++w) {
            windows[w]->SetVisible(c.shown[w]);
            windows[w]->SetEnabled(c.enabled[w]);
        }
        Open("Wait", 1);
        for (int w = 0; w < n; ++w)
            EXPECT_EQ(windows[w]->Enabled(), c.enabled[w] && !c.shown[w]) << w;
        // While it shows, a hidden window is disabled by someone else.
        for (int w = 0; w < n; ++w)
            if (!c.shown[w])
                windows[w]->SetEnabled(false);
        Send(WM_WAITCLOSE);
        for (int w = 0; w < n; ++w)
            EXPECT_EQ(windows[w]->Enabled(), c.enabled[w]) << w;
    }
}

// What holds the windows disabled (the progress window, a modal form, a
// system box, the busy state of a window) may end in any order: no window is
// enabled before the last of them ends, and then each is enabled again. Each
// case runs its holders nested as the program does and ends them out of
// order; the check after each end names what still holds the windows.
TEST_F(PBarTest, AWindowIsEnabledOnlyWhenItsLastHolderEnds) {
    TForm* const guarded[] = {avctl, view, main, vexildev, mltimg};
    std::vector<std::string> wrong;
    // Whether the guarded windows are all disabled (held) or all enabled.
    const auto expect = [&](const std::string& when, bool held) {
        // Records at most one line per call, at the first window out of step, so a failure names
        // the moment rather than each window.
        for (TForm* f : guarded)
            if ((IsWindowEnabled(f->Handle()) != FALSE) == held) {
                wrong.push_back(when + (held ? ": a window enabled" : ": a window disabled"));
                return;
            }
    };
    TForm* modal = nullptr;
    Application->CreateForm(modal);
    TSeamScope seams;
    // The system message box is used, so a box window really shows and holds the windows.
    Seams().MessageBox = SystemSeams().MessageBox;
    // The modal form runs inside() while it shows.
    const auto runModal = [&](std::function<void()> inside) {
        // The modal loop is replaced by inside(), so the form counts as showing only while
        // inside() runs; the hook is cleared afterwards.
        Seams().ModalLoop = [&](TForm&) { inside(); };
        modal->ShowModal();
        Seams().ModalLoop = nullptr;
    };
    // A real box; while it shows, inside() runs on the user's thread.
    const auto runBox = [&](std::function<void()> inside) {
        // OK is pressed after inside() to end the box, and the helper's own errors join wrong so
        // the case fails with them.
        testsupport::DialogUser user({{"box", [](HWND) { return true; }, [&](HWND box) {
                                           inside();
                                           testsupport::DialogUser::Press(box, IDOK);
                                           return std::string();
                                       }}});
        Seams().MessageBox(main->Handle(), "Text", "Title", MB_OK);
        for (const std::string& e : user.errors())
            wrong.push_back(e);
    };
    const auto closeProgress = [&] { SendMessageA(wait->Handle(), WM_WAITCLOSE, 0, 0); };
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"the progress window opens in a modal form and outlives it",
         [&] {
             // Opened inside the modal form, the progress window must keep holding the windows
             // after the form ends, until it is closed.
             runModal([&] { Open("Work", 1); });
             expect("after the modal form, the progress window showing", true);
             closeProgress();
         }},
        {"a modal form opens in work and outlives it",
         [&] {
             // Here the progress window ends first, and the modal form must go on holding the
             // windows alone.
             Open("Work", 1);
             runModal([&] {
                 closeProgress();
                 expect("after the progress window, the modal form showing", true);
             });
         }},
        {"a box over work and a modal form outlives both",
         [&] {
             // Three holders are nested: progress, modal form and box. Closing progress inside the
             // box leaves two holders, and then the form alone.
             Open("Work", 1);
             runModal([&] {
                 runBox([&] {
                     closeProgress();
                     expect("after the progress window, the box showing", true);
                 });
                 expect("after the box, the modal form showing", true);
             });
         }},
        {"the busy state outlives the progress window and a box",
         [&] {
             // The busy state holds main from inside the work. After the progress window and the
             // box end, main must still be disabled, and only ReleaseAll ends its last holder.
             TDisabledHolds busy;
             Open("Work", 1);
             busy.Hold(main->Handle());
             runBox([&] { closeProgress(); });
             if (IsWindowEnabled(main->Handle()))
                 wrong.push_back("the busy window enabled before its busy state ended");
             busy.ReleaseAll();
         }},
    };
    // After each case every guarded window must be enabled again and the progress window hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wrong.clear();
        c.run();
        expect("after the last holder", false);
        EXPECT_EQ(wrong, std::vector<std::string>());
        EXPECT_FALSE(wait->Visible());
    }
    modal->Free();
}

// Closing a hidden window restores nothing: main, disabled by the test itself, stays disabled
// after both the message and CloseIfVisible.
TEST_F(PBarTest, CloseWhileHiddenDoesNothing) {
    main->SetEnabled(false);
    Send(WM_WAITCLOSE);
    wait->CloseIfVisible();
    EXPECT_FALSE(main->Enabled());
    EXPECT_FALSE(wait->Visible());
}

// ShowProgress leaves the gauge at 40 and Stop disabled as they were, but clears StopFlag and
// disables the covered windows; CloseIfVisible enables them again.
TEST_F(PBarTest, ShowProgressKeepsGaugeAndStopState) {
    wait->Gauge1->SetProgress(40);
    wait->btnAbort->SetEnabled(false);
    wait->StopFlag = 1;
    wait->ShowProgress("Searching", true, true);
    EXPECT_TRUE(wait->Visible());
    EXPECT_EQ(wait->Caption(), "Searching");
    EXPECT_TRUE(wait->Panel1->Visible());
    EXPECT_TRUE(wait->btnAbort->Visible());
    EXPECT_FALSE(wait->btnAbort->Enabled());
    EXPECT_EQ(wait->Gauge1->Progress(), 40);
    EXPECT_EQ(wait->StopFlag, 0);
    EXPECT_FALSE(main->Enabled());
    wait->CloseIfVisible();
    EXPECT_FALSE(wait->Visible());
    EXPECT_TRUE(main->Enabled());
}

// The Error button appears only when the diagnostic query returns true, which makes the window 115
// high with no scroll bars. A press sets ErrorFlag, and the next open clears it.
TEST_F(PBarTest, ErrorButtonInTheDiagnosticModel) {
    Open("Transfer", 7);
    EXPECT_FALSE(wait->btnErr->Visible());
    Send(WM_WAITCLOSE);
    diagnostic = true;
    Open("Transfer", 7);
    EXPECT_TRUE(wait->btnErr->Visible());
    EXPECT_EQ(wait->Height(), 115);
    EXPECT_FALSE(GetWindowLongA(wait->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_EQ(wait->ErrorFlag, 0);
    wait->btnErr->Click();
    EXPECT_EQ(wait->ErrorFlag, 1);
    Send(WM_WAITCLOSE);
    Open("Transfer", 7);
    EXPECT_EQ(wait->ErrorFlag, 0);
}

// The message's argument sets the gauge to that value as given.
TEST_F(PBarTest, ProgressSetsTheGauge) {
    Open("Export", 3);
    Send(WM_WAITPROGRESS, 35);
    EXPECT_EQ(wait->Gauge1->Progress(), 35);
    Send(WM_WAITPROGRESS, 100);
    EXPECT_EQ(wait->Gauge1->Progress(), 100);
}

TEST_F(PBarTest, CreationAppliesTheLanguageTexts) {
    // The texts come from the style and caption files in the program folder. g_Lang is set only
    // while the form is created, so the texts must be applied at creation, and later tests see no
    // language.
    const std::string program = testsupport::ExeDir() + "\\..\\..\\program";
    auto lang = std::make_unique<MLang>();
    lang->SetLanguageCode(MLang::LangEnglish);
    ASSERT_TRUE(lang->LoadStyles(program + "\\xqw40.sty"));
    ASSERT_TRUE(lang->LoadCaptions(program + "\\xqw40.cpt"));
    g_Lang = lang.get();
    TfrmWait* other = nullptr;
    Application->CreateForm(other);
    g_Lang = nullptr;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Caption(), lang->GetText("MB_TI_CLOSE"));
    EXPECT_NE(other->Caption(), "");
    EXPECT_EQ(other->lblWait->Caption(), "Please wait...");
    EXPECT_EQ(other->btnAbort->Caption(), "Stop");
    other->Free();
}

// A worker sends open, progress and close while the main thread pumps; the
// main thread presses Stop half-way and the worker stops at its next test.
TEST_F(PBarTest, WorkerThreadDrivesTheWindow) {
    // These are atomics because each thread reads values that the other thread writes.
    std::atomic<bool> done{false}, pressed{false};
    std::atomic<int> lastStep{-1};
    int seenMax = 0;
    bool sawShowing = false;
    std::thread worker([&] {
        {
            std::string caption = "Capturing"; // lives in the worker's frame
            SendMessageA(wait->Handle(), WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 3);
        }
        // StopFlag is tested before each step, so a press during the wait at 50 stops the loop
        // before step 55.
        for (int step = 0; step <= 100; step += 5) {
            if (wait->StopFlag)
                break;
            SendMessageA(wait->Handle(), WM_WAITPROGRESS, step, 0);
            lastStep = step;
            // Half-way the worker lets the main thread catch up and press Stop.
            for (int i = 0; step == 50 && !pressed && i < 5000; ++i)
                Sleep(1);
        }
        // Sent even after a stop, so the window closes and the covered windows get their state
        // back.
        SendMessageA(wait->Handle(), WM_WAITCLOSE, 0, 0);
        done = true;
    });
    // Messages sent from the worker are handled only while this thread pumps. ProcessMessages
    // therefore runs until the worker is done, for at most 20000 rounds, and Stop is pressed once
    // the gauge has reached 50.
    for (int i = 0; i < 20000 && !done; ++i) {
        Application->ProcessMessages();
        if (wait->IsShowing()) {
            sawShowing = true;
            EXPECT_EQ(wait->Caption(), "Capturing");
            EXPECT_FALSE(main->Enabled());
            seenMax = std::max(seenMax, wait->Gauge1->Progress());
            if (wait->Gauge1->Progress() >= 50 && wait->btnAbort->Enabled()) {
                wait->btnAbort->Click();
                pressed = true;
            }
        }
        Sleep(0);
    }
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(sawShowing);
    EXPECT_GE(seenMax, 50);
    // The last step is 50, not 100, because the worker stopped at its first test after the press.
    EXPECT_EQ(lastStep, 50);
    EXPECT_EQ(wait->StopFlag, 1);
    EXPECT_FALSE(wait->Visible());
    EXPECT_TRUE(main->Enabled());
}

} // namespace
