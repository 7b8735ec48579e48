// A demonstration form with every control of the library, written the way
// the program's windows are: named components made in the constructor,
// handlers bound by name, a message map for the program's own messages.
#pragma once

#include "forms/Library.h"

#include <string>
#include <vector>

using namespace forms;

// Dispatch answers this message with 42 and logs "WM_DEMOPING" followed by its WPARAM. It also
// works when sent from another thread, which the main thread must then pump.
constexpr UINT WM_DEMOPING = WM_USER + 101;
// WPARAM carries a pointer to a std::string that ends up in received. The sender's string must
// live until SendMessage returns.
constexpr UINT WM_DEMOTEXT = WM_USER + 110;

class TfrmDemo : public TForm {
public:
    explicit TfrmDemo(TComponent* AOwner);

    TMainMenu* MainMenu1;
    TMenuItem* mnuEdit;
    TMenuItem* mnuCut;
    TMenuItem* mnuDelete;
    TMenuItem* N1;
    TMenuItem* mnuHidden;
    TMenuItem* mnuHelp;
    TMenuItem* mnuAbout;
    TPopupMenu* pmMain;
    TMenuItem* pmProp;
    TLabel* lblTitle;
    TEdit* edName;
    TMemo* memo;
    TButton* btnOk;
    TButton* btnCancel;
    TBitBtn* btnGlyph;
    TImage* imgBack;
    TImage* imgThumb;
    TLabel* lblOver;
    TLabel* lblNum;
    TShape* shRect;
    TBevel* bvLow;
    TBevel* bvHigh;
    TBevel* bvFrame;
    TSpeedButton* sbUp;
    TCheckBox* cbAsp;
    TGroupBox* gbSize;
    TRadioButton* rbOrg;
    TRadioButton* rbGen;
    TRadioGroup* rgRotate;
    TComboBox* cbFmt;
    TListBox* lbFiles;
    TPanel* Panel1;
    TGauge* Gauge1;
    TScrollBox* sbTN;
    // Created at run time with no name and parented to sbTN, so it sits after the named components
    // in the owner's list.
    TPanel* pnlCell;
    TTrackBar* tbJpeg;
    TStringGrid* SG1;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TToolButton* ToolButton1;
    TTimer* Timer1;
    TOpenDialog* dlgOpen;
    TSaveDialog* dlgSave;
    TColorDialog* dlgColor;

    // Handler names with their arguments, in call order (e.g. "cbAspClick 1"). Tests clear it and
    // compare whole sequences.
    std::vector<std::string> log;
    // The WPARAM of each wheel message seen; a turn down has a negative high word.
    std::vector<WPARAM> wheel;
    std::string received;
    int timerTicks = 0;
    // When set, btnOkClick throws, and the library shows "Handler failed." in a box.
    bool throwInOk = false;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormHide(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void cbAspClick(TObject* Sender);
    void rbOrgClick(TObject* Sender);
    void rgRotateClick(TObject* Sender);
    void cbFmtChange(TObject* Sender);
    void edNameChange(TObject* Sender);
    void tbJpegChange(TObject* Sender);
    void mnuEditClick(TObject* Sender);
    void mnuCutClick(TObject* Sender);
    void mnuDeleteClick(TObject* Sender);
    void pmMainPopup(TObject* Sender);
    void pmPropClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void SG1SetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);

    // Takes the two program messages; anything else goes on to TForm's handling, so WM_SETTEXT
    // still changes Caption.
    void Dispatch(TMessage& m) override;
};
