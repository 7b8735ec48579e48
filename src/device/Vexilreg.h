// Settings of the serial link as DWORD values in the registry under
// HKEY_LOCAL_MACHINE\Software\WYQ\VEXIL\<section>, with the settings file's
// section INIT as the fallback for values that are missing.
#pragma once

#include <windows.h>

#include <string>

class CProfile;

class CVexilReg {
public:
    static constexpr char KeyBase[] = "Software\\WYQ\\VEXIL\\";
    static constexpr char INIT[] = "INIT";

    // Creates or opens the section's key and sets the value as a REG_DWORD.
    bool WriteDWord(const std::string& section, const std::string& name, int value);
    // Reads a REG_DWORD value; false, and value unchanged, when the key or the
    // value is missing or holds anything but a DWORD.
    bool ReadDWord(const std::string& section, const std::string& name, int& value);
    // Removes the value; a missing one is no error and nothing is reported.
    void DeleteValue(const std::string& section, const std::string& name);

    // A link setting of section INIT: the registry value, else the settings
    // file's key iniKey (nullptr: the registry only). False, and value
    // unchanged, when both are missing.
    bool ReadLinkSetting(const std::string& name, const char* iniKey, int& value,
                         const CProfile* profile);
    // The stored transfer rate (registry, then settings file, else 115200),
    // as it will be run: a value outside 9600, 19200, 38400 and 115200 gives
    // the rate device and port use for it.
    int ReadBaudRate(const CProfile* profile);

    LONG LastResult() const { return result_; }
    const std::string& KeyPath() const { return keyPath_; }

private:
    HKEY key_ = nullptr;
    LONG result_ = 0;
    DWORD size_ = 4;
    std::string keyPath_;
    DWORD type_ = 0;
    DWORD disposition_ = 0;
};

// The program's one registry store; made by the transport window.
extern CVexilReg* g_VexilReg;
