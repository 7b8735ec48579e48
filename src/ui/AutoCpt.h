// The Automatic Capture dialog: the settings of an unattended run (one still
// every N seconds of tape, or one at each photo scene the deck finds) and the
// host of the run, which the deck controller carries out step by step on the
// thread that decodes the deck's status.
#pragma once

#include "device/AutoCaptureHost.h"
#include "forms/Library.h"

#include <cstdint>
#include <string>

class TCSpinEdit;

class TfrmAuto : public forms::TForm, public AutoCaptureHost {
public:
    explicit TfrmAuto(forms::TComponent* AOwner);

    forms::TRadioButton* rbPhoto;
    forms::TCheckBox* cbRewind;
    forms::TRadioButton* rbInterval;
    TCSpinEdit* seM2;
    forms::TLabel* Label1;
    TCSpinEdit* seS2;
    forms::TLabel* Label2;
    forms::TLabel* lblIntvNum;
    TCSpinEdit* seNum;
    forms::TButton* btnExR;
    forms::TButton* btnCancel;
    forms::TGroupBox* gbTime;
    forms::TRadioButton* rbTimecode;
    TCSpinEdit* seH;
    TCSpinEdit* seM;
    TCSpinEdit* seS;
    TCSpinEdit* seF;
    forms::TTimer* Timer1;

    AutoCaptureSettings Edit; // what the dialog changes
    AutoCaptureSettings LiveSettings; // what a run reads
    int fps = 30;         // the deck's, taken at each show
    uint8_t running = 0;  // an automatic capture is in progress
    uint8_t accepted = 0; // the dialog was closed with OK

    // Shows the dialog modally; when it was accepted, the run starts (the
    // deck controller carries it out from its next status).
    bool RunDialog();

    void LoadSettings();
    void SaveSettings();
    void UpdateOkButton(int mode);
    void ComputeInterval();
    int ReadTimecode();
    void ReSeek(int target);
    void OnDeckStatus(forms::TMessage& m);

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void rbTimecodeClick(forms::TObject* Sender);
    void seM2Change(forms::TObject* Sender);
    void seH_Change(forms::TObject* Sender);
    void Timer1Timer(forms::TObject* Sender);
    void seNumChange(forms::TObject* Sender);
    void seHKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void btnExFKeyPress(forms::TObject* Sender, char& Key);
    void btnCancelClick(forms::TObject* Sender);
    void btnExFClick(forms::TObject* Sender);

    // The run's host.
    bool Running() override { return running != 0; }
    const AutoCaptureSettings& Live() override { return LiveSettings; }
    void RunEnded() override;
    bool SendCommand(int mode, bool wait) override;
    bool SendDeckCommand(int mode) override;
    int PhotoSearchStart() override;
    int PhotoSense(uint8_t* reply) override;
    bool CaptureNow() override;
    bool StopRequested() override;
    void SetStopFlag(bool on) override;
    bool ProgressShowing() override;
    void OpenProgress() override;
    void CloseProgress() override;
    int AlbumCount() override;
    void ShowFrameLimitMessage() override;
    // The 200-picture limit box of the main window, owned by owner.
    virtual void ShowLimitMessage(HWND owner);
    void Wait(DWORD ms) override;

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    TCSpinEdit* NewSpin(forms::TWinControl* parent, const char* name, int x, int y, int w,
                        int min, int max);
    // The interval setting is one that a run can use: photo-scene search, or
    // an interval of one second or more.
    bool IntervalUsable() const;
    std::string progressCaption_;
};

extern TfrmAuto* frmAuto;
