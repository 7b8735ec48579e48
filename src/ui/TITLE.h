// The splash and About window: one borderless, always-on-top window centred
// on the screen. In splash mode it shows the program's picture at start-up
// and closes itself about 2.8 seconds later; in About mode the same picture
// stands above a panel with an OK button. A short clip plays over the
// picture. The picture and the clip are data files of the program folder.
#pragma once

#include "forms/Library.h"

#include <cstdint>
#include <string>

// The splash picture's data file for a language: the Japanese one for
// language 17 when it exists, else the English one.
std::string SplashPictureFile(const std::string& folder, int language);

class TfrmTitle : public forms::TForm {
public:
    explicit TfrmTitle(forms::TComponent* AOwner);

    forms::TImage* Image1;
    forms::TImage* Image2;
    forms::TAnimate* anmSp;
    forms::TPanel* Panel1;
    forms::TBitBtn* btnOk;
    forms::TTimer* Timer1;
    forms::TTimer* Timer2;

    // 1 = splash mode, 0 = About mode; 0 again after every close.
    uint8_t SplashMode = 0;

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void Timer1Timer(forms::TObject* Sender);
    void Timer2Timer(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnOkKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void Image2MouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                         forms::TShiftState Shift, int X, int Y);

private:
    void PlayClip();
};

extern TfrmTitle* frmTitle;
