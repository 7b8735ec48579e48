/*
 * Builds the splash and About window, loads its picture and clip from the program folder when the
 * form is created, and drives the splash by two one-shot timers. FormShow sizes the window to the
 * loaded picture, adding the OK panel below it only in About mode, and starts Timer1. After 800 ms
 * the clip plays and, in splash mode, Timer2 closes the window 2000 ms later. The caller sets
 * SplashMode before showing; FormClose stops both timers and the clip and puts SplashMode back to
 * 0.
 */
#include "ui/TITLE.h"

#include "engine/Lang.h"
#include "engine/Profile.h"

#include <windows.h>

using namespace forms;

TfrmTitle* frmTitle = nullptr;

std::string SplashPictureFile(const std::string& folder, int language) {
    if (language == MLang::LangJapanese) {
        const std::string japanese = folder + "\\qln10_j.dat";
        // Any bit of 0x0FFFF000 set (the failure value has them all) means
        // the file's attributes could not be read.
        if ((GetFileAttributesA(japanese.c_str()) & 0x0FFFF000u) == 0)
            return japanese;
    }
    return folder + "\\qln10_e.dat";
}

TfrmTitle::TfrmTitle(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmTitle";
    SetCaption("");
    SetBorderStyle(bsNone);
    SetBorderIcons(biSystemMenu);
    SetFormStyle(fsStayOnTop);
    Position = poScreenCenter;
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    SetClientSize(430, 246);

    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetBounds(0, 0, 430, 210);
    // With AutoSize the image takes the loaded picture's size, which FormShow then gives the
    // window.
    Image1->SetAutoSize(true);
    Image1->SetParent(this);

    Image2 = new TImage(this);
    Image2->Name = "Image2";
    Image2->SetBounds(40, 60, 51, 51);
    Image2->SetParent(this);

    anmSp = new TAnimate(this);
    anmSp->Name = "anmSp";
    anmSp->SetCenter(false);
    anmSp->SetTransparent(false);
    anmSp->StopFrame = 10;
    anmSp->SetBounds(6, 96, 242, 95);
    anmSp->SetParent(this);

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(0, 210, 430, 36);
    Panel1->SetParent(this);

    btnOk = new TBitBtn(this);
    btnOk->Name = "btnOk";
    btnOk->SetCaption("OK");
    btnOk->SetBounds(178, 6, 81, 22);
    btnOk->SetParent(Panel1);

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    Timer1->SetInterval(800);
    Timer2 = new TTimer(this);
    Timer2->Name = "Timer2";
    Timer2->SetEnabled(false);
    Timer2->SetInterval(2000);

    OnCreate = Bind(this, &TfrmTitle::FormCreate);
    OnShow = Bind(this, &TfrmTitle::FormShow);
    OnClose = Bind(this, &TfrmTitle::FormClose);
    Timer1->OnTimer = Bind(this, &TfrmTitle::Timer1Timer);
    Timer2->OnTimer = Bind(this, &TfrmTitle::Timer2Timer);
    Image1->OnClick = Bind(this, &TfrmTitle::btnOkClick);
    btnOk->OnClick = Bind(this, &TfrmTitle::btnOkClick);
    btnOk->OnKeyDown = Bind(this, &TfrmTitle::btnOkKeyDown);
    Image2->OnMouseDown = Bind(this, &TfrmTitle::Image2MouseDown);
}

void TfrmTitle::FormCreate(TObject*) {
    // The profile's program folder is used when a profile exists, else the executable's folder.
    const std::string folder = g_Profile ? g_Profile->ProgramDir() : ExecutableDir();
    const std::string target = folder + "\\splash.bmp";
    const std::string source =
        SplashPictureFile(folder, g_Lang ? g_Lang->Language() : MLang::LangEnglish);
    if (g_Lang)
        g_Lang->ApplyToForm(this);
    // The data files are bitmaps under another name; the copy gives the
    // loader the extension it goes by.
    CopyFileA(source.c_str(), target.c_str(), FALSE);
    Application->ProcessMessages();
    try {
        Image1->Picture()->LoadFromFile(target);
    } catch (...) {
        // Reported like any error of the window's making; the window goes on
        // with an empty picture area.
        Application->HandleException(std::current_exception());
    }
    // The temporary copy is removed whether or not the load succeeded.
    DeleteFileA(target.c_str());
    try {
        anmSp->SetFileName(folder + "\\qln10_m.dat");
    } catch (const Exception&) {
        // No clip: the animation area stays empty.
    }
}

void TfrmTitle::FormShow(TObject*) {
    const int width = Image1->Width(), height = Image1->Height();
    if (SplashMode == 1) {
        Screen->SetCursor(crHourGlass);
        // Splash mode: the window is exactly the picture, the OK panel falls outside the client
        // area and the hourglass cursor shows until the close.
        SetClientSize(width, height);
    } else {
        // About mode: the panel is moved under the picture and stretched to its width.
        SetClientSize(width, height + Panel1->Height());
        Panel1->SetBounds(0, height, width, Panel1->Height());
    }
    Timer1->SetEnabled(true);
    // The clip shows its first frame as a still until Timer1 plays it.
    if (anmSp->FrameCount() > 0)
        anmSp->Seek(1);
}

void TfrmTitle::PlayClip() {
    // Frames 1 to 10 play only when the clip has at least ten frames; a missing or shorter clip
    // leaves the area as it is.
    if (anmSp->FrameCount() >= 10)
        anmSp->Play(1, 10, 1);
}

void TfrmTitle::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    PlayClip();
    // Only the splash closes itself; in About mode the window waits for OK, Escape or a click on
    // the picture.
    if (SplashMode == 1)
        Timer2->SetEnabled(true);
}

void TfrmTitle::Timer2Timer(TObject*) {
    Timer2->SetEnabled(false);
    Close();
    Screen->SetCursor(crDefault);
}

void TfrmTitle::btnOkClick(TObject*) {
    Close();
}

void TfrmTitle::btnOkKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_ESCAPE)
        Close();
}

void TfrmTitle::Image2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // A click on the small image replays the clip.
    PlayClip();
}

void TfrmTitle::FormClose(TObject*, TCloseAction&) {
    // A splash closed early leaves no timer behind to end a later showing.
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    anmSp->Stop();
    if (SplashMode == 1)
        Screen->SetCursor(crDefault);
    // The next showing is About unless the caller sets splash mode again.
    SplashMode = 0;
}
