// Times an import as the user meets it in the program: the program's sixteen
// windows made as at its start, the main window shown and running its
// message loop, then the Import > Image command, whose open dialog answers
// with the files given (as when the user picked them all). The time runs
// from the command until the last cell is drawn on the screen: the
// progress window, every add, the grid's scrolling and painting included.
// Prints the time of every 50th picture and the total in milliseconds, then
// ends the program (the album is left as it is; the caller removes the
// working files).
//   shown_import_bench FILE...
// The splash window is closed at once (the user's import starts after it);
// with SHOWN_IMPORT_BENCH_HOLD=MS in the environment the window stays up
// that long after the import, for a screenshot.
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "forms/Dialogs.h"
#include "forms/Seams.h"
#include "ui/PBar.h"
#include "ui/TITLE.h"
#include "ui/XqwMain.h"

#include "../../support/BenchSupport.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace forms;

using bench::Now;

namespace {

std::vector<std::string> g_files;
double g_start = 0;
std::vector<double> g_addedAt;
WNDPROC g_mainProc = nullptr;

// The main window's procedure, noting when each picture was added.
LRESULT CALLBACK NotingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    const LRESULT r = CallWindowProcA(g_mainProc, h, msg, w, l);
    if (msg == WM_IMAGEADDED && g_start > 0)
        g_addedAt.push_back(Now() - g_start);
    return r;
}

// True when the window and every child of it have nothing left to paint.
bool AllDrawn(HWND h) {
    if (GetUpdateRect(h, nullptr, FALSE))
        return false;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && !AllDrawn(c))
            return false;
    return true;
}

void CALLBACK RunImport(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND main = frmMain->Handle();
    // The window as the user sees it before the click.
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    g_mainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotingProc)));

    // How long the program took to come up, from its process's start.
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    const double upMs = double(ticks(now) - ticks(created)) / 10000.0;

    g_start = Now();
    frmMain->mnuImgOpenClick(frmMain->mnuImgOpen);
    // What the import left to paint is drawn before the clock stops.
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double total = Now() - g_start;

    const int count = g_Flames->count;
    const SFrame* last = count > 0 ? g_Flames->Cell(count - 1) : nullptr;
    const bool lastShown = last && IsWindowVisible(last->panel->Handle()) != 0;
    for (size_t i = 49; i < g_addedAt.size(); i += 50)
        std::printf("picture %u at %.0f ms\n", unsigned(i + 1), g_addedAt[i]);
    std::printf("pictures %d of %d\n", count, int(g_files.size()));
    std::printf("window up %.0f ms after the process started\n", upMs);
    std::printf("last cell %s\n", lastShown && AllDrawn(main) ? "drawn" : "NOT DRAWN");
    std::printf("total %.1f ms\n", total);
    const bool ok = count == int(g_files.size()) && count > 0 && lastShown;
    if (const char* hold = std::getenv("SHOWN_IMPORT_BENCH_HOLD"))
        WaitWithMessages(static_cast<DWORD>(std::atoi(hold)));
    // The user's import is over: the process ends without taking the album
    // apart (that is not part of what is timed).
    std::fflush(stdout);
    ExitProcess(ok ? 0 : 1);
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 1, "shown_import_bench FILE..."))
        return 2;
    g_files.assign(argv + 1, argv + argc);
    // The splash closes at once; the open dialog answers with the files.
    Seams().ModalLoop = [](TForm&) {};
    Seams().ExecuteDialog = [](TCommonDialog& d) {
        auto& open = dynamic_cast<TOpenDialog&>(d);
        open.Files()->Clear();
        for (const std::string& f : g_files)
            open.Files()->Add(f);
        open.FileName = g_files.front();
        return true;
    };
    Application->Initialize();
    CreateProgramWindows();
    // The command runs from the message loop once the main window shows.
    SetTimer(nullptr, 0, 1, &RunImport);
    Application->Run();
    return 1;
}
