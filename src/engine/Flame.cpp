/*
 * Builds and drives one album grid cell: a borderless white panel holding a stretched back image,
 * an auto-sized thumbnail and a fixed-pitch number label. All four controls send their mouse
 * events to the same cell, which finds its slot from the sending control's Tag and works on the
 * one album list through g_Flames. A press sets the list's click mode and selection and arms a
 * drag. A move inside the pressed cell starts the file drag once, a release may narrow the
 * selection to this cell, and a double click opens the viewer.
 */
#include "engine/Flame.h"

#include "engine/Frames.h"

#include <cstdio>

using namespace forms;

// The sentinel 0xFFFF is restored by a release or a double click, and a press stores its slot
// index, so only the cell pressed last can start a drag.
int PressedCellIndex = 0xFFFF;
CellInput g_CellInput;

SFrame::SFrame(TScrollBox* box) {
    panel = new TPanel(box);
    panel->SetVisible(false);
    panel->SetBounds(0, 0, 115, 105);
    panel->SetColor(clWhite);
    panel->SetBevelOuter(bvNone);
    // Its window is made on the box as it stays.
    panel->SetParent(box);

    // Placed 5 pixels right of and below the thumbnail at (5, 5); LoadThumbnail later gives it the
    // thumbnail's size.
    backImage = new TImage(panel);
    backImage->SetParent(panel);
    backImage->SetBounds(10, 10, 105, 80);
    backImage->SetStretch(true);

    thumbnail = new TImage(panel);
    thumbnail->SetParent(panel);
    thumbnail->SetBounds(5, 5, 100, 75);
    thumbnail->SetAutoSize(true);

    numberLabel = new TLabel(panel);
    numberLabel->SetParent(panel);
    numberLabel->SetLeft(10);
    numberLabel->SetTop(87);
    numberLabel->SetParentFont(false);
    // Set up apart and given to the label at once: the label measures
    // itself again at every change of its font.
    TFont font;
    font.Assign(*numberLabel->Font());
    font.SetName("Arial");
    font.SetCharset(0);
    font.SetPitch(fpFixed);
    font.SetSize(9);
    font.SetColor(clBtnText);
    numberLabel->Font()->Assign(font);

    // All four controls report to this cell; the handlers find the slot from Sender's Tag, which
    // SetIndex sets on each of them.
    for (TControl* c : {static_cast<TControl*>(panel), static_cast<TControl*>(backImage),
                        static_cast<TControl*>(thumbnail), static_cast<TControl*>(numberLabel)}) {
        c->DragCursor = crDefault;
        c->OnMouseDown = Bind(this, &SFrame::OnMouseDown);
        c->OnMouseMove = Bind(this, &SFrame::OnMouseMove);
        c->OnMouseUp = Bind(this, &SFrame::OnMouseUp);
        c->OnDblClick = Bind(this, &SFrame::OnDblClick);
    }
}

// The child controls are freed before the panel that owns them.
SFrame::~SFrame() {
    backImage->Free();
    thumbnail->Free();
    numberLabel->Free();
    panel->Free();
}

void SFrame::SetBackPicture(const TPicture* picture) {
    backImage->Picture()->Assign(picture);
}

// A path the system cannot find returns at once, before any load is tried.
void SFrame::LoadThumbnail(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    try {
        thumbnail->Picture()->LoadFromFile(path);
    } catch (const std::exception&) {
        return; // an unreadable thumbnail leaves the current one
    }
    backImage->SetBounds(backImage->Left(), backImage->Top(), thumbnail->Width(),
                         thumbnail->Height());
}

void SFrame::SetIndex(int index) {
    number = index + 1;
    char text[16];
    // Index 6 gives number 7 and the caption "007"; a four-digit number prints in full.
    std::snprintf(text, sizeof text, "%03d", number);
    numberLabel->SetCaption(text);
    backImage->Tag = thumbnail->Tag = numberLabel->Tag = panel->Tag = number;
}

void SFrame::ShowAt(int x, int y) {
    panel->ShowAt(x, y);
}

// Returns early when the state would not change. While the cell is selected the back image is
// hidden, so the panel's highlight colour shows in its place.
void SFrame::SetSelected(bool on) {
    if (highlighted == (on ? 1 : 0))
        return;
    highlighted = on ? 1 : 0;
    backImage->SetVisible(!on);
    panel->SetColor(on ? clHighlight : clWhite);
    numberLabel->Font()->SetColor(on ? clHighlightText : clBtnText);
    selected = highlighted;
}

POINT SFrame::CursorInPanel() const {
    return panel->ScreenToClient(g_CellInput.CursorPos());
}

// Tag holds index + 1 (see SetIndex), so subtracting 1 gives the cell's index; a sender that is no
// component gives -1.
static int SenderIndex(TObject* Sender) {
    const auto* c = dynamic_cast<const TComponent*>(Sender);
    return c ? c->Tag - 1 : -1;
}

void SFrame::OnMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
    IFlames* list = g_Flames;
    if (!list)
        return;
    if (list->PropItem)
        list->PropItem->SetEnabled(true);
    if (Button == mbRight)
        return;
    // The modifier keys as they are at this moment (high bit: key down).
    const auto down = [](int key) { return (g_CellInput.AsyncKeyState(key) & 0x8000) != 0; };
    // Ctrl takes precedence over Shift: mode 3, then mode 1, otherwise 0.
    list->clickMode = down(VK_CONTROL) ? 3 : down(VK_SHIFT) ? 1 : 0;
    const int i = SenderIndex(Sender);
    PressedCellIndex = i;
    switch (list->clickMode) {
    case 0:
        // A press on a cell that is already selected keeps the whole selection so that it can be
        // dragged; the release then narrows it to this cell.
        if (!selected)
            list->SelectRange(i, i);
        break;
    // Shift extends the selection using the summary: with cells 3..6 selected, a press on 1
    // selects 1..6 and a press on 8 selects 3..8. With nothing selected, firstSelected is 4095 and
    // lastSelected is 0, so a press on 4 selects 0..4.
    case 1:
        if (i < list->firstSelected)
            list->SelectRange(i, list->lastSelected);
        else
            list->SelectRange(list->firstSelected, i);
        break;
    default:
        // Ctrl toggles only this cell and does not recount, so the UpdateSelection below brings
        // the summary up to date.
        SetSelected(!selected);
        break;
    }
    list->UpdateSelection();
    list->dragArmed = 1;
}

void SFrame::OnMouseMove(TObject* Sender, TShiftState, int, int) {
    IFlames* list = g_Flames;
    if (!list || list->dragArmed != 1 || SenderIndex(Sender) != PressedCellIndex)
        return;
    // X and Y are relative to the sender control, so the pointer is read again and converted to
    // panel coordinates.
    const POINT p = CursorInPanel();
    // Only a move that is still within the panel's 115 by 105 area starts the drag. dragArmed is
    // cleared afterwards, so one press starts at most one drag.
    if (p.x < 1 || p.x > 115 || p.y < 1 || p.y > 105)
        return;
    if (list->StartFileDrag)
        list->StartFileDrag();
    list->dragArmed = 0;
}

void SFrame::OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
    IFlames* list = g_Flames;
    // The pressed index is cleared even when there is no list.
    PressedCellIndex = 0xFFFF;
    if (!list)
        return;
    list->dragArmed = 0;
    if (Button == mbRight)
        return;
    const POINT p = CursorInPanel();
    if (p.x < 0 || p.x > 115 || p.y < 0 || p.y > 105)
        return;
    // Completes a plain press on a selected cell: unless the release happened outside the panel,
    // only this cell stays selected.
    if (list->clickMode == 0 && selected) {
        const int i = SenderIndex(Sender);
        list->SelectRange(i, i);
    }
}

void SFrame::OnDblClick(TObject* Sender) {
    PressedCellIndex = 0xFFFF;
    if (!g_Flames)
        return;
    // Disarming stops a move that follows the double click from starting a file drag.
    g_Flames->dragArmed = 0;
    if (g_Flames->OnOpenViewer)
        g_Flames->OnOpenViewer(Sender);
}
