// Starts a test program on a desktop of its own and hands back its exit code.
//
//   desktop_run.exe PROGRAM [ARGUMENT...]
//
// Every run of the test command shares one wineserver, and with it one
// desktop: its active window, its foreground, the window under the pointer and
// the key state that SendInput changes. A run that shows a window would take
// the activation from a run that types keys into its own. On a desktop of its
// own a run has all of these to itself; windows, messages, timers, the
// clipboard and the registry are the same as before. PROGRAM may be a Unix
// path (as CTest names it); it is started with this program's standard
// handles, and with the desktop's size the same as the default desktop's.
//
// The program and every process it starts run in a job that ends them all
// when this program ends, however it ends. Wine starts a Windows process
// detached from the Unix process that started it, so a run that its test
// command ends (its time limit, an interrupt) would otherwise leave a hung
// program running, holding what it holds (the one-instance lock, a COM port,
// the clipboard) against every later run.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// One argument quoted for CommandLineToArgvW and the C runtime's parser.
std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++slashes;
            ++i;
        }
        if (i == arg.size()) {
            out.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            out.append(slashes * 2 + 1, L'\\');
        else
            out.append(slashes, L'\\');
        out += arg[i];
    }
    return out + L"\"";
}

// Wine's name for a Unix path (the whole path when it is a Windows one).
std::wstring WindowsPath(const std::wstring& path) {
    if (path.empty() || path[0] != L'/')
        return path;
    using ToDos = WCHAR*(CDECL*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    if (!toDos)
        return path;
    int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string unix(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &unix[0], n, nullptr, nullptr);
    WCHAR* dos = toDos(unix.c_str());
    if (!dos)
        return path;
    std::wstring out = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: desktop_run PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::wstring command = Quote(WindowsPath(argv[1]));
    for (int i = 2; i < argc; ++i)
        command += L" " + Quote(argv[i]);

    WCHAR name[64];
    std::swprintf(name, 64, L"test-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop) {
        std::fwprintf(stderr, L"desktop_run: no desktop of its own (error %lu)\n", GetLastError());
        return 3;
    }
    // A new process takes its first thread's desktop from the startup
    // information, but the desktop of every later thread from the thread
    // that started it: this one must be on the desktop too.
    if (!SetThreadDesktop(desktop)) {
        std::fwprintf(stderr, L"desktop_run: cannot use the desktop (error %lu)\n", GetLastError());
        CloseDesktop(desktop);
        return 3;
    }

    // Never inherited: the job ends with this program's own handle.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                         sizeof limits)) {
        std::fwprintf(stderr, L"desktop_run: no job for the program (error %lu)\n",
                      GetLastError());
        CloseDesktop(desktop);
        return 3;
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.lpDesktop = name;
    PROCESS_INFORMATION pi{};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    // Suspended until it is in the job, so that nothing it starts is left out.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &si, &pi)) {
        std::fwprintf(stderr, L"desktop_run: cannot start %ls (error %lu)\n", argv[1],
                      GetLastError());
        CloseHandle(job);
        CloseDesktop(desktop);
        return 3;
    }
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
        std::fwprintf(stderr, L"desktop_run: cannot put %ls in a job (error %lu)\n", argv[1],
                      GetLastError());
        TerminateProcess(pi.hProcess, 3);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        CloseHandle(job);
        CloseDesktop(desktop);
        return 3;
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(job); // what the program started and left running ends here
    CloseDesktop(desktop);
    return static_cast<int>(code);
}
