// Runs the mail sender as its own process beside the fake MAPI32.DLL and
// answers its message boxes the way a user presses OK.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mailtest {

// Folder (beside the test program) holding WYQ_Kivu.exe and, for "send",
// the fake MAPI32.DLL; "nologoff" holds the fake without MAPILogoff;
// "nodll" holds no MAPI32.DLL at all.
std::string SenderFolder(const std::string& name);

// Sets environment variables for the sender processes started while it
// lives (the sender inherits them), and takes them away again.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> vars);
    ~ScopedEnv();

private:
    std::vector<std::string> names_;
};

class SenderProcess {
public:
    // Starts `folder`\WYQ_Kivu.exe with `arguments` in the working folder
    // `cwd`; every MAPI call goes to the log file `log`.
    SenderProcess(const std::string& folder, const std::string& arguments, const std::string& cwd,
                  const std::string& log);
    ~SenderProcess();
    SenderProcess(const SenderProcess&) = delete;
    SenderProcess& operator=(const SenderProcess&) = delete;

    bool Started() const { return pi_.hProcess != nullptr; }
    bool Running() const {
        return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
    }
    // Waits (bounded) for the end, pressing OK on every message box.
    DWORD Wait();
    // Presses OK on the message boxes that show now; returns their texts.
    void AnswerBoxes();
    // The compose dialog (or the dialog of the sender that holds the control
    // `controlId`), once it shows; 0 after the time limit.
    HWND WaitDialog(int controlId = 1006, DWORD timeoutMs = 60000);
    // Waits until the compose dialog's window is gone and the process has
    // answered every box; false on the time limit.
    bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 60000);

    // The session's end as Wine's wineboot -e brings it to the process: the
    // query to every top-level window at once, then the end to every one,
    // TRUE when all agreed and `ending` (FALSE: the end called off, as when
    // another program refused). Ended so, the process is then killed with
    // exit code 0 when `kill` and it still runs. True when every window
    // answered and agreed.
    bool EndSession(bool ending = true, bool kill = true);

    // True once a top-level window of the class `className` shows in the
    // process, visible or not; false after the time limit.
    bool WaitWindowOfClass(const char* className, DWORD timeoutMs = 60000);

    // Texts of the message boxes answered so far, in order.
    const std::vector<std::wstring>& Boxes() const { return boxes_; }
    DWORD ProcessId() const { return pi_.dwProcessId; }

private:
    PROCESS_INFORMATION pi_{};
    std::vector<std::wstring> boxes_;
    std::set<HWND> answered_;
};

// Starts, waits and returns the exit code; the boxes' texts go to `boxes`.
DWORD RunSender(const std::string& folder, const std::string& arguments, const std::string& cwd,
                const std::string& log, std::vector<std::wstring>* boxes = nullptr);

// The log file's lines (empty when there is none).
std::vector<std::string> LogLines(const std::string& log);
// The lines that start with `prefix`.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix);
// The recorded attachment paths, in order.
std::vector<std::string> RecordedPaths(const std::vector<std::string>& lines);

// The mail senders' count in the registry; -1 when there is none.
long ReadTimes();
void WriteTimes(DWORD value);
void DeleteTimes();

// A control's text in another process's window.
std::string ControlText(HWND dialog, int id);
// The entries of a list box in another process's window.
std::vector<std::string> ListEntries(HWND dialog, int id);

// A fresh folder (the senders' working folder) holding the named files, a
// log file for the fake MAPI32.DLL, and no count of senders to begin with.
class SenderFixture : public ::testing::Test {
protected:
    void MakeFiles(std::initializer_list<const char*> names);
    std::string P(const std::string& name) const { return root_ + "\\" + name; }
    std::string Log() const { return dir_ / "mapi.log"; }
    // The names of the recorded MAPI calls, in order.
    std::vector<std::string> Calls() const;

    testsupport::TempDir dir_;
    std::string root_;
};

} // namespace mailtest
