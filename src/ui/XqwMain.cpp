/*
 * Program entry and main album window. The entry strips the program name from the command line,
 * keeps any file path that follows, creates the windows with the main window first and runs the
 * message loop. The main window's constructor builds its controls, menus and handler bindings in
 * code, and it ends the process when the single-instance mutex already exists. FormCreate makes
 * the program-wide objects: profile, language store, image engine and album list. FormShow applies
 * the language and the model rules, then starts a one-shot timer that opens the command-line file.
 * Closing asks about saving, then removes the work files and releases the mutex, drag and drop and
 * the clipboard; engine messages reach the window through Dispatch.
 */
#include "ui/XqwMain.h"

#include "engine/Boxes.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Position.h"
#include "engine/Profile.h"
#include "forms/SysUtils.h"
#include "ui/AutoCpt.h"
#include "ui/AutoSave.h"
#include "ui/AvCtl.h"
#include "ui/Dragdrop.h"
#include "ui/Dropsub.h"
#include "ui/HTMLdlg.h"
#include "ui/ImgFmt.h"
#include "ui/ImgProp.h"
#include "ui/MltImg.h"
#include "ui/Movie.h"
#include "ui/PBar.h"
#include "ui/SSTime.h"
#include "ui/TITLE.h"
#include "ui/TiView.h"
#include "ui/VexilDev.h"
#include "ui/Viewer.h"
#include "ui/VwBtn.h"

#include <windows.h>

using namespace forms;

// Set by QuillonMain before any window exists; read only when Timer1 first fires after the main
// window's first showing.
std::string g_CommandLineFile;
CImageOpe* g_ImageOpe = nullptr;
// Set in FormCreate; the destructor clears it only while it still points at the window being
// destroyed.
TfrmMain* frmMain = nullptr;

namespace {

// Only space and tab count as blanks, so a newline or other whitespace stays part of a name.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string TfrmMain::Msg(const char* key) {
    return g_Lang ? g_Lang->GetText(key) : std::string();
}

// Examples: `"C:\My App\q.exe"  a.jpg` skips the quoted name and the two blanks, giving `a.jpg`;
// `q.exe "b c.jpg"` gives `"b c.jpg"`, with its quotes kept for CommandLineFilePath.
std::string CommandLineTail(const std::string& commandLine) {
    size_t i = 0;
    const size_t n = commandLine.size();
    if (i < n && commandLine[i] == '"') {
        ++i;
        while (i < n && commandLine[i] != '"')
            ++i;
        // The closing quote is skipped only if there is one; an unterminated quote swallows the
        // whole line and the tail is empty.
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(commandLine[i]))
            ++i;
    }
    // Only the blanks right after the name are dropped; blanks inside the tail are kept.
    while (i < n && IsBlank(commandLine[i]))
        ++i;
    return commandLine.substr(i);
}

// Example: `"C:\a b.jpg"  ` loses its two trailing blanks and then its quotes, giving `C:\a
// b.jpg`. Two names such as `a.jpg b.jpg` stay together as one path.
std::string CommandLineFilePath(const std::string& tail) {
    std::string path = tail;
    while (!path.empty() && IsBlank(path.back()))
        path.pop_back();
    // The size test keeps a lone `"` unchanged, while `""` becomes empty.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

// Codes must match exactly, and any other code leaves all three rules false. "YKP" is the one code
// that hides both Capture and Title Image.
TModelRules ModelRules(const std::string& modelCode) {
    TModelRules r;
    if (modelCode == "YKM" || modelCode == "YKP")
        r.CaptureHidden = true;
    if (modelCode == "YKN" || modelCode == "YKP")
        r.TitleImageHidden = true;
    r.Diagnostic = modelCode == "YKR";
    return r;
}

std::string HelpFileName(const std::string& modelCode, bool japanese) {
    // Example: "YKM" in Japanese gives "qln10j6.hlp"; any code other than "YKM" or "YKN",
    // including an empty one, takes digit 3, as in "qln10e3.hlp".
    const char* digit = modelCode == "YKM" ? "6" : modelCode == "YKN" ? "2" : "3";
    return std::string("qln10") + (japanese ? "j" : "e") + digit + ".hlp";
}

void CreateProgramWindows() {
    Application->CreateForm(frmMain);
    Application->CreateForm(frmView);
    Application->CreateForm(frmViewBtn);
    Application->CreateForm(frmTitle);
    Application->CreateForm(frmAuto);
    Application->CreateForm(frmWait);
    Application->CreateForm(frmAvCtl);
    Application->CreateForm(frmVexilDev);
    Application->CreateForm(frmImgFmt);
    Application->CreateForm(frmMovie);
    Application->CreateForm(frmHTML);
    Application->CreateForm(frmTiView);
    Application->CreateForm(frmAutoSave);
    Application->CreateForm(frmSSTime);
    Application->CreateForm(frmImgProp);
    Application->CreateForm(frmMltImg);
    // The progress window disables the windows that show while it does.
    auto& guarded = frmWait->GuardedWindows;
    // Each entry reads the global pointer when it is called, not when it is stored, so it sees the
    // window as it is at that moment.
    guarded[TfrmWait::gwVexilDev] = [] { return static_cast<TForm*>(frmVexilDev); };
    guarded[TfrmWait::gwAvCtl] = [] { return static_cast<TForm*>(frmAvCtl); };
    guarded[TfrmWait::gwMain] = [] { return static_cast<TForm*>(frmMain); };
    guarded[TfrmWait::gwView] = [] { return static_cast<TForm*>(frmView); };
    guarded[TfrmWait::gwMltImg] = [] { return static_cast<TForm*>(frmMltImg); };
    // This answers false before ApplyModel sets the flag and after the main window's destructor
    // has cleared frmMain.
    frmWait->DiagnosticModel = [] { return frmMain && frmMain->DiagnosticFlag == 1; };
}

// An empty tail leaves g_CommandLineFile empty, and the timer then opens nothing. Exceptions from
// startup or from the loop go to HandleException, and the function still returns 0.
int QuillonMain(const std::string& commandLine) {
    std::string tail = CommandLineTail(commandLine);
    if (!tail.empty())
        g_CommandLineFile = CommandLineFilePath(tail);
    try {
        Application->Initialize();
        CreateProgramWindows();
        Application->Run();
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // GetCommandLineA returns the whole line, program name included, which is why CommandLineTail
    // skips the first token.
    return QuillonMain(GetCommandLineA());
}

// ---------------------------------------------------------------------------

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
    Name = "frmMain";
    SetCaption("Image Quillon");
    SetBounds(0, 0, 605, 460);
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    OldCreateOrder = false;

    // The four form-level pictures are created hidden; imgBack's picture later becomes the album
    // list's background.
    imgTabLeft = NewImage("imgTabLeft", "IMGTABLEFT", this, false);
    imgTabLeft->SetAutoSize(true);
    imgTabRight = NewImage("imgTabRight", "IMGTABRIGHT", this, false);
    imgTabRight->SetAutoSize(true);
    imgSampte = NewImage("imgSampte", "IMGSAMPTE", this, false);
    imgSampte->SetBounds(0, 0, 100, 75);
    imgSampte->SetStretch(true);
    imgBack = NewImage("imgBack", "IMGBACK", this, false);
    imgBack->SetBounds(0, 0, 105, 80);
    imgBack->SetStretch(true);

    sbTN = new TScrollBox(this);
    sbTN->Name = "sbTN";
    shRect = new TShape(this);
    shRect->Name = "shRect";
    shRect->SetVisible(false);
    shRect->Pen()->SetColor(clSilver);
    shRect->Pen()->SetStyle(psDot);
    shRect->Pen()->SetWidth(2);
    shRect->Brush()->SetStyle(bsClear);
    pnlIco = new TPanel(this);
    pnlIco->Name = "pnlIco";
    pnlIco->SetBevelOuter(bvNone);
    pnlIco->SetColor(clWhite);
    // The panel is 150 wide and left-aligned. The scroll box starts at x 150 and is also
    // left-aligned, so it sits to the right, and FormResize keeps it filling the rest of the
    // width.
    pnlIco->SetBounds(0, 0, 150, ClientHeight());
    pnlIco->SetAlign(alLeft);
    // The panel stands left of the thumbnails.
    pnlIco->SetParent(this);
    sbTN->SetBorderStyle(bsNone);
    sbTN->SetColor(clWhite);
    // This step is also the amount one wheel notch moves in OnMouseWheel.
    sbTN->VertScrollBar()->Increment = 60;
    sbTN->SetBounds(150, 0, ClientWidth() - 150, ClientHeight());
    sbTN->SetAlign(alLeft);
    sbTN->SetParent(this);
    // Parented to the scroll box, so its coordinates are those of the thumbnail area; it starts
    // hidden, with a dotted pen and a clear brush.
    shRect->SetParent(sbTN);

    imgTab = NewImage("imgTab", "IMGTAB", pnlIco, true);
    imgTab->SetAutoSize(true);
    imgPageU = NewImage("imgPageU", "IMGPAGEU", pnlIco, true);
    // An 11-pixel strip pinned to the panel's bottom, with a stretched 11-wide strip at x 139
    // whose height FormResize sets.
    imgPageU->SetBounds(0, pnlIco->ClientHeight() - 11, 150, 11);
    imgPageU->SetAlign(alBottom);
    imgPageR = NewImage("imgPageR", "IMGPAGER", pnlIco, true);
    imgPageR->SetStretch(true);
    imgPageR->SetBounds(139, 240, 11, 0);

    // Tags 0 and 1 tell the two tab captions apart; both sit at y 38 over the tab picture.
    lblImp = NewTabLabel("lblImp", "Import", 0, 4, 68);
    lblExp = NewTabLabel("lblExp", "Export", 1, 77, 70);

    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    TMenuItem* bar = MainMenu1->Items();
    mnuFile = NewItem(bar, "mnuFile", "&File");
    mnuNew = NewItem(mnuFile, "mnuNew", "&New");
    N2 = NewItem(mnuFile, "N2", "-");
    mnuExit = NewItem(mnuFile, "mnuExit", "&Quit");
    mnuEdit = NewItem(bar, "mnuEdit", "&Edit");
    // Only the main-menu items carry shortcuts; the popup items share their handlers but have
    // none.
    mnuCut = NewItem(mnuEdit, "mnuCut", "Cu&t", ShortCut('X', ssCtrl));
    mnuCopy = NewItem(mnuEdit, "mnuCopy", "&Copy", ShortCut('C', ssCtrl));
    mnuPaste = NewItem(mnuEdit, "mnuPaste", "&Paste", ShortCut('V', ssCtrl));
    mnuDelete = NewItem(mnuEdit, "mnuDelete", "&Delete", ShortCut(VK_DELETE, 0));
    N3 = NewItem(mnuEdit, "N3", "-");
    mnuAllSel = NewItem(mnuEdit, "mnuAllSel", "Select &All", ShortCut('A', ssCtrl));
    mnuInv = NewItem(mnuEdit, "mnuInv", "&Inverse Selection");
    mnuInport = NewItem(bar, "mnuInport", "&Inport");
    mnuAlbumOpen = NewItem(mnuInport, "mnuAlbumOpen", "&Album");
    mnuImgOpen = NewItem(mnuInport, "mnuImgOpen", "&Image");
    mnuCapture = NewItem(mnuInport, "mnuCapture", "&Capture");
    mnuExport = NewItem(bar, "mnuExport", "E&xport");
    mnuAlbumSave = NewItem(mnuExport, "mnuAlbumSave", "&Album");
    mnuImgSave = NewItem(mnuExport, "mnuImgSave", "&Image");
    mnuMail = NewItem(mnuExport, "mnuMail", "&E-mail");
    mnuMulti = NewItem(mnuExport, "mnuMulti", "&Multi Image");
    mnuHTML = NewItem(mnuExport, "mnuHTML", "&HTML Album");
    mnuMovie = NewItem(mnuExport, "mnuMovie", "&Movie");
    mnuFmt = NewItem(mnuExport, "mnuFmt", "&Chage Format");
    mnuTitleImage = NewItem(mnuExport, "mnuTitleImage", "&Title Image");
    mnuWin = NewItem(bar, "mnuWin", "&Window");
    mnuView = NewItem(mnuWin, "mnuView", "&Image Viewer");
    mnuHelp = NewItem(bar, "mnuHelp", "&Help");
    mnuKey = NewItem(mnuHelp, "mnuKey", "&Keyword");
    N1 = NewItem(mnuHelp, "N1", "-");
    mnuAbout = NewItem(mnuHelp, "mnuAbout", "&About");

    dlgOpen = new TOpenDialog(this);
    dlgOpen->Name = "dlgOpen";
    dlgOpen->Options = ofHideReadOnly | ofAllowMultiSelect | ofEnableSizing;
    dlgSave = new TSaveDialog(this);
    dlgSave->Name = "dlgSave";
    // The tab pictures are 150 by 240; SetPage takes picture 0 for Import and picture 1 for
    // Export.
    ilPage = NewImageList("ilPage", 150, 240, "ILPAGE");
    ilImp = NewImageList("ilImp", 32, 32, "ILIMP");
    ilExp = NewImageList("ilExp", 32, 32, "ILEXP");

    pmMain = new TPopupMenu(this);
    pmMain->Name = "pmMain";
    TMenuItem* pop = pmMain->Items();
    pmCut = NewItem(pop, "pmCut", "Cu&t");
    pmCopy = NewItem(pop, "pmCopy", "&Copy");
    pmPaste = NewItem(pop, "pmPaste", "&Paste");
    N4 = NewItem(pop, "N4", "-");
    pmDelete = NewItem(pop, "pmDelete", "&Delete");
    N5 = NewItem(pop, "N5", "-");
    pmProp = NewItem(pop, "pmProp", "&Properties");
    sbTN->PopupMenu = pmMain;

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->SetEnabled(false);
    // The timer stays off until FormShow enables it, so the command-line file opens 500 ms after
    // the first showing.
    Timer1->SetInterval(500);

    SetMenu(MainMenu1);

    OnCreate = Bind(this, &TfrmMain::FormCreate);
    OnShow = Bind(this, &TfrmMain::FormShow);
    OnCloseQuery = Bind(this, &TfrmMain::FormCloseQuery);
    OnClose = Bind(this, &TfrmMain::FormClose);
    OnResize = Bind(this, &TfrmMain::FormResize);
    Timer1->OnTimer = Bind(this, &TfrmMain::Timer1Timer);
    mnuExit->OnClick = Bind(this, &TfrmMain::mnuExitClick);
    mnuView->OnClick = Bind(this, &TfrmMain::mnuViewClick);
    mnuKey->OnClick = Bind(this, &TfrmMain::mnuKeyClick);
    mnuAbout->OnClick = Bind(this, &TfrmMain::mnuAboutClick);
    mnuNew->OnClick = Bind(this, &TfrmMain::mnuNewClick);
    // The chained assignment binds one handler to both the menu item and its popup twin.
    mnuCut->OnClick = pmCut->OnClick = Bind(this, &TfrmMain::mnuCutClick);
    mnuCopy->OnClick = pmCopy->OnClick = Bind(this, &TfrmMain::mnuCopyClick);
    mnuPaste->OnClick = pmPaste->OnClick = Bind(this, &TfrmMain::mnuPasteClick);
    mnuDelete->OnClick = pmDelete->OnClick = Bind(this, &TfrmMain::mnuDeleteClick);
    mnuAllSel->OnClick = Bind(this, &TfrmMain::mnuAllSelClick);
    mnuInv->OnClick = Bind(this, &TfrmMain::mnuInvClick);
    pmProp->OnClick = Bind(this, &TfrmMain::pmPropClick);
    mnuAlbumOpen->OnClick = Bind(this, &TfrmMain::mnuAlbumOpenClick);
    mnuImgOpen->OnClick = Bind(this, &TfrmMain::mnuImgOpenClick);
    mnuCapture->OnClick = Bind(this, &TfrmMain::mnuCaptureClick);
    mnuImgSave->OnClick = Bind(this, &TfrmMain::mnuImgSaveClick);
    mnuFmt->OnClick = Bind(this, &TfrmMain::mnuFmtClick);
    BindPanelEvents();

    // Single instance: the mutex is made here, and whoever did not make it
    // ends at once, showing nothing. Creating and then testing for an
    // existing one leaves no gap between two starts.
    InstanceMutex = CreateMutexA(nullptr, FALSE, InstanceMutexName);
    // GetLastError is read at once, before another call can overwrite it. When the mutex already
    // exists, CreateMutexA still returns a handle to it, so that handle is closed before
    // ExitProcess ends the process without running the message loop.
    DWORD error = GetLastError();
    if (!InstanceMutex || error == ERROR_ALREADY_EXISTS) {
        if (InstanceMutex)
            CloseHandle(InstanceMutex);
        ExitProcess(0);
    }

    ProgramFolder = FileName(Application->ExeName()).GetDir();
    // Example: "C:\App" becomes "C:\App\", so ProgramFolder plus a file name forms a path; an
    // empty folder becomes "\".
    if (ProgramFolder.empty() || ProgramFolder.back() != '\\')
        ProgramFolder += "\\";
    GetDesktopFolderPath(DesktopFolder);
    PageFlag = 1;
}

TfrmMain::~TfrmMain() {
    if (frmMain == this)
        frmMain = nullptr;
    // The link is reset only when it names this window's handle.
    if (g_MainWindowLink.handle && g_MainWindowLink.handle == handle_)
        g_MainWindowLink = MainWindowLink();
    // FormClose closes the mutex and nulls it, so this closes it only when the window goes away
    // without a close.
    if (InstanceMutex)
        CloseHandle(InstanceMutex);
}

// A picture control with its picture from the program's resources.
TImage* TfrmMain::NewImage(const char* name, const char* resource, TWinControl* parent,
                           bool visible) {
    auto* image = new TImage(this);
    image->Name = name;
    image->SetVisible(visible);
    TBitmap bmp;
    try {
        // Resources come from the executable's own module.
        bmp.LoadFromResourceName(GetModuleHandleA(nullptr), resource);
        image->Picture()->Assign(&bmp);
    } catch (const Exception&) {
        // A program built without its pictures still runs, with empty ones.
    }
    image->SetParent(parent);
    return image;
}

// An image list filled from a strip of pictures in the program's resources.
TImageList* TfrmMain::NewImageList(const char* name, int width, int height, const char* resource) {
    auto* list = new TImageList(this);
    list->Name = name;
    list->SetSize(width, height);
    try {
        // On failure the list stays empty; SetPage checks Count before taking a picture from it.
        list->AddResource(GetModuleHandleA(nullptr), resource);
    } catch (const Exception&) {
    }
    return list;
}

// A caption of a page tab: centred, transparent, on the tab picture.
TLabel* TfrmMain::NewTabLabel(const char* name, const char* caption, int tag, int left, int width) {
    auto* label = new TLabel(this);
    label->Name = name;
    label->SetAutoSize(false);
    label->SetAlignment(taCenter);
    label->SetTransparent(true);
    label->SetCaption(caption);
    label->Tag = tag;
    label->SetBounds(left, 38, width, 16);
    label->SetParent(pnlIco);
    return label;
}

TMenuItem* TfrmMain::NewItem(TMenuItem* parent, const char* name, const char* caption,
                             TShortCut shortCut) {
    auto* item = new TMenuItem(this);
    item->Name = name;
    item->SetCaption(caption);
    // A shortcut of 0 means none is set.
    if (shortCut)
        item->SetShortCut(shortCut);
    parent->Add(item);
    return item;
}

bool TfrmMain::IconAvailable(int page, int index) const {
    // Page 1 has three Import icons; any other page value is treated as Export with eight. An
    // index out of range is unavailable. ApplyModel only ever sets the off flags and never clears
    // them.
    if (page == 1)
        return index >= 0 && index < 3 && !importIconOff_[index];
    return index >= 0 && index < 8 && !exportIconOff_[index];
}

void TfrmMain::FormCreate(TObject*) {
    frmMain = this;
    // The profile and the language store must exist before the engine and the album list; Msg
    // returns empty text while g_Lang is null.
    g_Profile = new CProfile();
    g_Lang = new MLang();
    // The engine is given this window's handle as its notify window.
    g_ImageOpe = new CImageOpe(Handle());
    g_MainWindowLink.handle = Handle();
    // Both callbacks capture this window; the destructor resets the link so they are not reached
    // after it is gone.
    g_MainWindowLink.SetAlbumChanged = [this] { AlbumChanged = 1; };
    g_MainWindowLink.ShowFrameLimitMessage = [this] { ShowFrameLimitMessage(Handle()); };
    // The album list on the thumbnail area; it lives as long as the program.
    g_Flames = new IFlames(sbTN);
    g_Flames->PopupMenu = pmMain;
    g_Flames->BackPicture = imgBack->Picture();
    g_Flames->PropItem = pmProp;
    g_Flames->OnOpenViewer = Bind(this, &TfrmMain::mnuViewClick);
    // Both installers run after g_Flames exists, since they wire commands to it.
    InstallAlbumFiles();
    InstallMediaCommands();
    g_Flames->StartFileDrag = [] { StartFileDrag(); };
    // The language is chosen before the styles and captions load, and the window caption is read
    // afterwards, so the application title is the translated one.
    g_Lang->SetLanguage();
    g_Lang->LoadStyles(g_Profile->ProgramDir() + "\\xqw40.sty");
    g_Lang->LoadCaptions(g_Profile->ProgramDir() + "\\xqw40.cpt");
    SetCaption(Msg("TI_MAIN"));
    Application->SetTitle(Caption());
    CreateIconBars();
}

void TfrmMain::FormShow(TObject*) {
    if (frmTitle) {
        // The splash is modal, so everything below waits until it closes.
        frmTitle->SplashMode = 1;
        frmTitle->ShowModal();
    }
    // With no saved position the window falls back to 600 by 450.
    if (!LoadFormPosition(this)) {
        SetWidth(600);
        SetHeight(450);
    }
    g_Lang->ApplyToForm(this);
    SetIconCaptions();
    // ApplyModel runs after ApplyToForm and SetIconCaptions.
    ApplyModel(Msg("MODEL_ID"));
    Application->HelpFile =
        ProgramFolder + HelpFileName(ModelCode, g_Lang->Language() == MLang::LangJapanese);
    // Forcing PageFlag to 1 makes SetPage(0) see a change, so the Export tab picture and bars are
    // drawn even on a repeated showing.
    PageFlag = 1;
    SetPage(0);
    AlbumChanged = 0;
    // Drop and drag support is registered before the timer starts.
    RegisterDropTarget(Handle());
    InitDragSource();
    Timer1->SetEnabled(true);
}

void TfrmMain::ApplyModel(const std::string& code) {
    ModelCode = code;
    TModelRules rules = ModelRules(code);
    if (rules.CaptureHidden) {
        mnuCapture->SetVisible(false);
        importIconOff_[2] = true;
    }
    if (rules.TitleImageHidden) {
        mnuTitleImage->SetVisible(false);
        exportIconOff_[7] = true;
    }
    DiagnosticFlag = rules.Diagnostic ? 1 : 0;
    ApplyIconModel();
}

void TfrmMain::SetPage(int page) {
    // A redraw happens only when the page differs from PageFlag. Example: SetPage(1) with PageFlag
    // 0 assigns ilPage picture 0. A value other than 0 or 1 skips the redraw but is still stored.
    if ((page == 1 && PageFlag != 1) || (page == 0 && PageFlag != 0)) {
        const int picture = page == 1 ? 0 : 1;
        if (picture < ilPage->Count()) {
            TBitmap bmp;
            ilPage->GetBitmap(picture, &bmp);
            imgTab->Picture()->Assign(&bmp);
        }
        SetPageBars(page);
    }
    PageFlag = static_cast<uint8_t>(page);
}

void TfrmMain::Timer1Timer(TObject*) {
    // Disabling the timer first makes this a single shot, even if the load pumps messages.
    Timer1->SetEnabled(false);
    LoadCommandLineFile();
}

void TfrmMain::LoadCommandLineFile() {
    if (g_CommandLineFile.empty())
        return;
    std::string caption = Application->Title();
    HWND wait = frmWait ? frmWait->Handle() : nullptr;
    if (wait)
        SendMessageA(wait, WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 1);
    LoadFile(g_CommandLineFile, 0);
    if (wait)
        SendMessageA(wait, WM_WAITCLOSE, 0, 0);
}

int TfrmMain::AlbumCount() const {
    // Returns 0 until FormCreate has made the album list.
    return g_Flames ? g_Flames->count : 0;
}

bool TfrmMain::AskSaveAlbum() {
    // No question is asked when nothing has changed or the album is empty. Answering No returns
    // true and the album is dropped; Yes returns SaveAlbum's result.
    if (AlbumChanged != 1 || AlbumCount() == 0)
        return true;
    if (!AskYesNo(Handle(), Msg("MSG_SAVE1") + "\n" + Msg("MSG_SAVE2")))
        return true;
    return SaveAlbum();
}

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
    // A save that was cancelled or failed keeps the window, and so the album's
    // files, in place.
    if (!AskSaveAlbum()) {
        CanClose = false;
        return;
    }
    // After the save question comes a second confirmation, and No keeps the window open.
    CanClose = AskYesNo(Handle(), Msg("MSG_CLOSE"));
}

void TfrmMain::FormClose(TObject*, TCloseAction&) {
    Screen->SetCursor(crHourGlass);
    // The control window is closed, then messages are pumped for 300 ms so it can finish before
    // the files go.
    if (frmAvCtl && frmAvCtl->Showing()) {
        frmAvCtl->Close();
        WaitWithMessages(300);
    }
    if (!CaptureWorkFile.empty())
        DeleteFileA(CaptureWorkFile.c_str());
    // Disabling the window stops input while the cleanup below runs.
    SetEnabled(false);
    SaveFormPosition(this);
    // The album's numbered pictures and thumbnails and the other work files.
    g_ImageOpe->DeleteMatchingFiles(ProgramFolder + "yxv*.*");
    RevokeDropTarget();
    DoneDragSource();
    ReleaseClipboard();
    // The mutex is released here and nulled, so the destructor will not close it again.
    if (InstanceMutex) {
        CloseHandle(InstanceMutex);
        InstanceMutex = nullptr;
    }
    // Pending messages are handled before the cursor is restored.
    Application->ProcessMessages();
    Screen->SetCursor(crDefault);
}

void TfrmMain::FormResize(TObject*) {
    sbTN->SetWidth(ClientWidth() - pnlIco->Width());
    // The cells are placed again for a new column count.
    if (g_Flames && g_Flames->scrollBox == sbTN)
        g_Flames->Relayout();
    // The bottom strip shows only when there is room below the tab picture.
    imgPageU->SetVisible(imgTab->Height() < ClientHeight());
    const int rest = ClientHeight() - imgTab->Height() - imgPageU->Height();
    // Example: a client height of 400, a tab of 240 and a strip of 11 give 149; a negative result
    // is clamped to 0.
    imgPageR->SetHeight(rest > 0 ? rest : 0);
}

void TfrmMain::OnMouseWheel(int wParam) {
    TControlScrollBar* bar = nullptr;
    // The vertical bar wins when both bars are visible; with neither, the wheel does nothing.
    if (sbTN->VertScrollBar()->IsScrollBarVisible())
        bar = sbTN->VertScrollBar();
    else if (sbTN->HorzScrollBar()->IsScrollBarVisible())
        bar = sbTN->HorzScrollBar();
    if (!bar)
        return;
    int pos = bar->Position();
    // A negative value scrolls toward Range, clamped. Example: position 100, Increment 60, Range
    // 130 gives 130. Scrolling up from position 50 gives 0.
    if (wParam < 0) {
        if (pos + bar->Increment < bar->Range())
            bar->SetPosition(pos + bar->Increment);
        else
            bar->SetPosition(bar->Range());
    } else {
        if (pos - bar->Increment > 0)
            bar->SetPosition(pos - bar->Increment);
        else
            bar->SetPosition(0);
    }
}

void TfrmMain::mnuExitClick(TObject*) {
    Close();
}

void TfrmMain::mnuViewClick(TObject*) {
    // An empty album opens no viewer.
    if (AlbumCount() == 0 || !frmView)
        return;
    if (frmView->WindowState() == wsMinimized)
        frmView->SetWindowState(wsNormal);
    frmView->Show();
    // Shows the first selected picture, or picture 0 when nothing is selected.
    frmView->ShowImage(g_Flames && g_Flames->selectedCount > 0 ? g_Flames->firstSelected : 0);
}

void TfrmMain::mnuKeyClick(TObject*) {
    // The empty keyword is static, so its address outlives the call.
    static const char empty[] = "";
    Application->HelpCommand(HELP_KEY, reinterpret_cast<ULONG_PTR>(empty));
}

void TfrmMain::mnuAboutClick(TObject*) {
    if (frmTitle)
        frmTitle->ShowModal();
}

// The program's own messages and the wheel go to their handlers; everything else goes to the base
// form.
void TfrmMain::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_IMAGEADDED:
        OnImageAdded(m);
        break;
    case WM_CAPTUREDONE:
        OnCaptureDone(m);
        break;
    case WM_INSERTFILES:
        OnInsertFiles(m);
        break;
    case CM_MOUSEWHEEL:
        OnMouseWheel(static_cast<int>(m.WParam));
        break;
    default:
        TForm::Dispatch(m);
    }
}
