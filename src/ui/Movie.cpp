#include "ui/Movie.h"

TfrmMovie* frmMovie = nullptr;

TfrmMovie::TfrmMovie(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmMovie";
}
