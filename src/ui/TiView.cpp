#include "ui/TiView.h"

TfrmTiView* frmTiView = nullptr;

TfrmTiView::TfrmTiView(forms::TComponent* AOwner) : forms::TForm(AOwner) {
    Name = "frmTiView";
}
