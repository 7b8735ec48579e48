// The large icons of the main window's left panel: one icon (picture, caption
// and a 70 x 70 highlight frame that is also its hit area) and a bar of icons
// that sit on the panel in two columns, with the hover and press looks.
#pragma once

#include "forms/Library.h"

#include <cstdint>

class CIcon {
public:
    // Picture, caption and frame made hidden on the panel.
    CIcon(forms::TWinControl* panel, forms::TComponent* owner);
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;

    // Picture at (x, y), the caption centred below it, the frame around both.
    void SetPos(int x, int y);
    void SetCaption(const std::string& text);
    // Shows or hides picture and caption (the frame follows the state).
    void SetVisible(bool on);
    // Whether the point (panel coordinates) lies on the frame's box.
    bool HitTest(int px, int py) const;
    // 0 normal, 1 hover (raised, one pixel up and left), 2 pressed (lowered,
    // one pixel down and right); an unavailable icon keeps its state.
    void SetState(int s);

    forms::TImage* picture;
    forms::TLabel* caption;
    forms::TBevel* bevel;
    // 0 keeps the icon hidden and inert for good (a command the model lacks).
    uint8_t available = 1;
    uint8_t visible = 0;
    int y = 0, x = 0;
    int state = 0;

private:
    int CaptionOffset() const;
};

class CIcons {
public:
    static constexpr int MaxIcons = 20;

    explicit CIcons(forms::TWinControl* panel);
    CIcons(const CIcons&) = delete;
    CIcons& operator=(const CIcons&) = delete;

    // Icon n from picture n of the image list, at its place in the two
    // columns (x 22 and 97, rows from y 90 every 75 pixels).
    void AddIcon(forms::TImageList* list, int n);
    // Shows the bar's available icons, or hides them all.
    void ShowBar(bool on);
    // The first icon whose frame holds the point; -1 when none.
    int IconAt(int x, int y) const;
    // The pointer moved to (x, y): the icon under it lights up and the panel
    // keeps the mouse while it is over an icon.
    void Hover(int x, int y);
    void Press(int x, int y);
    // The button went up: the icon under the pointer (where it is now) lights.
    void Release(int x, int y);
    // A lit or pressed icon returns to normal; the hot index stays.
    void ResetHot();

    CIcon* Icon(int n) const { return n >= 0 && n < count ? icons[n] : nullptr; }

    CIcon* icons[MaxIcons] = {};
    forms::TWinControl* panel;
    int count = 0;
    int hot = -1;
    forms::TBitmap scratch;

    // Where the icons' picture and caption send their click, press and
    // release (press and release with the icon's resting place as the point).
    forms::TNotifyEvent OnClick;
    forms::TMouseEvent OnMouseDown;
    forms::TMouseEvent OnMouseUp;
};
