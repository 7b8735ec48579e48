// Device queries against the simulator's device profiles, and the tests on
// device records.
#include "SimFixture.h"
#include "device/Vexilsys.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies six bytes of each parsed hex string into the record. Every other field keeps
// DeviceRecord's defaults.
DeviceRecord RecordOf(const char* category, const char* model) {
    DeviceRecord r;
    const Bytes c = Hex(category), m = Hex(model);
    std::memcpy(r.category, c.data(), 6);
    std::memcpy(r.model, m.data(), 6);
    return r;
}

// Frames are hex text such as "ff ff 06 7c 4e 20 …", three characters a byte. Offset 9 skips the
// first three bytes, so command is compared from the fourth byte on, e.g. "7c 4e 20".
size_t CountFrames(const std::vector<std::string>& frames, const std::string& command) {
    return std::count_if(frames.begin(), frames.end(), [&](const std::string& f) {
        return f.substr(9, command.size()) == command;
    });
}

} // namespace

// The model is all zeros, so only the category decides the result. Each predicate must agree with
// one bit of FlagsOf: 1 is IsDeckCategory, 2 is HasSubCategory14, 4 is IsCaptureCapable.
TEST(DeviceRecordTests, FlagsOfCategoryBlocks) {
    const struct {
        const char* category;
        uint8_t flags;
    } cases[] = {
        {"3c 00 00 00 00 00", 4}, {"01 0e 00 00 00 00", 3}, {"07 16 00 00 00 00", 5},
        {"09 00 00 00 00 00", 1}, {"03 00 00 00 00 00", 0}, {"22 00 00 00 0e 16", 6},
        {"01 00 00 00 00 16", 5}, {"00 00 00 00 00 00", 0}, {"16 0e 00 00 00 00", 2},
    };
    for (const auto& c : cases) {
        const DeviceRecord r = RecordOf(c.category, "00 00 00 00 00 00");
        EXPECT_EQ(VexilSys::FlagsOf(r), c.flags) << c.category;
        EXPECT_EQ(VexilSys::IsDeckCategory(r), (c.flags & 1) != 0) << c.category;
        EXPECT_EQ(VexilSys::HasSubCategory14(r), (c.flags & 2) != 0) << c.category;
        EXPECT_EQ(VexilSys::IsCaptureCapable(r), (c.flags & 4) != 0) << c.category;
    }
}

// The category is held fixed, so only the model bytes vary. No row is both type A and type B, and
// rows such as the one ending in "5e ff" show a last byte that does not change the answers.
TEST(DeviceRecordTests, ModelTests) {
    const struct {
        const char* model;
        bool a, b, upTo394;
    } cases[] = {
        {"00 01 00 03 5e 00", false, false, true},  {"00 01 00 03 5f 00", false, false, false},
        {"00 01 00 01 5a 00", true, false, true},   {"00 01 00 01 5e ff", true, false, true},
        {"00 01 00 01 59 00", false, false, true},  {"00 01 00 01 5f 00", false, false, true},
        {"00 01 00 02 2c 00", false, true, true},   {"00 01 00 02 28 00", false, true, true},
        {"00 01 00 02 2d 00", false, false, true},  {"00 01 00 02 27 00", false, false, true},
        {"00 01 00 04 10 00", false, false, false}, {"00 02 00 01 5a 00", false, false, false},
        {"01 01 00 02 2c 00", false, false, false}, {"00 01 00 00 00 00", false, false, true},
    };
    for (const auto& c : cases) {
        const DeviceRecord r = RecordOf("01 00 00 00 00 00", c.model);
        EXPECT_EQ(VexilSys::IsModelTypeA(r), c.a) << c.model;
        EXPECT_EQ(VexilSys::IsModelTypeB(r), c.b) << c.model;
        EXPECT_EQ(VexilSys::IsModelUpTo394(r), c.upTo394) << c.model;
    }
}

class DeviceQuery : public SimTest {
protected:
    // Queries go over the fixture's link to the simulator, whose devices the tests shape with
    // sim.Do.
    VexilSys sys{link};
};

TEST_F(DeviceQuery, RecordsOfEachProfile) {
    const struct {
        const char* profile;
        int id;
        uint8_t flags;
        const char *category, *model, *name;
    } cases[] = {
        {"deck_a", 6, 5, "01 16 00 00 00 00", "00 01 00 03 5e 00", "DECK01"},
        {"deck_b", 6, 5, "01 16 00 00 00 00", "00 01 00 04 10 00", "DECK02NEWMOD"},
        {"deck", 12, 1, "01 00 00 00 00 00", "00 01 00 02 00 00", "VCR"},
        {"capture", 20, 4, "3c 00 00 00 00 00", "00 02 00 01 00 00", "CAPT"},
    };
    // Each profile is added alone after a reset at its own ID. FillDeviceRecord must fill flags,
    // category, model and name from the device's answers, and it leaves sys's current ID at the
    // record's ID.
    for (const auto& c : cases) {
        sim.Do("reset");
        sim.Do(std::string("add ") + std::to_string(c.id) + " " + c.profile);
        DeviceRecord r;
        r.ID = static_cast<uint8_t>(c.id);
        ASSERT_TRUE(sys.FillDeviceRecord(r)) << c.profile;
        EXPECT_EQ(r.flags, c.flags) << c.profile;
        EXPECT_EQ(ToHex(r.category, 6), c.category) << c.profile;
        EXPECT_EQ(ToHex(r.model, 6), c.model) << c.profile;
        EXPECT_STREQ(r.name, c.name) << c.profile;
        EXPECT_EQ(sys.ID(), c.id);
    }
}

TEST_F(DeviceQuery, NamesEndAt7F) {
    sim.Do("add 6 deck_a name_hex=7f");
    DeviceRecord r;
    r.ID = 6;
    // "old" is there to show that a name starting with 0x7F overwrites the field with an empty
    // string.
    std::strcpy(r.name, "old");
    EXPECT_TRUE(sys.QueryName(r));
    EXPECT_STREQ(r.name, "");
    // For that name no frame starting "7c 4d 00" goes out; once the device is named SIXSIX,
    // exactly one does.
    EXPECT_EQ(CountFrames(SentFrames(), "7c 4d 00"), 0u);

    sim.Do("set 6 name=SIXSIX");
    EXPECT_TRUE(sys.QueryName(r));
    EXPECT_STREQ(r.name, "SIXSIX");
    EXPECT_EQ(CountFrames(SentFrames(), "7c 4d 00"), 1u);
}

TEST_F(DeviceQuery, AFailedQueryStopsTheRecord) {
    sim.Do("add 6 deck_a");
    DeviceRecord r;
    r.ID = 6;
    sim.Do("fault 6 silence 1");
    // No answer to the ping: not present, nothing else is asked.
    EXPECT_FALSE(sys.FillDeviceRecord(r));
    // Only the ping frame goes out, and the record's flags keep their zero.
    EXPECT_EQ(SentFrames().size(), 1u);
    EXPECT_EQ(r.flags, 0);
    // The model query refused: category filled, model and name not.
    DeviceRecord q;
    q.ID = 6;
    ASSERT_TRUE(sys.IsPresent(6));
    ASSERT_TRUE(sys.QueryCategory(q));
    sim.Do("fault 6 refused");
    EXPECT_FALSE(sys.QueryModel(q));
    EXPECT_EQ(ToHex(q.category, 6), "01 16 00 00 00 00");
    // The refused model query keeps the category already filled and leaves the model zeroed.
    EXPECT_EQ(ToHex(q.model, 6), "00 00 00 00 00 00");
}

TEST_F(DeviceQuery, PresenceAndThePowerOnSequence) {
    // Answers the ping as on: present at once.
    sim.Do("add 6 deck_a");
    EXPECT_TRUE(sys.IsPresent(6));
    EXPECT_EQ(SentFrames().size(), 1u);

    // Off, comes on after three power senses.
    sim.Do("reset");
    sim.Do("add 6 deck_a power=0 power_after=3");
    // The device starts off and answers as on from the third power sense after the power-on frame.
    EXPECT_TRUE(sys.IsPresent(6));
    const auto frames = SentFrames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], "ff ff 06 7c 4e 20 00 00 00 00 12");
    EXPECT_EQ(frames[1], "ff ff 06 3e 4e 20 00 00 00 00 50");
    EXPECT_EQ(frames[2], "ff ff 06 3e 40 70 00 00 00 00 0e");
    // The sense frame is counted four times: once before the power-on frame and three times after
    // it. LinkBusyFlag back at 0 shows the link claim is released when the sequence ends.
    EXPECT_EQ(CountFrames(frames, "3e 4e 20"), 4u); // one before, three after
    EXPECT_EQ(LinkBusyFlag, 0);

    // Never comes on: exactly 52 senses after the power-on.
    sim.Do("reset");
    sim.Do("add 6 deck_a power=0 power_after=-1");
    EXPECT_FALSE(sys.IsPresent(6));
    const auto never = SentFrames();
    EXPECT_EQ(CountFrames(never, "3e 40 70"), 1u);
    // When the device never comes on, one power-on frame is followed by exactly 52 senses before
    // IsPresent gives up, and the claim is still released.
    EXPECT_EQ(CountFrames(never, "3e 4e 20"), 1u + 52u);
    EXPECT_EQ(LinkBusyFlag, 0);

    // Silent ID: one ping, nothing more, not switched on.
    sim.Do("clearlog");
    EXPECT_FALSE(sys.IsPresent(9));
    EXPECT_EQ(SentFrames().size(), 1u);
}

// While another holder has claimed the link, PowerOnOff sends nothing, returns false and leaves
// the flag at 1 rather than releasing a claim it did not take. After ReleaseLink the call succeeds
// and the flag returns to 0.
TEST_F(DeviceQuery, PowerOnOffLeavesAnotherClaimAlone) {
    sim.Do("add 6 deck_a power=0");
    ASSERT_TRUE(TryClaimLink());
    sys.SetID(6);
    EXPECT_FALSE(sys.PowerOnOff(true, true));
    EXPECT_EQ(LinkBusyFlag, 1);
    EXPECT_TRUE(SentFrames().empty());
    ReleaseLink();
    EXPECT_TRUE(sys.PowerOnOff(true, false));
    EXPECT_EQ(LinkBusyFlag, 0);
}

TEST_F(DeviceQuery, PingAndSetDeviceID) {
    sim.Do("add 6 deck_a");
    EXPECT_TRUE(sys.Ping(6));
    // After the change the device answers at 7 and no longer at 6.
    EXPECT_TRUE(sys.SetDeviceID(6, 7));
    EXPECT_EQ(SentFrames().back(), "ff ff 06 7c 41 07 00 00 00 00 38");
    EXPECT_TRUE(sys.Ping(7));
    sim.Do("clearlog");
    EXPECT_FALSE(sys.Ping(6));
    EXPECT_EQ(SentFrames().size(), 5u);
}
