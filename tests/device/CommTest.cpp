// The serial port against the simulator's pseudo-terminal.
#include "SimFixture.h"

#include <cstring>

using Comm = SimTest;

TEST_F(Comm, OpenOutsideOneToEightKeepsTheCurrentPort) {
    // Port numbers outside 1..8 are refused without closing the port the fixture already opened on
    // com.
    EXPECT_FALSE(link.Open(0));
    EXPECT_FALSE(link.Open(9));
    EXPECT_EQ(link.PortNumber(), com);
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(Comm, CloseTwiceIsHarmlessAndReopenWorks) {
    // The second Close must be a no-op; after it the port number reads 0.
    link.Close();
    link.Close();
    EXPECT_EQ(link.PortNumber(), 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.Write("x", 1));
    char b[4];
    EXPECT_FALSE(link.ReadExact(b, 4));
    // A closed port makes ReadAvailable return -1, which sets it apart from the 0 an open but
    // empty port gives.
    EXPECT_EQ(link.ReadAvailable(b, 4), -1);
    // Purge is expected to return 1 even with the port closed.
    EXPECT_EQ(link.Purge(), 1);
    ASSERT_TRUE(link.Open(com));
    EXPECT_EQ(link.PortNumber(), com);
}

TEST_F(Comm, OpeningAnAbsentPortFailsWithItsError) {
    char target[MAX_PATH];
    // QueryDosDeviceA succeeds only when COM8 names a device, so the test runs only where no such
    // port exists.
    if (QueryDosDeviceA("COM8", target, sizeof target))
        GTEST_SKIP() << "COM8 is linked to " << target;
    CComm other;
    EXPECT_FALSE(other.Open(8));
    EXPECT_NE(other.LastError(), 0);
    EXPECT_EQ(other.PortNumber(), 0);
}

TEST_F(Comm, LineSettingsOfBothLinksAndTheRateChange) {
    EXPECT_EQ(sim.Line(), "speed=9600 bits=8 parity=odd stop=1 flow=none xonxoff=off");
    // The control link pairs 9600 baud odd parity with an 80 ms read constant.
    EXPECT_EQ(link.ReadTimeoutConstant(), 80);
    ASSERT_TRUE(link.SetupTransferLink());
    EXPECT_EQ(sim.Line(), "speed=9600 bits=8 parity=none stop=1 flow=none xonxoff=off");
    // The transfer link drops parity and raises the read constant to 2000 ms.
    EXPECT_EQ(link.ReadTimeoutConstant(), 2000);
    // A rate change alters only the speed; the transfer link's read constant stays.
    ASSERT_TRUE(link.SetBaudRate(115200)) << "error " << link.LastError();
    EXPECT_EQ(sim.Line(), "speed=115200 bits=8 parity=none stop=1 flow=none xonxoff=off");
    EXPECT_EQ(link.ReadTimeoutConstant(), 2000);
    ASSERT_TRUE(link.SetupControlLink());
    EXPECT_EQ(sim.Line(), "speed=9600 bits=8 parity=odd stop=1 flow=none xonxoff=off");

    DCB dcb{};
    // GetCommState needs DCBlength filled in before the call.
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(link.Handle(), &dcb));
    // DTR and RTS are held on, with no CTS, XON or XOFF flow control on either direction.
    EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
}

TEST_F(Comm, TimeoutsFollowTheReadConstant) {
    for (int c : {80, 2000, 5000, 4000, 10}) {
        // Only the read constant follows the argument; both multipliers stay 5 and the write
        // constant 50.
        ASSERT_TRUE(link.SetTimeouts(c));
        COMMTIMEOUTS t{};
        ASSERT_TRUE(GetCommTimeouts(link.Handle(), &t));
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 5u);
        EXPECT_EQ(t.ReadTotalTimeoutConstant, static_cast<DWORD>(c));
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 5u);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, 50u);
        EXPECT_EQ(link.ReadTimeoutConstant(), c);
    }
}

TEST_F(Comm, ExactReadsTakeExactlyWhatWasAskedFor) {
    sim.Do("send 01 02 03 04 05 06 07");
    uint8_t b[16] = {};
    ASSERT_TRUE(link.ReadExact(b, 5));
    EXPECT_EQ(ToHex(b, 5), "01 02 03 04 05");
    // The two bytes the first read left stay queued for this one.
    EXPECT_TRUE(link.ReadExact(b, 2));
    EXPECT_EQ(ToHex(b, 2), "06 07");
}

// A read that gives up is ended before ReadExact returns, on the control link
// (the read timeout ends it) and on the transfer link (the 500 ms limit ends
// it): the bytes that come next go to the next read, never to an old one.
TEST_F(Comm, AShortReadLeavesNothingPendingOnEitherLink) {
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer ? "transfer link" : "control link");
        if (transfer) {
            ASSERT_TRUE(link.SetupTransferLink());
        }
        uint8_t b[16];
        // The 0xEE fill lets b[11] prove the read wrote no more than the 11 bytes asked for.
        std::memset(b, 0xEE, sizeof b);
        sim.Do("send 10 11 12 13 14");
        // Only five of the eleven bytes arrive, so the read fails; it still takes those five.
        EXPECT_FALSE(link.ReadExact(b, 11));
        EXPECT_FALSE(link.ReadExact(b, 11)); // nothing at all
        sim.Do("send a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa");
        ASSERT_TRUE(link.ReadExact(b, 11));
        EXPECT_EQ(ToHex(b, 11), "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa");
        EXPECT_EQ(b[11], 0xEE);
    }
}

TEST_F(Comm, AvailableReadsNeverPassTheCapacity) {
    uint8_t b[64];
    EXPECT_EQ(link.ReadAvailable(b, sizeof b), 0);
    std::string hex;
    for (int i = 0; i < 100; ++i)
        hex += ToHex(reinterpret_cast<uint8_t*>(&i), 1) + " ";
    sim.Do("send " + hex);
    // Waiting until all 100 bytes are queued makes the counts below independent of arrival timing.
    ASSERT_TRUE(link.WaitQueued(100));

    uint8_t big[128];
    std::memset(big, 0xEE, sizeof big);
    EXPECT_EQ(link.ReadAvailable(big, 40), 40);
    // BufferFull is true here after a read that filled its whole capacity of 40, and false below
    // after 60 bytes into 128.
    EXPECT_TRUE(link.BufferFull());
    EXPECT_EQ(big[39], 39);
    EXPECT_EQ(big[40], 0xEE);
    EXPECT_EQ(link.ReadAvailable(big, sizeof big), 60);
    EXPECT_FALSE(link.BufferFull());
    EXPECT_EQ(big[0], 40);
    EXPECT_EQ(big[59], 99);
    EXPECT_EQ(link.ReadAvailable(big, sizeof big), 0);
}

// The abort purges of set-up, timeouts and writes cancel pending operations
// only; bytes already received stay.
TEST_F(Comm, AbortPurgesKeepReceivedBytes) {
    sim.Do("send 31 32 33 34 35 36 37 38");
    // The eight bytes are queued before any of the purging calls run.
    ASSERT_TRUE(link.WaitQueued(8));
    ASSERT_TRUE(link.SetTimeouts(80));
    ASSERT_TRUE(link.Write("\xff\xff\x00", 3));
    ASSERT_TRUE(link.SetupControlLink());
    uint8_t b[16];
    EXPECT_EQ(link.ReadAvailable(b, sizeof b), 8);
    EXPECT_EQ(ToHex(b, 8), "31 32 33 34 35 36 37 38");
}

TEST_F(Comm, PurgeClearsTheInput) {
    sim.Do("send 31 32 33");
    ASSERT_TRUE(link.WaitQueued(3));
    // Purge reports 1 and drops the three queued bytes.
    EXPECT_EQ(link.Purge(), 1);
    uint8_t b[8];
    EXPECT_EQ(link.ReadAvailable(b, sizeof b), 0);
}

TEST_F(Comm, WritesArriveWholeAndFailuresAreReported) {
    const Bytes frame = Hex("ff ff 05 08 4e 20 00 00 00 00 07");
    ASSERT_TRUE(link.Write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(link.LastError(), 0);
    // SentFrames shows the frame arrived as one piece, byte for byte.
    EXPECT_EQ(SentFrames(), std::vector<std::string>{ToHex(frame)});
    EXPECT_FALSE(link.Write(nullptr, 3));
    // A null buffer or a zero length fails just as a closed port does.
    EXPECT_FALSE(link.Write(frame.data(), 0));
    link.Close();
    EXPECT_FALSE(link.Write(frame.data(), 11));
}

// The line dies under an open port: writes report the failure; the port opens
// again on the simulator's fresh line.
TEST_F(Comm, AWriteOnADeadLineFails) {
    const Bytes frame = Hex("ff ff 05 08 4e 20 00 00 00 00 07");
    // The simulator ends the line while the port is still open.
    sim.Do("hangup");
    EXPECT_FALSE(link.Write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_NE(link.LastError(), 0);
    link.SetCommand(6, DeckCommandTable[drPing]);
    // The exchange fails with rcNotSent because its command frame cannot be written.
    EXPECT_EQ(link.Transact(), rcNotSent);
    link.Close();
    ASSERT_TRUE(link.Open(com));
    // The reopened port needs the control link settings again before writing.
    ASSERT_TRUE(link.SetupControlLink());
    EXPECT_TRUE(link.Write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(SentFrames(), std::vector<std::string>{ToHex(frame)});
}
