/*
 * Draws the round, skinned transport window and links it to the deck. FormCreate makes the
 * program-wide device objects once, and FormShow starts TimerShow. That timer's tick checks the
 * stored link settings, asks the user when they fail, and starts polling. Deck-status messages
 * posted to this window go through Dispatch to OnDeckStatus, which updates the counter, the lamps
 * and the capture buttons. Each image's Tag holds its picture state. A press inside a button's
 * elliptical shape acts on it, and a press outside drags the window.
 */
#include "ui/AvCtl.h"

#include "device/Defvtrcmd.h"
#include "device/Vexilcpt.h"
#include "device/Vexilreg.h"
#include "device/Vexilsys.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Position.h"
#include "ui/AutoCpt.h"
#include "ui/PBar.h"
#include "ui/VexilDev.h"
#include "ui/XqwMain.h"

using namespace forms;

TfrmAvCtl* frmAvCtl = nullptr;

namespace {

constexpr TColor CounterOn = RGB(0, 255, 255);
constexpr TColor CounterOff = RGB(128, 128, 128);
// A search held longer than this returns to play when its button is released.
constexpr DWORD ReturnToPlayMs = 2000;

// The default cursor back when the connection sequence ends, however it ends.
struct CursorBack {
    ~CursorBack() { Screen->SetCursor(crDefault); }
};

// True for low-nibble values 5, 6 and 7; WindMode and ReturnToPlay both key on it.
bool LowBitsPlayLike(int mode) {
    const int low = mode & 15;
    return low == 5 || low == 6 || low == 7;
}

} // namespace

// Tests a point against the ellipse centred at (cx, cy) with half-axes a and b: b²dx² + a²dy² <=
// a²b². For a 53 x 29 play image the centre is (26, 14). The point (50, 14) gives dx 24, and
// 169*576 = 97344 <= 625*169 = 105625, so it is inside. Unknown names never hit.
bool InSkinButton(const std::string& name, int width, int height, int X, int Y) {
    int cx = width / 2, cy = height / 2, a = 0, b = 0;
    if (name == "imgPlay" || name == "imgPause" || name == "imgStop") {
        a = 25;
        b = 13;
    } else if (name == "imgRev" || name == "imgFF" || name == "imgRSlow" || name == "imgFSlow" ||
               name == "imgRFrame" || name == "imgFFrame" || name == "imgClose") {
        a = 14;
        b = 11;
    } else if (name == "imgCpt" || name == "imgAuto") {
        // The two halves of one 100 x 50 ellipse between the two images.
        cx = name == "imgCpt" ? width : 0;
        cy = height / 2 + 3;
        a = 50;
        b = 25;
    } else {
        return false;
    }
    // The 64-bit products keep the squared terms from overflowing int.
    const long long dx = X - cx, dy = Y - cy;
    return 1LL * b * b * dx * dx + 1LL * a * a * dy * dy <= 1LL * a * a * b * b;
}

// While the deck is in a play-like mode the wind buttons search; otherwise they fast-forward or
// rewind.
int WindMode(bool forward, int shownMode) {
    if (LowBitsPlayLike(shownMode))
        return forward ? dmSearchForward : dmSearchReverse;
    return forward ? dmFastForward : dmRewind;
}

// ---------------------------------------------------------------------------

TImage* TfrmAvCtl::NewSkinImage(const char* name, int x, int y, int w, int h) {
    auto* image = new TImage(this);
    image->Name = name;
    image->SetParent(this);
    image->SetBounds(x, y, w, h);
    return image;
}

// The resource name is the list's name upper-cased, so ilPlay loads ILPLAY.
TImageList* TfrmAvCtl::NewSkinList(const char* name, int w, int h) {
    auto* list = new TImageList(this);
    list->Name = name;
    list->SetSize(w, h);
    std::string resource = name;
    for (char& c : resource)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    try {
        list->AddResource(GetModuleHandleA(nullptr), resource);
    } catch (const Exception&) {
        // A program built without its skin still runs, with empty buttons.
    }
    return list;
}

TfrmAvCtl::TfrmAvCtl(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmAvCtl";
    SetCaption("VCR Controller");
    SetBorderStyle(bsNone);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetFormStyle(fsStayOnTop);
    Scaled = false;
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    Font()->SetName("\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"); // MS P Gothic
    Font()->SetHeight(12);

    imgMain = NewSkinImage("imgMain", 0, 0, 312, 203);
    try {
        TBitmap bmp;
        bmp.LoadFromResourceName(GetModuleHandleA(nullptr), "IMGMAIN");
        imgMain->Picture()->Assign(&bmp);
    } catch (const Exception&) {
    }

    lblCounter = new TLabel(this);
    lblCounter->Name = "lblCounter";
    lblCounter->SetParent(this);
    lblCounter->SetBounds(100, 27, 91, 15);
    lblCounter->SetAlignment(taRightJustify);
    lblCounter->SetTransparent(true);
    lblCounter->Font()->SetName("Arial");
    lblCounter->Font()->SetHeight(15);
    lblCounter->Font()->SetColor(CounterOff);
    lblCounter->SetCaption("00:00:00:00");

    imgClose = NewSkinImage("imgClose", 239, 33, 31, 25);
    imgCloseD = NewSkinImage("imgCloseD", 0, 0, 31, 25);
    imgCloseU = NewSkinImage("imgCloseU", 0, 0, 31, 25);
    for (auto [image, resource] : {std::pair{imgCloseD, "IMGCLOSED"}, {imgCloseU, "IMGCLOSEU"}}) {
        image->SetVisible(false);
        try {
            TBitmap bmp;
            bmp.LoadFromResourceName(GetModuleHandleA(nullptr), resource);
            image->Picture()->Assign(&bmp);
        } catch (const Exception&) {
        }
    }
    // The close button starts with its released picture.
    imgClose->Picture()->Assign(imgCloseU->Picture());

    imgRev = NewSkinImage("imgRev", 16, 74, 31, 25);
    imgPlay = NewSkinImage("imgPlay", 51, 71, 53, 29);
    imgFF = NewSkinImage("imgFF", 108, 74, 31, 25);
    imgRSlow = NewSkinImage("imgRSlow", 37, 110, 31, 25);
    imgPause = NewSkinImage("imgPause", 73, 107, 53, 29);
    imgFSlow = NewSkinImage("imgFSlow", 129, 110, 31, 25);
    imgRFrame = NewSkinImage("imgRFrame", 73, 146, 31, 25);
    imgStop = NewSkinImage("imgStop", 108, 143, 53, 29);
    imgFFrame = NewSkinImage("imgFFrame", 165, 146, 31, 25);
    imgCpt = NewSkinImage("imgCpt", 175, 62, 53, 60);
    imgAuto = NewSkinImage("imgAuto", 229, 62, 50, 60);
    imgCpt->Hint = "Capture";
    imgCpt->ShowHint = true;
    imgAuto->Hint = "Automatic Capture";
    imgAuto->ShowHint = true;

    ilPlay = NewSkinList("ilPlay", 53, 29);
    ilPause = NewSkinList("ilPause", 53, 29);
    ilStop = NewSkinList("ilStop", 53, 29);
    ilRev = NewSkinList("ilRev", 31, 25);
    ilFF = NewSkinList("ilFF", 31, 25);
    ilRSlow = NewSkinList("ilRSlow", 31, 25);
    ilFSlow = NewSkinList("ilFSlow", 31, 25);
    ilRFrame = NewSkinList("ilRFrame", 31, 25);
    ilFFrame = NewSkinList("ilFFrame", 31, 25);
    ilCpt = NewSkinList("ilCpt", 53, 60);
    ilAuto = NewSkinList("ilAuto", 50, 60);
    // Every button starts normal, showing its first picture.
    for (TImage* image : {imgPlay, imgFF, imgRev, imgPause, imgFSlow, imgRSlow, imgStop, imgFFrame,
                          imgRFrame, imgCpt, imgAuto}) {
        TImageList* list = ListOf(image);
        if (list && list->Count() > 0) {
            TBitmap bmp;
            list->GetBitmap(ssNormal, &bmp);
            image->Picture()->Assign(&bmp);
        }
        // Tag is set even when the list is empty, so SetImageState can skip a state that is
        // already shown.
        image->Tag = ssNormal;
    }

    // TimerShow sets up the link 50 ms after the window shows. TimerCpt re-enables the capture
    // buttons 2 s after a capture mode is shown. TimerPause marks a pause as settled after 1 s,
    // which frame stepping waits for.
    TimerShow = new TTimer(this);
    TimerShow->Name = "TimerShow";
    TimerShow->SetEnabled(false);
    TimerShow->SetInterval(50);
    TimerCpt = new TTimer(this);
    TimerCpt->Name = "TimerCpt";
    TimerCpt->SetEnabled(false);
    TimerCpt->SetInterval(2000);
    TimerPause = new TTimer(this);
    TimerPause->Name = "TimerPause";
    TimerPause->SetEnabled(false);
    TimerPause->SetInterval(1000);

    pmCtl = new TPopupMenu(this);
    pmCtl->Name = "pmCtl";
    pmDevice = new TMenuItem(this);
    pmDevice->Name = "pmDevice";
    pmDevice->SetCaption("Device Setting");
    pmCtl->Items()->Add(pmDevice);
    imgMain->PopupMenu = pmCtl;
    lblCounter->PopupMenu = pmCtl;

    // Glyph buttons below the visible shape (hidden first, so that they never
    // give the window scroll bars).
    auto glyph = [this](const char* name, int x) {
        auto* b = new TBitBtn(this);
        b->Name = name;
        b->SetVisible(false);
        b->SetParent(this);
        b->SetBounds(x, 210, 25, 25);
        return b;
    };
    btnRev = glyph("btnRev", 16);
    btnFF = glyph("btnFF", 44);
    btnCapt = glyph("btnCapt", 72);
    btnAuto = glyph("btnAuto", 100);
    btnCapt->SetEnabled(false);
    btnAuto->SetEnabled(false);

    OnCreate = Bind(this, &TfrmAvCtl::FormCreate);
    OnShow = Bind(this, &TfrmAvCtl::FormShow);
    OnHide = Bind(this, &TfrmAvCtl::FormHide);
    OnClose = Bind(this, &TfrmAvCtl::FormClose);
    TimerShow->OnTimer = Bind(this, &TfrmAvCtl::TimerShowTimer);
    TimerCpt->OnTimer = Bind(this, &TfrmAvCtl::TimerCptTimer);
    TimerPause->OnTimer = Bind(this, &TfrmAvCtl::TimerPauseTimer);
    pmDevice->OnClick = Bind(this, &TfrmAvCtl::pmDeviceClick);
    imgMain->OnMouseDown = Bind(this, &TfrmAvCtl::imgMainMouseDown);
    imgMain->OnMouseUp = Bind(this, &TfrmAvCtl::imgMainMouseUp);
    imgClose->OnMouseDown = Bind(this, &TfrmAvCtl::imgCloseMouseDown);
    imgClose->OnMouseUp = Bind(this, &TfrmAvCtl::imgCloseMouseUp);
    for (TImage* image :
         {imgPlay, imgFF, imgRev, imgPause, imgFSlow, imgRSlow, imgStop, imgFFrame, imgRFrame}) {
        image->OnMouseDown = Bind(this, &TfrmAvCtl::imgPlayMouseDown);
        image->OnMouseUp = Bind(this, &TfrmAvCtl::imgPlayMouseUp);
    }
    for (TImage* image : {imgCpt, imgAuto}) {
        image->OnMouseDown = Bind(this, &TfrmAvCtl::imgCptMouseDown);
        image->OnMouseUp = Bind(this, &TfrmAvCtl::imgCptMouseUp);
    }
    for (TImage* image : {imgMain, imgClose, imgPlay, imgFF, imgRev, imgPause, imgFSlow, imgRSlow,
                          imgStop, imgFFrame, imgRFrame, imgCpt, imgAuto})
        image->OnMouseMove = Bind(this, &TfrmAvCtl::imgMainMouseMove);
    // Releasing a hidden wind glyph button, by mouse or key, may return the deck to play.
    btnRev->OnMouseUp = btnFF->OnMouseUp = Bind(this, &TfrmAvCtl::btnRevMouseUp);
    btnRev->OnKeyUp = btnFF->OnKeyUp = Bind(this, &TfrmAvCtl::btnRevKeyUp);
    btnCapt->OnClick = Bind(this, &TfrmAvCtl::btnCaptClick);
    btnAuto->OnClick = Bind(this, &TfrmAvCtl::btnAutoClick);
}

std::string TfrmAvCtl::Text(const char* key) const {
    return g_Lang ? g_Lang->GetText(key) : std::string();
}

// Maps a button image to its picture list. The main and close images have none, so they get
// nullptr.
TImageList* TfrmAvCtl::ListOf(TImage* image) const {
    const std::pair<TImage*, TImageList*> pairs[] = {
        {imgPlay, ilPlay},     {imgPause, ilPause}, {imgStop, ilStop},   {imgRev, ilRev},
        {imgFF, ilFF},         {imgRSlow, ilRSlow}, {imgFSlow, ilFSlow}, {imgRFrame, ilRFrame},
        {imgFFrame, ilFFrame}, {imgCpt, ilCpt},     {imgAuto, ilAuto}};
    for (const auto& [i, l] : pairs)
        if (i == image)
            return l;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation, showing, closing

void TfrmAvCtl::FormCreate(TObject*) {
    SetClientSize(312, 203);
    // An ellipse region as wide and high as the client area gives the window its round shape.
    SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, 312, 203, 312, 203), TRUE);
    // The program-wide device objects, made once and kept until the end.
    if (!g_VexilIO) {
        g_VexilIO = new CVexilIO();
        g_VexilVtr = new VexilVtr(*g_VexilIO);
        g_VexilSys = new VexilSys(*g_VexilIO);
        g_VexilCpt = new VexilCpt(*g_VexilIO, g_VexilVtr);
        g_VexilReg = new CVexilReg();
    }
    // FormShow disables the controls again, which sets this back to 0 until a deck reports power
    // on.
    ControlsEnabled = 1;
    if (g_Lang)
        g_Lang->ApplyToForm(this);
    g_VexilVtr->SetDeckMode(dmUnknown);
    // Deck-status messages from the controller are posted to this window.
    g_VexilVtr->SetNotifyWindow(Handle());
    // The Automatic Capture button's dialog; an accepted one starts the run.
    RunAutoCaptureDialog = [] { return frmAuto && frmAuto->RunDialog(); };
    if (g_Lang) {
        SetCaption(Text("TI_DVCTL"));
        imgCpt->Hint = Text("HINT_CAPT");
        imgAuto->Hint = Text("HINT_AUTO");
    }
}

void TfrmAvCtl::FormShow(TObject*) {
    // Controls stay disabled until a deck reports power on. The link is set up later, in
    // TimerShowTimer.
    Dragging = 0;
    LoadFormPosition(this);
    EnableControls(false);
    TimerShow->SetEnabled(true);
}

void TfrmAvCtl::ShowDevicesDialog() {
    if (!frmVexilDev)
        return;
    // The dialog is the user's: no hourglass over it.
    Screen->SetCursor(crDefault);
    frmVexilDev->ShowModal();
}

void TfrmAvCtl::TimerShowTimer(TObject*) {
    // One-shot: the tick runs the connection sequence once per show.
    TimerShow->SetEnabled(false);
    CursorBack cursorBack; // the Capture command set the hourglass
    if (!frmVexilDev || !g_VexilIO)
        return;
    frmVexilDev->LoadSettings();
    frmVexilDev->ProbePorts();
    // Stored settings that pass become the live ones. Otherwise the devices dialog decides, and
    // only if the window was not closed in the meantime.
    if (CheckStoredSettings())
        g_LiveSettings = g_DialogSettings;
    else if (Showing()) // not closed while the devices were checked
        ShowDevicesDialog();
    // COM 0 means no port, so no link is started.
    if (g_LiveSettings.COM == 0 || !Showing())
        return;
    StartLink();
    if (g_LiveSettings.DEVICES != 0 && g_LiveSettings.CurID != 0) {
        const DeviceRecord* deck =
            frmVexilDev->Device(frmVexilDev->IndexOfID(g_LiveSettings.CurID));
        // DeckGeneration is 1 for an unknown deck or one for which IsModelUpTo394 holds; only
        // other decks get QueryAux.
        DeckGeneration = !deck || VexilSys::IsModelUpTo394(*deck) ? 1 : 0;
        if (DeckGeneration != 1)
            g_VexilVtr->QueryAux();
    } else {
        DeckGeneration = 1;
    }
}

// An out-of-range port, no devices or no current ID fall back to the dialog's defaults. Otherwise
// the devices are rechecked. The settings pass if the current deck is present, or if there is
// exactly one device and it is present and of the deck category.
bool TfrmAvCtl::CheckStoredSettings() {
    const LinkSettings& s = g_DialogSettings;
    if (s.COM < 1 || s.COM > TfrmVexilDev::Ports || s.DEVICES == 0 || s.CurID == 0)
        return frmVexilDev->SetDefaults();
    frmVexilDev->RecheckDevices(s.DEVICES);
    const DeviceRecord* deck = frmVexilDev->Device(frmVexilDev->IndexOfID(s.CurID));
    if (s.CurID != 0 && deck && deck->present)
        return true;
    const DeviceRecord* first = frmVexilDev->Device(0);
    return s.DEVICES == 1 && first && first->present && VexilSys::IsDeckCategory(*first);
}

// The capture ID is the deck itself when there is no second device, the second device when its
// record is capture-capable, and none otherwise. Polling starts only with a current deck.
void TfrmAvCtl::StartLink() {
    const LinkSettings& s = g_LiveSettings;
    g_VexilIO->SetupControlLink();
    g_VexilVtr->SetDeckMode(dmUnknown);
    g_VexilVtr->SetDeviceID(s.CurID);
    g_VexilSys->SetID(s.CurID);
    const DeviceRecord* capture = frmVexilDev ? frmVexilDev->Device(s.captureIndex) : nullptr;
    if (s.SecID == 0) {
        g_VexilCpt->SetCaptureID(s.CurID);
    } else if (s.captureIndex >= 0 && capture && (capture->flags & dfCaptureCapable)) {
        g_VexilCpt->SetCaptureID(s.SecID);
        UpdateCaptureButtons();
    } else {
        g_VexilCpt->SetCaptureID(0);
    }
    if (s.CurID != 0)
        g_VexilVtr->StartPolling();
}

void TfrmAvCtl::StopLink() {
    g_VexilVtr->StopPolling();
    g_VexilVtr->SetPowerOn(false);
    EnableControls(false);
}

void TfrmAvCtl::FormClose(TObject*, TCloseAction&) {
    TimerShow->SetEnabled(false);
    StopLink();
    // Handles messages for 50 ms before the port is closed.
    WaitWithMessages(50);
    g_VexilIO->Close();
}

void TfrmAvCtl::FormHide(TObject*) {
    SaveFormPosition(this);
}

// The link is down while the devices dialog is open. It is reopened only when a port was chosen.
void TfrmAvCtl::pmDeviceClick(TObject*) {
    StopLink();
    Application->ProcessMessages();
    ShowDevicesDialog();
    Application->ProcessMessages();
    if (g_LiveSettings.COM > 0) {
        g_VexilIO->Open(g_LiveSettings.COM);
        StartLink();
    }
}

// ---------------------------------------------------------------------------
// Controls and lamps

void TfrmAvCtl::EnableControls(bool on) {
    // Power on lights the counter and enables the transport only when there is a current deck; the
    // capture buttons follow the deck mode. Power off greys everything.
    if (on) {
        if (g_LiveSettings.CurID != 0) {
            EnableTransport(true);
            lblCounter->Font()->SetColor(CounterOn);
        }
        UpdateCaptureButtons();
    } else {
        EnableTransport(false);
        lblCounter->Font()->SetColor(CounterOff);
        ShownMode = dmUnknown;
        EnableCaptureButtons(false);
    }
}

void TfrmAvCtl::EnableTransport(bool on) {
    for (TImage* image :
         {imgPlay, imgFF, imgRev, imgPause, imgFSlow, imgRSlow, imgStop, imgFFrame, imgRFrame})
        SetImageState(image, ListOf(image), on ? ssNormal : ssDisabled);
    ControlsEnabled = on ? 1 : 0;
    g_VexilVtr->SetDeckMode(dmUnknown);
    // Resetting ShownMode lets the next ShowDeckMode call redraw the lamps for any real mode.
    ShownMode = dmUnknown;
}

void TfrmAvCtl::EnableCaptureButtons(bool on) {
    // A pending re-enable is cancelled first, so an old tick cannot undo this change.
    TimerCpt->SetEnabled(false);
    SetEnabledState(imgCpt, ilCpt, on);
    SetEnabledState(imgAuto, ilAuto, on);
}

void TfrmAvCtl::UpdateCaptureButtons() {
    // With only a capture device, Capture works and Automatic Capture stays off; otherwise the
    // deck mode decides.
    if (g_LiveSettings.CurID == 0 && g_LiveSettings.SecID != 0) {
        SetImageState(imgCpt, ilCpt, ssNormal);
        SetImageState(imgAuto, ilAuto, ssDisabled);
    } else {
        ShowModeLamps(g_VexilVtr->DeckModeValue());
    }
}

void TfrmAvCtl::ArmCaptureTimer() {
    // Starts the timer only when it is stopped; a timer that is already running is left as it is.
    if (!TimerCpt->Enabled())
        TimerCpt->SetEnabled(true);
}

void TfrmAvCtl::ShowDeckMode(uint8_t mode) {
    // Repeats of the shown mode, and updates while the controls are disabled, are ignored. Each
    // change clears PauseSettled, and entering pause restarts TimerPause, so frame stepping waits
    // a full second.
    if (mode == ShownMode || ControlsEnabled == 0)
        return;
    ShowModeLamps(mode);
    PauseSettled = 0;
    if (mode == dmPause) {
        TimerPause->SetEnabled(false);
        TimerPause->SetEnabled(true);
    }
    ShownMode = mode;
}

void TfrmAvCtl::ShowModeLamps(uint8_t mode) {
    // Per mode: the lamps lit, and what becomes of the capture images.
    enum { Stop, Capture, Off };
    using Lamp = TImage* TfrmAvCtl::*;
    struct Row {
        uint8_t mode;
        Lamp first, second;
        int capture;
    };
    static const Row rows[] = {
        {dmMode0, &TfrmAvCtl::imgStop, nullptr, Stop},
        {dmStop, &TfrmAvCtl::imgStop, nullptr, Stop},
        {dmMode13, &TfrmAvCtl::imgStop, nullptr, Stop},
        {dmMode14, &TfrmAvCtl::imgStop, nullptr, Stop},
        {dmUnknown, &TfrmAvCtl::imgStop, nullptr, Stop},
        {dmFastForward, &TfrmAvCtl::imgFF, nullptr, Off},
        {dmRewind, &TfrmAvCtl::imgRev, nullptr, Off},
        {dmPause, &TfrmAvCtl::imgPause, nullptr, Capture},
        {dmPlay, &TfrmAvCtl::imgPlay, nullptr, Capture},
        {dmReversePlay, &TfrmAvCtl::imgPlay, nullptr, Capture},
        {dmSlowForward, &TfrmAvCtl::imgPlay, &TfrmAvCtl::imgFSlow, Capture},
        {dmSlowReverse, &TfrmAvCtl::imgPlay, &TfrmAvCtl::imgRSlow, Capture},
        {dmSearchForward, &TfrmAvCtl::imgPlay, &TfrmAvCtl::imgFF, Off},
        {dmSearchReverse, &TfrmAvCtl::imgPlay, &TfrmAvCtl::imgRev, Off},
    };
    const Row* row = nullptr;
    // If several rows match, the last one is used.
    for (const Row& r : rows)
        if (r.mode == mode)
            row = &r;
    // Returns before any lamp is touched, so the previous lamps stay lit.
    if (!row)
        return; // any other mode changes nothing
    // Up to two lamps light and the rest go out; disabled lamps are skipped by SetLit.
    TImage* lit[2] = {this->*row->first, row->second ? this->*row->second : nullptr};
    const int capture = row->capture;
    for (TImage* lamp : {imgRev, imgPlay, imgFF, imgRSlow, imgPause, imgFSlow, imgStop})
        SetLit(lamp, ListOf(lamp), lamp == lit[0] || lamp == lit[1]);
    // In stop-like modes, generation-1 decks disable both capture buttons; on other decks Capture
    // stays usable and Automatic Capture is off. Pause and play modes enable both buttons after
    // TimerCpt's 2 s. Winding and search modes disable both.
    switch (capture) {
    case Stop:
        if (DeckGeneration == 1) {
            EnableCaptureButtons(false);
        } else {
            SetImageState(imgCpt, ilCpt, ssNormal);
            SetImageState(imgAuto, ilAuto, ssDisabled);
        }
        break;
    case Capture:
        ArmCaptureTimer();
        break;
    default:
        EnableCaptureButtons(false);
    }
}

void TfrmAvCtl::TimerCptTimer(TObject*) {
    TimerCpt->SetEnabled(false);
    EnableCaptureButtons(true);
}

void TfrmAvCtl::TimerPauseTimer(TObject*) {
    TimerPause->SetEnabled(false);
    PauseSettled = 1;
}

// The picture is taken from the list by state index. A state with no picture keeps the old image
// but still records Tag and the enabled flag.
void TfrmAvCtl::SetImageState(TImage* image, TImageList* list, int state) {
    if (image->Tag == state)
        return;
    if (list && state < list->Count()) {
        TBitmap bmp;
        list->GetBitmap(state, &bmp);
        image->Picture()->Assign(&bmp);
    }
    image->Tag = state;
    image->SetEnabled(state != ssDisabled);
    // The change shows at once.
    if (Application->IsMainThread())
        Application->ProcessMessages();
}

// Disabled buttons never show pressed or lit. Pressed and lit are bits combined with the state, so
// a lit button held down uses picture ssLit | ssPressed.
void TfrmAvCtl::SetPressed(TImage* image, TImageList* list, bool on) {
    if (image->Tag == ssDisabled)
        return;
    SetImageState(image, list, on ? (image->Tag | ssPressed) : (image->Tag & ~ssPressed));
}

void TfrmAvCtl::SetLit(TImage* image, TImageList* list, bool on) {
    if (image->Tag == ssDisabled)
        return;
    SetImageState(image, list, on ? (image->Tag | ssLit) : (image->Tag & ~ssLit));
}

void TfrmAvCtl::SetEnabledState(TImage* image, TImageList* list, bool on) {
    SetImageState(image, list, on ? ssNormal : ssDisabled);
}

// ---------------------------------------------------------------------------
// Messages

void TfrmAvCtl::OnDeckStatus(TMessage& m) {
    // A power change takes priority: any other flags in the same message are not handled.
    if (m.LParam & dsPowerChanged) {
        EnableControls((m.LParam & dsPowerOn) != 0);
        g_VexilVtr->PowerChanged = 0;
        return;
    }
    // Each flag is cleared before the state it announces is read: a change
    // the polling thread makes after that sets the flag again and is posted
    // again. The mode comes from the controller, not from the message: a
    // message queued before the latest change carries the older mode.
    if (m.LParam & dsTimecodeChanged) {
        g_VexilVtr->TimecodeChanged = 0;
        // The counter shows the first 12 characters of the time code text.
        lblCounter->SetCaption(g_VexilVtr->TimecodeText().substr(0, 12));
    }
    if (m.LParam & dsModeChanged) {
        g_VexilVtr->ModeChanged = 0;
        // Posted so the Automatic Capture dialog rechecks OK against the new mode.
        if (frmAuto && frmAuto->Showing())
            PostMessageA(frmAuto->Handle(), WM_DECKSTATUS, 0, 0);
        ShowDeckMode(g_VexilVtr->DeckModeValue());
    }
}

void TfrmAvCtl::OnAutoCaptureEnd(TMessage& m) {
    // LParam 1 shows the error-stop text; any other value shows a box with empty text.
    Seams().MessageBox(Handle(), m.LParam == 1 ? Text("MSG_AUTOERRSTOP") : std::string(),
                       Application->Title(), MB_OK | MB_ICONWARNING);
}

void TfrmAvCtl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_DECKSTATUS:
        OnDeckStatus(m);
        break;
    case WM_CTLENABLE:
        EnableControls(m.LParam != 0);
        break;
    case WM_AUTOCAPTUREEND:
        OnAutoCaptureEnd(m);
        break;
    case WM_AVCTLSHOWMODE:
        ShowDeckMode(static_cast<uint8_t>(m.WParam));
        break;
    default:
        TForm::Dispatch(m);
    }
}

// ---------------------------------------------------------------------------
// Dragging and closing

void TfrmAvCtl::StartDrag(TMouseButton Button, int X, int Y) {
    if (Button != mbLeft)
        return;
    // Drag offsets are relative to the image under the mouse. Later moves shift the window by the
    // difference from them.
    Dragging = 1;
    DragX = X;
    DragY = Y;
}

void TfrmAvCtl::imgMainMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    StartDrag(Button, X, Y);
}

void TfrmAvCtl::imgMainMouseMove(TObject*, TShiftState, int X, int Y) {
    if (!Dragging)
        return;
    if (X != DragX)
        SetLeft(Left() + X - DragX);
    if (Y != DragY)
        SetTop(Top() + Y - DragY);
}

void TfrmAvCtl::imgMainMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    Dragging = 0;
}

void TfrmAvCtl::imgCloseMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // A press inside the close button's ellipse shows it pushed down; a press elsewhere starts a
    // drag.
    if (InSkinButton("imgClose", imgClose->Width(), imgClose->Height(), X, Y))
        imgClose->Picture()->Assign(imgCloseD->Picture());
    else
        StartDrag(Button, X, Y);
}

void TfrmAvCtl::imgCloseMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    Dragging = 0;
    imgClose->Picture()->Assign(imgCloseU->Picture());
    // The window closes only when the release is inside the ellipse, so moving off before
    // releasing cancels.
    if (InSkinButton("imgClose", imgClose->Width(), imgClose->Height(), X, Y))
        Close();
}

// ---------------------------------------------------------------------------
// Buttons

void TfrmAvCtl::imgPlayMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
    // Transport buttons act on press; the capture buttons act on release inside their shape.
    auto* image = static_cast<TImage*>(Sender);
    if (image->Tag == ssDisabled)
        return;
    if (!InSkinButton(image->Name, image->Width(), image->Height(), X, Y)) {
        StartDrag(Button, X, Y);
        return;
    }
    SetPressed(image, ListOf(image), true);
    DoButton(image);
}

void TfrmAvCtl::imgPlayMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
    auto* image = static_cast<TImage*>(Sender);
    Dragging = 0;
    SetPressed(image, ListOf(image), false);
}

void TfrmAvCtl::imgCptMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
    auto* image = static_cast<TImage*>(Sender);
    if (image->Tag == ssDisabled)
        return;
    if (InSkinButton(image->Name, image->Width(), image->Height(), X, Y))
        SetPressed(image, ListOf(image), true);
    else
        StartDrag(Button, X, Y);
}

void TfrmAvCtl::imgCptMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    auto* image = static_cast<TImage*>(Sender);
    Dragging = 0;
    SetPressed(image, ListOf(image), false);
    if (image->Tag != ssDisabled &&
        InSkinButton(image->Name, image->Width(), image->Height(), X, Y))
        DoButton(image);
}

void TfrmAvCtl::DoButton(TImage* image) {
    const std::string& name = image->Name;
    if (name == "imgPlay") {
        SendDeckCommand(dmPlay);
    } else if (name == "imgPause") {
        SendDeckCommand(dmPause);
    } else if (name == "imgStop") {
        SendDeckCommand(dmStop);
    } else if (name == "imgFSlow") {
        SendDeckCommand(dmSlowForward);
    } else if (name == "imgRSlow") {
        SendDeckCommand(dmSlowReverse);
    } else if (name == "imgFF" || name == "imgRev") {
        // The search start time is recorded so that a release after more than 2 s returns to play.
        const int mode = WindMode(name == "imgFF", ShownMode);
        SendDeckCommand(mode);
        if (mode == dmSearchForward || mode == dmSearchReverse)
            SearchStart = GetTickCount();
    } else if (name == "imgFFrame" || name == "imgRFrame") {
        // Frame steps are sent only once a pause has lasted a second.
        if (PauseSettled == 1)
            g_VexilVtr->StepFrame(name == "imgFFrame");
    } else if (name == "imgCpt") {
        btnCaptClick(image);
    } else if (name == "imgAuto") {
        btnAutoClick(image);
    }
}

// A refused command changes no lamps. Off the main thread, the lamp update is posted so this
// window's own thread draws it.
bool TfrmAvCtl::SendDeckCommand(int mode) {
    if (!g_VexilVtr->SendCommand(mode, false))
        return false;
    // The lamps change on this window's thread only.
    if (Application->IsMainThread())
        ShowDeckMode(static_cast<uint8_t>(mode));
    else
        PostMessageA(Handle(), WM_AVCTLSHOWMODE, static_cast<WPARAM>(mode), 0);
    return true;
}

void TfrmAvCtl::ReturnToPlay() {
    // Acts only while the deck is still in a play-like mode and the search has run over 2 s.
    if (LowBitsPlayLike(g_VexilVtr->DeckModeValue()) &&
        GetTickCount() - SearchStart > ReturnToPlayMs)
        SendDeckCommand(dmPlay);
}

void TfrmAvCtl::btnRevMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    ReturnToPlay();
}

void TfrmAvCtl::btnRevKeyUp(TObject*, WORD&, TShiftState) {
    ReturnToPlay();
}

void TfrmAvCtl::btnCaptClick(TObject*) {
    Application->ProcessMessages();
    if (frmMain && frmMain->AlbumCount() >= MaxAlbumItems) {
        frmMain->ShowFrameLimitMessage(frmMain->Handle());
        return;
    }
    // The link is stopped for the capture and restarted afterwards, whatever the capture's result.
    StopLink();
    CaptureNow();
    StartLink();
}

void TfrmAvCtl::btnAutoClick(TObject*) {
    if (frmMain && frmMain->AlbumCount() >= MaxAlbumItems) {
        frmMain->ShowFrameLimitMessage(frmMain->Handle());
        return;
    }
    SendDeckCommand(dmPause);
    if (DeckGeneration != 1)
        g_VexilVtr->QueryAux();
    Application->ProcessMessages();
    const bool accepted = RunAutoCaptureDialog && RunAutoCaptureDialog();
    Application->ProcessMessages();
    // When the dialog is cancelled the capture buttons are redrawn from the deck mode; an accepted
    // dialog leaves them to the run.
    if (!accepted)
        UpdateCaptureButtons();
}

// Greys the controls with a posted message, so it works from either thread. It fills the capture
// setup from the main, progress and devices windows, and re-enables the controls with another
// posted message at the end.
bool TfrmAvCtl::CaptureNow() {
    const bool mainThread = Application->IsMainThread();
    auto pump = [mainThread] {
        if (mainThread)
            Application->ProcessMessages();
        else
            ProcessPendingMessages();
    };
    PostMessageA(Handle(), WM_CTLENABLE, 0, 0);
    pump();
    const LinkSettings& s = g_LiveSettings;
    // SendPreCapture is sent only when there is a capture device but no deck.
    if (s.CurID == 0 && s.SecID != 0)
        g_VexilCpt->SendPreCapture();
    CaptureSetup& setup = g_VexilCpt->Setup();
    if (frmMain) {
        setup.mainWindow = frmMain->Handle();
        setup.programFolder = frmMain->ProgramFolder;
        setup.diagnostic = frmMain->DiagnosticFlag == 1;
    }
    if (frmWait) {
        setup.progressWindow = frmWait->Handle();
        // The capture reads the stop and error flags by address from the progress window.
        setup.stopFlag = &frmWait->StopFlag;
        setup.errorFlag = &frmWait->ErrorFlag;
    }
    setup.baudRate = s.BAUDRATE;
    setup.deck = frmVexilDev ? frmVexilDev->Device(s.deckIndex) : nullptr;
    const int code = g_VexilCpt->CaptureStill();
    bool ok = false;
    // Codes with a high-nibble bit set are errors shown in a box. The rest count as success only
    // when equal to ccOk.
    if ((code & 0xF0) == 0) {
        ok = code == ccOk;
    } else {
        Seams().MessageBox(Handle(), CaptureMessage(code), Application->Title(),
                           MB_OK | MB_ICONWARNING);
    }
    PostMessageA(Handle(), WM_CTLENABLE, 0, 1);
    return ok;
}
