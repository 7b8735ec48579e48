/*
 * Restores and stores a window's place in the settings file, under a section named by the window's
 * Name. Loading centres the window whenever Top, Left or, for a sizeable window, Width or Height
 * is missing, not a whole number or unusable; otherwise it clamps the stored place onto the work
 * area. The overloads without a profile use g_Profile, centring the window or writing nothing when
 * it is null.
 */
#include "engine/Position.h"

#include "engine/Profile.h"
#include "forms/Forms.h"

#include <algorithm>

using forms::TForm;

// When the work area cannot be read, the whole screen is used in its place.
TPlacementArea CurrentPlacementArea() {
    TPlacementArea a;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &a.WorkArea, 0))
        a.WorkArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    a.ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    a.ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    return a;
}

namespace {

// The centred fallback: a sizeable window takes half the screen.
bool Centre(TForm* form, const TPlacementArea& area) {
    // Uses the screen size, not the work area: a sizeable window on a 1024x768 screen becomes
    // 512x384 at top 192, left 256.
    if (form->BorderStyle() == forms::bsSizeable) {
        form->SetHeight(area.ScreenHeight / 2);
        form->SetWidth(area.ScreenWidth / 2);
    }
    form->SetTop((area.ScreenHeight - form->Height()) / 2);
    form->SetLeft((area.ScreenWidth - form->Width()) / 2);
    return false;
}

} // namespace

bool LoadFormPosition(TForm* form, const CProfile& profile, const TPlacementArea& area) {
    const std::string& section = form->Name;
    int top = 0, left = 0;
    if (!profile.ReadInt(section, ini::Top, top) || !profile.ReadInt(section, ini::Left, left))
        return Centre(form, area);
    if (form->BorderStyle() == forms::bsSizeable) {
        int width = 0, height = 0;
        if (!profile.ReadInt(section, ini::Width, width) ||
            !profile.ReadInt(section, ini::Height, height) || width <= 0 || height <= 0)
            return Centre(form, area);
        form->SetWidth(width);
        form->SetHeight(height);
    }
    const RECT& w = area.WorkArea;
    // A top above the work area is raised to its edge: a stored top of -20 with work area top 0
    // becomes 0.
    if (top < w.top)
        top = w.top;
    else if (top > w.bottom)
        return Centre(form, area);
    if (left < w.left)
        left = w.left;
    else if (left > w.right)
        return Centre(form, area);
    // The window opens on the work area: a size stored from a window larger
    // than it (one saved while maximised) shrinks to it, and a window that
    // would stick out past its right or bottom edge moves back onto it.
    if (form->BorderStyle() == forms::bsSizeable) {
        form->SetWidth(std::min<int>(form->Width(), w.right - w.left));
        form->SetHeight(std::min<int>(form->Height(), w.bottom - w.top));
    }
    // Keeps the bottom and right edges inside: with work area top 0, bottom 738 and height 400, a
    // stored top of 500 becomes 338.
    top = std::max<int>(w.top, std::min<int>(top, w.bottom - form->Height()));
    left = std::max<int>(w.left, std::min<int>(left, w.right - form->Width()));
    form->SetTop(top);
    form->SetLeft(left);
    return true;
}

bool LoadFormPosition(TForm* form) {
    if (!g_Profile)
        return Centre(form, CurrentPlacementArea());
    return LoadFormPosition(form, *g_Profile, CurrentPlacementArea());
}

void SaveFormPosition(TForm* form, CProfile& profile) {
    const std::string& section = form->Name;
    profile.WriteInt(section, ini::Top, form->Top());
    profile.WriteInt(section, ini::Left, form->Left());
    profile.WriteInt(section, ini::Height, form->Height());
    profile.WriteInt(section, ini::Width, form->Width());
    forms::Application->ProcessMessages();
}

void SaveFormPosition(TForm* form) {
    if (g_Profile)
        SaveFormPosition(form, *g_Profile);
}
