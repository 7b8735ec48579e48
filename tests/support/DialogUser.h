// Plays a user at the real boxes and dialogs of this process (message boxes,
// the colour dialog, the compressor chooser, a modal form...), from a thread
// of its own while the program's thread sits in the dialog. Each step waits
// for a dialog (class #32770, or a window of the class it names) that its
// match accepts, works it (reads what it shows, sets controls, presses a
// button) and waits for it to close. Whatever goes wrong is kept in errors()
// for the test to check on its own thread; the window of a step that does
// not end is closed and any box still open cancelled, and after the last
// step a box or dialog still up after a few seconds (the last one left open,
// one more that follows) is cancelled as an error: the program's thread never
// stays stuck in it.
#pragma once

#include "UserInput.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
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
struct TopLevelSearch {
    DWORD pid;
    std::vector<HWND> found;
};
inline BOOL CALLBACK CollectTopLevel(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<TopLevelSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == search->pid)
        search->found.push_back(w);
    return TRUE;
}
} // namespace detail

// Every top-level window of a process, shown or hidden, top first.
inline std::vector<HWND> TopLevelWindows(DWORD pid) {
    detail::TopLevelSearch search{pid, {}};
    EnumWindows(detail::CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The answers to a message sent to every top-level window of a process.
struct WindowAnswers {
    int sent = 0;       // windows the message went to
    int pending = 0;    // answers still missing when the wait ended
    bool agreed = true; // every answer given was TRUE
};

namespace detail {
struct AnswersToCome {
    WindowAnswers answers;
    bool abandoned = false; // the sender stopped waiting; the last answer frees it
};
inline void CALLBACK TakeWindowAnswer(HWND, UINT, ULONG_PTR data, LRESULT result) {
    auto* a = reinterpret_cast<AnswersToCome*>(data);
    a->answers.agreed = a->answers.agreed && result != FALSE;
    if (--a->answers.pending == 0 && a->abandoned)
        delete a;
}
} // namespace detail

// Sends a message as Wine's wineboot sends the session's end: to every
// top-level window of a process at once (SendMessageCallback), the answers
// gathered as they come, for up to timeoutMs. `meanwhile` runs between looks
// (to answer the boxes the program shows).
inline WindowAnswers SendToProcessWindows(DWORD pid, UINT msg, WPARAM wParam,
                                          const std::function<void()>& meanwhile = {},
                                          DWORD timeoutMs = 20000) {
    auto* a = new detail::AnswersToCome;
    for (HWND w : TopLevelWindows(pid))
        if (SendMessageCallbackA(w, msg, wParam, 0, detail::TakeWindowAnswer,
                                 reinterpret_cast<ULONG_PTR>(a))) {
            ++a->answers.sent;
            ++a->answers.pending;
        }
    const DWORD start = GetTickCount();
    for (;;) {
        MSG callback;
        while (PeekMessageA(&callback, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&callback);
        if (a->answers.pending == 0 || GetTickCount() - start > timeoutMs)
            break;
        if (meanwhile)
            meanwhile();
        Sleep(20);
    }
    const WindowAnswers answers = a->answers;
    if (answers.pending == 0)
        delete a;
    else
        a->abandoned = true;
    return answers;
}

// The visible top-level windows of this process of one class (null: any).
inline std::vector<HWND> ProcessWindows(const char* className) {
    std::vector<HWND> found;
    for (HWND w : TopLevelWindows(GetCurrentProcessId())) {
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (IsWindowVisible(w) && (!className || std::string(cls) == className))
            found.push_back(w);
    }
    return found;
}

// The visible dialogs and boxes (class #32770) of this process.
inline std::vector<HWND> ProcessDialogs() { return ProcessWindows("#32770"); }

inline bool IsDialog(HWND w) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    return std::string(cls) == "#32770";
}

// Asks a window to close as a user gives up on it: a box or dialog with
// Cancel, or No where a question has no Cancel (it takes no cancel); any
// other window with a close message. Posted, it waits for nothing.
inline void PostCancel(HWND w) {
    if (!IsDialog(w)) {
        PostMessageA(w, WM_CLOSE, 0, 0);
        return;
    }
    const bool no = !GetDlgItem(w, IDCANCEL) && GetDlgItem(w, IDNO);
    PostMessageA(w, WM_COMMAND, no ? IDNO : IDCANCEL, 0);
}

// Asks every box and dialog of this process that shows now to close
// (PostCancel); false when none showed.
inline bool PostCancelToProcessDialogs() {
    const std::vector<HWND> open = ProcessDialogs();
    for (HWND w : open)
        PostCancel(w);
    return !open.empty();
}

// Closes every box and dialog of this process that is still open (from a
// thread other than theirs).
inline void CancelProcessDialogs() {
    for (int round = 0; round < 250 && PostCancelToProcessDialogs(); ++round)
        Sleep(20);
}

// An enabled window of this process that shows now, of the class given
// (null: any), that match accepts; null when none.
inline HWND FindProcessWindow(const std::function<bool(HWND)>& match,
                              const char* className = "#32770") {
    for (HWND w : ProcessWindows(className))
        if (IsWindowEnabled(w) && match(w))
            return w;
    return nullptr;
}

// Waits (up to timeoutMs) for such a window; null when none came.
inline HWND AwaitProcessWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs,
                               const char* className = "#32770") {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = FindProcessWindow(match, className))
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

// Watches the queue of the thread of a window of this process (a hook on
// that thread) to tell how far the thread has come with what was put to it.
// One watch at a time.
class QueueWatch {
public:
    explicit QueueWatch(HWND window) : window_(window) {
        markers_ = 0;
        keyUps_ = 0;
        hook_ = SetWindowsHookExA(WH_GETMESSAGE, Taken, nullptr,
                                  GetWindowThreadProcessId(window, nullptr));
    }
    ~QueueWatch() {
        if (hook_)
            UnhookWindowsHookEx(hook_);
    }
    QueueWatch(const QueueWatch&) = delete;
    QueueWatch& operator=(const QueueWatch&) = delete;

    // Lets the thread run the key releases typed since the last call (keys
    // are taken after posted messages), then what is queued now and what
    // that queues in turn, a few steps deep: once a step, a marker is posted
    // to the window and awaited. True when the window still shows then.
    bool Settle(unsigned keyUpsTyped = 0, int steps = 4) {
        keyUpsExpected_ += keyUpsTyped;
        Await([this] { return keyUps_ >= keyUpsExpected_; });

        for (int i = 0; i < steps && IsWindow(window_); ++i) {
            const unsigned next = markers_ + 1;
            if (!PostMessageA(window_, kMarker, 0, 0))
                break;
            Await([&] { return markers_ >= next; });
        }
        return IsWindow(window_) && IsWindowVisible(window_);
    }

private:
    static constexpr UINT kMarker = WM_APP + 0x3F00;
    static LRESULT CALLBACK Taken(int code, WPARAM w, LPARAM l) {
        if (code == HC_ACTION && w == PM_REMOVE) {
            const UINT msg = reinterpret_cast<const MSG*>(l)->message;
            if (msg == kMarker)
                ++markers_;
            else if (msg == WM_KEYUP || msg == WM_SYSKEYUP)
                ++keyUps_;
        }
        return CallNextHookEx(nullptr, code, w, l);
    }
    // Bounded (a window that stops answering fails the test, not hangs it).
    template <class F> void Await(F done) {
        for (int i = 0; i < 4000 && !done() && IsWindow(window_); ++i)
            Sleep(5);
    }
    HWND window_;
    HHOOK hook_ = nullptr;
    unsigned keyUpsExpected_ = 0;
    static inline std::atomic<unsigned> markers_{0};
    static inline std::atomic<unsigned> keyUps_{0};
};

// The ways to close a box without pressing one of its buttons: Esc and
// Alt+F4 on the keyboard (to the box, made the foreground window), a close
// message from another program and the system's close command (the close
// box, the system menu, a task list). Each returns the number of keys it
// released (0 for a message), or -1 when it could not be given.
struct CloseRequest {
    const char* name;
    std::function<int(HWND)> send;
};

inline std::vector<CloseRequest> CloseRequests() {
    const auto typed = [](std::vector<INPUT> keys) {
        return [keys](HWND box) {
            SetForegroundWindow(box);
            if (GetForegroundWindow() != box || SendUserInput(keys) != keys.size())
                return -1;
            return static_cast<int>(keys.size() / 2);
        };
    };
    const auto posted = [](UINT msg, WPARAM w) {
        return [msg, w](HWND box) { return PostMessageA(box, msg, w, 0) ? 0 : -1; };
    };
    return {
        {"Esc", typed(KeyStroke(VK_ESCAPE))},
        {"Alt+F4", typed({KeyInput(VK_MENU, true), KeyInput(VK_F4, true), KeyInput(VK_F4, false),
                          KeyInput(VK_MENU, false)})},
        {"close message", posted(WM_CLOSE, 0)},
        {"system close command", posted(WM_SYSCOMMAND, SC_CLOSE)},
    };
}

// Gives a box one close request and lets it run what that queued: 1 when
// the box still shows then, 0 when it ended, -1 when the request could not be
// given.
inline int CloseRequestOutcome(HWND box, const CloseRequest& request) {
    QueueWatch watch(box);
    const int keyUps = request.send(box);
    if (keyUps < 0)
        return -1;
    return watch.Settle(static_cast<unsigned>(keyUps)) ? 1 : 0;
}

// Puts every close request to a box that has to stay (a question of Yes and
// No): each must leave it showing, and its close item must be greyed.
// Returns what was wrong ("" when nothing).
inline std::string RequestCloseInVain(HWND box) {
    for (const CloseRequest& request : CloseRequests()) {
        const int outcome = CloseRequestOutcome(box, request);
        if (outcome < 1)
            return request.name + std::string(outcome ? " could not be given" : " ended the box");
    }
    const UINT close = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND);
    if (close == 0xFFFFFFFF || !(close & MF_GRAYED))
        return "its close item is not greyed";
    return "";
}

// A window named for a report: a message box (texts and buttons alone) by
// its caption and its text; a dialog or another window by its caption.
inline std::string DescribeWindow(HWND w) {
    if (!IsDialog(w))
        return "the window \"" + WindowText(w) + "\"";
    for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") != 0 && lstrcmpiA(cls, "Static") != 0)
            return "the dialog \"" + WindowText(w) + "\"";
    }
    const BoxContents c = ReadMessageBox(w);
    return "the box \"" + c.caption + "\"" + (c.text.empty() ? "" : " (\"" + c.text + "\")");
}

// Looks, once a user has done its last step, for what it leaves open: each
// box and dialog of this process that shows (but those that showed before
// the user began), and the window of the last step, gets a grace from the
// first look that finds it; one that still shows after that is reported once
// and cancelled (PostCancel) at every look, so that the program's thread goes
// on instead of staying in it.
class LeftOpenWatch {
public:
    static constexpr DWORD kGraceMs = 5000;

    LeftOpenWatch(std::string label, std::vector<HWND> before = {}, HWND lastWorked = nullptr)
        : label_(std::move(label)), before_(std::move(before)), lastWorked_(lastWorked) {}

    // One look: the reports of the windows whose grace ran out now.
    std::vector<std::string> Look() {
        std::vector<HWND> open;
        for (HWND w : ProcessDialogs())
            if (std::find(before_.begin(), before_.end(), w) == before_.end())
                open.push_back(w);
        if (lastWorked_ && IsWindow(lastWorked_) && IsWindowVisible(lastWorked_) &&
            std::find(open.begin(), open.end(), lastWorked_) == open.end())
            open.push_back(lastWorked_);
        const DWORD now = GetTickCount();
        std::vector<std::string> reports;
        for (HWND w : open) {
            Seen& seen = seen_.try_emplace(w, Seen{now, false}).first->second;
            if (now - seen.since < kGraceMs)
                continue;
            if (!seen.reported) {
                reports.push_back(label_ + ": " + DescribeWindow(w) + " still showed " +
                                  std::to_string(kGraceMs) +
                                  " ms after the last step; it was cancelled");
                seen.reported = true;
            }
            PostCancel(w);
        }
        return reports;
    }

private:
    struct Seen {
        DWORD since;
        bool reported;
    };
    std::string label_;
    std::vector<HWND> before_;
    HWND lastWorked_;
    std::map<HWND, Seen> seen_;
};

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
        : steps_(std::move(steps)), timeout_(stepTimeoutMs), before_(ProcessDialogs()),
          thread_([this] { Run(); }) {}
    ~DialogUser() { Join(); }
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    // Waits for the steps; after them the user watches (LeftOpenWatch) until
    // this is called.
    void Join() {
        joining_ = true;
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
        std::string last = "before the first step";
        HWND lastWorked = nullptr;
        for (const Step& step : steps_) {
            last = step.label;
            HWND dialog = AwaitProcessWindow(step.match, timeout_, step.className);
            lastWorked = dialog;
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
        LeftOpenWatch watch(last, before_, lastWorked);
        while (!joining_) {
            for (std::string& report : watch.Look())
                errors_.push_back(std::move(report));
            Sleep(20);
        }
    }

    std::vector<Step> steps_;
    DWORD timeout_;
    std::vector<HWND> before_; // the boxes and dialogs that showed before it began
    std::vector<std::string> errors_;
    std::atomic<bool> joining_{false};
    std::thread thread_;
};

// Runs tick on the thread that makes this, every 10 ms while it lives, in
// whatever message loop the thread runs then (its own, a box's or a modal
// form's): a thread timer, which only a running loop dispatches.
class ThreadTicker {
public:
    explicit ThreadTicker(std::function<void()> tick) : tick_(std::move(tick)) {
        timer_ = SetTimer(nullptr, 0, 10, Tick);
        Tickers()[timer_] = this;
    }
    ~ThreadTicker() {
        KillTimer(nullptr, timer_);
        Tickers().erase(timer_);
    }
    ThreadTicker(const ThreadTicker&) = delete;
    ThreadTicker& operator=(const ThreadTicker&) = delete;

private:
    static std::map<UINT_PTR, ThreadTicker*>& Tickers() {
        thread_local std::map<UINT_PTR, ThreadTicker*> tickers;
        return tickers;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        const auto it = Tickers().find(id);
        if (it != Tickers().end())
            it->second->tick_();
    }
    std::function<void()> tick_;
    UINT_PTR timer_ = 0;
};

// Plays a user at the next box that this thread shows, from inside the box's
// own message loop on this thread (a thread timer, which only a running loop
// dispatches), for a test that acts while the box holds the thread. Made
// just before the call that shows the box: it looks again every 10 ms, and
// once a box of this process shows, act works it there and ends with the
// press that closes it. A box that has not shown within a few seconds is an
// error, and any box that shows after that is cancelled; so is, as an error,
// a box still open a few seconds after act (LeftOpenWatch): the thread never
// stays in it.
class InsideBoxUser {
public:
    InsideBoxUser(std::string label, std::function<void(HWND)> act)
        : label_(std::move(label)), act_(std::move(act)), start_(GetTickCount()) {}

    // What went wrong ("" once the box came, was worked and closed).
    std::string error() const {
        std::string error;
        if (state_ == kWaiting || state_ == kLate)
            error = label_ + ": no box showed" +
                    (state_ == kLate ? " within " + std::to_string(kTimeoutMs) + " ms" : "");
        for (const std::string& report : leftOpen_)
            error += (error.empty() ? "" : "; ") + report;
        return error;
    }

private:
    static constexpr DWORD kTimeoutMs = 5000;
    enum State { kWaiting, kActing, kWorked, kLate };

    void Tick() {
        if (state_ == kWaiting) {
            if (HWND box = FindProcessWindow([](HWND) { return true; })) {
                state_ = kActing; // first: act may run the loop, and this, again
                act_(box);
                watch_ = std::make_unique<LeftOpenWatch>(label_, std::vector<HWND>{}, box);
                state_ = kWorked;
            } else if (GetTickCount() - start_ > kTimeoutMs) {
                state_ = kLate;
            }
        }
        if (state_ == kWorked)
            for (std::string& report : watch_->Look())
                leftOpen_.push_back(std::move(report));
        if (state_ == kLate)
            PostCancelToProcessDialogs();
    }

    std::string label_;
    std::function<void(HWND)> act_;
    DWORD start_;
    State state_ = kWaiting;
    std::unique_ptr<LeftOpenWatch> watch_; // once act is done
    std::vector<std::string> leftOpen_;
    ThreadTicker ticker_{[this] { Tick(); }}; // last: it starts once the rest is set
};

} // namespace testsupport
