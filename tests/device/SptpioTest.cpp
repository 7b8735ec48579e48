// Picture-transfer framing against the simulator's capture device.
#include "SimFixture.h"
#include "device/Sptpio.h"

// Each test starts with the simulator reset and the port opened as a control link by SimTest, and
// sptp frames over that same link.
class PictureTransfer : public SimTest {
protected:
    // Switches device id to the picture-transfer protocol and the port to
    // the transfer link.
    void EnterTransfer(int id) {
        link.SetCommand(id, CaptureCommandTable[crSwitchToSptp]);
        ASSERT_TRUE(link.TransactRetry(3));
        // The switch must have taken effect in the simulator before the port itself changes to the
        // transfer link.
        ASSERT_EQ(sim.Do("mode").at(0), "sptp");
        ASSERT_TRUE(link.SetupTransferLink());
        // Clearing the log leaves only frames sent in transfer mode for SentFrames.
        sim.Do("clearlog");
    }
    void Send(int id, int row, int expected = srOk) {
        sptp.BuildFrame(id, row);
        EXPECT_EQ(sptp.SendFrame(), expected) << "row " << row;
    }
    // Reads one packet and compares it with what the device sent.
    void ExpectPacket(int id, int k) {
        // The simulator supplies the packet it will send, so its length, doubled DLE bytes
        // included, sets how many bytes are read.
        const Bytes want =
            Hex(sim.Do("packet " + std::to_string(id) + " " + std::to_string(k)).at(0));
        Bytes got(want.size());
        ASSERT_TRUE(link.ReadExact(got.data(), static_cast<int>(got.size())));
        EXPECT_EQ(ToHex(got), ToHex(want));
    }

    CSptpIO sptp{link};
};

// Every row of the picture-transfer command table framed for device 6, also
// the rows that no operation sends (3, 4, 6, 7, 9, 13).
TEST(PictureTransferTable, EveryRowFramedWithItsSum) {
    // Each expected frame for device 6 starts with the same six bytes and has 10 03 two bytes
    // before its end.
    const char* const frames[SptpCommandCount] = {
        "10 16 06 10 02 00 32 00 96 10 03 01 19", // 0
        "10 16 06 10 02 00 32 01 92 10 03 01 16", // 1
        "10 16 06 10 02 00 32 03 84 10 03 01 0a", // 2
        "10 16 06 10 02 00 32 05 60 10 03 00 e8", // 3
        "10 16 06 10 02 00 32 07 68 10 03 00 f2", // 4
        "10 16 06 10 02 00 32 11 52 10 03 00 e6", // 5
        "10 16 06 10 02 00 37 10 03 00 88", // 6
        "10 16 06 10 02 00 38 10 03 00 89", // 7
        "10 16 06 10 02 00 3a 00 10 03 00 8b", // 8
        "10 16 06 10 02 00 36 10 03 00 87", // 9
        "10 16 06 10 02 00 31 10 03 00 82", // 10
        "10 16 06 10 02 00 35 10 03 00 86", // 11
        "10 16 06 10 02 00 3b 10 03 00 8c", // 12
        "10 16 06 10 02 00 3d 08 08 01 10 03 00 9f", // 13
    };
    // BuildFrame, Frame and Length need no open port, so an unopened CComm serves.
    CComm port;
    CSptpIO sptp(port);
    for (int r = 0; r < SptpCommandCount; ++r) {
        sptp.BuildFrame(6, r);
        EXPECT_EQ(ToHex(sptp.Frame(), sptp.Length()), frames[r]) << "row " << r;
    }
}

// The stored rates 9600, 19200, 38400 and 115200 pick their own rows. 57600, 0, -1 and 115201 all
// fall back to row 2 at 38400 baud with a 50 ms poll.
TEST(PictureTransferRate, FourRatesAndTheRest) {
    const struct {
        int stored, row, baud, poll;
    } cases[] = {
        {9600, 0, 9600, 100},    {19200, 1, 19200, 100}, {38400, 2, 38400, 50},
        {115200, 5, 115200, 10}, {57600, 2, 38400, 50},  {0, 2, 38400, 50},
        {-1, 2, 38400, 50},      {115201, 2, 38400, 50},
    };
    for (const auto& c : cases) {
        const TransferRate r = TransferRateFor(c.stored);
        EXPECT_EQ(r.row, c.row) << c.stored;
        EXPECT_EQ(r.baud, c.baud) << c.stored;
        EXPECT_EQ(r.pollMs, c.poll) << c.stored;
    }
}

// A whole exchange: rates, start, the first packet, again, next, end.
TEST_F(PictureTransfer, FramesPacketsAndAcknowledgements) {
    sim.Do("add 6 deck_a");
    sim.Do("picture 6 yuv 32 16");
    EnterTransfer(6);
    EXPECT_EQ(sim.Line(), "speed=9600 bits=8 parity=none stop=1 flow=none xonxoff=off");

    // Each rate frame goes out while the port still runs at 9600. The acknowledgement expected for
    // each equals row 10 of the table, and an answered frame leaves no pacing tick.
    for (int row : {srRate9600, srRate19200, srRate38400, srRate115200}) {
        sptp.BuildFrame(6, row);
        EXPECT_TRUE(sptp.SendFrameRetry(3)) << row;
        EXPECT_EQ(ToHex(sptp.Ack(), 11), "10 16 06 10 02 00 31 10 03 00 82");
        EXPECT_EQ(sptp.LastSendTick(), 0u);
    }
    // The simulator reports the last rate it was told, 115200, so the port changes only after all
    // four frames.
    EXPECT_EQ(sim.Do("mode").at(1), "rate=115200");
    ASSERT_TRUE(link.SetBaudRate(115200));
    EXPECT_EQ(sim.Line(), "speed=115200 bits=8 parity=none stop=1 flow=none xonxoff=off");

    sptp.BuildFrame(6, srStart);
    EXPECT_TRUE(sptp.SendFrameRetry(3));
    ExpectPacket(6, 0);
    // Again asks for the same packet, so packet 0 is read a second time.
    Send(6, srAgain);
    EXPECT_EQ(sptp.LastSendTick(), 0u);
    ExpectPacket(6, 0);
    Send(6, srNext); // the picture has one packet: nothing follows
    sptp.BuildFrame(6, srEnd);
    EXPECT_TRUE(sptp.SendFrameRetry(1));
    EXPECT_EQ(sim.Do("mode").at(0), "control");

    // The eight frames come in order: table rows 0, 1, 2 and 5 for the rates, then rows 8, 11, 10
    // and 12 for start, again, next and end.
    EXPECT_EQ(SentFrames(), (std::vector<std::string>{
                                "10 16 06 10 02 00 32 00 96 10 03 01 19",
                                "10 16 06 10 02 00 32 01 92 10 03 01 16",
                                "10 16 06 10 02 00 32 03 84 10 03 01 0a",
                                "10 16 06 10 02 00 32 11 52 10 03 00 e6",
                                "10 16 06 10 02 00 3a 00 10 03 00 8b",
                                "10 16 06 10 02 00 35 10 03 00 86",
                                "10 16 06 10 02 00 31 10 03 00 82",
                                "10 16 06 10 02 00 3b 10 03 00 8c",
                            }));
}

// Header and payload bytes equal to DLE go doubled: the height 16 of the
// header and a block number 16 of a DV picture.
TEST_F(PictureTransfer, PacketsDoubleEveryDle) {
    sim.Do("add 6 deck_a");
    sim.Do("picture 6 yuv 32 16");
    // The packet is taken straight from the simulator, before any transfer, to check its bytes.
    const Bytes yuv = Hex(sim.Do("packet 6 0").at(0));
    EXPECT_EQ(ToHex(Bytes(yuv.begin(), yuv.begin() + 22)),
              "10 16 06 10 01 00 00 00 00 00 03 00 00 00 00 00 20 00 10 10 10 02");
    EXPECT_EQ(yuv[yuv.size() - 3], 0x17);

    sim.Do("picture 6 dv 60 525");
    const Bytes dv = Hex(sim.Do("packet 6 16").at(0));
    // Packet 16 of the DV picture carries the block number 16, which shows as 10 10.
    EXPECT_EQ(ToHex(Bytes(dv.begin(), dv.begin() + 9)), "10 16 06 10 01 00 10 10 00");
    EXPECT_EQ(dv[dv.size() - 3], 0x03);

    // The same packets then go over the port, where ExpectPacket reads each at its doubled length.
    EnterTransfer(6);
    sptp.BuildFrame(6, srStart);
    ASSERT_TRUE(sptp.SendFrameRetry(3));
    ExpectPacket(6, 0);
    Send(6, srNext);
    ExpectPacket(6, 1);
}

TEST_F(PictureTransfer, IdsOutsideOneToNinetyNineAreNotSent) {
    for (int id : {0, 100, 127}) {
        sptp.BuildFrame(id, srStart);
        // Each of 0, 100 and 127 is refused with srBadID before writing, by the retrying send as
        // well.
        EXPECT_EQ(sptp.SendFrame(), srBadID) << id;
        EXPECT_FALSE(sptp.SendFrameRetry(2)) << id;
    }
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(PictureTransfer, RefusalAndBadAcknowledgements) {
    sim.Do("add 6 deck_a");
    EnterTransfer(6);
    // '0' in byte 6: sent again, at once (the answer was complete).
    sim.Do("fault 6 nak");
    sptp.BuildFrame(6, srRate38400);
    EXPECT_TRUE(sptp.SendFrameRetry(3));
    // The refused first answer and the resend make two logged frames.
    EXPECT_EQ(SentFrames().size(), 2u);

    sim.Do("fault 6 badheader");
    Send(6, srRate38400, srBadAck);
    EXPECT_EQ(ToHex(sptp.Ack(), 11), "00 00 00 00 00 00 00 00 00 00 00");
    // Purge drops leftover bytes of the bad answer so they cannot be read as part of the short
    // answer.
    link.Purge();
    sim.Do("fault 6 short");
    Send(6, srRate38400, srNoAck);
    EXPECT_EQ(ToHex(sptp.Ack(), 11), "00 00 00 00 00 00 00 00 00 00 00");
    // An acknowledgement that never completed leaves the pacing tick set.
    EXPECT_NE(sptp.LastSendTick(), 0u);
}

// A frame without acknowledgement holds the next one back for 2000 ms.
TEST_F(PictureTransfer, PacingAfterAMissingAcknowledgement) {
    sim.Do("add 6 deck_a");
    EnterTransfer(6);
    sim.Do("fault 6 silence");
    sptp.BuildFrame(6, srRate19200);
    EXPECT_TRUE(sptp.SendFrameRetry(3));
    const auto rx = sim.Received();
    ASSERT_EQ(rx.size(), 2u);
    // Timestamps in whole milliseconds allow 1999 for the 2000 ms hold between the unanswered
    // frame and its resend.
    EXPECT_GE(rx[1].ms - rx[0].ms, 1999);
    EXPECT_EQ(sptp.Result(), srOk);
}

TEST_F(PictureTransfer, AClosedPortIsNotWrittenTo) {
    link.Close();
    sptp.BuildFrame(6, srEnd);
    // With the port closed the frame is built, but SendFrame reports srNotSent.
    EXPECT_EQ(sptp.SendFrame(), srNotSent);
}

// A stored rate outside the four: the device is told 38400 and the port runs
// at 38400.
TEST_F(PictureTransfer, AnOddStoredRateKeepsDeviceAndPortTogether) {
    sim.Do("add 6 deck_a");
    EnterTransfer(6);
    // 57600 maps to row 2 and 38400 baud, so the device and the port are set to the same rate.
    const TransferRate rate = TransferRateFor(57600);
    sptp.BuildFrame(6, rate.row);
    ASSERT_TRUE(sptp.SendFrameRetry(3));
    ASSERT_TRUE(link.SetBaudRate(rate.baud));
    EXPECT_EQ(sim.Do("mode").at(1), "rate=38400");
    EXPECT_EQ(sim.Line(), "speed=38400 bits=8 parity=none stop=1 flow=none xonxoff=off");
}
