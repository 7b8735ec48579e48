// The deck controller's automatic capture: the interval and photo-scene state
// machines, advanced one step after each decoded deck status.
#include "device/Defvtrcmd.h"

#include "engine/Frames.h"
#include "engine/Messages.h"

#include <cstring>

namespace {

// Readings above this are no time code the run can seek to.
constexpr int MaxSeekFrames = 2700000;
// A reading counts only within this many frames of the one before it.
constexpr int JitterFrames = 100;
// The picture is taken this many frames before the target, or later.
constexpr int CaptureLeadFrames = 6;
constexpr DWORD AfterSearchPlayMs = 100;
constexpr DWORD AfterReversePlayMs = 500;
constexpr DWORD SceneSettleMs = 2000;
constexpr int PhotoSearchTries = 3;
// An interval run ends after a picture that leaves the album holding this
// many pictures or more.
constexpr int RunEndAlbumCount = MaxAlbumItems - 1;

} // namespace

int ReSeekCommand(int deckMode, int cur, int target, int fps, const AutoCaptureSettings& s) {
    const int low = deckMode & 0x0F;
    if (low != 5 && low != 6)
        return 0;
    if (cur < target - s.PreSeekSec * fps)
        return dmSearchForward;
    if (cur > target - s.RunUpSec * fps)
        return dmSearchReverse;
    return dmPlay;
}

void ReSeek(VexilVtr& vtr, AutoCaptureHost& host, int target) {
    const int mode =
        ReSeekCommand(vtr.DeckModeValue(), vtr.Frames(), target, vtr.Fps(), host.Live());
    if (mode)
        host.SendDeckCommand(mode);
}

bool VexilVtr::SeekCommand(int mode) {
    if (!AutoHost->SendCommand(mode, true))
        return false;
    // The deck reports only "moving forward" or "moving backward" until the
    // detail query a second later; the mode it was just put into, when its
    // reply agrees, is the mode the next steps go by. Without it a seek sends
    // its search again at every status and can turn back short of the target.
    const int low = mode & 0x0F;
    if ((low == 6 || low == 7) && rawMode_ == low && deckMode_ != mode) {
        deckMode_ = static_cast<uint8_t>(mode);
        ModeChanged = 1;
    }
    return true;
}

void VexilVtr::AutoCaptureStep() {
    AutoCaptureHost& h = *AutoHost;
    if (h.StopRequested()) {
        EndAutoCapture();
        return;
    }
    if (!h.ProgressShowing())
        h.OpenProgress();
    const AutoCaptureSettings& s = h.Live();
    if (s.MODE == AutoModeInterval) {
        if (PicturesTaken == 0) {
            PicturesTaken = 1;
            if (!AutoCapture())
                return;
            SeekCommand(dmPlay);
        } else {
            IntervalStep();
        }
    } else if (s.MODE == AutoModePhoto) {
        if (PhotoPrepare() && PhotoSearchStep() && ++PicturesTaken >= s.NUM_PICT)
            EndAutoCapture();
    }
}

bool VexilVtr::IntervalStep() {
    AutoCaptureHost& h = *AutoHost;
    const AutoCaptureSettings& s = h.Live();
    if (!SeekAndCapture(s.IntervalFrames * PicturesTaken + IntervalStart))
        return false;
    if (!AutoCaptureRunning())
        return true; // the capture ended the run
    if (++PicturesTaken >= s.NUM_PICT) {
        EndAutoCapture();
        return true;
    }
    ReSeek(*this, h, s.IntervalFrames * PicturesTaken + IntervalStart);
    Approach = 0;
    return true;
}

bool VexilVtr::SeekAndCapture(int target) {
    AutoCaptureHost& h = *AutoHost;
    const AutoCaptureSettings& s = h.Live();
    const int mode = deckMode_;
    if (mode == dmStop || !powerOn_) {
        // The deck stopped or went off under the run: the next step ends it.
        InterlockedExchange(&AutoAbortCode, 1);
        h.SetStopFlag(true);
        return false;
    }
    const int cur = frames_;
    if (cur > MaxSeekFrames)
        return false;
    if (cur < JitterReference - JitterFrames || cur > JitterReference + JitterFrames) {
        JitterReference = cur;
        return false;
    }
    JitterReference = cur;
    const int fps = fps_;
    const int before = target - s.PreSeekSec * fps; // target - W
    const int runUp = target - s.RunUpSec * fps;    // target - R
    if (mode == dmSearchForward && Approach == 0) {
        if (cur < before)
            return false;
        SeekCommand(dmPlay);
        h.Wait(AfterSearchPlayMs);
        Approach = 1;
        return false;
    }
    if (mode == dmSearchReverse && Approach == 0) {
        if (cur > runUp)
            return false;
        SeekCommand(dmPlay);
        h.Wait(AfterReversePlayMs);
        Approach = 1;
        return false;
    }
    if (mode != dmPlay)
        return false;
    if (Approach == 0) {
        if (cur < before) {
            SeekCommand(dmSearchForward);
            h.Wait(AfterSearchPlayMs);
        } else if (cur > runUp) {
            SeekCommand(dmSearchReverse);
            h.Wait(AfterSearchPlayMs);
        }
        return false;
    }
    if (cur < target - CaptureLeadFrames || Approach != 1)
        return false;
    Approach = 0;
    if (!AutoCapture())
        return false;
    if (h.AlbumCount() >= RunEndAlbumCount) {
        EndAutoCapture();
        return true;
    }
    if (PicturesTaken + 1 < s.NUM_PICT && s.MODE == AutoModeInterval)
        SeekCommand(dmPlay);
    return true;
}

bool VexilVtr::AutoCapture() {
    AutoCaptureHost& h = *AutoHost;
    // A capture into a full album would be lost.
    if (h.AlbumCount() >= MaxAlbumItems) {
        h.ShowFrameLimitMessage();
        EndAutoCapture();
        return false;
    }
    if (!h.CaptureNow()) {
        EndAutoCapture(); // the capture routine has told the user why
        return false;
    }
    return true;
}

bool VexilVtr::PhotoPrepare() {
    AutoCaptureHost& h = *AutoHost;
    const int mode = deckMode_;
    switch (PhotoStep) {
    case 0:
        if (mode == dmRewind)
            PhotoStep = 2;
        else if (mode == dmStop)
            PhotoStep = 1;
        else
            h.SendDeckCommand(dmStop);
        return false;
    case 1:
        if (mode == dmRewind)
            PhotoStep = 2;
        else
            h.SendDeckCommand(dmRewind);
        return false;
    case 2:
        if (mode != dmStop)
            return false;
        PhotoStep = 3; // rewound to the start
        return true;
    default:
        return true;
    }
}

bool VexilVtr::PhotoSearchStep() {
    AutoCaptureHost& h = *AutoHost;
    if (PhotoStep == 3) {
        PicturesTaken = 0;
        PhotoStep = 4;
    }
    if (PhotoStep == 4) {
        const int answer = h.PhotoSearchStart();
        // Unanswered: asked again at the next status; refused: the end.
        if (answer == psNoAnswer)
            return false;
        if (answer != psAccepted) {
            InterlockedExchange(&AutoAbortCode, 1);
            EndAutoCapture();
            return false;
        }
        PhotoStep = 5;
    }
    if (PhotoStep != 5)
        return false;
    uint8_t reply[FrameBytes] = {};
    // A lost or garbled reply tells nothing: sense again at the next status.
    if (h.PhotoSense(reply) != rcOk)
        return false;
    if ((reply[3] & 0x0F) != 3 || (reply[4] & 0x04)) {
        // The deck cannot search, or found no further scene.
        InterlockedExchange(&AutoAbortCode, 1);
        EndAutoCapture();
        return false;
    }
    if (!(reply[4] & 0x02))
        return false; // still searching
    PhotoStep = 6;
    h.Wait(SceneSettleMs);
    if (!AutoCapture())
        return false;
    PhotoStep = 4;
    return true;
}

void VexilVtr::EndAutoCapture() {
    AutoCaptureHost& h = *AutoHost;
    h.RunEnded();
    h.SendCommand(dmStop, true);
    h.SetStopFlag(false);
    h.CloseProgress();
    PicturesTaken = 0;
    Approach = 0;
    PhotoStep = 0;
    const LONG code = InterlockedExchange(&AutoAbortCode, 0);
    if (code != 0 && notifyWindow_)
        PostMessageA(notifyWindow_, WM_AUTOCAPTUREEND, 0, code);
}

int VexilVtr::PhotoSearchStart() {
    if (!ClaimLink(CVexilIO::LockWaitMs))
        return psNoAnswer;
    link_.SetCommand(deviceID_, DeckCommandTable[drPhotoSearch]);
    int answer = psAccepted;
    if (!link_.TransactRetry(PhotoSearchTries))
        answer = link_.Result() == rcOk ? psRefused : psNoAnswer;
    ReleaseLink();
    return answer;
}

int VexilVtr::PhotoSense(uint8_t* reply) {
    if (!ClaimLink(CVexilIO::LockWaitMs))
        return rcNotSent;
    link_.SetCommand(deviceID_, DeckCommandTable[drPhotoSense]);
    const int result = link_.Transact();
    std::memcpy(reply, link_.Reply(), FrameBytes);
    ReleaseLink();
    return result;
}
