// Input as a user's hands give it: keys and pointer moves queued with
// SendInput, which the system hands to the active window and to the window
// under the pointer (or holding it), as it does a real keyboard's and mouse's.
#pragma once

#include <windows.h>

#include <vector>

namespace testsupport {

// A key going down or up.
inline INPUT KeyInput(WORD key, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return in;
}

// A key pressed and let go.
inline std::vector<INPUT> KeyStroke(WORD key) {
    return {KeyInput(key, true), KeyInput(key, false)};
}

// The pointer moved to a point of the screen, with the button changes in
// buttons (MOUSEEVENTF_LEFTDOWN, ...).
inline INPUT PointerInput(POINT at, DWORD buttons = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((at.x * 65536LL + w - 1) / w);
    in.mi.dy = static_cast<LONG>((at.y * 65536LL + h - 1) / h);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    return in;
}

// Queues the input; returns how many of its events the system took.
inline UINT SendUserInput(std::vector<INPUT> in) {
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

} // namespace testsupport
