// One thumbnail cell of the album grid: a white panel with the picture's
// thumbnail, a back picture behind it and the picture's three-digit number.
// Cells are made and destroyed only by the album list (Frames.h), one per
// slot; the selection the list counts lives in the cells.
#pragma once

#include "forms/Library.h"

#include <functional>
#include <string>

// Where the cells read the modifier keys and the pointer at the moment they
// handle a mouse message: the system's GetAsyncKeyState and GetCursorPos
// (screen coordinates). Tests replace them.
struct CellInput {
    std::function<SHORT(int)> AsyncKeyState = [](int key) { return GetAsyncKeyState(key); };
    std::function<POINT()> CursorPos = [] {
        POINT p{};
        GetCursorPos(&p);
        return p;
    };
};
extern CellInput g_CellInput;

// The index of the cell where the mouse button last went down, 0xFFFF when none.
extern int PressedCellIndex;

class SFrame {
public:
    explicit SFrame(forms::TScrollBox* box);
    ~SFrame();
    SFrame(const SFrame&) = delete;
    SFrame& operator=(const SFrame&) = delete;

    // The back image shows this picture (stretched).
    void SetBackPicture(const forms::TPicture* picture);
    // Loads the thumbnail from a ".bmp" file; the back image takes its size.
    // A missing or unreadable file leaves the current thumbnail.
    void LoadThumbnail(const std::string& path);
    // Number = index + 1, shown as "000"; every control's Tag = the number.
    void SetIndex(int index);
    void ShowAt(int x, int y);
    void SetSelected(bool on);

    BYTE selected = 0;    // 1 when selected; the album list reads this
    BYTE highlighted = 0; // the state the cell shows
    int number = 0;

    forms::TPanel* panel;
    forms::TImage* backImage;
    forms::TImage* thumbnail;
    forms::TLabel* numberLabel;

    void OnMouseDown(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                     int X, int Y);
    void OnMouseMove(forms::TObject* Sender, forms::TShiftState Shift, int X, int Y);
    void OnMouseUp(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                   int X, int Y);
    void OnDblClick(forms::TObject* Sender);

private:
    // The pointer as it is now, in the panel's client coordinates.
    POINT CursorInPanel() const;
};
