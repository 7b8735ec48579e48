// What the main window's export commands share: the progress window driven
// by its messages and its Stop flag, and the selection of the album.
#pragma once

#include "engine/Frames.h"
#include "engine/Messages.h"
#include "forms/Library.h"
#include "ui/PBar.h"

#include <windows.h>

#include <string>

namespace xqw {

inline void SendToWait(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (frmWait)
        SendMessageA(frmWait->Handle(), msg, wParam, lParam);
}

// Opens the progress window with the application title; flags 1 Stop, 2
// gauge.
inline void OpenProgress(LPARAM flags) {
    std::string caption = forms::Application->Title();
    SendToWait(WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), flags);
}

// Lets pending messages run, then whether the user pressed Stop.
inline bool StopPressed() {
    forms::Application->ProcessMessages();
    return frmWait && frmWait->StopFlag == 1;
}

// Whether the album's picture at the index is selected.
inline bool Selected(int index) {
    const SFrame* cell = g_Flames ? g_Flames->Cell(index) : nullptr;
    return cell && cell->selected;
}

} // namespace xqw
