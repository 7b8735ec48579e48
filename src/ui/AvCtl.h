// The transport window ("VCR Controller"): a borderless, stay-on-top, oval
// remote control for the deck on the serial control link. It makes the
// program's device objects, connects at each showing, shows the deck's power,
// mode (button lamps) and time code from the polling thread's messages, sends
// the transport commands of its skinned buttons and takes still pictures
// into the album.
#pragma once

#include "forms/Library.h"

#include <cstdint>
#include <functional>
#include <string>

// Lamps of a deck command sent from another thread (automatic capture),
// carried to this window's own thread; wParam: the mode.
constexpr UINT WM_AVCTLSHOWMODE = WM_USER + 131;

// Image states, kept in the image's Tag: also the index of its picture.
enum TSkinState { ssNormal = 0, ssPressed = 1, ssLit = 2, ssLitPressed = 3, ssDisabled = 4 };

// Whether a point in an image's own coordinates hits the button drawn on it:
// inside the ellipse of that image (by component name); false for other names.
bool InSkinButton(const std::string& name, int width, int height, int X, int Y);
// The mode the FF (forward) or REW button asks for while the deck shows
// shownMode: a search in play, pause, slow and search, else fast winding.
int WindMode(bool forward, int shownMode);

class TfrmAvCtl : public forms::TForm {
public:
    explicit TfrmAvCtl(forms::TComponent* AOwner);

    forms::TImage* imgMain;
    forms::TLabel* lblCounter;
    forms::TImage* imgClose;
    forms::TImage* imgCloseD;
    forms::TImage* imgCloseU;
    forms::TImage* imgRev;
    forms::TImage* imgPlay;
    forms::TImage* imgFF;
    forms::TImage* imgRSlow;
    forms::TImage* imgPause;
    forms::TImage* imgFSlow;
    forms::TImage* imgRFrame;
    forms::TImage* imgStop;
    forms::TImage* imgFFrame;
    forms::TImage* imgCpt;
    forms::TImage* imgAuto;
    forms::TImageList* ilPlay;
    forms::TImageList* ilPause;
    forms::TImageList* ilStop;
    forms::TImageList* ilRev;
    forms::TImageList* ilFF;
    forms::TImageList* ilRSlow;
    forms::TImageList* ilFSlow;
    forms::TImageList* ilRFrame;
    forms::TImageList* ilFFrame;
    forms::TImageList* ilCpt;
    forms::TImageList* ilAuto;
    forms::TTimer* TimerShow;
    forms::TTimer* TimerCpt;
    forms::TTimer* TimerPause;
    forms::TPopupMenu* pmCtl;
    forms::TMenuItem* pmDevice;
    forms::TBitBtn* btnRev;
    forms::TBitBtn* btnFF;
    forms::TBitBtn* btnCapt;
    forms::TBitBtn* btnAuto;

    // Fields of the window.
    uint8_t DeckGeneration = 1;  // 1: deck model up to 394, or no deck
    uint8_t ControlsEnabled = 1; // the transport images are enabled
    uint8_t PauseSettled = 0;    // the deck has shown pause for 1 s
    uint8_t ShownMode = 15;      // the mode the lamps show; 15 none
    uint8_t Dragging = 0;
    int DragX = 0, DragY = 0;
    DWORD SearchStart = 0;

    // The Automatic Capture dialog's run (given by the automatic capture):
    // shows the dialog modally and returns whether a run was accepted and
    // started. Unset: no automatic capture in this program.
    std::function<bool()> RunAutoCaptureDialog;

    bool CheckStoredSettings();
    void StartLink();
    void StopLink();
    void EnableControls(bool on);
    void EnableTransport(bool on);
    void EnableCaptureButtons(bool on);
    void UpdateCaptureButtons();
    void ArmCaptureTimer();
    void ShowDeckMode(uint8_t mode);
    void ShowModeLamps(uint8_t mode);
    void SetImageState(forms::TImage* image, forms::TImageList* list, int state);
    void SetPressed(forms::TImage* image, forms::TImageList* list, bool on);
    void SetLit(forms::TImage* image, forms::TImageList* list, bool on);
    void SetEnabledState(forms::TImage* image, forms::TImageList* list, bool on);
    bool SendDeckCommand(int mode);
    bool CaptureNow();
    void ReturnToPlay();
    void DoButton(forms::TImage* image);
    // The image list that belongs to a skin button image.
    forms::TImageList* ListOf(forms::TImage* image) const;

    // Handlers.
    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormHide(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void TimerShowTimer(forms::TObject* Sender);
    void TimerCptTimer(forms::TObject* Sender);
    void TimerPauseTimer(forms::TObject* Sender);
    void pmDeviceClick(forms::TObject* Sender);
    void imgMainMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                          forms::TShiftState Shift, int X, int Y);
    void imgMainMouseMove(forms::TObject* Sender, forms::TShiftState Shift, int X, int Y);
    void imgMainMouseUp(forms::TObject* Sender, forms::TMouseButton Button,
                        forms::TShiftState Shift, int X, int Y);
    void imgCloseMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                           forms::TShiftState Shift, int X, int Y);
    void imgCloseMouseUp(forms::TObject* Sender, forms::TMouseButton Button,
                         forms::TShiftState Shift, int X, int Y);
    // Shared by the nine transport images.
    void imgPlayMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                          forms::TShiftState Shift, int X, int Y);
    void imgPlayMouseUp(forms::TObject* Sender, forms::TMouseButton Button,
                        forms::TShiftState Shift, int X, int Y);
    // Shared by the Capture and Automatic Capture images.
    void imgCptMouseDown(forms::TObject* Sender, forms::TMouseButton Button,
                         forms::TShiftState Shift, int X, int Y);
    void imgCptMouseUp(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                       int X, int Y);
    void btnRevMouseUp(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                       int X, int Y);
    void btnRevKeyUp(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void btnCaptClick(forms::TObject* Sender);
    void btnAutoClick(forms::TObject* Sender);

protected:
    void Dispatch(forms::TMessage& m) override;

private:
    forms::TImage* NewSkinImage(const char* name, int x, int y, int w, int h);
    forms::TImageList* NewSkinList(const char* name, int w, int h);
    void OnDeckStatus(forms::TMessage& m);
    void OnAutoCaptureEnd(forms::TMessage& m);
    void StartDrag(forms::TMouseButton Button, int X, int Y);
    void ShowDevicesDialog();
    std::string Text(const char* key) const;
};

extern TfrmAvCtl* frmAvCtl;
