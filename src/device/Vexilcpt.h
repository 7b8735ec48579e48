// Still capture: one still picture from the capture device into the program
// folder as temp.dvf (DV data) or temp.yuv (YUV data). The device grabs the
// still, is switched to the picture-transfer protocol at the chosen rate, the
// capture thread pulls the picture packet by packet, the file is written and
// the main window told, and device and port go back to the control link.
#pragma once

#include "device/Sptpio.h"
#include "device/Vexilio.h"
#include "device/Vexilsys.h"
#include "engine/Imgdata.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

class VexilVtr;

// Result codes of CaptureStill.
enum CaptureCode {
    ccOk = 0,               // picture received, file written, main window told
    ccStopped = 1,          // the user pressed Stop during the transfer
    ccNoSignal = 0x81,      // the device abandoned the still (no picture to take)
    ccNotReady = 0x82,      // the device refused the still or did not get ready
    ccEnterFailed = 0x84,   // entering transfer mode failed
    ccRateFailed = 0x88,    // the rate change failed
    ccReceiveFailed = 0x90, // the picture did not arrive whole or was not written
};

// The text shown for a capture's result: none for 0 and 1, "MSG_NOSIG" for
// 0x81, "MSG_CANTCPT" for 0x82, else "MSG_COMERR" and the code in brackets.
std::string CaptureMessage(int code);

// Results of PrepareDevice.
constexpr int PrepareReady = 0;
constexpr int PrepareNotReady = 256;
constexpr int PrepareAbandoned = 257;

// The windows and settings a capture works with, given by the transport
// window before each capture.
struct CaptureSetup {
    HWND mainWindow = nullptr;     // receives WM_CAPTUREDONE
    HWND progressWindow = nullptr; // receives the progress messages
    // The progress window's Stop and Error flags (null: never set).
    std::atomic<BYTE>* stopFlag = nullptr;
    std::atomic<BYTE>* errorFlag = nullptr;
    std::string programFolder;          // ends with a backslash
    bool diagnostic = false;            // model code YKR: dump files
    int baudRate = 115200;              // BAUDRATE of the live link settings
    const DeviceRecord* deck = nullptr; // the selected deck's record; null: none
};

// Program-wide: the capture thread's result and its done event.
extern volatile BYTE CaptureResult;
extern HANDLE CaptureDoneEvent;

class VexilCpt {
public:
    static constexpr int ReceiveAreaSize = SptpPicture::ReceiveAreaSize;
    static constexpr int MinPacket = SptpPicture::MinPacket;
    static constexpr int DvBlock = SptpPicture::DvBlock;
    static constexpr int YuvBlock = SptpPicture::YuvBlock;
    static constexpr int PacketAttempts = 4;
    static constexpr int Tries = 3;
    static constexpr int SenseTries = 5;
    static constexpr int BusySenses = 202;
    static constexpr int FirstReadConstant = 5000;
    static constexpr int NextReadConstant = 4000;
    static constexpr DWORD PacketDelayMs = 150;
    static constexpr DWORD AgainDelayMs = 1000;
    static constexpr DWORD IdleLimitMs = 500;
    static constexpr DWORD UnackedLeaveMs = 3500;
    static constexpr DWORD AfterFileMs = 1000;
    // Fill count from which a DV still is a 625-line frame of 12 sequences.
    static constexpr int TwelveSequenceFill = 140000;

    VexilCpt(CVexilIO& link, VexilVtr* deck);
    ~VexilCpt();
    VexilCpt(const VexilCpt&) = delete;
    VexilCpt& operator=(const VexilCpt&) = delete;

    bool SetCaptureID(int id) {
        captureID_ = id;
        return true;
    }
    int CaptureID() const { return captureID_; }
    CaptureSetup& Setup() { return setup_; }

    // Takes one still; blocks the calling thread, serving its messages, until
    // done. Returns a CaptureCode.
    int CaptureStill();
    // 16 4C 60 to the capture device (before a capture without a deck).
    void SendPreCapture();

    // The steps, in this order.
    int PrepareDevice();
    void MakeTimecodePack();
    bool EnterTransferMode();
    bool SetTransferRate();
    bool LeaveTransferMode();
    // The capture thread's work: 1 when the picture arrived and its file was
    // written and announced, else 0.
    BYTE ReceiveStillPicture();
    bool ReceivePacket();
    bool ParsePacket();
    bool WriteDvfFile();
    bool WriteYuvFile();
    void DumpToFile(const char* name, const void* bytes, int count);

    // What the last transfer carried.
    StillCaptureData& Data() { return data_; }
    uint16_t BlockNumber() const { return picture_.Header().block; }
    uint32_t TotalSize() const { return picture_.Header().total; }
    uint8_t DataFlags() const { return picture_.Header().flags; }
    uint16_t Width() const { return picture_.Header().width; }
    uint16_t Height() const { return picture_.Header().height; }
    uint8_t EndByte() const { return picture_.Header().end; }
    int FillCount() const { return data_.FillCount; }
    int PollInterval() const { return pollInterval_; }
    CSptpIO& Sptp() { return sptp_; }
    // The receive area (for tests of the packet reading).
    uint8_t* ReceiveArea() { return receiveArea_; }
    void SetReceivedCount(int n) { receivedCount_ = n; }
    // Starts a transfer's bookkeeping: no block received yet.
    void BeginTransfer();

private:
    void SendToProgress(UINT msg, WPARAM w, LPARAM l);
    // Sets the port up as the transfer link, keeping the line for it.
    void UseTransferLine();
    bool StopRequested() const;
    std::string Path(const char* name) const;

    CVexilIO& link_;
    VexilVtr* deck_;
    CSptpIO sptp_;
    CaptureSetup setup_;
    int captureID_ = 0;
    int receivedCount_ = 0;
    SptpPicture picture_; // the packets' header and the order of their blocks
    uint8_t receiveArea_[ReceiveAreaSize] = {};
    StillCaptureData data_; // image buffer, DV frame buffer, fill count, time code pack
    uint8_t firstPacket_ = 1;
    int pollInterval_ = 10;
    bool sptpRequested_ = false; // the switch to the transfer protocol was sent
    bool occupied_ = false;      // the line is on the transfer link
    std::string caption_;
};

// The program's one still-capture context; made by the transport window.
extern VexilCpt* g_VexilCpt;
