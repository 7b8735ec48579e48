// A program that never ends by itself, for the check that ending a test run
// ends the program it started and what that started (support/check-run-ends).
//
//   never_ends.exe [ARGUMENT...]
//
// It takes any arguments (a case filter, a request for the case list),
// starts one more copy of itself (which gets the argument --child and starts
// nothing), and waits for ever. Once both run it creates the file that the
// environment variable QUILLON_NEVER_ENDS_STARTED names (a Windows path), so
// that the check knows that they got so far.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--child") == 0) {
        for (;;)
            Sleep(INFINITE);
    }
    char self[MAX_PATH], line[MAX_PATH + 16];
    GetModuleFileNameA(nullptr, self, sizeof self);
    wsprintfA(line, "\"%s\" --child", self);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("QUILLON_NEVER_ENDS_STARTED", path, sizeof path);
    if (n > 0 && n < sizeof path) {
        HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
    }
    for (;;)
        Sleep(INFINITE);
}
