#include "ui/AutoSave.h"

TfrmAutoSave* frmAutoSave = nullptr;

TfrmAutoSave::TfrmAutoSave(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmAutoSave";
}
