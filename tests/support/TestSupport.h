// Helpers shared by the test executables.
#pragma once

#include <string>

namespace testsupport {

// The Windows path of a file named by its path on the host (Z:, backslashes).
std::string HostPath(const std::string& hostPath);
// Windows path of a file made by the media fixture (tests/fixtures/make-media).
std::string MediaPath(const std::string& name);

// A fresh, empty folder under the Windows temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Path of an entry inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Removes a folder with everything in it (what can be removed).
void RemoveTree(const std::string& dir);

// Whole-file helpers.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Folder of the running executable, without a trailing backslash.
std::string ExeDir();

} // namespace testsupport
