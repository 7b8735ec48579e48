// Times the viewer showing the next picture: each album picture loaded,
// fitted into a 1024 x 768 client area (resampled below 100 percent) and
// painted once, as the Next command does.
//   viewer_bench.exe PICTURE...
// Prints one line per picture and "total <ms>" (the showing only; adding the
// pictures to the album beforehand is not timed).
#include "engine/Frames.h"
#include "engine/Image.h"
#include "ui/SSTime.h"
#include "ui/Viewer.h"
#include "ui/VwBtn.h"
#include "ui/XqwMain.h"

#include "../../support/BenchSupport.h"

#include <windows.h>

#include <cstdio>

using namespace forms;

int main(int argc, char** argv) {
    Application->Initialize();
    Seams().MessageBox = [](HWND, const std::string&, const std::string&, UINT) { return IDOK; };
    Application->CreateForm(frmMain);
    Application->CreateForm(frmView);
    Application->CreateForm(frmViewBtn);
    Application->CreateForm(frmSSTime);
    for (int i = 1; i < argc; ++i)
        if (!frmMain->LoadFile(argv[i], g_Flames->count))
            std::printf("not added: %s\n", argv[i]);
    const int count = g_Flames->count;
    frmView->Show();
    frmView->SetClientSize(1024, 768);
    Application->ProcessMessages();
    TBitmap screen;
    screen.SetSize(1024, 768);

    double total = 0;
    for (int i = 0; i < count; ++i) {
        const double t0 = bench::Now();
        frmView->ShowImage(i);
        frmView->PaintTo(screen.Canvas()->Handle(), 0, 0);
        const double ms = bench::Now() - t0;
        total += ms;
        std::printf("picture %d: %dx%d at %u%%, %.1f ms\n", i + 1, g_Flames->Item(i)->width,
                    g_Flames->Item(i)->height, frmView->Zoom, ms);
    }
    std::printf("total %.0f\n", total);
    std::fflush(stdout);
    while (g_Flames->count)
        g_Flames->RemoveLast();
    ExitProcess(0);
}
