// A host for the automatic capture's steps that writes down every call and
// answers as the test tells it.
#pragma once

#include "device/AutoCaptureHost.h"
#include "device/Defvtrcmd.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Each call is appended to log as a short text, so a test can compare the exact sequence. Every
// answer comes from a public field the test sets.
class FakeHost : public AutoCaptureHost {
public:
    // One scripted PhotoSense answer: result is returned, status goes into reply byte 3 and byte4
    // into byte 4.
    struct Sense {
        int result;
        uint8_t status, byte4;
    };

    std::vector<std::string> log;
    AutoCaptureSettings live;
    VexilVtr* vtr = nullptr; // the frame count a capture writes down
    bool running = false;
    bool stop = false;
    bool showing = false;
    bool captureOk = true;
    int search = psAccepted;
    // album counts successful captures, and AlbumCount reports it.
    int album = 0;
    std::deque<Sense> senses; // empty: still searching
    // onCapture runs inside CaptureNow before success is counted, letting a test change fields in
    // the middle of a run, such as stop.
    std::function<void()> onCapture;

    bool Running() override { return running; }
    const AutoCaptureSettings& Live() override { return live; }
    void RunEnded() override {
        running = false;
        log.push_back("end");
    }
    // Commands always succeed; for example, mode 5 with wait is logged as "cmd 5 wait".
    bool SendCommand(int mode, bool wait) override {
        log.push_back("cmd " + std::to_string(mode) + (wait ? " wait" : ""));
        return true;
    }
    bool SendDeckCommand(int mode) override {
        log.push_back("deck " + std::to_string(mode));
        return true;
    }
    int PhotoSearchStart() override {
        log.push_back("search");
        return search;
    }
    int PhotoSense(uint8_t* reply) override {
        log.push_back("sense");
        // With the queue empty, the reply is result 0, status 0x03, byte 4 zero.
        Sense s{0, 0x03, 0x00};
        if (!senses.empty()) {
            s = senses.front();
            senses.pop_front();
        }
        // reply must hold FrameBytes bytes; all are cleared before the two scripted bytes go in.
        for (int i = 0; i < FrameBytes; ++i)
            reply[i] = 0;
        reply[3] = s.status;
        reply[4] = s.byte4;
        return s.result;
    }
    bool CaptureNow() override {
        // The frame count is logged from vtr, or 0 when there is none.
        log.push_back("capture " + std::to_string(vtr ? vtr->Frames() : 0));
        if (onCapture)
            onCapture();
        if (captureOk)
            ++album;
        return captureOk;
    }
    bool StopRequested() override { return stop; }
    // This sets what StopRequested returns and also logs the change.
    void SetStopFlag(bool on) override {
        stop = on;
        log.push_back(on ? "stop 1" : "stop 0");
    }
    bool ProgressShowing() override { return showing; }
    void OpenProgress() override {
        showing = true;
        log.push_back("open");
    }
    void CloseProgress() override {
        showing = false;
        log.push_back("close");
    }
    int AlbumCount() override { return album; }
    void ShowFrameLimitMessage() override { log.push_back("limit"); }
    void Wait(DWORD ms) override { log.push_back("wait " + std::to_string(ms)); }
};

// A status reply of the deck: raw mode, time code of frames at 30 fps.
inline std::vector<uint8_t> StatusReply(int raw, int frames) {
    std::vector<uint8_t> r(FrameBytes, 0);
    r[0] = 0xFC;
    r[1] = 0xFF;
    r[2] = 6;
    r[3] = 0x03;
    r[4] = static_cast<uint8_t>(raw);
    // Bytes 6 to 9 hold hours, minutes, seconds and frames. For 1830 frames they are 0, 1, 1, 0. A
    // negative count adds 0x40 to the minutes byte, so -1830 gives 0x41 there.
    const int a = frames < 0 ? -frames : frames;
    r[6] = static_cast<uint8_t>(a / (30 * 3600));
    r[7] = static_cast<uint8_t>(a / (30 * 60) % 60 | (frames < 0 ? 0x40 : 0));
    r[8] = static_cast<uint8_t>(a / 30 % 60);
    r[9] = static_cast<uint8_t>(a % 30);
    return r;
}
