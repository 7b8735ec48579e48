/*
 * Builds Windows paths for host files and fixture media, makes and removes scratch folders, and
 * reads and writes whole files for the test executables. TempDir creates a uniquely named folder
 * under the temporary path, and its destructor removes it through RemoveTree, which works
 * depth-first.
 */
#include "TestSupport.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string HostPath(const std::string& hostPath) {
    // A host path maps onto drive Z: "/tmp/a" becomes "Z:\tmp\a".
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string MediaPath(const std::string& name) {
    // When QUILLON_TEST_DATA is unset, the path falls under "/nonexistent", giving
    // "Z:\nonexistent\<name>".
    const char* root = std::getenv("QUILLON_TEST_DATA");
    return HostPath(std::string(root ? root : "/nonexistent") + "/" + name);
}

void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n == "." || n == "..")
                continue;
            std::string p = dir + "\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else {
                // Read-only files are not deleted by DeleteFileA, so their attributes are cleared
                // first.
                SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(p.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // This runs last because RemoveDirectoryA only removes an empty folder; failures are ignored.
    RemoveDirectoryA(dir.c_str());
}

TempDir::TempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string root = base;
    if (!root.empty() && root.back() == '\\')
        root.pop_back();
    // Counts up from the tick count XOR the process id until CreateDirectoryA succeeds, so taken
    // names are skipped; the loop has no limit.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
        std::ostringstream name;
        name << root << "\\qt" << std::hex << n;
        if (CreateDirectoryA(name.str().c_str(), nullptr)) {
            path_ = name.str();
            break;
        }
    }
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Returns false if opening or writing failed.
    return static_cast<bool>(f);
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    bytes = s.str();
    return true;
}

std::string ExeDir() {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string p(buf, n);
    size_t k = p.find_last_of('\\');
    return k == std::string::npos ? std::string() : p.substr(0, k);
}

} // namespace testsupport
