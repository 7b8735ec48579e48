// The Interval Time dialog of the slide show.
#pragma once

#include "forms/Library.h"

class TfrmSSTime : public forms::TForm {
public:
    explicit TfrmSSTime(forms::TComponent* AOwner);
};

extern TfrmSSTime* frmSSTime;
