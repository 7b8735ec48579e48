// Window positions in the settings file.
//
// The three windows that keep their place (the main window, the viewer and
// the transport window) store it under their component name ("frmMain",
// "frmView", "frmAvCtl") as the integers "Top", "Left", "Width", "Height".
#pragma once

#include <windows.h>

class CProfile;
namespace forms {
class TForm;
}

// Where a window may be put: the desktop's work area and the screen size.
struct TPlacementArea {
    RECT WorkArea{};
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};

// The work area and screen size of this desktop now.
TPlacementArea CurrentPlacementArea();

// Restores a window's place (and size, for a sizeable window) from the
// settings object; true when the stored place was used, false when the window
// was centred instead (a sizeable one at half the screen size). Only the
// top-left corner decides between the two: the place is used when that
// corner is not below or right of the work area. The window then opens on
// the work area: moved onto it, and a sizeable one no larger than it; the
// stored values stay as they were.
bool LoadFormPosition(forms::TForm* form);
bool LoadFormPosition(forms::TForm* form, const CProfile& profile, const TPlacementArea& area);

// Writes the window's top, left, height and width, in that order, then lets
// pending messages run once.
void SaveFormPosition(forms::TForm* form);
void SaveFormPosition(forms::TForm* form, CProfile& profile);
