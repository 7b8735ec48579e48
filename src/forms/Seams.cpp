#include "forms/Seams.h"

#include "forms/Dialogs.h"
#include "forms/Forms.h"

#include <shellapi.h>

namespace forms {

namespace {
// A question with Yes and No and no Cancel gets one of its two answers and
// nothing else, as the system's box gives on Windows: Esc, Alt+F4, the close
// box and a close message from outside do nothing there. The box of Wine ends
// on each of them with IDCANCEL, which a question would take for an answer.
// So the box's window is subclassed as it is made (a hook of the calling
// thread for the time of the call): the cancel command, the close message and
// the system's close command are swallowed, and the close item of its system
// menu is greyed, which greys the close box too and makes the window
// manager's close go unheard. A box with a Cancel button, and a box with OK
// alone (whose one answer a close gives as well), keep their close.
bool IsQuestionWithoutCancel(UINT flags) {
    return (flags & MB_TYPEMASK) == MB_YESNO;
}

const char kBoxProcProperty[] = "QuillonBoxProc";

LRESULT CALLBACK QuestionBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    const auto inherited = reinterpret_cast<WNDPROC>(GetPropA(h, kBoxProcProperty));
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(w) == IDCANCEL)
            return 0;
        break;
    case WM_CLOSE:
        return 0;
    case WM_SYSCOMMAND:
        if ((w & 0xFFF0) == SC_CLOSE)
            return 0;
        break;
    case WM_INITDIALOG: {
        const LRESULT r = CallWindowProcW(inherited, h, msg, w, l);
        EnableMenuItem(GetSystemMenu(h, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        return r;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inherited));
        RemovePropA(h, kBoxProcProperty);
        break;
    default:
        break;
    }
    return CallWindowProcW(inherited, h, msg, w, l);
}

// The question box being made on this thread: the first dialog window that
// the call makes. A box that opens while another one shows (nested) has a
// watch of its own; the outer one has found its box already.
struct TBoxWatch {
    bool found = false;
};
thread_local TBoxWatch* t_boxWatch = nullptr;

LRESULT CALLBACK BoxWatchProc(int code, WPARAM w, LPARAM l) {
    TBoxWatch* watch = t_boxWatch;
    if (code == HCBT_CREATEWND && watch && !watch->found) {
        const auto h = reinterpret_cast<HWND>(w);
        if (HasWindowClass(h, "#32770")) {
            watch->found = true;
            SetPropA(h, kBoxProcProperty,
                     reinterpret_cast<HANDLE>(GetWindowLongPtrW(h, GWLP_WNDPROC)));
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QuestionBoxProc));
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

int SystemMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    if (!IsQuestionWithoutCancel(flags))
        return ::MessageBoxA(owner, text, caption, flags);
    TBoxWatch watch;
    TBoxWatch* const outer = t_boxWatch;
    t_boxWatch = &watch;
    const HHOOK hook = SetWindowsHookExA(WH_CBT, BoxWatchProc, nullptr, GetCurrentThreadId());
    const int answer = ::MessageBoxA(owner, text, caption, flags);
    if (hook)
        UnhookWindowsHookEx(hook);
    t_boxWatch = outer;
    // Anything but Yes (a cancel that still came through because the box
    // could not be watched, or a box that failed: 0 on Windows, -1 under
    // Wine) is the answer that changes nothing: No.
    return answer == IDYES ? IDYES : IDNO;
}

// The answer of a box that cannot show or give its own: the one that changes
// nothing.
int SafeAnswer(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

TSeams MakeSystemSeams() {
    TSeams s;
    s.MessageBox = [](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
        return RunTaskModal(
            [&] { return SystemMessageBox(owner, text.c_str(), caption.c_str(), flags); },
            SafeAnswer(flags));
    };
    s.ModalLoop = nullptr;
    s.ExecuteDialog = [](TCommonDialog& d) {
        return RunTaskModal([&] { return d.ExecuteSystem() ? 1 : 0; }, 0) != 0;
    };
    s.ShellExecute = [](HWND owner, const std::string& verb, const std::string& file,
                        const std::string& params, const std::string& dir, int show) {
        return reinterpret_cast<INT_PTR>(::ShellExecuteA(
            owner, verb.empty() ? nullptr : verb.c_str(), file.c_str(),
            params.empty() ? nullptr : params.c_str(), dir.empty() ? nullptr : dir.c_str(), show));
    };
    s.WinHelp = [](HWND owner, const std::string& file, UINT cmd, ULONG_PTR data) {
        return ::WinHelpA(owner, file.c_str(), cmd, data) != FALSE;
    };
    s.MessageBeep = [](UINT type) { ::MessageBeep(type); };
    s.TickCount = [] { return ::GetTickCount(); };
    s.Sleep = [](DWORD ms) { ::Sleep(ms); };
    return s;
}
} // namespace

const TSeams& SystemSeams() {
    static const TSeams s = MakeSystemSeams();
    return s;
}

TSeams& Seams() {
    static TSeams s = SystemSeams();
    return s;
}

} // namespace forms
