// The program's own window messages, shared by the album engine, the album
// windows and the device windows.
#pragma once

#include <windows.h>

// Image engine -> its notify window after each added picture; wParam: index.
constexpr UINT WM_IMAGEADDED = WM_USER + 101;
// Deck-polling thread -> transport window; wParam: deck mode, lParam: bits
// 1 power changed, 2 time code changed, 4 mode changed, 8 power on.
constexpr UINT WM_DECKSTATUS = WM_USER + 103;
// Close the progress window.
constexpr UINT WM_WAITCLOSE = WM_USER + 108;
// Show the progress window on top; wParam: address of the sender's caption
// string (0 or -1 keep the caption); lParam bits 1 Stop shown, 2 gauge shown
// and reset, 4 Stop disabled.
constexpr UINT WM_WAITOPEN = WM_USER + 110;
// A captured file is ready (to the main window); wParam 0 "temp.dvf", 1 "temp.yuv".
constexpr UINT WM_CAPTUREDONE = WM_USER + 115;
// Enable (wParam non-zero; 1 also focuses it when visible) or disable the
// progress window's Stop button.
constexpr UINT WM_WAITSTOPENABLE = WM_USER + 119;
// The progress window's gauge position in percent.
constexpr UINT WM_WAITPROGRESS = WM_USER + 120;
// To the main window: insert the dropped names; wParam: index (-1 append),
// lParam: count. Same number as WM_WAITPROGRESS, to another window.
constexpr UINT WM_INSERTFILES = WM_USER + 120;
// Enable (lParam 1) or disable (0) the transport window's controls.
constexpr UINT WM_CTLENABLE = WM_USER + 122;
// Automatic capture stopped on an error (posted to the transport window).
constexpr UINT WM_AUTOCAPTUREEND = WM_USER + 130;
