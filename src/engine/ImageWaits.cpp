/*
 * Waits that keep the calling thread's window messages flowing while time passes, plus small path
 * and file-time helpers. Time comes from the Seams clock, so one clock drives both the wait loops
 * and their limits. WaitForFile and WaitForFileGone share one polling loop that differs only in
 * whether the path should exist.
 */
#include "engine/Image.h"

#include "engine/Profile.h"
#include "forms/Library.h"
#include "forms/SysUtils.h"

using forms::Seams;

DWORD g_FileWaitLimitMs = 10000;

DWORD WaitWithMessages(DWORD ms) {
    const DWORD start = Seams().TickCount();
    for (;;) {
        if (forms::Application)
            forms::Application->ProcessMessages();
        // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps past
        // zero between the two reads.
        const DWORD passed = Seams().TickCount() - start;
        if (passed >= ms)
            return passed;
        // For waits of 10 ms or less nothing sleeps, so the loop just keeps processing messages
        // until the time has passed. WaitWithMessages(0) returns after one pass.
        if (ms > 10)
            Seams().Sleep(10);
    }
}

namespace {

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForState(const std::string& path, bool present) {
    const DWORD start = Seams().TickCount();
    for (;;) {
        // The path is checked before the limit, so a state reached in the last step still counts.
        // With a 10 s limit and 20 ms waits that makes about 500 checks.
        if (PathExists(path) == present)
            return true;
        if (Seams().TickCount() - start > g_FileWaitLimitMs)
            return false;
        WaitWithMessages(20);
    }
}

} // namespace

bool WaitForFile(const std::string& path) {
    return WaitForState(path, true);
}

bool WaitForFileGone(const std::string& path) {
    return WaitForState(path, false);
}

std::string ExistingFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    if (path.empty() || a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

std::string SavePath(const std::string& chosen, const std::string& defaultExt) {
    const FileName name(chosen);
    // The default extension is compared as it stands, so with "JPG" the lower-cased extension
    // never matches and the path is always rebuilt.
    if (forms::AnsiLowerCase(name.GetExt()) == defaultExt)
        return chosen;
    std::string stem = name.GetPathNoExt();
    // A name that begins with its dot has no part before it: the folder
    // keeps the file, never the current folder.
    if (stem.empty() && !name.GetDir().empty())
        stem = name.GetDir() + "\\";
    return stem + "." + defaultExt;
}

bool GetFileWriteTime(const std::string& path, FILETIME& time) {
    BY_HANDLE_FILE_INFORMATION info;
    switch (ReadFileInformation(path, info)) {
    case FileInfoResult::NotOpened:
        return false;
    case FileInfoResult::NoInformation:
        time = FILETIME{};
        return false;
    case FileInfoResult::Ok:
        break;
    }
    time = info.ftLastWriteTime;
    return true;
}
