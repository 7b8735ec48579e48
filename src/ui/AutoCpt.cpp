/*
 * Builds the Automatic Capture dialog in code, keeps its settings in two copies, and acts as the
 * host the deck controller calls during a run. On each show, FormShow loads the profile into
 * LiveSettings and Edit, sets the controls from them and reads the deck's fps. After that, radio
 * clicks, the spin fields and a one-millisecond timer keep Edit and the OK button in step. OK
 * copies Edit back to LiveSettings and the profile, primes the controller for the chosen mode and
 * sets accepted. RunDialog checks accepted after ShowModal returns, before it marks the run as
 * started.
 */
#include "ui/AutoCpt.h"

#include "device/Comm.h"
#include "device/Defvtrcmd.h"
#include "engine/Frames.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "ui/Cspin.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

using namespace forms;

TfrmAuto* frmAuto = nullptr;

namespace {

// Profile section under which the four settings are read and written.
const char* const Section = "AUTO";

// Serves the calling thread's messages: the application's loop on the main
// thread, the plain queue on the polling thread.
void Pump() {
    if (Application->IsMainThread())
        Application->ProcessMessages();
    else
        ProcessPendingMessages();
}

} // namespace

// Creates a spin field 22 pixels high whose value starts at its minimum. Every field gets the same
// key handler, so Enter and Escape act alike in each of them.
TCSpinEdit* TfrmAuto::NewSpin(TWinControl* parent, const char* name, int x, int y, int w, int min,
                              int max) {
    auto* e = new TCSpinEdit(this);
    e->Name = name;
    e->SetParent(parent);
    e->SetBounds(x, y, w, 22);
    e->MinValue = min;
    e->MaxValue = max;
    e->SetValue(min);
    e->OnKeyDown = Bind(this, &TfrmAuto::seHKeyDown);
    return e;
}

// Each control is built first and the handlers are wired last. The radio buttons share one click
// handler. The interval and time code fields share change handlers that only start Timer1, so the
// fields are read once an edit settles.
TfrmAuto::TfrmAuto(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmAuto";
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    Position = poMainFormCenter;
    SetClientSize(264, 170);
    SetCaption("Automatic Capture");
    // The time code fields below the client area stay out of sight.
    AutoScroll = false;

    rbPhoto = new TRadioButton(this);
    rbPhoto->Name = "rbPhoto";
    rbPhoto->SetParent(this);
    rbPhoto->SetBounds(12, 12, 230, 17);
    rbPhoto->SetCaption("Photo Sceen Search");
    cbRewind = new TCheckBox(this);
    cbRewind->Name = "cbRewind";
    cbRewind->SetParent(this);
    cbRewind->SetBounds(32, 34, 210, 17);
    cbRewind->SetCaption("Rewind the tape");

    rbInterval = new TRadioButton(this);
    rbInterval->Name = "rbInterval";
    rbInterval->SetParent(this);
    rbInterval->SetBounds(12, 66, 84, 17);
    rbInterval->SetCaption("Interval");
    seM2 = NewSpin(this, "seM2", 100, 63, 44, 0, 59);
    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->SetParent(this);
    Label1->SetBounds(148, 67, 28, 13);
    Label1->SetCaption("min.");
    seS2 = NewSpin(this, "seS2", 180, 63, 44, 0, 59);
    Label2 = new TLabel(this);
    Label2->Name = "Label2";
    Label2->SetParent(this);
    Label2->SetBounds(228, 67, 28, 13);
    Label2->SetCaption("sec.");

    lblIntvNum = new TLabel(this);
    lblIntvNum->Name = "lblIntvNum";
    lblIntvNum->SetParent(this);
    lblIntvNum->SetBounds(12, 104, 130, 13);
    lblIntvNum->SetCaption("Number of pictures ");
    // seNum takes 1 to 200 here; rbTimecodeClick raises its minimum to 2 in interval mode.
    seNum = NewSpin(this, "seNum", 148, 100, 56, 1, 200);

    btnExR = new TButton(this);
    btnExR->Name = "btnExR";
    btnExR->SetParent(this);
    btnExR->SetBounds(46, 136, 75, 25);
    btnExR->SetCaption("OK");
    btnExR->SetDefault(true);
    btnCancel = new TButton(this);
    btnCancel->Name = "btnCancel";
    btnCancel->SetParent(this);
    btnCancel->SetBounds(142, 136, 75, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;

    // The time code fields lie below the visible client area.
    gbTime = new TGroupBox(this);
    gbTime->Name = "gbTime";
    gbTime->SetParent(this);
    gbTime->SetBounds(8, 190, 248, 52);
    gbTime->SetCaption("");
    rbTimecode = new TRadioButton(this);
    rbTimecode->Name = "rbTimecode";
    rbTimecode->SetParent(gbTime);
    rbTimecode->SetBounds(8, 20, 70, 17);
    rbTimecode->SetCaption("Timecode");
    seH = NewSpin(gbTime, "seH", 80, 18, 36, 0, 9);
    seM = NewSpin(gbTime, "seM", 120, 18, 36, 0, 59);
    seS = NewSpin(gbTime, "seS", 160, 18, 36, 0, 59);
    // The frame field's range stays 0 to 24, whatever fps FormShow later reads from the deck.
    seF = NewSpin(gbTime, "seF", 200, 18, 36, 0, 24);
    gbTime->SetVisible(false); // never shown (nor reached with Tab)

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    // Timer1 fires after one millisecond and starts stopped. The change handlers start it, and
    // Timer1Timer stops it before reading the fields, so a burst of changes is handled once.
    Timer1->SetInterval(1);
    Timer1->SetEnabled(false);

    SetActiveControl(btnExR);
    for (TRadioButton* r : {rbPhoto, rbInterval, rbTimecode})
        r->OnClick = Bind(this, &TfrmAuto::rbTimecodeClick);
    for (TCSpinEdit* e : {seM2, seS2})
        e->OnChange = Bind(this, &TfrmAuto::seM2Change);
    for (TCSpinEdit* e : {seH, seM, seS, seF})
        e->OnChange = Bind(this, &TfrmAuto::seH_Change);
    seNum->OnChange = Bind(this, &TfrmAuto::seNumChange);
    Timer1->OnTimer = Bind(this, &TfrmAuto::Timer1Timer);
    OnKeyPress = Bind(this, &TfrmAuto::btnExFKeyPress);
    btnExR->OnKeyPress = Bind(this, &TfrmAuto::btnExFKeyPress);
    btnCancel->OnKeyPress = Bind(this, &TfrmAuto::btnExFKeyPress);
    btnCancel->OnClick = Bind(this, &TfrmAuto::btnCancelClick);
    btnExR->OnClick = Bind(this, &TfrmAuto::btnExFClick);
    OnCreate = Bind(this, &TfrmAuto::FormCreate);
    OnShow = Bind(this, &TfrmAuto::FormShow);
}

// Without a language table the built-in English captions stay.
void TfrmAuto::FormCreate(TObject*) {
    if (!g_Lang)
        return;
    g_Lang->ApplyToForm(this);
    SetCaption(g_Lang->GetText("TI_AUTO"));
}

// ---------------------------------------------------------------------------
// Settings

void TfrmAuto::LoadSettings() {
    // The defaults are set first, and with no profile they stand. Edit then starts as a copy of
    // LiveSettings, so a cancelled dialog leaves the live copy untouched.
    AutoCaptureSettings& s = LiveSettings;
    s.MODE = AutoModeInterval;
    s.TIMECODE = 1500;
    s.INTERVALSEC = 60;
    s.NUM_PICT = 5;
    if (g_Profile) {
        g_Profile->ReadInt(Section, "MODE", s.MODE);
        g_Profile->ReadInt(Section, "TIMECODE", s.TIMECODE);
        g_Profile->ReadInt(Section, "INTERVALSEC", s.INTERVALSEC);
        g_Profile->ReadInt(Section, "NUM_PICT", s.NUM_PICT);
    }
    Edit = LiveSettings;
}

// LiveSettings takes Edit even without a profile, so the run uses the accepted values whether or
// not they were stored.
void TfrmAuto::SaveSettings() {
    LiveSettings = Edit;
    if (!g_Profile)
        return;
    g_Profile->WriteInt(Section, "MODE", Edit.MODE);
    g_Profile->WriteInt(Section, "TIMECODE", Edit.TIMECODE);
    g_Profile->WriteInt(Section, "INTERVALSEC", Edit.INTERVALSEC);
    g_Profile->WriteInt(Section, "NUM_PICT", Edit.NUM_PICT);
}

// Combines the four fields' Checked() values as hours, minutes, seconds and frames. For example,
// 0, 1, 30 and 10 at 30 fps give (0*3600 + 1*60 + 30)*30 + 10 = 2710.
int TfrmAuto::ReadTimecode() {
    return (seH->Checked() * 3600 + seM->Checked() * 60 + seS->Checked()) * fps + seF->Checked();
}

// Computes the interval in seconds from the minute and second fields, and in frames at the current
// fps. For example, 2 min 15 s at 30 fps is 135 s and 4050 frames.
void TfrmAuto::ComputeInterval() {
    Edit.INTERVALSEC = seM2->Checked() * 60 + seS2->Checked();
    Edit.IntervalFrames = Edit.INTERVALSEC * fps;
}

bool TfrmAuto::IntervalUsable() const {
    return !rbInterval->Checked() || Edit.INTERVALSEC > 0;
}

// ---------------------------------------------------------------------------
// Handlers

void TfrmAuto::FormShow(TObject*) {
    // Each show starts from the stored settings and clears running and accepted, so an earlier
    // run's state never carries into this one.
    LoadSettings();
    running = 0;
    accepted = 0;
    // Without a deck controller, fps keeps its last value, 30 at first.
    if (g_VexilVtr)
        fps = g_VexilVtr->Fps();
    const int mode = LiveSettings.MODE;
    // cbRewind is set only for the two photo modes; in interval mode it keeps whatever state it
    // had.
    if (mode == AutoModePhotoRewind)
        cbRewind->SetChecked(true);
    else if (mode == AutoModePhoto)
        cbRewind->SetChecked(false);
    if (mode == AutoModePhoto || mode == AutoModePhotoRewind)
        rbPhoto->SetChecked(true);
    else
        rbInterval->SetChecked(true);
    // Applies the selected radio button to Edit.MODE, the enabled fields and seNum's minimum
    // before the values are filled in.
    rbTimecodeClick(this);
    const int sec = LiveSettings.INTERVALSEC;
    // sec % 3600 / 60 drops whole hours, because the minute field stops at 59. For example, 3725 s
    // shows as 2 min 5 s.
    seM2->SetValue(sec % 3600 / 60);
    seS2->SetValue(sec % 60);
    LiveSettings.IntervalFrames = sec * fps;
    // The fields as shown are the interval a run takes.
    ComputeInterval();
    seNum->SetValue(LiveSettings.NUM_PICT);
    UpdateOkButton(LiveSettings.MODE);
}

// Photo mode allows a single picture and disables the interval fields. Interval mode needs at
// least two pictures and raises seNum to 2 if it is lower. Any other selection only disables the
// interval fields and leaves Edit.MODE as it was.
void TfrmAuto::rbTimecodeClick(TObject*) {
    if (rbPhoto->Checked()) {
        Edit.MODE = AutoModePhoto;
        seNum->MinValue = 1;
        seM2->SetEnabled(false);
        seS2->SetEnabled(false);
    } else if (rbInterval->Checked()) {
        seM2->SetEnabled(true);
        seS2->SetEnabled(true);
        Edit.MODE = AutoModeInterval;
        seNum->MinValue = 2;
        if (seNum->Value() < 2)
            seNum->SetValue(2);
    } else {
        seM2->SetEnabled(false);
        seS2->SetEnabled(false);
        seNum->MinValue = 1;
    }
    // Rechecks seNum against its new minimum, so the red colour and the OK state follow the mode
    // change.
    seNumChange(seNum);
    UpdateOkButton(Edit.MODE);
}

void TfrmAuto::seM2Change(TObject*) {
    Timer1->SetEnabled(true);
}

void TfrmAuto::seH_Change(TObject*) {
    Timer1->SetEnabled(true);
}

// Runs once per burst of changes. Only interval mode recomputes, since photo mode ignores the
// minute and second fields.
void TfrmAuto::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    if (rbInterval->Checked()) {
        ComputeInterval();
        UpdateOkButton(AutoModeInterval);
    }
}

// A count below the mode's minimum shows red and disables OK outright. Otherwise UpdateOkButton
// decides, because OK also depends on the deck mode.
void TfrmAuto::seNumChange(TObject*) {
    const bool below = seNum->Value() < seNum->MinValue;
    seNum->Font()->SetColor(below ? clRed : clBlack);
    seNum->Invalidate();
    btnExR->SetEnabled(!below);
    if (!below)
        UpdateOkButton(Edit.MODE);
}

void TfrmAuto::UpdateOkButton(int mode) {
    // Only the low four bits of the deck mode are tested; with no controller, dmUnknown's bits are
    // used.
    const int low = (g_VexilVtr ? int(g_VexilVtr->DeckModeValue()) : int(dmUnknown)) & 0x0F;
    // A run starts only from pause or forward movement, with an interval of
    // at least a second and a number of pictures the mode takes.
    if ((low != 5 && low != 6) || !IntervalUsable() || seNum->Value() < seNum->MinValue) {
        btnExR->SetEnabled(false);
        return;
    }
    Pump();
    // Only the photo and interval modes ever enable OK; for any other mode the button keeps its
    // state.
    if (mode == AutoModeInterval || mode == AutoModePhoto)
        btnExR->SetEnabled(true);
}

// Reached through Dispatch when the transport window posts WM_DECKSTATUS after a deck mode change
// while this dialog is showing.
void TfrmAuto::OnDeckStatus(TMessage&) {
    UpdateOkButton(Edit.MODE);
}

void TfrmAuto::seHKeyDown(TObject*, WORD& Key, TShiftState) {
    // Escape closes without OK. Enter first runs a pending timer tick, so Edit and OK reflect what
    // was just typed.
    if (Key == VK_RETURN) {
        Key = 0;
        // Enter does what OK would do, and nothing while OK is refused.
        if (Timer1->Enabled())
            Timer1Timer(Timer1);
        if (btnExR->Enabled() && seNum->Value() >= seNum->MinValue)
            btnExFClick(btnExR);
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        Close();
    }
}

void TfrmAuto::btnExFKeyPress(TObject*, char& Key) {
    // Key 27 is Escape: the form and both buttons close the dialog on it.
    if (Key == 27) {
        Key = 0;
        Close();
    }
}

void TfrmAuto::btnCancelClick(TObject*) {
    Close();
}

// Refuses when count plus the requested pictures exceeds MaxAlbumItems. With a limit of 200 and
// 195 pictures in the album, 6 is refused and 5 is allowed.
void TfrmAuto::btnExFClick(TObject*) {
    const int count = AlbumCount();
    if (seNum->Checked() + count >= MaxAlbumItems + 1) {
        ShowLimitMessage(Handle());
        return;
    }
    // The interval as the fields stand now, also when OK follows a change
    // within the timer's millisecond.
    if (rbInterval->Checked()) {
        Timer1->SetEnabled(false);
        ComputeInterval();
        if (Edit.INTERVALSEC <= 0)
            return;
    }
    // The dialog is closed before the settings are stored. accepted is what RunDialog reads once
    // ShowModal returns.
    Edit.NUM_PICT = seNum->Checked();
    ModalResult = mrOk;
    Close();
    Pump();
    Sleep(10);
    accepted = 1;
    // Derives Edit.MODE again from the radio buttons before it is saved.
    rbTimecodeClick(this);
    Edit.TIMECODE = ReadTimecode();
    Timer1->SetEnabled(true);
    SaveSettings();
    // An interval run counts from the deck's current frame. A photo run starts at step 0 when
    // rewinding is checked, and at step 3 otherwise.
    if (Edit.MODE == AutoModeInterval && g_VexilVtr)
        g_VexilVtr->IntervalStart = g_VexilVtr->Frames();
    else if (Edit.MODE == AutoModePhoto && g_VexilVtr)
        g_VexilVtr->PhotoStep = cbRewind->Checked() ? 0 : 3;
    // Clears the progress window's stop flag, which StopRequested reads during the run.
    SetStopFlag(false);
}

// Returns false when the dialog was cancelled. Otherwise it resets the controller's run counters,
// takes the current frame as the jitter reference and registers this form as the host. running is
// set only after that.
bool TfrmAuto::RunDialog() {
    ShowModal();
    Pump();
    if (accepted != 1)
        return false;
    if (g_VexilVtr) {
        g_VexilVtr->PicturesTaken = 0;
        g_VexilVtr->Approach = 0;
        g_VexilVtr->JitterReference = g_VexilVtr->Frames();
        g_VexilVtr->AutoHost = this;
    }
    running = 1;
    return true;
}

void TfrmAuto::ReSeek(int target) {
    // Hands the seek to the free ReSeek with this form as host; without a controller it does
    // nothing.
    if (g_VexilVtr)
        ::ReSeek(*g_VexilVtr, *this, target);
}

// Sends the deck-status message to OnDeckStatus; every other message gets the form's default
// handling.
void TfrmAuto::Dispatch(TMessage& m) {
    if (m.Msg == WM_DECKSTATUS) {
        OnDeckStatus(m);
        return;
    }
    TForm::Dispatch(m);
}

// ---------------------------------------------------------------------------
// The run's host

void TfrmAuto::RunEnded() {
    // Clearing accepted as well means a later run needs a fresh OK in RunDialog.
    running = 0;
    accepted = 0;
}

bool TfrmAuto::SendCommand(int mode, bool wait) {
    return g_VexilVtr && g_VexilVtr->SendCommand(mode, wait);
}

// With no progress window, no stop can be requested.
bool TfrmAuto::StopRequested() {
    return frmWait && frmWait->StopFlag != 0;
}

void TfrmAuto::SetStopFlag(bool on) {
    if (frmWait)
        frmWait->StopFlag = on ? 1 : 0;
}

bool TfrmAuto::ProgressShowing() {
    return WorkRunning();
}

void TfrmAuto::OpenProgress() {
    if (!frmWait)
        return;
    progressCaption_ = g_Lang ? g_Lang->GetText("MB_TI_AUTO") : std::string();
    // SendMessageA returns only after the window has handled the message. The caption is passed by
    // address from a member string.
    SendMessageA(frmWait->Handle(), WM_WAITOPEN, reinterpret_cast<WPARAM>(&progressCaption_), 1);
    Pump();
}

void TfrmAuto::CloseProgress() {
    if (frmWait)
        SendMessageA(frmWait->Handle(), WM_WAITCLOSE, 0, 0);
    Pump();
}

// Without a main window the album counts as empty, so the limit check in btnExFClick passes.
int TfrmAuto::AlbumCount() {
    return frmMain ? frmMain->AlbumCount() : 0;
}

void TfrmAuto::ShowFrameLimitMessage() {
    if (frmMain)
        ShowLimitMessage(frmMain->Handle());
}

void TfrmAuto::ShowLimitMessage(HWND owner) {
    if (frmMain)
        frmMain->ShowFrameLimitMessage(owner);
}

int TfrmAuto::PhotoSearchStart() {
    return g_VexilVtr ? g_VexilVtr->PhotoSearchStart() : psNoAnswer;
}

int TfrmAuto::PhotoSense(uint8_t* reply) {
    return g_VexilVtr ? g_VexilVtr->PhotoSense(reply) : rcNotSent;
}

void TfrmAuto::Wait(DWORD ms) {
    WaitPumping(ms);
}
