// Tests against the device simulator: the port of the simulator's COM number,
// opened as a control link.
#pragma once

#include "SimClient.h"
#include "device/Comm.h"
#include "device/Vexilio.h"

#include <gtest/gtest.h>

#include <functional>

// The command link with its port handle in reach of the tests.
class TestLink : public CVexilIO {
public:
    HANDLE Handle() const { return handle_; }
    // Bytes waiting in the input queue.
    DWORD Queued() const {
        DWORD errors = 0;
        COMSTAT stat{};
        ClearCommError(handle_, &errors, &stat);
        return stat.cbInQue;
    }
    // Waits (generously) until at least n bytes wait in the input queue.
    bool WaitQueued(DWORD n) const {
        for (int i = 0; i < 1000; ++i) {
            if (Queued() >= n)
                return true;
            Sleep(10);
        }
        return false;
    }
};

// A message-only window of its own class whose messages go to proc (the
// class is registered at the first call).
inline HWND MessageWindow(const char* className, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassA(&wc); // fails harmlessly when registered before
    return CreateWindowA(className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Serves messages until the condition holds (generous limit for loaded
// machines); true when it did.
inline bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 20000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs)
            return false;
        WaitPumping(10);
    }
    return true;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Connected()) << "run this test under tests/sim/vexilsim.py";
        sim.Do("reset");
        com = SimClient::Com();
        ASSERT_TRUE(link.Open(com)) << "COM" << com << " error " << link.LastError();
        ASSERT_TRUE(link.SetupControlLink()) << "error " << link.LastError();
    }
    void TearDown() override { link.Close(); }

    // The frames the host sent, as hex.
    std::vector<std::string> SentFrames() {
        std::vector<std::string> out;
        for (auto& e : sim.Received())
            out.push_back(ToHex(e.bytes));
        return out;
    }

    SimClient sim;
    TestLink link;
    int com = 0;
};
