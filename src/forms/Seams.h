// The library's outward calls that a test must be able to replace: message
// boxes, the loop of a modal form, the common dialogs, the shell, help, beeps
// and the clock used by waits. Production code goes through Seams() only; a
// test installs a script (std::function) that records each call and answers.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace forms {

class TForm;
class TCommonDialog;

struct TSeams {
    // MessageBoxA: owner, text, caption, MB_ flags -> ID of the pressed button.
    // The real box runs as a modal form does: the program's other windows are
    // disabled while it shows, and it comes above its stay-on-top windows
    // (RunTaskModal); so do the real dialogs. A real question box of Yes and
    // No answers Yes or No only: Esc, Alt+F4 and a close request leave it
    // showing (its close box is greyed).
    std::function<int(HWND, const std::string&, const std::string&, UINT)> MessageBox;
    // Runs a modal form that is already shown. The production loop pumps
    // messages until the form's ModalResult is set. A script drives the form
    // (sets controls, clicks buttons, closes it); when it returns without a
    // ModalResult the form is cancelled as if its close box had been used.
    std::function<void(TForm&)> ModalLoop;
    // Shows an open, save or colour dialog; true when the user chose.
    std::function<bool(TCommonDialog&)> ExecuteDialog;
    // ShellExecuteA: owner, verb, file, parameters, folder, show command;
    // returns the HINSTANCE value (> 32 = success).
    std::function<INT_PTR(HWND, const std::string&, const std::string&, const std::string&,
                          const std::string&, int)>
        ShellExecute;
    // WinHelpA: owner, help file, command, data.
    std::function<bool(HWND, const std::string&, UINT, ULONG_PTR)> WinHelp;
    // MessageBeep.
    std::function<void(UINT)> MessageBeep;
    // Millisecond clock and sleep used by the program's waits.
    std::function<DWORD()> TickCount;
    std::function<void(DWORD)> Sleep;
};

// The seams in force (initially the real system calls).
TSeams& Seams();
// The real system calls, for restoring and for scripts that pass a call on.
const TSeams& SystemSeams();

// Installs seams for one scope and restores the previous ones afterwards.
class TSeamScope {
public:
    TSeamScope() : saved_(Seams()) {}
    ~TSeamScope() { Seams() = saved_; }
    TSeamScope(const TSeamScope&) = delete;
    TSeamScope& operator=(const TSeamScope&) = delete;

private:
    TSeams saved_;
};

} // namespace forms
