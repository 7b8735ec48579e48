#include "engine/Asct.h"

#include <windows.h>

namespace {

// The default value of a key under HKEY_CLASSES_ROOT, read into a 260-byte
// buffer (a longer value counts as unreadable).
bool ReadDefault(const std::string& key, std::string& value) {
    value.clear();
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    char buf[260] = {};
    DWORD type = 0, size = sizeof buf;
    const LONG r =
        RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value.assign(buf, strnlen(buf, size < sizeof buf ? size : sizeof buf));
    return true;
}

bool KeyExists(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Sets the default value of a subkey (created as needed) of an open key.
bool SetDefault(HKEY parent, const std::string& subkey, const std::string& value) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(parent, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

} // namespace

std::string ASSOCIATE::ProgramFile() {
    char buf[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    return std::string(buf, n);
}

std::string ASSOCIATE::OpenCommand(const std::string& programFile) {
    return "\"" + programFile + "\"%1";
}

bool ASSOCIATE::IsRegistered() const {
    if (ProgramId.empty())
        return false;
    // Only each extension key's existence counts: an extension that another
    // program has taken is left to it, and the offer does not come back
    // after every save.
    for (const std::string& ext : Extensions)
        if (!KeyExists(ext))
            return false;
    std::string value;
    if (!ReadDefault(ProgramId + "\\shell\\open\\command", value) ||
        value != OpenCommand(ProgramFile()))
        return false;
    return KeyExists(ProgramId + "\\DefaultIcon");
}

bool ASSOCIATE::Register() const {
    // An empty name would write the values into the root's own default.
    if (ProgramId.empty())
        return false;
    for (const std::string& ext : Extensions)
        if (ext.empty() || !SetDefault(HKEY_CLASSES_ROOT, ext, ProgramId))
            return false;
    HKEY id = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ProgramId.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &id, nullptr) != ERROR_SUCCESS)
        return false;
    const std::string program = ProgramFile();
    const bool ok = SetDefault(id, "", ProgramId) &&
                    SetDefault(id, "shell\\open\\command", OpenCommand(program)) &&
                    SetDefault(id, "DefaultIcon", program + ",1");
    RegCloseKey(id);
    return ok;
}
