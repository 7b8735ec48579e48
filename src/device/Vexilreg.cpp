/*
 * Keeps the serial link's settings as DWORD values in the registry and falls back to the settings
 * file for any that are missing. Each call builds keyPath_ from KeyBase and the section, then
 * opens the key, acts on it and closes it again. No handle stays open between calls. The call
 * leaves its last registry status in result_ for LastResult.
 */
#include "device/Vexilreg.h"

#include "device/Sptpio.h"
#include "engine/Profile.h"

CVexilReg* g_VexilReg = nullptr;

bool CVexilReg::WriteDWord(const std::string& section, const std::string& name, int value) {
    // Kept for KeyPath after the call; section INIT gives Software\WYQ\VEXIL\INIT.
    keyPath_ = std::string(KeyBase) + section;
    result_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key_, &disposition_);
    if (result_ != ERROR_SUCCESS)
        return false;
    // A negative value is stored as its bit pattern, so -1 is written as 0xFFFFFFFF, and
    // ReadDWord's cast gives -1 again.
    const DWORD v = static_cast<DWORD>(value);
    size_ = sizeof v;
    result_ =
        RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), size_);
    // The key is closed before the result is judged, so a failed set leaves no open handle.
    RegCloseKey(key_);
    key_ = nullptr;
    return result_ == ERROR_SUCCESS;
}

bool CVexilReg::ReadDWord(const std::string& section, const std::string& name, int& value) {
    keyPath_ = std::string(KeyBase) + section;
    result_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_READ, &key_);
    if (result_ != ERROR_SUCCESS)
        return false;
    DWORD v = 0;
    // The query reads size_ as the buffer size and overwrites it with the stored size, so it must
    // be reset on every call.
    size_ = sizeof v;
    result_ =
        RegQueryValueExA(key_, name.c_str(), nullptr, &type_, reinterpret_cast<BYTE*>(&v), &size_);
    RegCloseKey(key_);
    key_ = nullptr;
    // Only a DWORD is a number; anything else counts as missing.
    if (result_ != ERROR_SUCCESS || type_ != REG_DWORD || size_ != sizeof v)
        return false;
    value = static_cast<int>(v);
    return true;
}

void CVexilReg::DeleteValue(const std::string& section, const std::string& name) {
    keyPath_ = std::string(KeyBase) + section;
    result_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, KEY_SET_VALUE, &key_);
    if (result_ != ERROR_SUCCESS)
        return;
    result_ = RegDeleteValueA(key_, name.c_str());
    RegCloseKey(key_);
    key_ = nullptr;
}

bool CVexilReg::ReadLinkSetting(const std::string& name, const char* iniKey, int& value,
                                const CProfile* profile) {
    // A registry value wins even when the settings file also holds one.
    if (ReadDWord(INIT, name, value))
        return true;
    return iniKey && profile && profile->ReadInt(ini::INIT, iniKey, value);
}

int CVexilReg::ReadBaudRate(const CProfile* profile) {
    // ReadLinkSetting leaves rate untouched when both sources miss, so the default survives.
    int rate = ini::BaudRateDefault;
    ReadLinkSetting(ini::BAUDRATE, ini::BAUDRATE, rate, profile);
    return TransferRateFor(rate).baud;
}
