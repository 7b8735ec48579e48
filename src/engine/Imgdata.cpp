/*
 * Wraps one Win32 file handle for the capture-file converters, where null means closed. Opening or
 * creating first closes any earlier file, and the destructor closes the last one.
 */
#include "engine/Imgdata.h"

#include <windows.h>

#include <cstring>

CaptureFile::~CaptureFile() {
    Close();
}

bool CaptureFile::OpenRead(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open leaves the object closed, since Close already ran.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    return true;
}

bool CaptureFile::Create(const std::string& path) {
    Close();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    return true;
}

bool CaptureFile::Size(std::uint32_t& size) const {
    LARGE_INTEGER li;
    // Sizes above 0xFFFFFFFE fail so that the value fits the 32-bit result.
    if (!handle_ || !GetFileSizeEx(handle_, &li) || li.QuadPart > 0xFFFFFFFELL)
        return false;
    size = static_cast<std::uint32_t>(li.QuadPart);
    return true;
}

bool CaptureFile::Read(void* buf, std::uint32_t n) {
    DWORD got = 0;
    // Reaching the end of the file early counts as a failure, because all n bytes must arrive.
    return handle_ && ReadFile(handle_, buf, n, &got, nullptr) && got == n;
}

bool CaptureFile::Write(const void* buf, std::uint32_t n) {
    DWORD put = 0;
    return handle_ && WriteFile(handle_, buf, n, &put, nullptr) && put == n;
}

void CaptureFile::Close() {
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
}
