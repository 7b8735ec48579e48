#include "ui/PBar.h"

#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Ssmovie.h"

using namespace forms;

TfrmWait* frmWait = nullptr;

bool WorkRunning() {
    return frmWait && frmWait->IsShowing();
}

bool TakesFilesIn(HWND window) {
    return !WorkRunning() && window && IsWindowEnabled(window);
}

TfrmWait::TfrmWait(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmWait";
    SetBorderStyle(bsDialog);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    Position = poScreenCenter;
    SetCursor(crHourGlass);
    SetClientSize(246, 57);

    lblWait = new TLabel(this);
    lblWait->Name = "lblWait";
    lblWait->SetParent(this);
    lblWait->SetBounds(51, 11, 80, 13);
    lblWait->SetCaption("Please wait...");

    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetParent(this);
    Image1->SetBounds(13, 3, 32, 32);

    btnAbort = new TButton(this);
    btnAbort->Name = "btnAbort";
    btnAbort->SetParent(this);
    btnAbort->SetBounds(185, 9, 52, 22);
    btnAbort->SetCaption("Stop");
    btnAbort->OnClick = Bind(this, &TfrmWait::btnAbortClick);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 40, 233, 10);
    Panel1->SetBevelOuter(bvLowered);

    Gauge1 = new TGauge(this);
    Gauge1->Name = "Gauge1";
    Gauge1->SetParent(Panel1);
    Gauge1->SetBounds(2, 2, 229, 6);
    Gauge1->ShowText = false;
    Gauge1->Border = false;
    Gauge1->ForeColor = clBlue;
    Gauge1->BackColor = clBtnFace;
    Gauge1->MinValue = 0;
    Gauge1->MaxValue = 100;

    // Hidden before it is placed below the client area, so that it never
    // gives the window scroll bars.
    btnErr = new TBitBtn(this);
    btnErr->Name = "btnErr";
    btnErr->SetVisible(false);
    btnErr->SetParent(this);
    btnErr->SetBounds(99, 57, 49, 20);
    btnErr->SetCaption("Error");
    btnErr->OnClick = Bind(this, &TfrmWait::btnErrClick);

    OnCreate = Bind(this, &TfrmWait::FormCreate);
    OnShow = Bind(this, &TfrmWait::FormShow);
    OnCloseQuery = Bind(this, &TfrmWait::FormCloseQuery);
    OnClose = Bind(this, &TfrmWait::FormClose);

    // The movie writer polls the Stop flag of the program's progress window.
    g_ProgressStopRequested = [] { return frmWait != nullptr && frmWait->StopFlag != 0; };
    savedEnabled_.fill(1);
}

TForm* TfrmWait::Guarded(int w) const {
    return GuardedWindows[w] ? GuardedWindows[w]() : nullptr;
}

void TfrmWait::FormCreate(TObject*) {
    if (!g_Lang)
        return;
    g_Lang->ApplyToForm(this);
    SetCaption(g_Lang->GetText("MB_TI_CLOSE"));
}

void TfrmWait::FormShow(TObject*) {
    StopFlag = 0;
    // Each guarded window's state is kept; the ones that show are disabled
    // (a hidden one keeps its state).
    for (int w = 0; w < gwCount; ++w) {
        TForm* f = Guarded(w);
        savedEnabled_[w] = (f == nullptr || f->Enabled()) ? 1 : 0;
        if (f && f->Showing())
            holds_.Hold(f->Handle());
    }
    showingFlag_ = 1;
    Application->ProcessMessages();
    if (DiagnosticModel && DiagnosticModel()) {
        SetHeight(115); // first, so that the button always lies inside
        btnErr->SetVisible(true);
    }
    ErrorFlag = 0;
}

// Only the program closes the window, when the work is done: a close request
// of the user's (Alt+F4, the system close command, a close message from
// outside) is refused, and Stop is the way to end the work.
void TfrmWait::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = programClose_ != 0;
}

void TfrmWait::CloseByProgram() {
    programClose_ = 1;
    Close();
    programClose_ = 0;
}

void TfrmWait::FormClose(TObject*, TCloseAction&) {
    // A window that showed gets its state back when its last holder ends (a
    // box or a modal form that opened meanwhile may hold it still); one that
    // was hidden gets the state it had when this window opened.
    for (int w = 0; w < gwCount; ++w) {
        TForm* f = Guarded(w);
        if (f && !holds_.Holds(f->Handle()))
            f->SetEnabled(savedEnabled_[w] != 0);
    }
    holds_.ReleaseAll();
    showingFlag_ = 0;
    Application->ProcessMessages();
}

void TfrmWait::btnAbortClick(TObject*) {
    btnAbort->SetEnabled(false);
    StopFlag = 1;
}

void TfrmWait::btnErrClick(TObject*) {
    ErrorFlag = 1;
}

// The work runs on this thread and may hold it for seconds without letting
// messages run: the window is drawn here and now, not when a paint message
// happens to be taken.
void TfrmWait::PaintNow() {
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A window that has just opened is put on the screen by the window manager a
// moment later, and what was drawn before is lost there: the display asks
// for the window to be drawn again once it shows. That request is awaited
// (a fifth of a second at most) and served, so that the window shows its
// text and gauge before the work holds the thread.
void TfrmWait::PaintWhenOnScreen() {
    PaintNow();
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD passed = GetTickCount() - start;
        if (passed >= kOnScreenWaitMs)
            return;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kOnScreenWaitMs - passed, QS_PAINT) !=
            WAIT_OBJECT_0)
            return;
        if (GetUpdateRect(Handle(), nullptr, FALSE)) {
            PaintNow();
            return;
        }
        // Another window's paint request: served, so that the wait goes on.
        MSG msg;
        if (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

void TfrmWait::ShowOnTop() {
    Show();
    forms::TTopMostOrder::BringForward(Handle());
    PaintWhenOnScreen();
    Application->ProcessMessages();
}

void TfrmWait::ShowProgress(const std::string& caption, bool gaugeVisible, bool stopVisible) {
    SetCaption(caption);
    Panel1->SetVisible(gaugeVisible);
    btnAbort->SetVisible(stopVisible);
    ShowOnTop();
}

void TfrmWait::CloseIfVisible() {
    if (Visible())
        CloseByProgram();
}

void TfrmWait::OnWaitOpen(TMessage& m) {
    // The sender waits in SendMessage, so its string outlives this handler.
    if (m.WParam != 0 && m.WParam != static_cast<WPARAM>(-1))
        SetCaption(*reinterpret_cast<const std::string*>(m.WParam));
    if (m.LParam & 2) {
        Panel1->SetVisible(true);
        Gauge1->SetProgress(0);
    } else {
        Panel1->SetVisible(false);
    }
    btnAbort->SetVisible((m.LParam & 1) != 0);
    btnAbort->SetEnabled((m.LParam & 4) == 0);
    ShowOnTop();
}

void TfrmWait::OnWaitClose(TMessage&) {
    if (showingFlag_)
        CloseByProgram();
}

void TfrmWait::OnStopEnable(TMessage& m) {
    btnAbort->SetEnabled(m.WParam != 0);
    if (m.WParam == 1 && btnAbort->Visible())
        btnAbort->SetFocus();
}

void TfrmWait::OnProgress(TMessage& m) {
    Gauge1->SetProgress(static_cast<int>(m.WParam));
    PaintNow();
    Application->ProcessMessages();
}

void TfrmWait::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_WAITCLOSE:
        OnWaitClose(m);
        break;
    case WM_WAITOPEN:
        OnWaitOpen(m);
        break;
    case WM_WAITSTOPENABLE:
        OnStopEnable(m);
        break;
    case WM_WAITPROGRESS:
        OnProgress(m);
        break;
    default:
        TForm::Dispatch(m);
    }
}
