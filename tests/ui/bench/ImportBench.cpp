// Times an import as the user makes it: the main window's list loading
// (album copy, thumbnail and cell of each file, the progress window), from
// the call until the last cell is shown. Prints the time of every 50th
// picture and the total in milliseconds. The working files stay in the
// program folder (the caller removes them).
//   import_bench FILE...
// With IMPORT_BENCH_HOLD=MS in the environment the window stays up that long
// after the load (messages handled), for looking at it on a display: half of
// it as the load left the grid, half scrolled back to the top.
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "ui/PBar.h"
#include "ui/XqwMain.h"

#include "../../support/BenchSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace forms;

using bench::Now;

namespace {

// The main window, telling when each picture was added.
class TBenchMain : public TfrmMain {
public:
    using TfrmMain::TfrmMain;
    double start = 0;
    std::vector<double> addedAt;

protected:
    void Dispatch(TMessage& m) override {
        TfrmMain::Dispatch(m);
        if (m.Msg == WM_IMAGEADDED)
            addedAt.push_back(Now() - start);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasArgs(argc, 1, "import_bench FILE..."))
        return 2;
    std::vector<std::string> files(argv + 1, argv + argc);
    Application->Initialize();
    TBenchMain* main = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(frmWait);
    frmWait->GuardedWindows[TfrmWait::gwMain] = [] { return static_cast<TForm*>(frmMain); };
    main->Show();
    Application->ProcessMessages();

    main->start = Now();
    main->LoadFileList(files, g_Flames->count);
    const double total = Now() - main->start;

    const int count = g_Flames->count;
    for (size_t i = 49; i < main->addedAt.size(); i += 50)
        std::printf("picture %u at %.0f ms\n", unsigned(i + 1), main->addedAt[i]);
    std::printf("pictures %d of %d\n", count, int(files.size()));
    std::printf("total %.1f ms\n", total);
    const bool ok = count == int(files.size()) && count > 0;
    if (const char* hold = std::getenv("IMPORT_BENCH_HOLD")) {
        const DWORD ms = static_cast<DWORD>(std::atoi(hold));
        WaitWithMessages(ms / 2);
        main->sbTN->VertScrollBar()->SetPosition(0);
        WaitWithMessages(ms / 2);
    }
    // The user's import is over: the process ends without taking the album
    // apart (that is not part of what is timed).
    std::fflush(stdout);
    ExitProcess(ok ? 0 : 1);
}
