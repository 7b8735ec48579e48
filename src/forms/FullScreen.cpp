#include "forms/FullScreen.h"

#include <vector>

namespace forms {

namespace {

struct TSteppedAside {
    HWND window;
    RECT rect; // where it was
    int top;   // where it stands aside: one pixel below its monitor's top
    bool maximised;
};

// One list per run, the innermost last.
std::vector<std::vector<TSteppedAside>>& Runs() {
    static std::vector<std::vector<TSteppedAside>> runs;
    return runs;
}

BOOL CALLBACK CollectFullScreen(HWND h, LPARAM l) {
    RECT r, monitor;
    if (FullScreenWindow(h, &monitor) && GetWindowRect(h, &r))
        reinterpret_cast<std::vector<TSteppedAside>*>(l)->push_back(
            {h, r, static_cast<int>(monitor.top) + 1,
             (GetWindowLongA(h, GWL_STYLE) & WS_MAXIMIZE) != 0});
    return TRUE;
}

constexpr UINT kQuietMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;

} // namespace

bool FullScreenWindow(HWND h, RECT* monitor) {
    if (!h || !IsWindowVisible(h) || IsIconic(h) || (GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
        return false;
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    if ((style & WS_MAXIMIZE) && (style & WS_CAPTION) == WS_CAPTION)
        return false;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT r;
    if (!GetWindowRect(h, &r) ||
        !GetMonitorInfoA(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi))
        return false;
    const RECT& m = mi.rcMonitor;
    if (monitor)
        *monitor = m;
    return r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom;
}

void StepAsideFullScreen() {
    std::vector<TSteppedAside> aside;
    EnumThreadWindows(GetCurrentThreadId(), CollectFullScreen, reinterpret_cast<LPARAM>(&aside));
    for (const TSteppedAside& s : aside) {
        // A maximised window that no longer covers the screen would be
        // maximised again by the manager, back over the whole screen: it is
        // a plain window while it stands aside.
        if (s.maximised)
            SetWindowLongA(s.window, GWL_STYLE, GetWindowLongA(s.window, GWL_STYLE) & ~WS_MAXIMIZE);
        SetWindowPos(s.window, nullptr, s.rect.left, s.top, 0, 0, kQuietMove);
    }
    Runs().push_back(std::move(aside));
}

void ReturnFullScreen() {
    if (Runs().empty())
        return;
    const std::vector<TSteppedAside> aside = std::move(Runs().back());
    Runs().pop_back();
    for (const TSteppedAside& s : aside) {
        RECT r;
        if (!IsWindow(s.window) || !GetWindowRect(s.window, &r) || r.left != s.rect.left ||
            r.top != s.top)
            continue;
        if (s.maximised)
            SetWindowLongA(s.window, GWL_STYLE, GetWindowLongA(s.window, GWL_STYLE) | WS_MAXIMIZE);
        SetWindowPos(s.window, nullptr, s.rect.left, s.rect.top, 0, 0, kQuietMove);
    }
}

} // namespace forms
