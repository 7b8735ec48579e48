// Client of the device simulator's control port (tests/sim/vexilsim.py), which
// runs the test with QUILLON_SIM_PORT and QUILLON_SIM_COM set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes Hex(const std::string& text);
std::string ToHex(const uint8_t* bytes, size_t count);
inline std::string ToHex(const Bytes& b) {
    return ToHex(b.data(), b.size());
}

class SimClient {
public:
    struct Entry {
        int ms;
        bool rx; // host to device
        Bytes bytes;
    };

    SimClient();
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool Connected() const { return sock_ != ~0u; }
    // The COM number the simulator's pty is linked to.
    static int Com();
    // Sends one request; the answer lines after "ok" (an "err" answer is
    // returned whole, with "err" first).
    std::vector<std::string> Request(const std::string& line);
    // A request that must succeed (a failed one is a test failure).
    std::vector<std::string> Do(const std::string& line);
    std::vector<Entry> Log();
    // Frames the host sent, oldest first.
    std::vector<Entry> Received();
    std::string Line();

private:
    unsigned sock_ = ~0u;
    std::string pending_;
};
