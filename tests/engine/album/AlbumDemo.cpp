// Shows an album of 30 thumbnail cells, some selected, for a look at it (not
// a test): run it on a visible display, e.g. under Xvfb with an x11 Wine
// prefix, and take a screenshot. "AlbumDemo [milliseconds] [wait]": ends by
// itself after the time; "wait" also opens the progress window with a gauge.
#include "engine/Frames.h"
#include "engine/Messages.h"
#include "ui/PBar.h"

#include "BmpWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace forms;

namespace {

// A 100 x 75 thumbnail with a colour gradient of its own.
void WriteThumbnail(const std::string& path, int k) {
    WriteBmp24(path, 100, 75, [k](int x, int y) {
        return RGB((255 - k * 8) & 0xFF, (k * 91 + x * 2) & 0xFF, (k * 37 + y * 3) & 0xFF);
    });
}

} // namespace

int main(int argc, char** argv) {
    Application->Initialize();
    Application->SetTitle("Album");
    TForm* frmMain = nullptr;
    Application->CreateForm(frmMain);
    frmMain->SetCaption("Album");
    frmMain->SetClientSize(605, 460);
    Application->CreateForm(frmWait);
    frmWait->GuardedWindows[TfrmWait::gwMain] = [frmMain] { return frmMain; };

    auto* sbTN = new TScrollBox(frmMain);
    sbTN->Name = "sbTN";
    sbTN->SetParent(frmMain);
    sbTN->SetBorderStyle(bsNone);
    sbTN->SetColor(clWhite);
    sbTN->VertScrollBar()->Increment = 60;
    sbTN->SetBounds(150, 0, 455, 460); // beside the 150-pixel icon panel

    TPicture back;
    {
        HDC screen = GetDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(screen, 105, 80);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT r{0, 0, 105, 80};
        HBRUSH brush = CreateSolidBrush(RGB(160, 160, 160));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        back.Bitmap()->SetHandle(bmp);
    }

    g_Flames = new IFlames(sbTN);
    g_Flames->BackPicture = &back;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    for (int k = 0; k < 30; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "demoTN%03d.bmp", k);
        const std::string thumb = std::string(folder) + name;
        WriteThumbnail(thumb, k);
        g_Flames->AddItem(k, thumb);
    }
    g_Flames->Relayout();
    for (int k : {1, 2, 3, 7, 12})
        g_Flames->cells[k]->SetSelected(true);
    g_Flames->UpdateSelection();

    const bool showWait = argc > 2 && std::strcmp(argv[2], "wait") == 0;
    auto* timer = new TTimer(frmMain);
    timer->OnTimer = [frmMain](TObject*) { frmMain->Close(); };
    timer->SetInterval(argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 5000);
    timer->SetEnabled(true);
    if (showWait) {
        auto* opener = new TTimer(frmMain);
        opener->OnTimer = [opener](TObject*) {
            opener->SetEnabled(false);
            const std::string caption = "Saving the album";
            SendMessageA(frmWait->Handle(), WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 3);
            SendMessageA(frmWait->Handle(), WM_WAITPROGRESS, 60, 0);
        };
        opener->SetInterval(300);
        opener->SetEnabled(true);
    }
    Application->Run();
    return 0;
}
