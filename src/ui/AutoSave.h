// The Auto Save Result dialog.
#pragma once

#include "forms/Library.h"

class TfrmAutoSave : public forms::TForm {
public:
    explicit TfrmAutoSave(forms::TComponent* AOwner);
};

extern TfrmAutoSave* frmAutoSave;
