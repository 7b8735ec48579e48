// The Interval Time dialog of the slide show: the seconds between slides,
// 1 to 60, in a spin edit. The viewer sets the number, shows the dialog
// modally and takes the number unless the dialog was cancelled.
#pragma once

#include "forms/Library.h"

#include <cstdint>

class TCSpinEdit;

// The interval's bounds in seconds.
constexpr int SlideShowIntervalMin = 1;
constexpr int SlideShowIntervalMax = 60;

class TfrmSSTime : public forms::TForm {
public:
    explicit TfrmSSTime(forms::TComponent* AOwner);

    TCSpinEdit* csTime = nullptr;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;
    forms::TLabel* lblSec;

    // 1 while the dialog shows, 0 after an accepted value.
    uint8_t Cancelled = 1;

    // The interval shown in the spin edit, and the one it holds now.
    void SetInterval(int seconds);
    int IntervalValue();

    // The spin edit's number lies within its bounds.
    bool InRange();

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void csTimeChange(forms::TObject* Sender);
    void csTimeKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);
    void btnOkKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
};

extern TfrmSSTime* frmSSTime;
