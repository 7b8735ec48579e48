// The album program's entry and its main window.
//
// The entry takes the command line, creates the program's sixteen windows in
// their fixed order and runs the message loop. The main window holds the
// single-instance mutex, makes the program-wide objects, shows the album's
// thumbnails beside the left icon panel and, at its close, removes the
// album's work files.
#pragma once

#include "engine/Image.h"
#include "forms/Library.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The file named on the command line (opened 500 ms after the first showing);
// empty when there is none.
extern std::string g_CommandLineFile;

class CImageOpe;
class CIcons;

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

// WriteReplacing (writing a file in place of another) is the engine's.

// The initial folder of an import dialog from a remembered folder: the folder
// when it still exists, else the empty text (the dialog's own default); when
// nothing was remembered, the desktop folder.
std::string ImportFolder(const std::string& remembered, const std::string& desktop);
// Names sorted ascending byte by byte (upper case before lower case); equal
// names stay side by side.
std::vector<std::string> SortedNames(const std::vector<std::string>& names);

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

    // Import and edit commands.
    void mnuNewClick(forms::TObject* Sender);
    void mnuCutClick(forms::TObject* Sender);
    void mnuCopyClick(forms::TObject* Sender);
    void mnuPasteClick(forms::TObject* Sender);
    void mnuDeleteClick(forms::TObject* Sender);
    void mnuAllSelClick(forms::TObject* Sender);
    void mnuInvClick(forms::TObject* Sender);
    void pmPropClick(forms::TObject* Sender);
    void mnuAlbumOpenClick(forms::TObject* Sender);
    void mnuImgOpenClick(forms::TObject* Sender);
    void mnuCaptureClick(forms::TObject* Sender);

    // Album save (XqwAlbum.cpp): the package of every picture, then the
    // offer to open album files with this program.
    void mnuAlbumSaveClick(forms::TObject* Sender);
    // Connects the album save command and the engine's album files to the
    // window (at creation).
    void InstallAlbumFiles();
    // The save dialog of an export command: from the remembered folder of the
    // settings key (else the desktop), with the next free numbered name of the
    // pattern (a name with three digits) and the filter; the path to write
    // (SavePath: the chosen one with the default extension) and the chosen
    // folder. False when cancelled. The caller asks the overwrite question
    // about the file it will write.
    bool RunSaveDialog(const char* key, const std::string& pattern, const std::string& filter,
                       const std::string& defaultExt, std::string& path, std::string& folder);

    // The album index of the picture the Properties command shows (set by the
    // popup menu for the cell it was opened on).
    int PropertiesIndex = 0;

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
    // Loads the names, sorted, from the index on under the progress window
    // (with Stop); a name that fails keeps the index for the next one; the
    // album's limit ends the load.
    void LoadFileList(const std::vector<std::string>& names, int index);
    // Scrolls the thumbnails to their bottom.
    void ScrollToEnd();
    // The 200-picture limit box, owned by the window; closes the progress
    // window and asks a running load to stop first.
    void ShowFrameLimitMessage(HWND owner);
    // The overwrite question for an existing file. True when the caller may
    // write: no such file, or Yes and the file can be replaced; its
    // attributes are then cleared (a read-only file becomes writable). The
    // old file stays until the new one is written (WriteReplacing). On Yes to
    // a file that cannot be replaced, the error box and false.
    bool ConfirmOverwrite(const std::string& path);
    // True when pictures are selected; with none selected asks whether to
    // select all (Yes selects all: true). An empty album: false, no question.
    bool EnsureSelection();
    // Inserts the names of DroppedNames before the first selected picture (or
    // at the end) after the limit test.
    void PasteFiles();

    // Image save and Change Format (XqwExport.cpp). SaveOneImage: the format
    // dialog, the save dialog and the export of one picture (1 saved, 0
    // cancelled or failed); SaveRestUnattended: the selected pictures from
    // the index on with the same settings into the remembered folder (1 all
    // saved, 0 stopped or failed).
    void mnuImgSaveClick(forms::TObject* Sender);
    void mnuFmtClick(forms::TObject* Sender);
    int SaveOneImage(int index);
    int SaveRestUnattended(int from);

    // Movie, HTML album, Title Image, Multi Image and E-mail (XqwMedia.cpp),
    // bound to their menu items by InstallMediaCommands at creation.
    void InstallMediaCommands();
    void InstallMovieHtmlCommands();
    void mnuMovieClick(forms::TObject* Sender);
    void mnuHTMLClick(forms::TObject* Sender);
    void mnuTitleImageClick(forms::TObject* Sender);
    void mnuMultiClick(forms::TObject* Sender);
    void mnuMailClick(forms::TObject* Sender);
    // The stored count of mail senders running (HKLM "Software\WYQ\Kivu"
    // "TIMES"); 0 when it cannot be read. With no sender running it is stale
    // and stands for none (mailsend::RunningSenders).
    static uint32_t ReadMailCount();

    // The left icon panel, the menus' enabling and the rubber band.
    CIcons* ImportBar = nullptr;
    CIcons* ExportBar = nullptr;
    void imgTabMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                         forms::TShiftState Shift, int X, int Y);
    void imgTabMouseMove(forms::TObject* Sender, forms::TShiftState Shift, int X, int Y);
    void imgTabMouseUp(forms::TObject* Sender, forms::TMouseButton Button,
                       forms::TShiftState Shift, int X, int Y);
    void pnlIcoClick(forms::TObject* Sender);
    void lblExpClick(forms::TObject* Sender);
    void mnuEditClick(forms::TObject* Sender);
    void mnuExportClick(forms::TObject* Sender);
    void mnuWinClick(forms::TObject* Sender);
    void pmMainPopup(forms::TObject* Sender);
    // Enables or greys the File, Edit, Import, Export and Window menus.
    void EnableMainMenus(bool on);
    void sbTNMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                       forms::TShiftState Shift, int X, int Y);
    void sbTNMouseMove(forms::TObject* Sender, forms::TShiftState Shift, int X, int Y);
    void sbTNMouseUp(forms::TObject* Sender, forms::TMouseButton Button,
                     forms::TShiftState Shift, int X, int Y);
    // The command of an icon (page 1 Import, 0 Export): the menu item whose
    // choice it runs.
    forms::TMenuItem* IconCommand(int page, int index) const;

    // The main window's messages.
    void OnImageAdded(forms::TMessage& m);
    void OnCaptureDone(forms::TMessage& m);
    void OnInsertFiles(forms::TMessage& m);

protected:
    void Dispatch(forms::TMessage& m) override;

    // A program text of the language store (empty when there is none).
    static std::string Msg(const char* key);

private:
    // The panel's parts: binding the handlers, the two icon bars and their
    // captions, the model's unavailable icons.
    void BindPanelEvents();
    void CreateIconBars();
    void SetIconCaptions();
    void ApplyIconModel();
    // Shows the bar of the page (1 Import, 0 Export) and hides the other.
    void SetPageBars(int page);
    bool MultiImageShowing() const;
    // Puts the selection's file list on the clipboard; true when it is there.
    // When listed is given, it receives the album indexes the list names.
    bool PutSelectionOnClipboard(std::vector<int>* listed = nullptr);
    // Empties the clipboard when this window owns it.
    void ReleaseClipboard();
    // Runs an import dialog from the remembered folder of the settings key;
    // the chosen files, empty when cancelled. The folder is remembered.
    std::vector<std::string> RunImportDialog(const char* key, const std::string& filter);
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
