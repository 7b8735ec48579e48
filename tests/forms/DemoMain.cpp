// Shows the demonstration form for a look at it (not a test): run it on a
// visible display, e.g. under Xvfb with an x11 Wine prefix, and take a
// screenshot. It ends by itself after the given number of milliseconds.
#include "DemoForm.h"

#include <cstdlib>

int main(int argc, char** argv) {
    Application->Initialize();
    Application->SetTitle("Demonstration");
    TfrmDemo* frmDemo = nullptr;
    Application->CreateForm(frmDemo);
    frmDemo->edName->SetText("Summer 2026");
    frmDemo->memo->Lines()->Add("Line one");
    frmDemo->memo->Lines()->Add("Line two");
    frmDemo->cbAsp->SetChecked(true);
    frmDemo->rbOrg->SetChecked(true);
    frmDemo->Gauge1->SetProgress(60);
    frmDemo->SG1->SetCells(1, 1, "1");
    frmDemo->SG1->SetCells(2, 1, "Deck");
    frmDemo->SG1->SetCells(3, 1, "Ready");
    frmDemo->SetColor(clBtnFace);
    frmDemo->Timer1->OnTimer = [frmDemo](TObject*) { frmDemo->Close(); };
    frmDemo->Timer1->SetInterval(argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 5000);
    frmDemo->Timer1->SetEnabled(true);
    Application->Run();
    return 0;
}
