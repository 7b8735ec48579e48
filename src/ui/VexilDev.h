// The Devices dialog: the serial port, the devices found on the control link
// (IDs 1-99), the VCR deck and the separate capture device chosen among them,
// a device's ID changed, and the picture transfer rate. It also keeps the link
// settings (the live copy the link runs with and the copy the dialog edits),
// their registry values with the settings file as fallback, and the list of
// device records that the transport window and the still capture read.
#pragma once

#include "device/Vexilsys.h"
#include "forms/Library.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct LinkSettings {
    int BAUDRATE = 0;     // 9600, 19200, 38400 or 115200
    uint8_t COM = 0;      // 1-8; 0 = not used
    uint8_t DEVICES = 0;  // records in the device list
    uint8_t CurID = 0;    // the VCR deck; 0 = none
    uint8_t SecID = 0;    // the separate capture device; 0 = none
    int deckIndex = 0;    // index of CurID in the device list; -1 = none
    int captureIndex = 0; // index of SecID in the device list; -1 = none
};

// The settings the link runs with, and the dialog's copy; both all zero at
// start, the live one changed only as a whole.
extern LinkSettings g_LiveSettings;
extern LinkSettings g_DialogSettings;

// Transfer rates of the rate list, entries 0 to 3. A stored rate outside the
// four is run at 38400 everywhere (the still capture does so), so the list
// shows and saves it as 38400 too.
int RateToIndex(int rate);
int IndexToRate(int index);
// The category column's text for a category byte.
std::string CategoryText(uint8_t category);
// The device ID cell kept to at most two digits (the cell editor's filter).
std::string FilterIDText(const std::string& text);

class TfrmVexilDev : public forms::TForm {
public:
    static constexpr int MaxDevices = 100;
    static constexpr int MaxScanID = 99;
    static constexpr int Ports = 8;

    explicit TfrmVexilDev(forms::TComponent* AOwner);

    forms::TLabel* lblSerial;
    forms::TComboBox* cbCom;
    forms::TLabel* lblRate;
    forms::TComboBox* cbRate;
    forms::TLabel* lblSDiv;
    forms::TLabel* lblVsel;
    forms::TEdit* edSel;
    forms::TButton* btnVsel;
    forms::TLabel* lblCsel;
    forms::TEdit* edSelCap;
    forms::TButton* btnCsel;
    forms::TStringGrid* SG1;
    forms::TButton* btnScan;
    forms::TButton* btnOk;
    forms::TButton* btnCancel;
    forms::TPopupMenu* PopupMenu1;
    forms::TMenuItem* mnuScan;
    forms::TMenuItem* mnuChID;

    // Used by the transport window.
    void LoadSettings();
    void ProbePorts();
    bool SetDefaults();
    void RecheckDevices(int count);
    int IndexOfID(int id) const;
    // Record i of the list (null when not allocated).
    DeviceRecord* Device(int i) const;
    int PortCount() const { return portCount_; }
    int PortAt(int k) const { return ports_[k]; }

    void SaveSettings();
    int PortItemIndex(int port) const;
    void ShowNoPort();
    void RebuildDeviceList();
    void ShowDeviceRow(int n, const DeviceRecord& record);
    void SelectDeckRow(int row);
    void SelectCaptureRow(int row);
    void ApplyRateRules();

    // Handlers.
    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void cbComChange(forms::TObject* Sender);
    void cbRateChange(forms::TObject* Sender);
    void btnScanClick(forms::TObject* Sender);
    void btnVselClick(forms::TObject* Sender);
    void btnCselClick(forms::TObject* Sender);
    void btnOkClick(forms::TObject* Sender);
    void btnCancelClick(forms::TObject* Sender);
    void SG1Click(forms::TObject* Sender);
    void SG1MouseDown(forms::TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift,
                      int X, int Y);
    void SG1KeyDown(forms::TObject* Sender, WORD& Key, forms::TShiftState Shift);
    void SG1SetEditText(forms::TObject* Sender, int ACol, int ARow, const std::string& Value);
    void PopupMenu1Popup(forms::TObject* Sender);
    void mnuChIDClick(forms::TObject* Sender);

    // State of the ID edit and of the closing.
    uint8_t IDEditFlag = 0;
    std::string SavedIDText;
    int EditedRow = 0;
    uint8_t CancelFlag = 1;

private:
    void FreeDevices();
    DeviceRecord* NewDevice(int i);
    void SelectRow(int row, bool deck);
    void EndIDEdit(int y);
    bool IsBusy() const;
    std::string Text(const char* key) const;

    int portCount_ = 0;
    std::array<int, Ports> ports_{};
    bool probed_ = false;
    std::array<std::unique_ptr<DeviceRecord>, MaxDevices> devices_;
};

extern TfrmVexilDev* frmVexilDev;
