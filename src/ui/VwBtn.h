// The viewer's button bar: a small always-on-top tool window with six
// navigation buttons in one row (first, previous, stop, slide show, next,
// last). Every button calls the viewer's Navigate with its Tag.
#pragma once

#include "forms/Library.h"

class TfrmViewBtn : public forms::TForm {
public:
    explicit TfrmViewBtn(forms::TComponent* AOwner);
    ~TfrmViewBtn() override;

    // Size of one button; the client area is one button high, six wide.
    static constexpr int ButtonSize = 25;

    forms::TBitBtn* btnFirst;
    forms::TBitBtn* btnPrev;
    forms::TBitBtn* btnStop;
    forms::TBitBtn* btnSS;
    forms::TBitBtn* btnNext;
    forms::TBitBtn* btnLast;
    // The two pictures of the slide-show button: stopped and running.
    forms::TImage* imgSSStop;
    forms::TImage* imgSSRun;

    // The slide-show button shows the picture (imgSSStop or imgSSRun).
    void ShowSlideShowPicture(forms::TImage* picture);

    void FormCreate(forms::TObject* Sender);
    void btnFirstClick(forms::TObject* Sender);
    void btnFirstKeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);

private:
    forms::TBitBtn* NewButton(const char* name, int tag, int left, const char* glyph,
                              const char* hint);
    forms::TImage* NewPicture(const char* name, const char* resource);
};

extern TfrmViewBtn* frmViewBtn;
