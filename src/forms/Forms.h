// Forms, scrolling containers, the application object and the screen.
#pragma once

#include "forms/Controls.h"
#include "forms/Menus.h"
#include "forms/ModalRuns.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace forms {

class TButton;
class TScrollingWinControl;

enum TScrollBarKind { sbHorizontal, sbVertical };

// One scroll bar of a scrolling container. Position is clamped to
// 0..Range - (visible client size); moving it moves the children.
class TControlScrollBar {
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
        : control_(control), kind_(kind) {}
    int Position() const { return position_; }
    void SetPosition(int p);
    int Range() const { return range_; }
    // Setting a range turns off the automatic range of this bar.
    void SetRange(int r);
    int Increment = 8;
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // Whether the bar shows now (Visible and a range beyond the client size).
    bool IsScrollBarVisible() const;
    TScrollBarKind Kind() const { return kind_; }

private:
    friend class TScrollingWinControl;
    int ClientSize() const;
    TScrollingWinControl* control_;
    TScrollBarKind kind_;
    int position_ = 0;
    int range_ = 0;
    bool visible_ = true;
    bool autoRange_ = true;
    // What the window's bar was last given, so that unchanged values are not
    // sent again (each change makes the system recompute and repaint frames).
    struct Applied {
        bool valid = false;
        int max = 0;
        UINT page = 0;
        int pos = 0;
        bool shown = false;
    } applied_;
};

class TScrollingWinControl : public TWinControl {
public:
    explicit TScrollingWinControl(TComponent* AOwner);
    TControlScrollBar* HorzScrollBar() { return &horz_; }
    TControlScrollBar* VertScrollBar() { return &vert_; }
    // The range of each bar follows the children's extent.
    bool AutoScroll = true;
    void UpdateScrollBars();

protected:
    friend class TControlScrollBar;
    void Dispatch(TMessage& m) override;
    void Resized() override;
    void InitWnd() override;
    void ChildrenChanged() override { UpdateScrollBars(); }
    void CalcAutoRange();
    // The scroll bars are drawn with the next painting of the window, once
    // however often they changed before it.
    void InvalidateScrollBars();
    // Sets a scroll bar's values without drawing it; true when what the bar
    // shows has changed (a bar whose thumb stays on the same pixels is not
    // drawn again).
    bool SetBarInfo(int which, const SCROLLINFO& si);
    void Scroll(TControlScrollBar& bar, UINT code);

    TControlScrollBar horz_;
    TControlScrollBar vert_;
    bool updatingBars_ = false;
    // The scroll bars' last drawing (tick count, 0 none yet) and a drawing
    // waiting for the end of its frame (on the timer kBarTimer).
    static constexpr UINT_PTR kBarTimer = 0x5142;
    static constexpr DWORD kBarFrameMs = 100;
    DWORD barsDrawnAt_ = 0;
    bool barsPending_ = false;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* AOwner);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle b);

protected:
    void CreateParams(TCreateParams& p) override;

private:
    TFormBorderStyle borderStyle_ = bsSingle;
};

// The form class every window of the program derives from. Its window is
// made in the constructor and keeps its handle for the form's whole life;
// the derived constructor makes the components, then the application runs
// OnCreate (CreateForm). Destroy with Free() (OnDestroy runs first).
class TForm : public TScrollingWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    void SetVisible(bool v) override;
    bool Showing() const override;
    // Closes the way the close box does: a modal form ends its modal run,
    // the main form ends the program, any other form is hidden.
    void Close();
    bool CloseQuery();
    // Shows the form modally and returns its ModalResult. The program's other
    // windows are held disabled meanwhile (TTaskWindows), and the form is
    // on top while it runs, as the system's boxes are (TModalRun).
    virtual TModalResult ShowModal();
    TModalResult ModalResult = mrNone;
    bool Modal() const { return modal_; }
    // Frees the form once the current message has been handled.
    void Release();

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle b);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons b);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    TPosition Position = poDesigned;
    // The form whose window this form's window belongs to (its owner): the
    // system keeps it above that form and hides it while that form is
    // minimised, and a window manager keeps it with that form, above it (a
    // full-screen form's own windows show above it). Null: it belongs to the
    // application window, as every form does at first.
    TForm* OwnerForm() const { return ownerForm_; }
    void SetOwnerForm(TForm* f);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    void SetClientSize(int w, int h) override;
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* m);
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);
    // The control c (or one inside it) loses the focus to the form itself:
    // the keys then come to the form (dialog keys, key preview), and Tab goes
    // on from it to the first tab stop.
    void DefocusControl(TWinControl* c);
    bool KeyPreview = false;
    // Layouts are given in pixels; the library never rescales a form.
    bool Scaled = true;
    bool OldCreateOrder = false;
    bool Active() const;
    // Whether a shortcut of the focused control's chain of popup menus or of
    // the main menu matched and ran.
    bool IsShortCut(TShortCut s, TControl* focused);
    // Enter, Esc, Tab and the arrows between radio buttons; true when the
    // key was used.
    bool DialogKey(WORD key, HWND focus);
    // The default button that Enter presses now (shown and enabled); null
    // when there is none.
    TButton* DefaultButton();
    // Alt + the underlined letter of a button, check box or radio button
    // caption ("&OK"): clicks, toggles or checks it.
    bool DialogChar(WORD key);

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Runs OnCreate (called by the application after construction).
    void DoCreate();

protected:
    void CreateParams(TCreateParams& p) override;
    void WndProc(TMessage& m) override;
    void Dispatch(TMessage& m) override;
    void BeforeDestruction() override;
    void ApplyPosition();
    void UpdateStyle();
    DWORD WindowStyle() const;
    DWORD WindowExStyle() const;
    void CloseModal();
    // The session ends (the main form only): the close steps (OnClose) run
    // now, before the system ends the process, and the program ends.
    void CloseForSessionEnd();

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormStyle formStyle_ = fsNormal;
    TMainMenu* menu_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    TForm* ownerForm_ = nullptr;
    bool modal_ = false;
    bool destroyed_ = false;
};

// True while the system's own size or move loop runs on this thread (a window
// edge or caption dragged, or a window sized or moved from the keyboard).
bool InSizeMoveLoop();

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    template <class T> void CreateForm(T*& ref) {
        ref = nullptr;
        try {
            ref = new T(this);
        } catch (...) {
            HandleException(std::current_exception());
            return;
        }
        FormCreated(ref);
    }
    // Shows the main form and runs the message loop until the program ends.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Let pending messages of the calling thread run.
    void ProcessMessages();
    // Waits for and handles one message (main loop step).
    void HandleMessage();

    std::string Title() const { return title_; }
    void SetTitle(const std::string& t);
    std::string HelpFile;
    bool HelpCommand(UINT Command, ULONG_PTR Data);
    // Full path of the program file.
    std::string ExeName() const;
    // The hidden application window (owner of the forms and of boxes); it is
    // made on the main thread (by the first form at the latest).
    HWND Handle();
    // The application window if it is made already (any thread).
    HWND ExistingHandle() const { return handle_; }
    TForm* MainForm() const { return mainForm_; }

    // Hints: shown for the control under a resting mouse.
    bool ShowHint = true;
    unsigned HintPause = 500;
    unsigned HintHidePause = 2500;
    void HintMouseMove(TControl* over, HWND window);
    void HintMouseLeave(HWND window);
    void CancelHint();
    // Shows the hint of the control under the mouse now (the pause ended).
    void ActivateHint();
    TControl* HintControl() const { return hintControl_; }
    bool HintShowing() const { return hintShowing_; }
    std::string HintText() const { return hintText_; }

    // A message box captioned with the title unless a caption is given,
    // owned by the main form (the application window while there is none).
    int MessageBox(const std::string& text, const std::string& caption = std::string(),
                   UINT flags = MB_OK);
    // The exception display: OnException when set, else ShowException.
    void HandleException(std::exception_ptr e);
    void ShowException(const std::string& message);
    std::function<void(TObject* Sender, const std::string& Message)> OnException;

    // Main-thread check used by the loop helpers.
    bool IsMainThread() const { return GetCurrentThreadId() == mainThread_; }
    void ProcessMessage(MSG& msg);

private:
    friend class TForm;
    void FormCreated(TForm* f);
    void HideHint();
    bool IsKeyMsg(MSG& msg);
    static LRESULT CALLBACK AppWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
    // The answer of a window of the program (asked) when the system asks
    // whether the session may end, which it asks every top-level window: the
    // main form's close query answers for the program (the questions a close
    // asks), once; the application window and the other forms do not ask.
    // A window that refuses close requests (disabled) refuses.
    bool SessionMayEnd(HWND asked);

    HWND handle_ = nullptr;
    HWND hintWindow_ = nullptr;
    HWND hintOwner_ = nullptr;
    TControl* hintControl_ = nullptr;
    bool hintShowing_ = false;
    std::string hintText_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string title_;
    DWORD mainThread_;
    bool handlingException_ = false;
    bool sessionQuery_ = false;
};

class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    // A cursor that wins over every window of the program while it is not
    // crDefault (hourglass during long work), also across modal loops.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return GetSystemMetrics(SM_CYSCREEN); }
    int PixelsPerInch() const;
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int i) const { return forms_.at(i); }
    TForm* ActiveForm() const;

private:
    friend class TForm;
    volatile TCursor cursor_ = crDefault;
    HHOOK hook_ = nullptr;
    std::vector<TForm*> forms_;
};

extern TApplication* Application;
extern TScreen* Screen;

} // namespace forms
