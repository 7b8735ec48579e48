/*
 * Starts WYQ_Kivu.exe as a child process, passing the fake MAPI32.DLL its log path through the
 * inherited environment, then polls the child's top-level windows. While it waits for a condition,
 * a dialog or the child's exit, it presses OK on each message box. WaitUntil is the loop the other
 * waits share: every 20 ms round it answers boxes before it checks, so a box that blocks the child
 * never stalls a wait. Helpers read the CRLF log the fake writes and pick out call names and
 * attachment paths. Others read and clear the senders' count in the registry and read controls of
 * the child's dialogs.
 */
#include "SenderProcess.h"

#include "DialogUser.h"
#include "TestSupport.h"
#include "mailsend/MailSendApp.h"

#include <cstdio>
#include <sstream>

namespace mailtest {

std::string SenderFolder(const std::string& name) {
    return testsupport::ExeDir() + "\\" + name;
}

// Removing a variable (nullptr value) on destruction means a value it had before this object is
// gone afterwards, not restored. A name given twice is simply removed twice.
ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> vars) {
    for (auto& [name, value] : vars) {
        SetEnvironmentVariableA(name, value.c_str());
        names_.push_back(name);
    }
}

ScopedEnv::~ScopedEnv() {
    for (auto& name : names_)
        SetEnvironmentVariableA(name.c_str(), nullptr);
}

SenderProcess::SenderProcess(const std::string& folder, const std::string& arguments,
                             const std::string& cwd, const std::string& log) {
    // The variable exists only around CreateProcessA: the child copies the environment when it is
    // created (lpEnvironment null), and later processes started from here do not inherit it.
    SetEnvironmentVariableA("FAKEMAPI_LOG", log.c_str());
    // Only the program path is quoted, so a folder with spaces works; callers quote their own
    // arguments.
    std::string cmd = "\"" + folder + "\\WYQ_Kivu.exe\"";
    if (!arguments.empty())
        cmd += " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // CreateProcessA needs a writable command line, hence data(). On failure pi_ is zeroed so
    // Started() is false and Wait and the destructor see no handle. An empty cwd lets the child
    // inherit this process's working folder.
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi_))
        pi_ = {};
    SetEnvironmentVariableA("FAKEMAPI_LOG", nullptr);
}

SenderProcess::~SenderProcess() {
    if (!pi_.hProcess)
        return;
    // A child still running is killed with exit code 99 and awaited for up to 10 s, so the handles
    // are closed only after it ended.
    if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

namespace {

bool IsDialogClass(HWND hwnd) {
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    return std::string(cls) == "#32770";
}

// A message box: a dialog whose text control has the id 0xFFFF.
bool IsMessageBox(HWND hwnd) {
    // Excluding the control 1006 keeps the compose dialog, which WaitDialog looks for by default,
    // from being answered as a box.
    return IsDialogClass(hwnd) && GetDlgItem(hwnd, 0xFFFF) != nullptr &&
           GetDlgItem(hwnd, 1006) == nullptr;
}

} // namespace

// A box is remembered in answered_ because the posted IDOK may not have closed it by the next
// round; without that its text would be recorded twice. The text is read before the press.
void SenderProcess::AnswerBoxes() {
    for (HWND h : testsupport::TopLevelWindows(pi_.dwProcessId)) {
        if (!IsWindowVisible(h) || !IsMessageBox(h) || answered_.count(h))
            continue;
        wchar_t text[1024] = {};
        GetDlgItemTextW(h, 0xFFFF, text, 1024);
        boxes_.push_back(text);
        answered_.insert(h);
        // Posted, not sent, so a box whose thread does not answer cannot block the test.
        PostMessageW(h, WM_COMMAND, IDOK, 0);
    }
}

// The unsigned tick difference stays right across a GetTickCount wrap. done is checked at least
// once, even with a zero limit.
bool SenderProcess::WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        AnswerBoxes();
        if (done())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
}

HWND SenderProcess::WaitDialog(int controlId, DWORD timeoutMs) {
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            for (HWND h : testsupport::TopLevelWindows(pi_.dwProcessId))
                if (IsWindowVisible(h) && IsDialogClass(h) && GetDlgItem(h, controlId)) {
                    dialog = h;
                    return true;
                }
            // Ending on the child's exit keeps a sender that quits early from costing the whole
            // time limit; dialog then stays null.
            return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
    return dialog;
}

bool SenderProcess::WaitWindowOfClass(const char* className, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            for (HWND h : testsupport::TopLevelWindows(pi_.dwProcessId)) {
                char cls[64] = {};
                GetClassNameA(h, cls, sizeof cls);
                if (std::string(cls) == className)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// The query goes out with wParam 0; the end carries TRUE only when `ending` and every window
// agreed. Example: two windows, one answers FALSE: WM_ENDSESSION goes out as FALSE, nothing is
// killed, and false is returned. The result ignores `ending`.
bool SenderProcess::EndSession(bool ending, bool kill) {
    using testsupport::SendToProcessWindows;
    const testsupport::WindowAnswers query =
        SendToProcessWindows(pi_.dwProcessId, WM_QUERYENDSESSION, 0);
    const bool ends = ending && query.agreed;
    const testsupport::WindowAnswers end =
        SendToProcessWindows(pi_.dwProcessId, WM_ENDSESSION, ends);
    // WAIT_TIMEOUT on a zero wait means the child still runs.
    if (ends && kill && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, 10000);
    }
    return query.sent > 0 && query.pending == 0 && end.pending == 0 && query.agreed;
}

// 98: never started; 99: still running after WaitUntil's default 60 s, then killed; 97: the exit
// code could not be read.
DWORD SenderProcess::Wait() {
    if (!pi_.hProcess)
        return 98;
    bool ended = WaitUntil([&] { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; });
    if (!ended) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 10000);
        return 99;
    }
    DWORD code = 97;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

DWORD RunSender(const std::string& folder, const std::string& arguments, const std::string& cwd,
                const std::string& log, std::vector<std::wstring>* boxes) {
    SenderProcess p(folder, arguments, cwd, log);
    DWORD code = p.Wait();
    // Copied before p is destroyed, since Boxes() refers into p.
    if (boxes)
        *boxes = p.Boxes();
    return code;
}

// Example: "A\r\nB" gives "A" and "B"; "A\r\n" gives only "A", because b then equals the size. A
// missing file gives no lines.
std::vector<std::string> LogLines(const std::string& log) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!testsupport::ReadFileBytes(log, bytes))
        return lines;
    std::size_t b = 0;
    while (b < bytes.size()) {
        std::size_t e = bytes.find("\r\n", b);
        if (e == std::string::npos)
            e = bytes.size();
        lines.push_back(bytes.substr(b, e - b));
        b = e + 2;
    }
    return lines;
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
    std::vector<std::string> out;
    // A line shorter than the prefix compares unequal; an empty prefix takes every line.
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

std::vector<std::string> RecordedPaths(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    // The path lies between ` path="` (7 characters) and `" name=`. Example: ` file position=3
    // flags=0 path="c:\one.jpg" name=NULL type=NULL` yields c:\one.jpg.
    for (const auto& l : LinesStarting(lines, " file ")) {
        std::size_t b = l.find(" path=\"");
        std::size_t e = l.find("\" name=");
        if (b != std::string::npos && e != std::string::npos)
            paths.push_back(l.substr(b + 7, e - b - 7));
    }
    return paths;
}

long ReadTimes() {
    DWORD v = 0;
    return ReadRegistryDword(mailsend::kCountKey, mailsend::kCountValue, v) ? static_cast<long>(v)
                                                                            : -1;
}

void WriteTimes(DWORD value) {
    WriteRegistryDword(mailsend::kCountKey, mailsend::kCountValue, value);
}

void DeleteTimes() {
    HKEY key;
    // 0 is ERROR_SUCCESS; a missing key or value leaves nothing to do.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, mailsend::kCountKey, 0, KEY_SET_VALUE, &key) == 0) {
        RegDeleteValueA(key, mailsend::kCountValue);
        RegCloseKey(key);
    }
}

std::string ControlText(HWND dialog, int id) {
    wchar_t text[4096] = {};
    // WM_GETTEXT reads a control of another process, which GetWindowText does not. The text is
    // then narrowed to the ANSI code page; a missing control gives "".
    SendMessageW(GetDlgItem(dialog, id), WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text));
    char narrow[8192] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

std::vector<std::string> ListEntries(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::string> out;
    LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t text[1024] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        char narrow[2048] = {};
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        out.push_back(narrow);
    }
    return out;
}

// The count is cleared first so every test begins with none. root_ is the temp folder's full path,
// so P() gives absolute names the sender can use from any working folder.
void SenderFixture::MakeFiles(std::initializer_list<const char*> names) {
    DeleteTimes();
    char full[MAX_PATH];
    GetFullPathNameA(dir_.Path().c_str(), MAX_PATH, full, nullptr);
    root_ = full;
    for (const char* name : names) {
        std::string p = P(name);
        // Makes only the file's immediate folder, one level; an existing folder makes this fail
        // harmlessly.
        CreateDirectoryA(p.substr(0, p.rfind('\\')).c_str(), nullptr);
        ASSERT_TRUE(testsupport::WriteFileBytes(p, "picture"));
    }
}

std::vector<std::string> SenderFixture::Calls() const {
    std::vector<std::string> calls;
    // The call name is the word before the first space, e.g. "MAPISendMail" from "MAPISendMail
    // session=0 ...".
    for (const auto& l : LinesStarting(LogLines(Log()), "MAPI"))
        calls.push_back(l.substr(0, l.find(' ')));
    return calls;
}

} // namespace mailtest
