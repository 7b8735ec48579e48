/*
 * Connects over loopback TCP to the simulator's control port, whose number comes from
 * QUILLON_SIM_PORT, and exchanges line-based requests with it. Each request is one line. Each
 * answer is the lines up to a lone ".", with a leading "ok" dropped. Do turns an "err" answer into
 * a test failure, and Log, Received and Line parse particular answers, while Hex and ToHex convert
 * between byte vectors and spaced hex text for comparisons.
 */
#include "SimClient.h"

#include <winsock2.h>

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

// Non-hex characters such as spaces are skipped and the remaining digits pair up, so "10 1" gives
// {0x10} and the unpaired 1 is dropped.
Bytes Hex(const std::string& text) {
    Bytes out;
    int half = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (half < 0) {
            half = v;
        } else {
            out.push_back(static_cast<uint8_t>(half << 4 | v));
            half = -1;
        }
    }
    return out;
}

// Writes lowercase digit pairs separated by single spaces, so {0x10, 0xab} gives "10 ab" and zero
// bytes give "".
std::string ToHex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

int SimClient::Com() {
    const char* com = std::getenv("QUILLON_SIM_COM");
    return com ? std::atoi(com) : 0;
}

SimClient::SimClient() {
    const char* port = std::getenv("QUILLON_SIM_PORT");
    // Without the variable sock_ keeps ~0u, so Connected() is false and every Request answers "err
    // no simulator".
    if (!port)
        return;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        closesocket(s);
        return;
    }
    // The socket is stored only after connect succeeds, so Connected() is true only for a working
    // connection.
    sock_ = static_cast<unsigned>(s);
}

SimClient::~SimClient() {
    if (Connected())
        closesocket(static_cast<SOCKET>(sock_));
}

std::vector<std::string> SimClient::Request(const std::string& line) {
    std::vector<std::string> lines;
    if (!Connected())
        return {"err no simulator"};
    const std::string out = line + "\n";
    send(static_cast<SOCKET>(sock_), out.data(), static_cast<int>(out.size()), 0);
    for (;;) {
        // pending_ can already hold complete lines left by an earlier recv, so those are used
        // before blocking on recv again.
        const size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string l = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (l == ".")
                break;
            lines.push_back(l);
            continue;
        }
        char buf[65536];
        const int n = recv(static_cast<SOCKET>(sock_), buf, sizeof buf, 0);
        // A closed or failed connection discards the lines gathered so far.
        if (n <= 0)
            return {"err connection lost"};
        pending_.append(buf, n);
    }
    if (!lines.empty() && lines[0] == "ok")
        lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> SimClient::Do(const std::string& line) {
    auto answer = Request(line);
    // This is a prefix test for "err". The streamed answer[0] is evaluated only when the check
    // fails, and failing needs a non-empty answer.
    EXPECT_TRUE(answer.empty() || answer[0].rfind("err", 0) != 0) << line << ": " << answer[0];
    return answer;
}

std::vector<SimClient::Entry> SimClient::Log() {
    std::vector<Entry> entries;
    for (const std::string& l : Do("log")) {
        std::istringstream in(l);
        Entry e;
        std::string dir, hex;
        in >> e.ms >> dir >> hex;
        e.rx = dir == "rx";
        e.bytes = Hex(hex);
        entries.push_back(e);
    }
    return entries;
}

std::vector<SimClient::Entry> SimClient::Received() {
    std::vector<Entry> rx;
    for (auto& e : Log())
        if (e.rx)
            rx.push_back(e);
    return rx;
}

std::string SimClient::Line() {
    auto answer = Do("line");
    return answer.empty() ? std::string() : answer[0];
}
