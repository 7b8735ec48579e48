// The deck controller: transport commands to the deck on the control link,
// the decoding of its status replies into a deck mode, a frame rate and a
// signed time code, and the polling thread that asks the deck's status over
// and over and tells the transport window what changed.
#pragma once

#include "device/AutoCaptureHost.h"
#include "device/DeckStatus.h"
#include "device/Vexilio.h"
#include "forms/Classes.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Shared by the controller, its thread, the device queries and the automatic
// capture.
extern volatile LONG PollStopFlag;
extern volatile LONG PollRunningFlag;
extern volatile LONG AutoAbortCode;

// Bits of WM_DECKSTATUS's lParam.
constexpr LPARAM dsPowerChanged = 1;
constexpr LPARAM dsTimecodeChanged = 2;
constexpr LPARAM dsModeChanged = 4;
constexpr LPARAM dsPowerOn = 8;

class VexilVtr;

// The polling thread.
class DefVtrCmd : public forms::TThread {
public:
    explicit DefVtrCmd(VexilVtr& vtr) : forms::TThread(true), vtr_(vtr) {}

protected:
    void Execute() override;

private:
    VexilVtr& vtr_;
};

class VexilVtr {
public:
    static constexpr int CommandTries = 5;
    static constexpr int AuxTries = 3;
    // Status exchanges a command with wait may take to complete.
    static constexpr int CompletionSenses = 202;
    // Consecutive moving or idle passes before the detail or power query.
    static constexpr int PassesBeforeQuery = 30;
    static constexpr DWORD PassSleepMs = 5;
    static constexpr DWORD BusyStepMs = 50;

    explicit VexilVtr(CVexilIO& link);
    ~VexilVtr();
    VexilVtr(const VexilVtr&) = delete;
    VexilVtr& operator=(const VexilVtr&) = delete;

    void SetNotifyWindow(HWND window) { notifyWindow_ = window; }
    bool SetDeviceID(int id) {
        deviceID_ = id;
        return true;
    }
    int DeviceID() const { return deviceID_; }

    // Starts the polling thread unless it runs (then only its priority is set
    // again). A stop that follows at once is never lost.
    void StartPolling();
    // Stops the polling thread and waits for it to end, serving the calling
    // thread's messages meanwhile; it ends after the pass under way, which
    // takes at most about a second (the power query's five unanswered tries
    // against a silent deck).
    void StopPolling();

    // Puts the deck into a mode; with wait, also until the deck reports the
    // command done. False at once while another command holds the link.
    bool SendCommand(int mode, bool wait);
    bool StepFrame(bool forward);
    // One status exchange; only a good reply is decoded.
    bool PollStatus();
    // Decodes a status reply (the calling thread's last reply); true when the
    // time code changed.
    bool DecodeStatus();
    bool DecodeStatus(const uint8_t* reply);
    bool QueryModeDetail(int rawMode);
    bool QueryPower();
    bool QueryAux();

    // One pass of the polling loop (the thread runs it until asked to stop).
    void PollPass();

    // What the transport window reads and acknowledges.
    uint8_t DeckModeValue() const { return deckMode_; }
    void SetDeckMode(uint8_t mode) { deckMode_ = mode; }
    uint8_t RawMode() const { return rawMode_; }
    bool PowerOn() const { return powerOn_ != 0; }
    void SetPowerOn(bool on) { powerOn_ = on ? 1 : 0; }
    int Frames() const { return frames_; }
    int Fps() const { return fps_; }
    bool Idle() const { return idle_ != 0; }
    bool Moving() const { return moving_ != 0; }
    std::string TimecodeText() const;
    // The change flags and their acknowledgement.
    std::atomic<uint8_t> PowerChanged{0};
    std::atomic<uint8_t> ModeChanged{0};
    std::atomic<uint8_t> TimecodeChanged{0};
    // lParam of WM_DECKSTATUS for the flags as they stand.
    LPARAM StatusBits() const;

    // The automatic capture (its host is set by the Automatic Capture dialog).
    // A run advances one step after each decoded status; steps never nest,
    // on one thread or across threads.
    AutoCaptureHost* AutoHost = nullptr;
    bool AutoCaptureRunning() const { return AutoHost && AutoHost->Running(); }
    void AutoCaptureStep();
    bool IntervalStep();
    bool SeekAndCapture(int target);
    bool PhotoPrepare();
    bool PhotoSearchStep();
    void EndAutoCapture();
    // The photo-scene commands of a run: search start (48 51 75, up to three
    // tries; a PhotoSearchAnswer) and one sense (48 52 20; its result code,
    // the reply copied out).
    int PhotoSearchStart();
    int PhotoSense(uint8_t* reply);

    // Kept for the automatic capture.
    int IntervalStart = 0;
    int PhotoStep = 0;
    uint8_t Approach = 0;
    int JitterReference = 0;
    int PicturesTaken = 0;

private:
    bool Decode(const uint8_t* reply);
    // Mode, frame rate and time code of a finished command's status.
    bool DecodeReply(const DeckStatus& status);
    void RunAutoCaptureStep();
    // A capture of the run into the album: false (and the run ended) when the
    // album is full or the capture failed.
    bool AutoCapture();
    // A transport command of a seek, sent with wait.
    bool SeekCommand(int mode);
    // Runs f with the link held, unless a command sequence claims it.
    template <class F> bool WithFreeLink(F f);

    CVexilIO& link_;
    int deviceID_ = 1;
    std::atomic<uint8_t> powerOn_{0};
    std::atomic<uint8_t> rawMode_{0};
    std::atomic<uint8_t> deckMode_{0};
    std::mutex decodeLock_; // one decode at a time (polling and command threads)
    mutable std::mutex textLock_;
    char timecodeText_[TimecodeTextSize] = {};
    std::atomic<int> frames_{0};
    std::atomic<int> fps_{30};
    std::atomic<uint8_t> idle_{0};
    std::atomic<uint8_t> moving_{0};
    HWND notifyWindow_ = nullptr;
    DefVtrCmd* thread_ = nullptr;
    int movingCount_ = 0;
    int idleCount_ = 0;
    volatile LONG stepRunning_ = 0;

    friend class DefVtrCmd;
};

// The program's one deck controller; made by the transport window.
extern VexilVtr* g_VexilVtr;
