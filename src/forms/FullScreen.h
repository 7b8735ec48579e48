// Full-screen windows and the boxes and dialogs that open over them.
//
// A window without a caption that covers its whole monitor is a full-screen
// window for an X window manager (Wine tells the manager so), and while it
// has the focus the manager stacks it above every other window, the
// stay-on-top ones too: a box or dialog that opens meanwhile shows under it
// (the manager leaves the focus with the window the user worked in). So while
// a box or dialog runs, the program's full-screen windows are not full screen
// for the manager: each is moved down to one pixel below its monitor's top
// (its size stays, so nothing inside it is laid out again) and goes back
// when the run ends.
#pragma once

#include <windows.h>

namespace forms {

// Whether the top-level window is full screen for a window manager: shown,
// not minimised, covering its monitor (given back in monitor), and not a
// maximised window with a caption.
bool FullScreenWindow(HWND h, RECT* monitor = nullptr);

// Before a box or dialog runs: the calling thread's full-screen windows step
// aside. Runs nest; each call is paired with one ReturnFullScreen.
void StepAsideFullScreen();
// After it: the windows of the matching StepAsideFullScreen go back where
// they were, maximised again if they were (one the program moved meanwhile
// stays where it is).
void ReturnFullScreen();

} // namespace forms
