// The Movie Settings dialog.
#pragma once

#include "forms/Library.h"

class TfrmMovie : public forms::TForm {
public:
    explicit TfrmMovie(forms::TComponent* AOwner);
};

extern TfrmMovie* frmMovie;
