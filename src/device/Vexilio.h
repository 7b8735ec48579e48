// The packet layer of the device-control protocol: 11-byte command frames to
// one device ID, 11-byte replies, a 7-bit checksum, pacing after unanswered
// frames and retries driven by the reply's status byte.
//
// Several threads talk through the one link (the UI thread, the deck polling
// thread, the capture thread). Each thread has its own frame and reply, and
// the link lock keeps one exchange at a time on the wire; a thread that waits
// for the lock keeps serving its window messages.
#pragma once

#include "device/Comm.h"
#include "device/VexilFrame.h"

#include <cstdint>
#include <map>
#include <mutex>

class CVexilIO : public CComm {
public:
    // Pacing after a frame without a complete reply.
    static constexpr DWORD PacingMs = 80;
    // How long a thread waits for another thread's exchange to end before it
    // gives up with rcNotSent.
    static constexpr DWORD LockWaitMs = 3000;

    CVexilIO();
    ~CVexilIO() override;

    // Prepares the calling thread's frame: the row's 7 bytes and the ID.
    void SetCommand(int id, const uint8_t* row);
    // Replaces one byte of the calling thread's frame (0..10) before sending.
    void SetFrameByte(int index, uint8_t value);
    // One exchange of the calling thread's frame.
    int Transact();
    // Up to n exchanges until the status byte accepts or refuses the command.
    bool TransactRetry(int n);

    // The calling thread's frame, last reply and last result.
    const uint8_t* Frame();
    const uint8_t* Reply();
    uint8_t ReplyByte(int index) { return Reply()[index]; }
    int Result();

    // True while an exchange holds the link.
    bool ExchangeBusy() const { return exchangeFlag_ != 0; }
    // Tick count taken before the last write; 0 after a complete reply.
    DWORD LastSendTick() const { return lastSendTick_; }

    // Holds the link for a sequence of exchanges of the calling thread (other
    // threads wait). Recursive for the sequence's own calls, but not for a
    // message handler that runs while this thread is inside an exchange (or
    // a stretch marked with Occupy): that call is refused at once, as is its
    // Transact, so a second exchange never starts under the first.
    bool LockLink(DWORD waitMs = LockWaitMs);
    void UnlockLink();

    // Marks the calling thread as busy on the line for a stretch that is not
    // one exchange (a picture transfer, the switch of the line's settings),
    // with the link held; Release ends it. Calls that come from message
    // handlers meanwhile are refused as above.
    bool Occupy(DWORD waitMs = LockWaitMs);
    void Release();
    // True while the calling thread is inside an exchange or occupied.
    bool InExchange();

private:
    struct ThreadState {
        uint8_t frame[FrameBytes]{};
        uint8_t reply[FrameBytes]{};
        int result = 0;
        int inExchange = 0; // depth of exchanges and occupied stretches
    };
    ThreadState& State();
    int TransactLocked(ThreadState& s);

    std::mutex statesLock_;
    std::map<DWORD, ThreadState> states_;
    HANDLE linkLock_ = nullptr;
    DWORD lastSendTick_ = 0;
    volatile LONG exchangeFlag_ = 0;
};

// Claim on the link for a command sequence of the deck controller and the
// device queries (the polling thread keeps off while it is held). Taking it
// is atomic; only the holder releases it.
extern volatile LONG LinkBusyFlag;
bool TryClaimLink();
// Waits (serving messages) up to waitMs for the claim; false when not taken.
bool ClaimLink(DWORD waitMs);
void ReleaseLink();

// The program's one command link; made by the transport window.
extern CVexilIO* g_VexilIO;
