// An automatic capture run on the simulator's line, as the test and the
// benchmark carry it out: the real deck controller and still capture, an
// album of the image engine, and the progress window's flags.
#pragma once

#include "SimFixture.h"
#include "device/AutoCaptureHost.h"
#include "device/Comm.h"
#include "device/Defvtrcmd.h"
#include "device/Vexilcpt.h"
#include "engine/Image.h"
#include "engine/Messages.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The album: capture files taken in through the image engine, as the main
// window does on WM_CAPTUREDONE; and the transport window's WM_AUTOCAPTUREEND.
struct Album {
    static inline Album* current = nullptr;
    HWND wnd = nullptr;
    std::unique_ptr<CImageOpe> engine;
    std::string folder;
    std::atomic<int> added{0};
    std::vector<int> endCodes;

    explicit Album(const std::string& programFolder) : folder(programFolder) {
        wnd = MessageWindow("AutoRunAlbum", Proc);
        engine = std::make_unique<CImageOpe>(wnd);
        current = this;
    }
    ~Album() {
        engine->DeleteMatchingFiles(folder + "yxv*.*");
        DestroyWindow(wnd);
        current = nullptr;
    }
    // The album's picture files in the program folder.
    int Files() const {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((folder + "yxv1???.yuv").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            return 0;
        int n = 0;
        do
            ++n;
        while (FindNextFileA(h, &d));
        FindClose(h);
        return n;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Album* a = current;
        if (m == WM_CAPTUREDONE && a) {
            const std::string file = a->folder + (w ? "temp.yuv" : "temp.dvf");
            int index = a->added;
            if (WaitForFile(file) && a->engine->AddImage(file, index))
                ++a->added;
            return 0;
        }
        if (m == WM_AUTOCAPTUREEND && a) {
            a->endCodes.push_back(static_cast<int>(l));
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};

// The run's host: the real deck controller and still capture on the
// simulator's line; the progress window's flags; an album that may start
// nearly full.
class RunHost : public AutoCaptureHost {
public:
    RunHost(VexilVtr& vtr, VexilCpt& cpt, Album& album) : vtr_(vtr), cpt_(cpt), album_(album) {}

    AutoCaptureSettings live;
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> showing{false};
    std::atomic<int> opened{0}, closed{0}, limitBoxes{0};
    int albumBase = 0;
    std::mutex lock;
    std::vector<int> capturedAt; // the deck's frame count at each capture
    std::vector<int> deckCommands;

    bool Running() override { return running; }
    const AutoCaptureSettings& Live() override { return live; }
    void RunEnded() override { running = false; }
    bool SendCommand(int mode, bool wait) override { return vtr_.SendCommand(mode, wait); }
    bool SendDeckCommand(int mode) override {
        {
            std::lock_guard<std::mutex> g(lock);
            deckCommands.push_back(mode);
        }
        return vtr_.SendCommand(mode, false);
    }
    int PhotoSearchStart() override { return vtr_.PhotoSearchStart(); }
    int PhotoSense(uint8_t* reply) override { return vtr_.PhotoSense(reply); }
    bool CaptureNow() override {
        // Where the tape stands as the picture is taken.
        vtr_.PollStatus();
        {
            std::lock_guard<std::mutex> g(lock);
            capturedAt.push_back(vtr_.Frames());
        }
        return cpt_.CaptureStill() == ccOk;
    }
    bool StopRequested() override { return stop; }
    void SetStopFlag(bool on) override { stop = on; }
    bool ProgressShowing() override { return showing; }
    void OpenProgress() override {
        showing = true;
        ++opened;
    }
    void CloseProgress() override {
        showing = false;
        ++closed;
    }
    int AlbumCount() override { return albumBase + album_.added; }
    void ShowFrameLimitMessage() override { ++limitBoxes; }
    void Wait(DWORD ms) override { WaitPumping(ms); }

    std::vector<int> Captured() {
        std::lock_guard<std::mutex> g(lock);
        return capturedAt;
    }

private:
    VexilVtr& vtr_;
    VexilCpt& cpt_;
    Album& album_;
};

