// The album program's entry and its main window.
//
// The entry takes the command line, creates the program's sixteen windows in
// their fixed order and runs the message loop. The main window holds the
// single-instance mutex, makes the program-wide objects, shows the album's
// thumbnails beside the left icon panel and, at its close, removes the
// album's work files.
#pragma once

#include "forms/Library.h"

#include <cstdint>
#include <string>

// The file named on the command line (opened 500 ms after the first showing);
// empty when there is none.
extern std::string g_CommandLineFile;

class CImageOpe;

// The program's image engine; made by the main window at creation, with the
// main window as its notify window.
extern CImageOpe* g_ImageOpe;

// The name of the mutex that keeps the program to one instance.
inline constexpr char InstanceMutexName[] = "PEULlajjZzmcoRui1";

// The text after the program name of a full command line: the name, quoted or
// not, and the blanks and tabs after it are skipped; the rest is kept whole.
std::string CommandLineTail(const std::string& commandLine);
// The file path the tail names: the tail with the blanks at its end removed
// and one pair of enclosing double quotes taken off (a quoted path is the
// usual form a shell hands over; quotes are never part of a Windows path).
std::string CommandLineFilePath(const std::string& tail);

// Creates the program's sixteen windows in their fixed order; the first, the
// main window, makes the program-wide objects the others may use.
void CreateProgramWindows();
// The program: the windows, the message loop; returns the exit code (0).
int QuillonMain(const std::string& commandLine);

// The model code ("MODEL_ID") decides which commands a model offers.
struct TModelRules {
    bool CaptureHidden = false;    // mnuCapture and the Import page's Capture icon
    bool TitleImageHidden = false; // mnuTitleImage and the Export page's Title Image icon
    bool Diagnostic = false;       // the diagnostic variant
};
TModelRules ModelRules(const std::string& modelCode);
// The help file's name for a model code, in Japanese or in the other language.
std::string HelpFileName(const std::string& modelCode, bool japanese);

class TfrmMain : public forms::TForm {
public:
    explicit TfrmMain(forms::TComponent* AOwner);
    ~TfrmMain() override;

    // Components, in the form's order.
    forms::TImage* imgTabLeft;
    forms::TImage* imgTabRight;
    forms::TImage* imgSampte;
    forms::TImage* imgBack;
    forms::TScrollBox* sbTN;
    forms::TShape* shRect;
    forms::TPanel* pnlIco;
    forms::TImage* imgTab;
    forms::TImage* imgPageU;
    forms::TImage* imgPageR;
    forms::TLabel* lblImp;
    forms::TLabel* lblExp;
    forms::TMainMenu* MainMenu1;
    forms::TMenuItem* mnuFile;
    forms::TMenuItem* mnuNew;
    forms::TMenuItem* N2;
    forms::TMenuItem* mnuExit;
    forms::TMenuItem* mnuEdit;
    forms::TMenuItem* mnuCut;
    forms::TMenuItem* mnuCopy;
    forms::TMenuItem* mnuPaste;
    forms::TMenuItem* mnuDelete;
    forms::TMenuItem* N3;
    forms::TMenuItem* mnuAllSel;
    forms::TMenuItem* mnuInv;
    forms::TMenuItem* mnuInport;
    forms::TMenuItem* mnuAlbumOpen;
    forms::TMenuItem* mnuImgOpen;
    forms::TMenuItem* mnuCapture;
    forms::TMenuItem* mnuExport;
    forms::TMenuItem* mnuAlbumSave;
    forms::TMenuItem* mnuImgSave;
    forms::TMenuItem* mnuMail;
    forms::TMenuItem* mnuMulti;
    forms::TMenuItem* mnuHTML;
    forms::TMenuItem* mnuMovie;
    forms::TMenuItem* mnuFmt;
    forms::TMenuItem* mnuTitleImage;
    forms::TMenuItem* mnuWin;
    forms::TMenuItem* mnuView;
    forms::TMenuItem* mnuHelp;
    forms::TMenuItem* mnuKey;
    forms::TMenuItem* N1;
    forms::TMenuItem* mnuAbout;
    forms::TOpenDialog* dlgOpen;
    forms::TSaveDialog* dlgSave;
    forms::TImageList* ilPage;
    forms::TImageList* ilImp;
    forms::TImageList* ilExp;
    forms::TPopupMenu* pmMain;
    forms::TMenuItem* pmCut;
    forms::TMenuItem* pmCopy;
    forms::TMenuItem* pmPaste;
    forms::TMenuItem* N4;
    forms::TMenuItem* pmDelete;
    forms::TMenuItem* N5;
    forms::TMenuItem* pmProp;
    forms::TTimer* Timer1;

    // 1 while the Import page of the left panel is current, 0 for Export.
    uint8_t PageFlag = 1;
    // The single-instance mutex, held until the window closes.
    HANDLE InstanceMutex = nullptr;
    int RubberX = 0, RubberY = 0;
    // Full path of the last capture file loaded; deleted at close.
    std::string CaptureWorkFile;
    // 1 after any change of the album, 0 after the first showing and a save.
    uint8_t AlbumChanged = 0;
    std::string ModelCode;
    // 1 for the diagnostic model "YKR".
    uint8_t DiagnosticFlag = 0;

    // The program folder, with a trailing backslash.
    std::string ProgramFolder;
    std::string DesktopFolder;

    // Whether an icon of a page (1 Import, 0 Export) may be offered under the
    // model rules.
    bool IconAvailable(int page, int index) const;

    // Event handlers.
    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormCloseQuery(forms::TObject* Sender, bool& CanClose);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void FormResize(forms::TObject* Sender);
    void Timer1Timer(forms::TObject* Sender);
    void mnuExitClick(forms::TObject* Sender);
    void mnuViewClick(forms::TObject* Sender);
    void mnuKeyClick(forms::TObject* Sender);
    void mnuAboutClick(forms::TObject* Sender);

    // Shows a page of the left panel (1 Import, 0 Export).
    void SetPage(int page);
    // Opens the command-line file, if any, under the progress window.
    void LoadCommandLineFile();
    // One wheel notch over the window: one scroll increment of the thumbnails.
    void OnMouseWheel(int wParam);
    // Applies the model code: hidden commands, unavailable icons, the
    // diagnostic flag.
    void ApplyModel(const std::string& code);
    // The save question of a changed, non-empty album; true when the caller
    // may go on (the album was saved, the user chose not to save it, or there
    // was nothing to ask), false when the save was cancelled or failed.
    bool AskSaveAlbum();

    // The album list's count of pictures, and the album save command (true
    // when the album was written), as the main window sees them.
    virtual int AlbumCount() const;
    virtual bool SaveAlbum();
    // Adds one file to the album at an index through the image engine; a file
    // that cannot be added is skipped without a message.
    bool LoadFile(const std::string& path, int index);

    // The main window's messages.
    void OnImageAdded(forms::TMessage& m);
    void OnCaptureDone(forms::TMessage& m);
    void OnInsertFiles(forms::TMessage& m);

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    forms::TMenuItem* NewItem(forms::TMenuItem* parent, const char* name, const char* caption,
                              forms::TShortCut shortCut = 0);
    forms::TImage* NewImage(const char* name, const char* resource, forms::TWinControl* parent,
                            bool visible);
    forms::TImageList* NewImageList(const char* name, int width, int height, const char* resource);
    forms::TLabel* NewTabLabel(const char* name, const char* caption, int tag, int left, int width);
    bool importIconOff_[3] = {};
    bool exportIconOff_[8] = {};
};

extern TfrmMain* frmMain;
