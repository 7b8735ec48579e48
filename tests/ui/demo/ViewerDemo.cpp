// Shows the viewer, the properties dialog or the About window on a display,
// for looking at them (built, not run as a test):
//   viewer_demo.exe fit|real|props|about PICTURE
// fit: the viewer with the picture fitted; real: at 1:1 (Ctrl+R); props: the
// properties dialog of the picture; about: Help > About. The program runs
// until its window is closed.
#include "engine/Frames.h"
#include "ui/ImgProp.h"
#include "ui/SSTime.h"
#include "ui/TITLE.h"
#include "ui/Viewer.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include <windows.h>

#include <string>

using namespace forms;

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::string stage = argv[1];
    Application->Initialize();
    Application->CreateForm(frmMain);
    Application->CreateForm(frmView);
    Application->CreateForm(frmViewBtn);
    Application->CreateForm(frmTitle);
    Application->CreateForm(frmSSTime);
    Application->CreateForm(frmImgProp);
    // The main window first, as at start-up (after its splash).
    frmMain->Show();
    frmMain->LoadFile(argv[2], 0);
    frmMain->LoadFile(argv[2], 1);
    if (stage == "fit" || stage == "real") {
        frmMain->mnuViewClick(frmMain);
        if (stage == "real")
            frmView->pmZoomR->Click();
    } else if (stage == "props") {
        frmMain->pmMain->PopupComponent = g_Flames->Cell(1)->thumbnail;
        frmMain->pmMain->OnPopup(frmMain->pmMain);
        frmMain->pmProp->Click();
    } else {
        frmMain->mnuAboutClick(frmMain);
    }
    Application->Run();
    while (g_Flames->count)
        g_Flames->RemoveLast();
    return 0;
}
