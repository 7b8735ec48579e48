// Plays a user at the real boxes and dialogs of this process (message boxes,
// the colour dialog, the compressor chooser, a modal form...), from a thread
// of its own while the program's thread sits in the dialog. Each step waits
// for a dialog (class #32770, or a window of the class it names) that its
// match accepts, works it (reads what it shows, sets controls, presses a
// button) and waits for it to close. Whatever goes wrong is kept in errors()
// for the test to check on its own thread; the window of a step that does
// not end is closed and any box still open cancelled, so the program's thread
// never stays stuck in it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A window's text, read without hanging on a thread that does not answer.
inline std::string WindowText(HWND window) {
    char text[1024] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 5000, nullptr);
    return text;
}

namespace detail {
struct WindowSearch {
    const char* className; // null: any class
    std::vector<HWND> found;
};
inline BOOL CALLBACK CollectProcessWindow(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
        (!search->className || std::string(cls) == search->className))
        search->found.push_back(w);
    return TRUE;
}
} // namespace detail

// The visible top-level windows of this process of one class (null: any).
inline std::vector<HWND> ProcessWindows(const char* className) {
    detail::WindowSearch search{className, {}};
    EnumWindows(detail::CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible dialogs and boxes (class #32770) of this process.
inline std::vector<HWND> ProcessDialogs() { return ProcessWindows("#32770"); }

// Closes every box and dialog of this process that is still open.
inline void CancelProcessDialogs() {
    for (int round = 0; round < 250; ++round) {
        const std::vector<HWND> open = ProcessDialogs();
        if (open.empty())
            return;
        for (HWND w : open)
            PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        Sleep(20);
    }
}

// Waits (up to timeoutMs) for an enabled window of this process, of the class
// given (null: any), that match accepts; null when none came.
inline HWND AwaitProcessWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs,
                               const char* className = "#32770") {
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND w : ProcessWindows(className))
            if (IsWindowEnabled(w) && match(w))
                return w;
        if (GetTickCount() - start > timeoutMs)
            return nullptr;
        Sleep(20);
    }
}

// What a message box shows: its caption, its text, its icon and its buttons
// (their IDs, IDYES..., in their order; their captions follow the language).
struct BoxContents {
    std::string caption, text;
    HICON icon = nullptr;
    std::vector<int> buttons;
};

inline BoxContents ReadMessageBox(HWND box) {
    BoxContents c;
    c.caption = WindowText(box);
    for (HWND w = GetWindow(box, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w))
            continue;
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") == 0)
            c.buttons.push_back(GetDlgCtrlID(w));
        else if (lstrcmpiA(cls, "Static") != 0)
            continue;
        else if ((GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            c.icon = reinterpret_cast<HICON>(SendMessageA(w, STM_GETICON, 0, 0));
        else
            c.text = WindowText(w);
    }
    return c;
}

class DialogUser {
public:
    struct Step {
        std::string label;
        // Accepts the dialog this step is for.
        std::function<bool(HWND)> match;
        // Works the dialog on the user's thread; what it returns is an error
        // ("" when all was as expected). It ends with the press that closes
        // the dialog (posted, so that the press never waits on the dialog).
        std::function<std::string(HWND)> act;
        // The step is over before the dialog closes (null: only its closing ends it).
        std::function<bool(HWND)> done = nullptr;
        // The window class looked for; null: any (a form of the program).
        const char* className = "#32770";
    };

    explicit DialogUser(std::vector<Step> steps, DWORD stepTimeoutMs = 20000)
        : steps_(std::move(steps)), timeout_(stepTimeoutMs), thread_([this] { Run(); }) {}
    ~DialogUser() { Join(); }
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    // What went wrong (empty when every step found its dialog and closed it).
    const std::vector<std::string>& errors() {
        Join();
        return errors_;
    }

    // Presses a button of a dialog as a click does.
    static void Press(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

private:
    void Run() {
        for (const Step& step : steps_) {
            HWND dialog = AwaitProcessWindow(step.match, timeout_, step.className);
            if (!dialog) {
                errors_.push_back(step.label + ": no dialog came");
                break;
            }
            const std::string error = step.act(dialog);
            if (!error.empty())
                errors_.push_back(step.label + ": " + error);
            const auto over = [&] {
                return !IsWindow(dialog) || !IsWindowVisible(dialog) ||
                       (step.done && step.done(dialog));
            };
            const DWORD start = GetTickCount();
            while (!over() && GetTickCount() - start < timeout_)
                Sleep(20);
            if (!over()) {
                errors_.push_back(step.label + ": the dialog did not take it");
                PostMessageA(dialog, WM_CLOSE, 0, 0);
                break;
            }
        }
        if (!errors_.empty())
            CancelProcessDialogs();
    }

    std::vector<Step> steps_;
    DWORD timeout_;
    std::vector<std::string> errors_;
    std::thread thread_;
};

} // namespace testsupport
