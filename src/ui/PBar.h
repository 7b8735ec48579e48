// The progress window ("Please wait..."): a stay-on-top dialog with a gauge,
// a Stop button and, in the diagnostic model, an Error button. Long operations
// of every part of the program drive it with the WM_WAITxxx messages (always
// sent, from any thread) and poll its Stop flag.
#pragma once

#include "forms/Library.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>

class TfrmWait : public forms::TForm {
public:
    explicit TfrmWait(forms::TComponent* AOwner);

    forms::TLabel* lblWait;
    forms::TImage* Image1;
    forms::TButton* btnAbort;
    forms::TPanel* Panel1;
    forms::TGauge* Gauge1;
    forms::TBitBtn* btnErr;

    // The windows that are disabled while the progress window shows (the
    // viewer's button bar follows the viewer), in the order in which they
    // are disabled and get their states back: the one list of them.
    enum TGuarded { gwVexilDev, gwAvCtl, gwMain, gwView, gwMltImg, gwCount };
    // Where each guarded window is found (its program-wide pointer; null
    // while that window does not exist), in the order above. Set by the
    // program's start-up.
    std::array<std::function<forms::TForm*()>, gwCount> GuardedWindows;
    // The main window's diagnostic flag (model "YKR"): shows the Error button.
    std::function<bool()> DiagnosticModel;

    // Flags read and written by the running operations, also on worker
    // threads (atomic bytes, used like plain ones).
    std::atomic<BYTE> StopFlag{0};  // 1: the operation is asked to stop
    std::atomic<BYTE> ErrorFlag{0}; // 1: the user pressed Error
    bool IsShowing() const { return showingFlag_ != 0; }

    // Direct calls: caption, gauge panel and Stop visibility, then shown on
    // top (the gauge is not reset, Stop keeps its enabled state).
    void ShowProgress(const std::string& caption, bool gaugeVisible, bool stopVisible);
    void CloseIfVisible();

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormCloseQuery(forms::TObject* Sender, bool& CanClose);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void btnAbortClick(forms::TObject* Sender);
    void btnErrClick(forms::TObject* Sender);

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    void OnWaitOpen(forms::TMessage& m);
    void OnWaitClose(forms::TMessage& m);
    void OnStopEnable(forms::TMessage& m);
    void OnProgress(forms::TMessage& m);
    void ShowOnTop();
    void PaintNow();
    void PaintWhenOnScreen();
    static constexpr DWORD kOnScreenWaitMs = 200;
    void CloseByProgram();
    forms::TForm* Guarded(int w) const; // w: a TGuarded

    // The enabled state each guarded window had when this window opened.
    std::array<BYTE, gwCount> savedEnabled_{};
    // Its holds on the guarded windows that showed when it opened: each is
    // enabled again when its last holder ends, which may be after this
    // window closes (a box or a modal form that opened meanwhile).
    forms::TDisabledHolds holds_;
    BYTE showingFlag_ = 0;
    // 1 while the program itself closes the window.
    BYTE programClose_ = 0;
};

extern TfrmWait* frmWait;

// Whether work runs: the progress window shows. Nothing may start other work
// then (a drop, a paste or a file list handed to the album window).
bool WorkRunning();

// Whether the window may take files in now (a drop, a pasted file list or one
// handed to it): no work runs and the window is enabled. A disabled window
// takes nothing in, whatever disabled it: the progress window, a modal form,
// a system dialog or box, or a question asked inside work.
bool TakesFilesIn(HWND window);
