// The Automatic Capture dialog: its settings in the settings file, the number
// and interval rules, the OK button by deck mode, the album limit at OK and
// what OK hands to the run. Shown modally with scripts in the modal loop.
#include "TestSupport.h"
#include "UserInput.h"

#include "device/Comm.h"
#include "device/Defvtrcmd.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "ui/AutoCpt.h"
#include "ui/Cspin.h"
#include "ui/PBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace forms;
using testsupport::TempDir;

namespace {

// The dialog with the album and its limit box in the test's hands.
class TTestAuto : public TfrmAuto {
public:
    using TfrmAuto::TfrmAuto;
    int album = 0;
    int limitBoxes = 0;
    HWND limitOwner = nullptr;
    int AlbumCount() override { return album; }
    void ShowLimitMessage(HWND owner) override {
        ++limitBoxes;
        limitOwner = owner;
    }
};

class AutoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        profile = std::make_unique<CProfile>(dir.Path() + "\\");
        savedProfile = g_Profile;
        g_Profile = profile.get();
        savedVtr = g_VexilVtr;
        g_VexilVtr = &vtr;
        vtr.SetDeckMode(dmPause);
        vtr.DecodeStatus(Status(5, 4321).data());
        Seams().ModalLoop = [this](TForm& f) {
            auto& d = static_cast<TTestAuto&>(f);
            // QUILLON_SHOW_MS: the dialog stays that long on the screen
            // first (to look at it on a display).
            if (const char* show = std::getenv("QUILLON_SHOW_MS"))
                WaitPumping(static_cast<DWORD>(std::atoi(show)));
            okEnabled = d.btnExR->Enabled();
            if (script)
                script(d);
        };
        dlg = new TTestAuto(Application);
        dlg->FormCreate(dlg);
    }
    void TearDown() override {
        FreeAndNil(dlg);
        g_Profile = savedProfile;
        g_VexilVtr = savedVtr;
    }
    static std::vector<uint8_t> Status(int raw, int frames) {
        std::vector<uint8_t> r(FrameBytes, 0);
        r[3] = 0x03;
        r[4] = static_cast<uint8_t>(raw);
        r[8] = static_cast<uint8_t>(frames / 30 % 60);
        r[7] = static_cast<uint8_t>(frames / 1800 % 60);
        r[9] = static_cast<uint8_t>(frames % 30);
        return r;
    }
    int Ini(const char* key) {
        int v = -1;
        profile->ReadInt("AUTO", key, v);
        return v;
    }
    // Runs the dialog; true when a run was started.
    bool Run(std::function<void(TTestAuto&)> s) {
        script = std::move(s);
        return dlg->RunDialog();
    }

    TSeamScope seams;
    TempDir dir;
    std::unique_ptr<CProfile> profile;
    CProfile* savedProfile = nullptr;
    VexilVtr* savedVtr = nullptr;
    CVexilIO link; // never opened
    VexilVtr vtr{link};
    TTestAuto* dlg = nullptr;
    std::function<void(TTestAuto&)> script;
    bool okEnabled = false;
};

// No settings file: interval, 1 min, 5 pictures. OK writes the four keys,
// copies the settings to the run and starts it from the deck's frame count.
TEST_F(AutoDialog, DefaultsAndAnAcceptedIntervalRun) {
    int m2 = -1, s2 = -1, num = -1;
    bool interval = false;
    EXPECT_TRUE(Run([&](TTestAuto& d) {
        interval = d.rbInterval->Checked();
        m2 = d.seM2->Value();
        s2 = d.seS2->Value();
        num = d.seNum->Value();
        d.seM2->SetValue(1);
        d.seS2->SetValue(30);
        d.seNum->SetValue(3);
        d.btnExR->Click();
    }));
    EXPECT_TRUE(interval);
    EXPECT_EQ(m2, 1);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(num, 5);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(dlg->accepted, 1);
    EXPECT_EQ(dlg->running, 1);
    // 1 min 30 s at 30 fps.
    EXPECT_EQ(dlg->LiveSettings.INTERVALSEC, 90);
    EXPECT_EQ(dlg->LiveSettings.IntervalFrames, 2700);
    EXPECT_EQ(dlg->LiveSettings.NUM_PICT, 3);
    EXPECT_EQ(dlg->LiveSettings.MODE, 1);
    EXPECT_EQ(vtr.IntervalStart, 4321);
    EXPECT_EQ(vtr.AutoHost, static_cast<AutoCaptureHost*>(dlg));
    EXPECT_EQ(Ini("MODE"), 1);
    EXPECT_EQ(Ini("INTERVALSEC"), 90);
    EXPECT_EQ(Ini("NUM_PICT"), 3);
    EXPECT_EQ(Ini("TIMECODE"), 0);
    dlg->RunEnded();
}

// MODE 3 presets photo-scene search with rewind; OK saves MODE 2, and the run
// starts from the rewind (step 0); without rewind it searches at once (3).
TEST_F(AutoDialog, PhotoSceneSearchWithAndWithoutRewind) {
    profile->WriteInt("AUTO", "MODE", 3);
    profile->WriteInt("AUTO", "NUM_PICT", 1);
    bool photo = false, rewind = false, m2Enabled = true;
    EXPECT_TRUE(Run([&](TTestAuto& d) {
        photo = d.rbPhoto->Checked();
        rewind = d.cbRewind->Checked();
        m2Enabled = d.seM2->Enabled();
        d.btnExR->Click();
    }));
    EXPECT_TRUE(photo);
    EXPECT_TRUE(rewind);
    EXPECT_FALSE(m2Enabled);
    EXPECT_EQ(Ini("MODE"), 2);
    EXPECT_EQ(dlg->LiveSettings.NUM_PICT, 1); // one picture is enough here
    EXPECT_EQ(vtr.PhotoStep, 0);
    dlg->RunEnded();
    EXPECT_TRUE(Run([&](TTestAuto& d) {
        rewind = d.cbRewind->Checked();
        d.btnExR->Click();
    }));
    EXPECT_FALSE(rewind);
    EXPECT_EQ(vtr.PhotoStep, 3);
    dlg->RunEnded();
}

// The number of pictures: at least 2 for an interval (a smaller one is
// raised), 1 for photo search; below the minimum it shows red and OK is off.
TEST_F(AutoDialog, NumberMinimumByMode) {
    profile->WriteInt("AUTO", "MODE", 2);
    profile->WriteInt("AUTO", "NUM_PICT", 1);
    int photoMin = -1, intervalMin = -1, raised = -1;
    TColor red = 0;
    bool okBelow = true;
    EXPECT_FALSE(Run([&](TTestAuto& d) {
        photoMin = d.seNum->MinValue;
        d.rbInterval->SetChecked(true);
        intervalMin = d.seNum->MinValue;
        raised = d.seNum->Value();
        d.seNum->SetText("1"); // typed, not yet clamped
        red = d.seNum->Font()->Color();
        okBelow = d.btnExR->Enabled();
        d.btnCancel->Click();
    }));
    EXPECT_EQ(photoMin, 1);
    EXPECT_EQ(intervalMin, 2);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(red, clRed);
    EXPECT_FALSE(okBelow);
    EXPECT_EQ(dlg->accepted, 0);
    EXPECT_EQ(dlg->running, 0);
    EXPECT_EQ(Ini("MODE"), 2); // Cancel writes nothing
}

// OK with the album at 150: 51 pictures more show the limit box over the
// dialog, which stays open; 50 are accepted.
TEST_F(AutoDialog, AlbumLimitAtOk) {
    dlg->album = 150;
    bool stayed = false;
    EXPECT_TRUE(Run([&](TTestAuto& d) {
        d.seNum->SetValue(51);
        d.btnExR->Click();
        stayed = d.Showing() && d.accepted == 0;
        d.seNum->SetValue(50);
        d.btnExR->Click();
    }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dlg->limitBoxes, 1);
    EXPECT_EQ(dlg->limitOwner, dlg->Handle());
    EXPECT_EQ(dlg->LiveSettings.NUM_PICT, 50);
    dlg->RunEnded();
}

// OK is on only while the deck pauses or moves forward (low nibble 5 or 6),
// following the transport window's mode messages while the dialog shows.
TEST_F(AutoDialog, OkFollowsTheDeckMode) {
    const struct {
        int mode;
        bool ok;
    } modes[] = {{1, false}, {2, false}, {3, false}, {5, true},   {6, true},  {7, false},
                 {22, true}, {23, false}, {38, true}, {39, false}, {15, false}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        bool enabled = !m.ok;
        Run([&](TTestAuto& d) {
            vtr.SetDeckMode(dmPause);
            d.UpdateOkButton(1);
            vtr.SetDeckMode(static_cast<uint8_t>(m.mode));
            PostMessageA(d.Handle(), WM_DECKSTATUS, 0, 0);
            Application->ProcessMessages();
            enabled = d.btnExR->Enabled();
            d.btnCancel->Click();
        });
        EXPECT_EQ(enabled, m.ok);
    }
}

// An interval of 0 s cannot start a run: OK is off, and Enter in a field does
// nothing; a second brings OK back. Enter starts a run as OK does.
TEST_F(AutoDialog, ZeroIntervalCannotStart) {
    bool okAtZero = true, okAtOne = false;
    EXPECT_FALSE(Run([&](TTestAuto& d) {
        d.seM2->SetValue(0);
        d.seS2->SetValue(0);
        d.Timer1Timer(d.Timer1);
        okAtZero = d.btnExR->Enabled();
        WORD key = VK_RETURN;
        d.seHKeyDown(d.seNum, key, TShiftState());
        d.btnExR->Click(); // a click on the disabled button does nothing
        d.seS2->SetValue(1);
        d.Timer1Timer(d.Timer1);
        okAtOne = d.btnExR->Enabled();
        d.btnCancel->Click();
    }));
    EXPECT_FALSE(okAtZero);
    EXPECT_TRUE(okAtOne);
    EXPECT_EQ(Ini("INTERVALSEC"), -1);
    // Enter right after typing, before the timer: the typed interval counts.
    EXPECT_TRUE(Run([&](TTestAuto& d) {
        d.seS2->SetText("7");
        WORD key = VK_RETURN;
        d.seHKeyDown(d.seS2, key, TShiftState());
    }));
    EXPECT_EQ(dlg->LiveSettings.INTERVALSEC, 67);
    EXPECT_EQ(dlg->LiveSettings.IntervalFrames, 67 * 30);
    dlg->RunEnded();
}

// OK with the focus greys when the deck stops (the transport window's mode
// message): the dialog keeps the keys. Esc closes it; Tab goes on to a field.
TEST_F(AutoDialog, KeysStillWorkAfterTheFocusedOkGreys) {
    for (WORD key : {VK_ESCAPE, VK_TAB}) {
        SCOPED_TRACE(key == VK_TAB ? "Tab" : "Esc");
        bool okOff = false, closed = false, onField = false;
        HWND focusAfterGrey = nullptr;
        EXPECT_FALSE(Run([&](TTestAuto& d) {
            d.btnExR->SetFocus();
            ASSERT_EQ(GetFocus(), d.btnExR->Handle());
            vtr.SetDeckMode(dmStop);
            PostMessageA(d.Handle(), WM_DECKSTATUS, 0, 0);
            Application->ProcessMessages();
            okOff = !d.btnExR->Enabled();
            focusAfterGrey = GetFocus();
            testsupport::PostKeyToFocus(key);
            Application->ProcessMessages();
            closed = d.ModalResult != mrNone;
            const HWND f = GetFocus();
            onField = f && IsChild(d.Handle(), f) && IsWindowVisible(f) && IsWindowEnabled(f);
        }));
        EXPECT_TRUE(okOff);
        EXPECT_EQ(focusAfterGrey, dlg->Handle());
        if (key == VK_ESCAPE) {
            EXPECT_TRUE(closed) << "Esc closes the dialog";
        } else {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(onField) << "Tab reaches a field of the dialog";
        }
        vtr.SetDeckMode(dmPause);
    }
}

// The dialog as the run's host: the progress window opens with Stop shown
// and closes again, its Stop flag is the run's, and the run's end clears the
// dialog's bytes.
TEST_F(AutoDialog, HostDrivesTheProgressWindow) {
    TfrmWait* saved = frmWait;
    frmWait = new TfrmWait(Application);
    EXPECT_FALSE(dlg->ProgressShowing());
    dlg->OpenProgress();
    EXPECT_TRUE(dlg->ProgressShowing());
    EXPECT_TRUE(frmWait->btnAbort->Visible());
    EXPECT_FALSE(frmWait->Panel1->Visible());
    EXPECT_FALSE(dlg->StopRequested());
    frmWait->btnAbort->Click();
    EXPECT_TRUE(dlg->StopRequested());
    dlg->SetStopFlag(false);
    EXPECT_EQ(frmWait->StopFlag, 0);
    dlg->CloseProgress();
    EXPECT_FALSE(dlg->ProgressShowing());
    dlg->running = 1;
    dlg->accepted = 1;
    dlg->RunEnded();
    EXPECT_EQ(dlg->running, 0);
    EXPECT_EQ(dlg->accepted, 0);
    FreeAndNil(frmWait);
    frmWait = saved;
}

} // namespace
