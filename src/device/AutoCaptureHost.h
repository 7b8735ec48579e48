// What an automatic capture run needs outside the deck controller: its
// settings and running state (the Automatic Capture dialog), the transport
// window's capture and command routines, the progress window and the album.
// The program's host is the dialog; tests give a fake one.
#pragma once

#include <windows.h>

#include <cstdint>

// Settings of an automatic capture (the dialog keeps an edit copy and the live
// copy a run reads).
struct AutoCaptureSettings {
    // 1 interval, 2 photo-scene search; 3 in the settings file presets the
    // dialog to photo-scene search with rewind.
    int MODE = 1;
    int TIMECODE = 0;       // frames; stored only
    int IntervalFrames = 0; // INTERVALSEC x fps
    int INTERVALSEC = 0;
    int NUM_PICT = 0;
    int PreSeekSec = 20; // a seek plays from this far before the target
    int RunUpSec = 5;    // and searches back when nearer than this
};

// How the deck answered a photo-scene search start.
enum PhotoSearchAnswer { psAccepted, psRefused, psNoAnswer };

constexpr int AutoModeInterval = 1;
constexpr int AutoModePhoto = 2;
constexpr int AutoModePhotoRewind = 3;

class AutoCaptureHost {
public:
    virtual ~AutoCaptureHost() = default;

    // The dialog: a run is on; the settings it reads; running and accepted
    // cleared at its end.
    virtual bool Running() = 0;
    virtual const AutoCaptureSettings& Live() = 0;
    virtual void RunEnded() = 0;

    // The deck: a transport command (VexilVtr::SendCommand), and one through
    // the transport window, which also updates its lamps.
    virtual bool SendCommand(int mode, bool wait) = 0;
    virtual bool SendDeckCommand(int mode) = 0;
    // The photo-scene commands: search start (a PhotoSearchAnswer) and one
    // sense (the exchange's result code; the reply copied out).
    virtual int PhotoSearchStart() = 0;
    virtual int PhotoSense(uint8_t* reply) = 0;
    // The transport window's capture: true when a picture was taken.
    virtual bool CaptureNow() = 0;

    // The progress window.
    virtual bool StopRequested() = 0;
    virtual void SetStopFlag(bool on) = 0;
    virtual bool ProgressShowing() = 0;
    virtual void OpenProgress() = 0; // caption "MB_TI_AUTO", Stop shown
    virtual void CloseProgress() = 0;

    // The album: its picture count and the 200-picture limit box.
    virtual int AlbumCount() = 0;
    virtual void ShowFrameLimitMessage() = 0;

    // A wait that serves the calling thread's messages.
    virtual void Wait(DWORD ms) = 0;
};

class VexilVtr;

// The deck command that moves the deck toward the next target of an interval
// run: search forward while more than the pre-seek window before it, search
// back while nearer than the run-up (or past it), else play; 0 (nothing)
// unless the deck pauses or moves forward.
int ReSeekCommand(int deckMode, int cur, int target, int fps, const AutoCaptureSettings& s);
// Sends that command through the host's transport routine.
void ReSeek(VexilVtr& vtr, AutoCaptureHost& host, int target);
