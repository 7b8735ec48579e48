#include "ui/Viewer.h"

TfrmView* frmView = nullptr;

TfrmView::TfrmView(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmView";
}
