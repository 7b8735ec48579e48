#include "forms/ModalRuns.h"

#include "forms/Forms.h"

#include <algorithm>
#include <map>

namespace forms {

namespace {
// To the application window: run a box or dialog of another thread here.
constexpr UINT CM_RUNTASKMODAL = CM_BASE + 34;
// To the application window: the user came back to the program.
constexpr UINT CM_COMEBACK = CM_BASE + 35;
// To the application window: the running box or modal form takes the keys.
constexpr UINT CM_RUNKEYS = CM_BASE + 36;
// The application window's timer that looks where the activation went.
constexpr UINT_PTR kActivationTimer = 0x5143;

bool IsTopMostNow(HWND h) {
    return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void SetTopMost(HWND h, bool on) {
    constexpr UINT kOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(h, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kOrderOnly);
    if (on || !IsTopMostNow(h))
        return;
    // Wine keeps an owned window just above its owner, and when it lies there
    // already it stays where it is, topmost (the viewer's bar on the viewer):
    // it is made ordinary with its owner set aside for the move.
    if (const HWND owner = GetWindow(h, GW_OWNER)) {
        SetWindowLongPtrA(h, GWLP_HWNDPARENT, 0);
        SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, kOrderOnly);
        SetWindowLongPtrA(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    }
}

void Remove(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

bool Contains(const std::vector<HWND>& list, HWND h) {
    return std::find(list.begin(), list.end(), h) != list.end();
}

// A box of another thread that the main thread runs for it. Two own it: the
// asking thread, which waits for the answer, and the main thread, which runs
// it; the first answer given stands.
struct THandOver {
    std::function<int()> run;
    int refused = 0;
    DWORD thread = 0;
    HANDLE done = nullptr;
    volatile LONG answered = 0;
    int result = 0;
    volatile LONG owners = 2;
};

void Answer(THandOver* c, int result) {
    if (InterlockedCompareExchange(&c->answered, 1, 0) == 0) {
        c->result = result;
        SetEvent(c->done);
    }
}

void Release(THandOver* c) {
    if (InterlockedDecrement(&c->owners) == 0) {
        CloseHandle(c->done);
        delete c;
    }
}

// Set while the session's end runs (TSessionEnd): every thread's wait for a
// box ends.
HANDLE SessionEndEvent() {
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// The top-level windows of the calling thread, top first.
std::vector<HWND> ThreadWindowsInOrder() {
    std::vector<HWND> list;
    const DWORD self = GetCurrentThreadId();
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindowThreadProcessId(h, nullptr) == self)
            list.push_back(h);
    return list;
}
} // namespace

// What these rules keep, on the main thread.
struct TModalRunsState {
    // The modal runs, outermost first.
    std::vector<TModalRun*> runs;
    // The boxes of other threads being run, for ReleaseHandOversOf.
    std::vector<THandOver*> serving;
    // The windows that ask to be on top (the stay-on-top forms).
    std::vector<HWND> asking;
    // How many modal runs hold each window lowered.
    std::map<HWND, int> lowered;
    // The asking windows' order, top first, when the program lost the
    // activation: they get it back when the user comes back.
    std::vector<HWND> order;
    bool inUse = true;
    // The program shows a window by itself (TProgramShows), or made a box
    // or modal form while another program is in use: its activation is the
    // program's doing, not the user's coming back.
    int programShows = 0;
    HWND madeAway = nullptr;
    HHOOK runHook = nullptr;
    int runHookUsers = 0;
    HHOOK mouseHook = nullptr;
    HHOOK keyHook = nullptr;

    static TModalRunsState& Get() {
        static TModalRunsState state;
        return state;
    }

    bool Running(HWND h) const {
        for (const TModalRun* r : runs)
            if (r->window_ == h || Contains(r->boxes_, h))
                return true;
        return false;
    }
    bool Lowered(HWND h) const {
        auto it = lowered.find(h);
        return it != lowered.end() && it->second > 0;
    }
    bool Wants(HWND h) const {
        return inUse && !Lowered(h) && (Contains(asking, h) || Running(h));
    }
    // Makes the window topmost or not as it should be now; forward brings
    // one that should be on top to the top of the topmost windows.
    void Place(HWND h, bool forward = false) const {
        if (!h || !IsWindow(h))
            return;
        const bool wants = Wants(h);
        if (wants && (forward || !IsTopMostNow(h)))
            SetTopMost(h, true);
        else if (!wants && IsTopMostNow(h))
            SetTopMost(h, false);
    }
    // The run's windows, the outermost run's first.
    std::vector<HWND> RunningWindows() const {
        std::vector<HWND> list;
        for (const TModalRun* r : runs) {
            if (r->window_)
                list.push_back(r->window_);
            list.insert(list.end(), r->boxes_.begin(), r->boxes_.end());
        }
        return list;
    }

    // A system box or dialog was made: the innermost run's.
    void BoxMade(HWND h) {
        TModalRun* run = runs.back();
        run->boxes_.push_back(h);
        if (!inUse)
            madeAway = h;
        Place(h);
        if (run->ended_) // the run ended before its box showed
            EndDialog(h, IDCANCEL);
    }
    void BoxGone(HWND h) {
        for (TModalRun* r : runs)
            Remove(r->boxes_, h);
        if (h == madeAway)
            madeAway = nullptr;
    }
    static void ForThread(TModalRun& run, DWORD thread) { run.forThread_ = thread; }
    void EndRunsOf(DWORD thread) {
        const std::vector<TModalRun*> copy = runs;
        for (auto it = copy.rbegin(); it != copy.rend(); ++it)
            if (thread == 0 || (*it)->forThread_ == thread)
                EndRun(*it);
    }

    int activationChecks = 0;
    // The program lost the activation: to another program (then none of its
    // windows is topmost), or to no window because its last shown window
    // went, which changes nothing. The other program's window may take a
    // moment to become the foreground window, and one that Wine does not
    // manage (another program of the display) never does: no foreground
    // window for a while while the program shows windows is another program.
    void CheckActivation(HWND app) {
        const HWND fg = GetForegroundWindow();
        const bool last = --activationChecks <= 0;
        if (fg || last)
            KillTimer(app, kActivationTimer);
        DWORD process = 0;
        if (fg)
            GetWindowThreadProcessId(fg, &process);
        if (fg ? process != GetCurrentProcessId() : last && ShowsAWindow())
            LoseActivation();
    }
    static bool ShowsAWindow() {
        for (HWND h : ThreadWindowsInOrder())
            if (IsWindowVisible(h))
                return true;
        return false;
    }
    void LoseActivation();
    void ComeBack();
    void GiveKeysToRun();
    void WatchForReturn(bool on);
    void EndRun(TModalRun* run);
};

namespace {
// The window of another program that has the activation, if the system knows
// one: the program's windows go under it.
HWND OtherProgramsWindow() {
    const HWND fg = GetForegroundWindow();
    if (!fg || fg == GetDesktopWindow() || !IsWindowVisible(fg) || GetAncestor(fg, GA_ROOT) != fg)
        return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(fg, &process);
    return process == GetCurrentProcessId() ? nullptr : fg;
}

// The user clicks or types in a window of the program while another program
// is the one in use: the user came back.
LRESULT CALLBACK ReturnMouseProc(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) {
        switch (w) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            if (HWND app = Application->ExistingHandle())
                PostMessageA(app, CM_COMEBACK, 0, 0);
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

LRESULT CALLBACK ReturnKeyProc(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && !(l & 0x80000000))
        if (HWND app = Application->ExistingHandle())
            PostMessageA(app, CM_COMEBACK, 0, 0);
    return CallNextHookEx(nullptr, code, w, l);
}
} // namespace

void TModalRunsState::WatchForReturn(bool on) {
    if (on && !mouseHook) {
        mouseHook = SetWindowsHookExA(WH_MOUSE, ReturnMouseProc, nullptr, GetCurrentThreadId());
        keyHook = SetWindowsHookExA(WH_KEYBOARD, ReturnKeyProc, nullptr, GetCurrentThreadId());
    } else if (!on) {
        if (mouseHook)
            UnhookWindowsHookEx(mouseHook);
        if (keyHook)
            UnhookWindowsHookEx(keyHook);
        mouseHook = keyHook = nullptr;
    }
}

void TModalRunsState::LoseActivation() {
    inUse = false;
    Application->CancelHint();
    const std::vector<HWND> ours = ThreadWindowsInOrder();
    order.clear();
    for (HWND h : ours)
        if (Contains(asking, h))
            order.push_back(h);
    // Lowest first: the system keeps an owned window above its owner by
    // putting it just above the owner, topmost again when the window there is
    // topmost; from the bottom up the window there is never topmost.
    for (auto it = ours.rbegin(); it != ours.rend(); ++it)
        if (IsTopMostNow(*it))
            SetTopMost(*it, false);
    // They, and the windows that would be on top but for a modal run, go
    // under the other program's window when the system knows it (a window of
    // the display that Wine does not manage it does not), in their order.
    HWND after = OtherProgramsWindow();
    if (after && !IsTopMostNow(after))
        for (HWND h : ThreadWindowsInOrder())
            if (IsWindowVisible(h) && (Contains(asking, h) || Running(h))) {
                SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                after = h;
            }
    WatchForReturn(true);
}

void TModalRunsState::ComeBack() {
    WatchForReturn(false);
    if (inUse)
        return;
    inUse = true;
    // The stay-on-top windows, lowest first, in the order they had; one that
    // asked since then above them; the running boxes and modal forms on top,
    // the innermost highest.
    std::vector<HWND> back = asking;
    const auto rank = [&](HWND h) {
        auto it = std::find(order.begin(), order.end(), h);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    };
    std::stable_sort(back.begin(), back.end(),
                     [&](HWND a, HWND b) { return rank(a) > rank(b); });
    for (HWND h : back)
        if (!Running(h))
            Place(h, true);
    for (HWND h : RunningWindows())
        Place(h, true);
    if (!runs.empty())
        if (HWND app = Application->ExistingHandle())
            PostMessageA(app, CM_RUNKEYS, 0, 0);
}

void TModalRunsState::GiveKeysToRun() {
    if (!inUse)
        return;
    const std::vector<HWND> running = RunningWindows();
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (IsWindow(*it) && IsWindowVisible(*it) && IsWindowEnabled(*it)) {
            if (GetActiveWindow() != *it)
                SetForegroundWindow(*it);
            return;
        }
}

void TModalRunsState::EndRun(TModalRun* run) {
    if (run->ended_)
        return;
    run->ended_ = true;
    for (HWND h : run->boxes_)
        if (IsWindow(h))
            EndDialog(h, IDCANCEL);
    if (run->end_)
        GuardedCall(run->end_);
}

// ---------------------------------------------------------------------------
// Holds

namespace {
struct THoldState {
    int count = 0;
    bool enabledAfter = true; // the state the window gets when the last hold ends
};
std::map<HWND, THoldState>& HoldStates() {
    static std::map<HWND, THoldState> states;
    return states;
}
} // namespace

void TDisabledHolds::Hold(HWND h) {
    if (!h || !IsWindow(h) || Holds(h))
        return;
    THoldState& state = HoldStates()[h];
    if (state.count++ == 0)
        state.enabledAfter = IsWindowEnabled(h) != FALSE;
    // Also when held already: whatever enabled it behind the holds' back (a
    // system dialog that ended) is undone.
    EnableWindow(h, FALSE);
    held_.push_back(h);
}

void TDisabledHolds::ReleaseAll() {
    std::vector<HWND> held;
    held.swap(held_);
    for (HWND h : held) {
        auto it = HoldStates().find(h);
        if (it == HoldStates().end())
            continue;
        if (--it->second.count > 0) {
            // Still held: Wine's EndDialog enables a box's owner whatever
            // held it.
            if (IsWindow(h) && IsWindowEnabled(h))
                EnableWindow(h, FALSE);
            continue;
        }
        const bool enable = it->second.enabledAfter;
        HoldStates().erase(it);
        if (IsWindow(h))
            EnableWindow(h, enable ? TRUE : FALSE);
    }
}

bool TDisabledHolds::Holds(HWND h) const {
    return Contains(held_, h);
}

bool SetStateAfterHolds(HWND h, bool enabled) {
    auto it = HoldStates().find(h);
    if (!h || it == HoldStates().end())
        return false;
    it->second.enabledAfter = enabled;
    return true;
}

bool HasWindowClass(HWND h, const char* name) {
    char cls[64] = {};
    return GetClassNameA(h, cls, sizeof cls) && lstrcmpA(cls, name) == 0;
}

// ---------------------------------------------------------------------------
// Topmost order

void TTopMostOrder::Ask(HWND h, bool ask) {
    if (!h)
        return;
    auto& s = TModalRunsState::Get();
    Remove(s.asking, h);
    if (ask)
        s.asking.push_back(h);
    else
        s.lowered.erase(h);
    s.Place(h);
}

void TTopMostOrder::BringForward(HWND h) {
    auto& s = TModalRunsState::Get();
    if (s.Wants(h))
        s.Place(h, true);
}

bool TTopMostOrder::ProgramInUse() {
    return TModalRunsState::Get().inUse;
}

TProgramShows::TProgramShows() {
    ++TModalRunsState::Get().programShows;
}

TProgramShows::~TProgramShows() {
    --TModalRunsState::Get().programShows;
}

// ---------------------------------------------------------------------------
// Full-screen windows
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

namespace {
// Before a modal run: the calling thread's full-screen windows step aside.
// Runs nest; each call is paired with one ReturnFullScreen.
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

// After it: the windows of the matching StepAsideFullScreen go back where
// they were, maximised again if they were (one the program moved meanwhile
// stays where it is).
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
} // namespace

// ---------------------------------------------------------------------------
// Modal runs

namespace {
BOOL CALLBACK HideMenuPopup(HWND h, LPARAM) {
    if (HasWindowClass(h, "#32768") && IsWindowVisible(h))
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Ends an open menu of the calling thread and the mouse capture, so that a
// window shown next takes the clicks.
void EndMenuAndCapture() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE)) {
        // A menu of this thread is open: what opens now runs inside the
        // menu's loop (a sent message, a timer it dispatched). The loop ends
        // when it runs again; until then its popups would stay up and its
        // capture would take every click, and Wine refuses to release a
        // menu's capture (ReleaseCapture) while the menu lasts. Under Wine,
        // setting the menu of the window that holds the capture (its own
        // menu again) releases it.
        EndMenu();
        EnumThreadWindows(GetCurrentThreadId(), HideMenuPopup, 0);
        if (HWND cap = GetCapture())
            SetMenu(cap, GetMenu(cap));
    }
    if (HWND cap = GetCapture())
        SendMessageA(cap, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
}
} // namespace

TTaskWindows::TTaskWindows(HWND except) : except_(except) {
    EndMenuAndCapture();
    StepAsideFullScreen();
    EnumThreadWindows(GetCurrentThreadId(), DisableProc, reinterpret_cast<LPARAM>(this));
    // Lowest first, each to the top of the windows that are not topmost: they
    // keep their order among themselves, above the program's other windows.
    auto& s = TModalRunsState::Get();
    for (auto it = lowered_.rbegin(); it != lowered_.rend(); ++it) {
        ++s.lowered[*it];
        if (IsTopMostNow(*it))
            SetTopMost(*it, false);
    }
}

BOOL CALLBACK TTaskWindows::DisableProc(HWND h, LPARAM l) {
    auto* t = reinterpret_cast<TTaskWindows*>(l);
    if (!IsWindowVisible(h))
        return TRUE;
    // On top, or on top once the user comes back to the program.
    const auto& s = TModalRunsState::Get();
    if (IsTopMostNow(h) || Contains(s.asking, h) || s.Running(h))
        t->lowered_.push_back(h);
    if (h != t->except_)
        t->holds_.Hold(h);
    return TRUE;
}

TTaskWindows::~TTaskWindows() {
    Enable();
    RestoreTopMost();
    ReturnFullScreen();
}

void TTaskWindows::Enable() {
    holds_.ReleaseAll();
}

void TTaskWindows::RestoreTopMost() {
    // Lowest first again, so that they keep the order they had on top; one
    // put back on top meanwhile keeps its place.
    auto& s = TModalRunsState::Get();
    for (auto it = lowered_.rbegin(); it != lowered_.rend(); ++it) {
        auto l = s.lowered.find(*it);
        if (l != s.lowered.end() && --l->second <= 0)
            s.lowered.erase(l);
        s.Place(*it);
    }
    lowered_.clear();
}

namespace {
// The system's boxes and dialogs (class #32770, not a page inside another)
// made on this thread while a modal run lasts are the innermost run's: they
// are on top while it runs and the program is in use. A window manager that
// keeps a program's new window from taking the focus stacks it just above its
// owner, under the program's other windows (the stay-on-top ones, lowered
// meanwhile, among them), and a click on one of those raises it over the box;
// a topmost box stays above every window that is not, wherever it opens.
// The box's own showing activates it; that is the program's doing, not the
// user's coming back.
LRESULT CALLBACK RunWindowsProc(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) {
        const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(l);
        auto& s = TModalRunsState::Get();
        switch (cwp->message) {
        case WM_INITDIALOG:
            if (!s.runs.empty() && !(GetWindowLongA(cwp->hwnd, GWL_STYLE) & WS_CHILD) &&
                HasWindowClass(cwp->hwnd, "#32770"))
                s.BoxMade(cwp->hwnd);
            break;
        case WM_NCDESTROY:
            s.BoxGone(cwp->hwnd);
            break;
        default:
            break;
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}
} // namespace

TModalRun::TModalRun(HWND window, std::function<void()> end)
    : window_(window), end_(std::move(end)) {
    auto& s = TModalRunsState::Get();
    s.runs.push_back(this);
    if (s.runHookUsers++ == 0)
        s.runHook = SetWindowsHookExA(WH_CALLWNDPROC, RunWindowsProc, nullptr, GetCurrentThreadId());
    if (!s.inUse)
        s.madeAway = window_;
    s.Place(window_);
    if (SessionEnding())
        s.EndRun(this);
}

void TModalRun::Finish() {
    if (finished_)
        return;
    finished_ = true;
    auto& s = TModalRunsState::Get();
    s.runs.erase(std::remove(s.runs.begin(), s.runs.end(), this), s.runs.end());
    if (--s.runHookUsers == 0 && s.runHook) {
        UnhookWindowsHookEx(s.runHook);
        s.runHook = nullptr;
    }
    s.Place(window_);
    boxes_.clear();
}

namespace {
int RunTaskModalHere(const std::function<int()>& run, int refused, DWORD forThread) {
    if (SessionEnding())
        return refused;
    const HWND previous = GetActiveWindow();
    int result;
    {
        // The owner is held too: Wine's EndDialog enables it whatever held
        // it, and the holds then disable it again while another lives.
        TTaskWindows tasks(nullptr);
        TModalRun modal(nullptr, nullptr);
        TModalRunsState::ForThread(modal, forThread);
        result = run();
        if (modal.Ended())
            result = refused;
    }
    // The keys go back to the window that had them: the system gives the
    // activation to the box's owner (another window than the one the user
    // worked in), or keeps it with the hidden application window, where no
    // key reaches a shown one.
    // While another program is in use they stay there: the user has them.
    const HWND now = GetActiveWindow();
    if (now != previous && previous && IsWindow(previous) && IsWindowVisible(previous) &&
        IsWindowEnabled(previous) && TTopMostOrder::ProgramInUse())
        SetActiveWindow(previous);
    return result;
}

void ServeHandOver(THandOver* c) {
    auto& s = TModalRunsState::Get();
    if (!c->answered && !SessionEnding()) {
        s.serving.push_back(c);
        int result = c->refused;
        GuardedCall([&] { result = RunTaskModalHere(c->run, c->refused, c->thread); });
        s.serving.erase(std::remove(s.serving.begin(), s.serving.end(), c), s.serving.end());
        Answer(c, result);
    }
    Answer(c, c->refused);
    Release(c);
}

// The asking thread's wait: its own sent messages are served meanwhile (the
// main thread may be sending to its windows), and a hand-over whose
// application window went away answers the refused answer.
int AwaitHandOver(THandOver* c, HWND app) {
    const HANDLE waits[] = {c->done, SessionEndEvent()};
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(2, waits, FALSE, 500, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0)
            break;
        if (r == WAIT_OBJECT_0 + 2) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (r == WAIT_TIMEOUT && IsWindow(app))
            continue;
        // The session ends, the application window is gone, or the wait
        // failed: the answer that changes nothing.
        Answer(c, c->refused);
        WaitForSingleObject(c->done, INFINITE);
        break;
    }
    return c->result;
}
} // namespace

int RunTaskModal(const std::function<int()>& run, int refused) {
    if (Application->IsMainThread())
        return RunTaskModalHere(run, refused, 0);
    if (SessionEnding())
        return refused;
    // Another thread (the device's polling thread): the main thread shows it
    // and this one waits for the answer. Without an application window there
    // is no main thread's loop to hand it to.
    const HWND app = Application->ExistingHandle();
    if (!app)
        return run();
    auto* c = new THandOver;
    c->run = run;
    c->refused = refused;
    c->thread = GetCurrentThreadId();
    c->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!c->done) {
        delete c;
        return refused;
    }
    // Served like a sent message (in the main thread's loop, its modal loops
    // and its waits that pump), but this thread does not wait inside the
    // call: it can be given its answer while the box still shows.
    if (!SendNotifyMessageA(app, CM_RUNTASKMODAL, 0, reinterpret_cast<LPARAM>(c))) {
        Release(c);
        Release(c);
        return refused;
    }
    const int result = AwaitHandOver(c, app);
    Release(c);
    return result;
}

TSessionEnd::TSessionEnd() {
    auto& s = TModalRunsState::Get();
    SetEvent(SessionEndEvent());
    for (THandOver* c : s.serving)
        Answer(c, c->refused);
    s.EndRunsOf(0);
}

TSessionEnd::~TSessionEnd() {
    ResetEvent(SessionEndEvent());
}

bool SessionEnding() {
    return WaitForSingleObject(SessionEndEvent(), 0) == WAIT_OBJECT_0;
}

void ReleaseHandOversOf(DWORD thread) {
    if (!Application->IsMainThread())
        return;
    auto& s = TModalRunsState::Get();
    for (THandOver* c : s.serving)
        if (c->thread == thread)
            Answer(c, c->refused);
    if (thread)
        s.EndRunsOf(thread);
}

bool ModalRunsAppMessage(HWND app, UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    auto& s = TModalRunsState::Get();
    switch (msg) {
    case WM_ACTIVATEAPP:
        if (!w) {
            // Looked at once the activation has moved: the system may name
            // no foreground window until the other program's thread has
            // taken it.
            KillTimer(app, kActivationTimer);
            s.activationChecks = 4;
            SetTimer(app, kActivationTimer, 50, nullptr);
        } else {
            KillTimer(app, kActivationTimer);
            if (s.inUse) {
                // Nothing was lost.
            } else if (s.programShows > 0 || GetActiveWindow() == s.madeAway) {
                // Activated by the program's own showing of a window while
                // another program is in use: the user has not come back.
                s.madeAway = nullptr;
            } else {
                s.ComeBack();
            }
        }
        result = 0;
        return true;
    case WM_TIMER:
        if (w != kActivationTimer)
            return false;
        s.CheckActivation(app);
        result = 0;
        return true;
    case CM_COMEBACK:
        s.ComeBack();
        result = 0;
        return true;
    case CM_RUNKEYS:
        s.GiveKeysToRun();
        result = 0;
        return true;
    case CM_RUNTASKMODAL:
        ServeHandOver(reinterpret_cast<THandOver*>(l));
        result = 0;
        return true;
    default:
        return false;
    }
}

HWND OwnerFor(const TComponent* asker) {
    for (const TComponent* c = asker; c; c = c->Owner())
        if (auto* w = dynamic_cast<const TWinControl*>(c))
            if (w->HandleAllocated())
                if (HWND root = GetAncestor(w->Handle(), GA_ROOT))
                    if (TWinControl::FindControl(root))
                        return root;
    if (TForm* main = Application->MainForm())
        if (main->HandleAllocated())
            return main->Handle();
    return Application->Handle();
}

} // namespace forms
