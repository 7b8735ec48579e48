/*
 * Builds a panel's large command icons and gives them their hover and press looks. Each CIcon owns
 * a picture, a caption and a 70 x 70 frame that is both highlight and hit area, and CIcons places
 * up to MaxIcons of them in two columns. Hover, Press and Release take panel points, find the icon
 * with IconAt and move it between states through SetState. The index in hot links these calls, and
 * each one resets the previously hot icon when another takes over.
 */
#include "ui/Icon.h"

#include <windows.h>

using namespace forms;

namespace {

bool JapaneseUser() {
    return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE;
}

} // namespace

CIcon::CIcon(TWinControl* panel, TComponent* owner) {
    picture = new TImage(owner);
    picture->SetAutoSize(true);
    picture->SetVisible(false);
    picture->SetParent(panel);
    caption = new TLabel(owner);
    caption->SetParentFont(true);
    caption->SetTransparent(true);
    caption->SetAlignment(taCenter);
    caption->SetWordWrap(!JapaneseUser());
    caption->SetVisible(false);
    caption->SetParent(panel);
    bevel = new TBevel(owner);
    bevel->SetShape(bsBox);
    bevel->SetStyle(bsRaised);
    bevel->SetBounds(0, 0, 70, 70);
    bevel->SetVisible(false);
    // The frame only shows the state: presses go to what lies below it.
    bevel->SetEnabled(false);
    bevel->SetParent(panel);
}

// Centres the caption: a 60-pixel caption under a 32-pixel picture gives 14, so both centres fall
// at x + 16.
int CIcon::CaptionOffset() const {
    return (caption->Width() - picture->Width()) / 2;
}

// x and y keep the picture's resting place, from which SetState shifts and the bar's handlers
// report.
void CIcon::SetPos(int px, int py) {
    picture->SetBounds(px, py, picture->Width(), picture->Height());
    caption->SetBounds(px - CaptionOffset(), py + picture->Height() + 4, caption->Width(),
                       caption->Height());
    bevel->SetBounds(px - 20, py - 5, bevel->Width(), bevel->Height());
    x = px;
    y = py;
}

void CIcon::SetCaption(const std::string& text) {
    caption->SetCaption(text);
    // A caption of another size is centred again below the picture.
    caption->SetLeft(x - CaptionOffset());
}

void CIcon::SetVisible(bool on) {
    picture->SetVisible(on);
    caption->SetVisible(on);
    visible = on ? 1 : 0;
}

// Both edges count, yet icons 75 pixels apart still never share a point.
bool CIcon::HitTest(int px, int py) const {
    return bevel->Left() <= px && px <= bevel->Left() + bevel->Width() && bevel->Top() <= py &&
           py <= bevel->Top() + bevel->Height();
}

void CIcon::SetState(int s) {
    // Each case places the controls from x and y, so states may follow in any order without drift.
    if (s == state || !available)
        return;
    const int d = CaptionOffset();
    const int below = y + picture->Height();
    switch (s) {
    case 0:
        picture->SetLeft(x);
        picture->SetTop(y);
        caption->SetBounds(x - d, below + 4, caption->Width(), caption->Height());
        bevel->SetVisible(false);
        break;
    case 1:
        picture->SetBounds(x - 1, y - 1, picture->Width(), picture->Height());
        caption->SetBounds(x - d - 1, below + 3, caption->Width(), caption->Height());
        bevel->SetStyle(bsRaised);
        bevel->SetVisible(true);
        break;
    case 2:
        picture->SetBounds(x + 1, y + 1, picture->Width(), picture->Height());
        caption->SetBounds(x - d + 1, below + 5, caption->Width(), caption->Height());
        bevel->SetStyle(bsLowered);
        bevel->SetVisible(true);
        break;
    // Other values change nothing on screen but are still stored as the state.
    default:
        break;
    }
    state = s;
}

// ---------------------------------------------------------------------------

CIcons::CIcons(TWinControl* p) : panel(p) {}

void CIcons::AddIcon(TImageList* list, int n) {
    // An out-of-range index or a filled slot is ignored, so no icon is built twice.
    if (n < 0 || n >= MaxIcons || icons[n])
        return;
    auto* icon = new CIcon(panel, panel->Owner() ? panel->Owner() : panel);
    icons[n] = icon;
    // Icons are drawn on white: the scratch bitmap starts white.
    scratch.SetSize(list->Width(), list->Height());
    if (n < list->Count())
        list->GetBitmap(n, &scratch);
    icon->picture->Picture()->Assign(&scratch);
    // Icon 3: x = 1 * 75 + 22 = 97, y = 1 * 75 + 90 = 165.
    icon->SetPos((n % 2) * 75 + 22, (n / 2) * 75 + 90);
    icon->picture->Tag = n + 256;
    icon->caption->Tag = n + 256;
    // Picture and caption report to the panel's handlers; a press and a
    // release name the icon's resting place instead of the pointer.
    auto click = [this](TObject* sender) {
        if (OnClick)
            OnClick(sender);
    };
    auto down = [this, icon](TObject* sender, TMouseButton b, TShiftState s, int, int) {
        if (OnMouseDown)
            OnMouseDown(sender, b, s, icon->x, icon->y);
    };
    auto up = [this, icon](TObject* sender, TMouseButton b, TShiftState s, int, int) {
        if (OnMouseUp)
            OnMouseUp(sender, b, s, icon->x, icon->y);
    };
    for (TControl* c : {static_cast<TControl*>(icon->picture), static_cast<TControl*>(icon->caption)}) {
        c->OnClick = click;
        c->OnMouseDown = down;
        c->OnMouseUp = up;
    }
    // Slots below count may be empty, so every loop checks for null.
    if (n >= count)
        count = n + 1;
}

void CIcons::ShowBar(bool on) {
    for (int i = 0; i < count; ++i) {
        CIcon* icon = icons[i];
        if (!icon)
            continue;
        // SetPos lays caption and frame out again around the picture's current place.
        icon->SetVisible(on && icon->available);
        icon->SetPos(icon->picture->Left(), icon->picture->Top());
    }
}

int CIcons::IconAt(int x, int y) const {
    for (int i = 0; i < count; ++i)
        if (icons[i] && icons[i]->HitTest(x, y))
            return i;
    return -1;
}

void CIcons::Hover(int x, int y) {
    const int i = IconAt(x, y);
    if (i == hot)
        return;
    // The mouse is given back only if the panel holds it.
    if (i < 0) {
        if (GetCapture() == panel->Handle())
            ReleaseCapture();
    } else {
        icons[i]->SetState(1);
        // The panel keeps the pointer's moves while it is over the icon's
        // picture or caption, so that leaving the icon is seen.
        panel->SetMouseCapture(true);
    }
    if (hot >= 0 && icons[hot])
        icons[hot]->SetState(0);
    hot = i;
}

void CIcons::Press(int x, int y) {
    const int i = IconAt(x, y);
    if (hot >= 0 && hot != i && icons[hot])
        icons[hot]->SetState(0);
    if (i >= 0)
        icons[i]->SetState(2);
    hot = i;
}

void CIcons::Release(int, int) {
    // The passed point is ignored: the icons' release handlers report the icon's resting place, so
    // the cursor's actual position, mapped into the panel, decides which icon lights.
    POINT p;
    GetCursorPos(&p);
    p = panel->ScreenToClient(p);
    const int i = IconAt(p.x, p.y);
    if (hot >= 0 && hot != i && icons[hot])
        icons[hot]->SetState(0);
    if (i >= 0)
        icons[i]->SetState(1);
    hot = i;
}

void CIcons::ResetHot() {
    // Because hot keeps its index, a later Hover over the same icon returns early and does not
    // relight it.
    if (hot >= 0 && icons[hot] && icons[hot]->visible && icons[hot]->state != 0)
        icons[hot]->SetState(0);
}
