#include "engine/Profile.h"

#include "forms/SysUtils.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

using forms::ByteTypes;
using forms::mbSingleByte;

CProfile* g_Profile = nullptr;

namespace {

// Positions (1-based) where a single-byte character stands; a trail byte that
// equals '\\' or '.' is never taken for one.
bool IsChar(const std::vector<forms::TMbcsByteType>& types, size_t pos) {
    return types[pos - 1] == mbSingleByte;
}

bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

size_t FileName::LastBackslash() const {
    const auto types = ByteTypes(path_);
    for (size_t p = path_.size(); p >= 1; --p)
        if (path_[p - 1] == '\\' && IsChar(types, p))
            return p;
    return 0;
}

// The dot before the extension: the last dot among the last five characters,
// and never one in a folder name.
size_t FileName::ExtDot() const {
    const size_t len = path_.size();
    const auto types = ByteTypes(path_);
    for (size_t p = len; p >= 1 && p + 4 >= len; --p) {
        if (!IsChar(types, p))
            continue;
        if (path_[p - 1] == '\\')
            return 0;
        if (path_[p - 1] == '.')
            return p;
    }
    return 0;
}

std::string FileName::GetExt() const {
    const size_t d = ExtDot();
    return d ? path_.substr(d) : std::string();
}

// Backslash b and name dot d around the name: the scan from the end takes
// every dot it meets until the last backslash, so the dot that counts is the
// leftmost one of the name (d is one past the end when the name has none).
// False when the name before that dot is empty.
bool FileName::NameSpan(size_t& b, size_t& d) const {
    if (path_.empty())
        return false;
    const auto types = ByteTypes(path_);
    b = 0;
    d = path_.size() + 1;
    for (size_t p = path_.size(); p >= 1; --p) {
        if (!IsChar(types, p))
            continue;
        if (path_[p - 1] == '\\') {
            b = p;
            break;
        }
        if (path_[p - 1] == '.')
            d = p;
    }
    return d - b > 1;
}

std::string FileName::GetName() const {
    size_t b = 0, d = 0;
    return NameSpan(b, d) ? path_.substr(b, d - b - 1) : std::string();
}

std::string FileName::GetPathNoExt() const {
    size_t b = 0, d = 0;
    return NameSpan(b, d) ? path_.substr(0, d - 1) : std::string();
}

std::string FileName::GetDir() const {
    const size_t b = LastBackslash();
    return b ? path_.substr(0, b - 1) : std::string();
}

std::string FileName::GetDrive() const {
    if (path_.size() <= 1 || path_[1] != ':')
        return {};
    const char c = path_[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return std::string(1, c);
    return {};
}

std::string FileName::GetFullPath() const {
    if (path_.empty())
        return {};
    if (!GetDrive().empty())
        return path_;
    // Relative and network paths: the system makes them absolute against the
    // current folder (a network path keeps its server and share).
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path_.c_str(), sizeof buf, buf, nullptr);
    if (n == 0 || n >= sizeof buf)
        return {};
    return std::string(buf, n);
}

bool FileName::CheckDir(bool create) const {
    const FileName full(GetFullPath());
    const std::string drive = full.GetDrive();
    if (drive.empty())
        return false; // no drive letter to test (network path or nothing)
    const int number = (drive[0] | 0x20) - 'a';
    if (!(GetLogicalDrives() & (1u << number)))
        return false;
    const std::string& p = full.Get();
    const auto types = ByteTypes(p);
    for (size_t pos = 4; pos <= p.size(); ++pos) {
        if (p[pos - 1] != '\\' || !IsChar(types, pos))
            continue;
        const std::string level = p.substr(0, pos - 1);
        if (IsFolder(level))
            continue;
        if (!create || !CreateDirectoryA(level.c_str(), nullptr))
            return false;
    }
    return true;
}

bool FileName::Exists() const {
    const DWORD a = GetFileAttributesA(path_.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

FileInfoResult ReadFileInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FileInfoResult::NotOpened;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok ? FileInfoResult::Ok : FileInfoResult::NoInformation;
}

bool FileName::GetSize(uint32_t& size) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (ReadFileInformation(path_, info) != FileInfoResult::Ok || info.nFileSizeHigh != 0)
        return false; // unreadable, or a size of 4 GB or more that does not fit the answer
    size = info.nFileSizeLow;
    return true;
}

uint32_t FileName::CapFreeBytes(uint32_t sectorsPerCluster, uint32_t bytesPerSector,
                                uint32_t freeClusters) {
    const uint32_t perCluster = sectorsPerCluster * bytesPerSector;
    if (perCluster == 0)
        return 0;
    if (freeClusters > 0xFFFFFFFFu / perCluster)
        return 0xFFFFFFFFu;
    return perCluster * freeClusters;
}

bool FileName::GetDiskFree(uint32_t& bytes) const {
    const std::string root = GetFullPath().substr(0, 3);
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    if (!GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &total))
        return false;
    bytes = CapFreeBytes(spc, bps, freeClusters);
    return true;
}

bool FileName::NextFreeName(int start, std::string& path) const {
    path.clear();
    const std::string dir = GetDir();
    std::string name = GetName();
    std::string ext = GetExt();
    if (!ext.empty())
        ext = "." + ext;
    // The number's places: every digit of the name counts, and that many
    // characters are cut from its end (the patterns keep their digits there).
    size_t k = 0;
    for (char c : name)
        if (c >= '0' && c <= '9')
            ++k;
    if (k == 0 || k > 8)
        return false;
    name.resize(name.size() - k);
    long long limit = 1;
    for (size_t i = 0; i < k; ++i)
        limit *= 10;
    for (long long n = start < 0 ? 0 : start; n < limit; ++n) {
        std::string digits = std::to_string(n);
        if (digits.size() < k)
            digits.insert(0, k - digits.size(), '0');
        std::string candidate = dir + "\\" + name + digits + ext;
        // Free only when nothing at all has that name: a folder of the name
        // would make the caller's file impossible to create.
        if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            path = candidate;
            return true;
        }
    }
    return false;
}

bool GetDesktopFolderPath(std::string& path) {
    path.clear();
    IMalloc* malloc = nullptr;
    if (FAILED(SHGetMalloc(&malloc)) || !malloc)
        return false;
    LPITEMIDLIST list = nullptr;
    bool ok = false;
    if (SUCCEEDED(SHGetSpecialFolderLocation(GetDesktopWindow(), CSIDL_DESKTOP, &list)) && list) {
        char buf[MAX_PATH + 1] = {};
        if (SHGetPathFromIDListA(list, buf)) {
            path = buf;
            ok = true;
        }
        malloc->Free(list);
    }
    malloc->Release();
    return ok;
}

std::string ExecutableDir() {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n < buf.size())
            return FileName(std::string(buf.data(), n)).GetDir();
        buf.resize(buf.size() * 2);
    }
}

CProfile::CProfile() : CProfile(ExecutableDir()) {}

CProfile::CProfile(const std::string& programDir)
    : programDir_(programDir), filePath_(programDir + "\\" + ini::FileName) {}

bool CProfile::ReadString(const std::string& section, const std::string& key,
                          std::string& value) const {
    // Room for any full path a folder key may hold.
    char buf[1024];
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buf, sizeof buf,
                                       filePath_.c_str());
    value.assign(buf, n);
    return n > 0;
}

bool CProfile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                      filePath_.c_str()) != FALSE;
}

bool CProfile::ReadInt(const std::string& section, const std::string& key, int& value) const {
    std::string text;
    if (!ReadString(section, key, text))
        return false;
    // A hand-edited value that is no whole number counts as missing.
    return forms::TryStrToInt(text, value);
}

bool CProfile::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, forms::IntToStr(value));
}

namespace ini {
std::string DeviceIdKey(int index) {
    return "ID" + std::to_string(index);
}
} // namespace ini
