#include "forms/Seams.h"

#include "forms/Dialogs.h"
#include "forms/Forms.h"

#include <shellapi.h>

namespace forms {

namespace {
TSeams MakeSystemSeams() {
    TSeams s;
    s.MessageBox = [](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
        return RunTaskModal(owner, [&] {
            return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
        });
    };
    s.ModalLoop = nullptr;
    s.ExecuteDialog = [](TCommonDialog& d) {
        return RunTaskModal(d.OwnerWindow(), [&] { return d.ExecuteSystem() ? 1 : 0; }) != 0;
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
