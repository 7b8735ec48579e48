// Writing a file in place of another (Image.h).
#include "engine/Image.h"

#include "engine/Profile.h"
#include "forms/SysUtils.h"

using forms::IntToStr;

bool WriteReplacing(const std::string& target,
                    const std::function<bool(const std::string& path)>& write) {
    const FileName name(target);
    const std::string dir = name.GetDir();
    const std::string ext = name.GetExt();
    std::string temp;
    // Up to 1000 names of the form "~" + name + "." + counter + extension are tried in the
    // target's folder. CREATE_NEW claims a name only if no file has it yet, so an existing file is
    // never overwritten.
    for (int n = 0; n < 1000 && temp.empty(); ++n) {
        const std::string candidate = (dir.empty() ? std::string() : dir + "\\") + "~" +
                                      name.GetName() + "." + IntToStr(n) +
                                      (ext.empty() ? std::string() : "." + ext);
        HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            temp = candidate;
        } else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return false; // the folder cannot be written
        }
    }
    if (temp.empty())
        return false;
    // The writer must succeed and leave its file in place; otherwise the claimed file is removed.
    if (!write(temp) || !FileName(temp).Exists()) {
        DeleteFileA(temp.c_str());
        return false;
    }
    // Clearing the target's attributes lets a read-only target be replaced. After a failed move,
    // the old attributes are put back.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(target.c_str(), attributes);
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}
