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

// A key pressed and let go, posted where the system hands keys: to the
// calling thread's focus window, or, when no window has the focus, to the
// active window as a system key (WM_SYSKEYDOWN). The caller's message loop
// runs them.
inline void PostKeyToFocus(WORD key) {
    HWND to = GetFocus();
    const UINT down = to ? WM_KEYDOWN : WM_SYSKEYDOWN, up = to ? WM_KEYUP : WM_SYSKEYUP;
    if (!to)
        to = GetActiveWindow();
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(to, down, key, scan | 1);
    PostMessageA(to, up, key, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

} // namespace testsupport
