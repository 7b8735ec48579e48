// Which top-level window lies above which, as the system keeps them (the
// order in which they cover one another), and which one takes the keys.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Whether a lies above b among the top-level windows.
inline bool Above(HWND a, HWND b) {
    for (HWND w = GetWindow(a, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == b)
            return true;
    return false;
}

inline bool TopMost(HWND h) {
    return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// A window of the program that a dialog must come above, with a name to
// tell of it.
struct NamedWindow {
    HWND window;
    std::string name;
};

// What is wrong with a dialog that must lie above each of the windows given
// and be the active window of its thread, the one that takes the keys
// ("" when nothing is).
inline std::string OrderAbove(HWND dialog, const std::vector<NamedWindow>& below) {
    std::string wrong;
    for (const NamedWindow& w : below)
        if (!Above(dialog, w.window))
            wrong += "under " + w.name + "; ";
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ||
        info.hwndActive != dialog)
        wrong += "not active; ";
    return wrong;
}

// OrderAbove once it holds, or after timeoutMs: a dialog becomes visible a
// moment before the system activates it and puts it in its place.
inline std::string AwaitOrderAbove(HWND dialog, const std::vector<NamedWindow>& below,
                                   DWORD timeoutMs = 5000) {
    const DWORD start = GetTickCount();
    for (;;) {
        const std::string wrong = OrderAbove(dialog, below);
        if (wrong.empty() || GetTickCount() - start > timeoutMs)
            return wrong;
        Sleep(20);
    }
}

} // namespace testsupport
