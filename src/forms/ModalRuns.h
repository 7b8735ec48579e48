// Modal runs, what holds the program's windows disabled meanwhile, and which
// of its windows are topmost. These rules live here and nowhere else: a modal
// form (TForm::ShowModal), a system box or dialog (RunTaskModal), the progress
// window and the busy state of a window use them; so does the application
// window for the activation of the program and for boxes handed over by other
// threads.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace forms {

class TComponent;

// What holds the program's windows disabled: the progress window, a modal
// form, a system box or dialog, the busy state of a window. Each holder takes
// a hold on a window and gives it back when it ends. The window is disabled
// while any hold on it lives and is enabled again only when the last one
// ends, in whatever order the holders end; then it gets the state it had when
// the first hold came (a window disabled before stays so), or the one the
// program gave it meanwhile (TWinControl::SetEnabled on a held window sets
// that state and leaves the window disabled). Holds are taken and given back
// on the main thread.
class TDisabledHolds {
public:
    TDisabledHolds() = default;
    ~TDisabledHolds() { ReleaseAll(); }
    TDisabledHolds(const TDisabledHolds&) = delete;
    TDisabledHolds& operator=(const TDisabledHolds&) = delete;
    // Takes this holder's hold on the window (one per holder: again, it
    // does nothing).
    void Hold(HWND h);
    void ReleaseAll();
    bool Holds(HWND h) const;

private:
    std::vector<HWND> held_;
};
// Sets the state a held window gets when its last hold ends; false when the
// window is not held (the caller enables or disables it itself).
bool SetStateAfterHolds(HWND h, bool enabled);

// Which of the program's windows are topmost: decided here alone. A window is
// topmost while it asks to be and the program is the one in use. The
// stay-on-top windows ask (TForm's fsStayOnTop: the transport window, the
// viewer's bar, Multi Image, the progress window, About), except while a
// modal run has lowered them (TTaskWindows); a running box, dialog or modal
// form asks while it runs, and comes above them all.
// - When another program takes the activation, none of the program's windows
//   is topmost, so that the other program is in front; they keep their order
//   under it.
// - When the user comes back (the program is activated again, or the user
//   clicks or types in one of its windows), the stay-on-top windows are
//   topmost again in the order they had, and a running box or modal form is
//   above them all and gets the keys.
// - A box or form that the program shows by itself while another program is
//   in use (the end of an export, the session's end) does not make the
//   program the one in use: it stays under the other program until the user
//   comes back.
// Main thread only.
class TTopMostOrder {
public:
    // A window asks to be on top (a stay-on-top form), or no longer.
    static void Ask(HWND h, bool ask);
    // A window that asks was shown or brought forward: it comes to the top of
    // the windows that ask (a progress window that opens over the transport
    // window), while the program is in use.
    static void BringForward(HWND h);
    static bool ProgramInUse();
};

// The program shows one of its windows by itself while this lives (not on
// the user's demand): the activation that the showing brings does not make
// the program the one in use.
class TProgramShows {
public:
    TProgramShows();
    ~TProgramShows();
    TProgramShows(const TProgramShows&) = delete;
    TProgramShows& operator=(const TProgramShows&) = delete;
};

// The program's other windows while one window of it runs modally: every
// shown top-level window of the calling thread but the one given is held
// disabled while this lives (or until Enable), whatever disabled it before.
// Every shown window of the thread that is on top, enabled or not (the one
// given too), is lowered meanwhile: it is not topmost, so that the modal
// window, shown or made after this, comes above it; RestoreTopMost (or the
// end of this) puts it on top again, in the order it had. A window shown on
// top while this lives is left as it is. Runs nest: an inner run lowers only
// what is on top then, and gives back only that. A menu that is open, and the
// mouse capture, end first: the modal window takes the clicks. The
// program's full-screen windows stand aside meanwhile (FullScreenWindow).
class TTaskWindows {
public:
    explicit TTaskWindows(HWND except);
    ~TTaskWindows();
    TTaskWindows(const TTaskWindows&) = delete;
    TTaskWindows& operator=(const TTaskWindows&) = delete;
    void Enable();
    void RestoreTopMost();

private:
    static BOOL CALLBACK DisableProc(HWND h, LPARAM l);
    HWND except_;
    TDisabledHolds holds_;
    // Top first, as the system keeps them.
    std::vector<HWND> lowered_;
};

// Whether the top-level window is full screen for a window manager: shown,
// not minimised, covering its monitor (given back in monitor), and not a
// maximised window with a caption. While a modal run lasts the program's
// full-screen windows stand one pixel below their monitor's top, so that the
// manager stacks the run's box, dialog or form above them (TTaskWindows).
bool FullScreenWindow(HWND h, RECT* monitor = nullptr);

// One modal run of the main thread while it lasts: a modal form (its window
// given) or a system box or dialog (window null: the system's boxes and
// dialogs made on the thread while it runs are its windows). Its windows ask
// to be on top (TTopMostOrder) while it runs. When the session ends, or when
// the main thread waits for the thread the run was handed over by, the run
// ends as its safe answer: end is called (a modal form sets its ModalResult
// to Cancel), its system boxes and dialogs end as Cancel, and Ended() is true.
class TModalRun {
public:
    TModalRun(HWND window, std::function<void()> end);
    ~TModalRun() { Finish(); }
    TModalRun(const TModalRun&) = delete;
    TModalRun& operator=(const TModalRun&) = delete;
    // The run is over (the modal form hid): its window no longer asks.
    void Finish();
    bool Ended() const { return ended_; }

private:
    friend struct TModalRunsState;
    HWND window_;
    std::function<void()> end_;
    std::vector<HWND> boxes_;
    DWORD forThread_ = 0;
    bool ended_ = false;
    bool finished_ = false;
};

// Runs a system box or dialog (run) as the modal forms run, always on the main
// thread. Called on another thread, it hands the run to the main thread and
// waits for it there (the main thread serves it wherever it takes messages:
// its loop, a modal loop or a wait that pumps). The program's shown windows,
// the owner too, are held disabled while it shows, its stay-on-top windows
// are lowered under it meanwhile (TTaskWindows), the box or dialog is topmost
// while it shows and the program is in use (TTopMostOrder), and the window
// that was active gets the activation back afterwards. Returns what run
// returned, or refused (the safe answer: No, Cancel, a dialog not chosen)
// when the box could not show or give its answer: the run threw on the way
// from another thread, the hand-over failed, the session ends, or the main
// thread waits for the asking thread. A run handed over uses what it takes of
// the asker's only until its box shows: the asker may have gone on with the
// refused answer by the time the box ends.
int RunTaskModal(const std::function<int()>& run, int refused);

// The session ends while this lives (the close steps of its end run): every
// modal run ends as its safe answer (TModalRun), every thread waiting for a
// box handed over gets its refused answer at once, and a box asked for
// meanwhile answers so without showing.
class TSessionEnd {
public:
    TSessionEnd();
    ~TSessionEnd();
    TSessionEnd(const TSessionEnd&) = delete;
    TSessionEnd& operator=(const TSessionEnd&) = delete;
};
bool SessionEnding();
// The main thread is about to wait for the thread given (TThread::WaitFor):
// the boxes that thread handed over and that run lower on this stack cannot
// end while it waits, so they end as their safe answer and the thread gets
// its refused answer now.
void ReleaseHandOversOf(DWORD thread);

// The application window's share of these rules: the activation of the
// program (WM_ACTIVATEAPP) and the boxes other threads hand over. True when
// the message was one of these (result set).
bool ModalRunsAppMessage(HWND app, UINT msg, WPARAM w, LPARAM l, LRESULT& result);

// The window a box or dialog asked for by a component belongs to: the form
// the component lies on (its root window), else the main form, else the
// application window; never whichever window happens to be active.
HWND OwnerFor(const TComponent* asker);
// Whether the window is of the window class named.
bool HasWindowClass(HWND h, const char* name);

} // namespace forms
