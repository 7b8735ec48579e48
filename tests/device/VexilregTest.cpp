// The registry store of the link settings and its fallback to the settings
// file, in the test prefix's registry.
#include "TestSupport.h"
#include "device/Vexilreg.h"
#include "engine/Profile.h"

#include <gtest/gtest.h>

namespace {

// Every value name the tests may leave under the INIT section; Clean deletes each of them so that
// no test sees a value from an earlier one.
const char* const Names[] = {"COM", "DEVICES", "CurID", "SecID", "BAUDRATE", "ID0"};

class LinkSettings : public ::testing::Test {
protected:
    // Cleaning before as well as after each test also clears values left behind by a run that
    // stopped partway.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        for (const char* n : Names)
            reg.DeleteValue(CVexilReg::INIT, n);
        // TESTNEW is the only section the tests create besides INIT, because WriteDWord makes the
        // section's key on its first write.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\WYQ\\VEXIL\\TESTNEW");
    }
    // The value as the registry holds it: type and number.
    static bool RawValue(const char* section, const char* name, DWORD& type, DWORD& value) {
        HKEY key;
        const std::string path = std::string("Software\\WYQ\\VEXIL\\") + section;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // The buffer is one DWORD, so a larger value makes RegQueryValueExA fail with
        // ERROR_MORE_DATA and RawValue returns false.
        DWORD size = sizeof value;
        const LONG r =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }

    CVexilReg reg;
};

} // namespace

TEST_F(LinkSettings, WriteReadAndDelete) {
    int v = 1234;
    // A failed read leaves the output alone: v keeps its 1234.
    EXPECT_FALSE(reg.ReadDWord("TESTNEW", "COM", v));
    EXPECT_EQ(v, 1234);
    // Writing creates the section's key.
    ASSERT_TRUE(reg.WriteDWord("TESTNEW", "COM", 3));
    DWORD type = 0, raw = 0;
    ASSERT_TRUE(RawValue("TESTNEW", "COM", type, raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(raw, 3u);
    EXPECT_TRUE(reg.ReadDWord("TESTNEW", "COM", v));
    EXPECT_EQ(v, 3);
    // After the accesses to TESTNEW, KeyPath gives that section's full path below
    // HKEY_LOCAL_MACHINE, the same path RawValue builds.
    EXPECT_EQ(reg.KeyPath(), "Software\\WYQ\\VEXIL\\TESTNEW");
    // Missing values delete silently; a deleted one reads as missing.
    reg.DeleteValue("TESTNEW", "NOSUCH");
    reg.DeleteValue("NOSECTION", "COM");
    reg.DeleteValue("TESTNEW", "COM");
    v = 77;
    EXPECT_FALSE(reg.ReadDWord("TESTNEW", "COM", v));
    EXPECT_EQ(v, 77);
    // Negative numbers round-trip as 32-bit values.
    ASSERT_TRUE(reg.WriteDWord(CVexilReg::INIT, "SecID", -2));
    // ReadDWord hands the stored 32-bit pattern back as the signed int -2.
    EXPECT_TRUE(reg.ReadDWord(CVexilReg::INIT, "SecID", v));
    EXPECT_EQ(v, -2);
}

// A string "123" and a four-byte binary both fail to read as numbers, although the binary has a
// DWORD's size, and v stays 5 through both failures.
TEST_F(LinkSettings, OnlyADwordIsANumber) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\WYQ\\VEXIL\\INIT", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length 4 counts the string's terminating zero.
    RegSetValueExA(key, "COM", 0, REG_SZ, reinterpret_cast<const BYTE*>("123"), 4);
    RegSetValueExA(key, "DEVICES", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4);
    RegCloseKey(key);
    int v = 5;
    EXPECT_FALSE(reg.ReadDWord(CVexilReg::INIT, "COM", v));
    EXPECT_FALSE(reg.ReadDWord(CVexilReg::INIT, "DEVICES", v));
    EXPECT_EQ(v, 5);
}

// Registry first, then the settings file's section INIT; the capture ID has
// no fallback; the rate defaults to 115200 and runs at one of the four rates.
TEST_F(LinkSettings, FallbackToTheSettingsFile) {
    // A fresh folder means the settings file starts with no INIT entries.
    testsupport::TempDir dir;
    CProfile profile(dir.Path());
    ASSERT_TRUE(profile.WriteInt(ini::INIT, ini::COM, 2));
    // The registry name CurID falls back to a file key with another name, ini::PlayID.
    ASSERT_TRUE(profile.WriteInt(ini::INIT, ini::PlayID, 5));
    ASSERT_TRUE(profile.WriteInt(ini::INIT, "SecID", 9));
    ASSERT_TRUE(profile.WriteString(ini::INIT, ini::DEVICES, ""));

    int com = 0, cur = 0, sec = 0, devices = 0;
    EXPECT_TRUE(reg.ReadLinkSetting("COM", ini::COM, com, &profile));
    EXPECT_EQ(com, 2);
    EXPECT_TRUE(reg.ReadLinkSetting("CurID", ini::PlayID, cur, &profile));
    EXPECT_EQ(cur, 5);
    // With no file key given there is no fallback, so the file's SecID of 9 is never read and sec
    // stays 0.
    EXPECT_FALSE(reg.ReadLinkSetting("SecID", nullptr, sec, &profile));
    EXPECT_EQ(sec, 0);
    EXPECT_FALSE(reg.ReadLinkSetting("DEVICES", ini::DEVICES, devices, &profile));
    EXPECT_EQ(reg.ReadBaudRate(&profile), 115200);
    EXPECT_EQ(reg.ReadBaudRate(nullptr), 115200);

    // The registry wins.
    ASSERT_TRUE(reg.WriteDWord(CVexilReg::INIT, "CurID", 12));
    EXPECT_TRUE(reg.ReadLinkSetting("CurID", ini::PlayID, cur, &profile));
    EXPECT_EQ(cur, 12);

    // Per row the file holds ini and the registry reg. The registry is read first, so 9600 beats
    // the file's 57600. Unreadable or empty text gives 115200. 57600 from the file and 300 from
    // the registry both come out as 38400, while 19200, 9600 and 115200 are kept.
    const struct {
        const char* ini;
        int reg; // 0: no registry value
        int rate;
    } rates[] = {
        {"19200", 0, 19200},   {"57600", 0, 38400},  {"abc", 0, 115200},
        {"57600", 9600, 9600}, {"9600", 300, 38400}, {"", 115200, 115200},
    };
    for (const auto& r : rates) {
        // Each row rewrites the file entry and then writes or deletes the registry value, so no
        // row depends on the row before it.
        ASSERT_TRUE(profile.WriteString(ini::INIT, ini::BAUDRATE, r.ini));
        if (r.reg)
            ASSERT_TRUE(reg.WriteDWord(CVexilReg::INIT, "BAUDRATE", r.reg));
        else
            reg.DeleteValue(CVexilReg::INIT, "BAUDRATE");
        EXPECT_EQ(reg.ReadBaudRate(&profile), r.rate) << r.ini << " / " << r.reg;
    }
}
