// Paths and the settings file.
//
// FileName takes one Windows path apart (drive, folder, name, extension),
// answers what the disk says about it, and finds the next free numbered name
// beside it. CProfile reads and writes the settings file "xqw40.ini" in the
// program folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class FileName {
public:
    FileName() = default;
    explicit FileName(const std::string& path) : path_(path) {}

    void Set(const std::string& path) { path_ = path; }
    const std::string& Get() const { return path_; }

    // Extension without the dot (at most four characters after the last dot
    // of the name), or the empty text.
    std::string GetExt() const;
    // File name without folder, cut at its first dot (C:\Pics\trip.2001.jpg
    // gives trip), or the empty text.
    std::string GetName() const;
    // The whole path up to the first dot of the file name (C:\Pics\trip).
    std::string GetPathNoExt() const;
    // Folder part without the trailing backslash, or the empty text.
    std::string GetDir() const;
    // Drive letter as a one-character text, or the empty text.
    std::string GetDrive() const;
    // The path made absolute.
    std::string GetFullPath() const;

    // True when every folder level of the path exists; with create, missing
    // levels are made on the way. The last component is taken for a file name
    // unless the path ends with a backslash.
    bool CheckDir(bool create) const;
    // True when the path names an existing file that is not a folder.
    bool Exists() const;
    // The size of the file; false when it cannot be read or is 4 GB or more.
    bool GetSize(uint32_t& size) const;
    // Free bytes of the path's drive, capped at 0xFFFFFFFF.
    bool GetDiskFree(uint32_t& bytes) const;
    // The first numbered name beside this one, from start on, of which nothing
    // exists yet: the name holds k digits, and its last k characters are the
    // number's places ("ALBUM000.qka" -> "ALBUM001.qka"). Empty text and false
    // when the name holds no digit or more than eight, or when every number is
    // taken.
    bool NextFreeName(int start, std::string& path) const;

    // Free-byte cap used by GetDiskFree, for the figures the system reports.
    static uint32_t CapFreeBytes(uint32_t sectorsPerCluster, uint32_t bytesPerSector,
                                 uint32_t freeClusters);

private:
    // 1-based positions, 0 when absent.
    size_t LastBackslash() const;
    size_t ExtDot() const;
    bool NameSpan(size_t& b, size_t& d) const;
    std::string path_;
};

// Opens a file for reading (sharing read and write) and reads its
// information by handle.
enum class FileInfoResult { NotOpened, NoInformation, Ok };
FileInfoResult ReadFileInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& info);

// The user's desktop folder; false and the empty text when the shell cannot
// tell it.
bool GetDesktopFolderPath(std::string& path);

class CProfile {
public:
    // The settings file of the program in the folder of its executable.
    CProfile();
    // The settings file "xqw40.ini" in the given folder.
    explicit CProfile(const std::string& programDir);

    // True when the text read is not empty (an empty value counts as missing).
    bool ReadString(const std::string& section, const std::string& key, std::string& value) const;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    // False, and value unchanged, when the key is missing, empty or not a
    // whole number.
    bool ReadInt(const std::string& section, const std::string& key, int& value) const;
    bool WriteInt(const std::string& section, const std::string& key, int value);

    const std::string& ProgramDir() const { return programDir_; }
    const std::string& FilePath() const { return filePath_; }

private:
    std::string programDir_;
    std::string filePath_;
};

// The program's one settings object; set by the main window at creation.
extern CProfile* g_Profile;

// Folder of the running executable, without a trailing backslash.
std::string ExecutableDir();

// Sections and keys of the settings file.
namespace ini {
inline constexpr char FileName[] = "xqw40.ini";

inline constexpr char INIT[] = "INIT";
inline constexpr char ALBUM[] = "ALBUM";
inline constexpr char LOADIMAGE[] = "LOADIMAGE";
inline constexpr char SAVEIMAGE[] = "SAVEIMAGE";
inline constexpr char MOVIE[] = "MOVIE";
inline constexpr char HTML[] = "HTML";
inline constexpr char MULTIIMAGE[] = "MULTIIMAGE";
inline constexpr char TITLE[] = "TITLE";
inline constexpr char TITLESIZE[] = "TITLESIZE";
inline constexpr char SLIDESHOW[] = "SLIDESHOW";
inline constexpr char VIEW_BG[] = "VIEW_BG";
inline constexpr char HTML_BG[] = "HTML_BG";
inline constexpr char HTML_TX[] = "HTML_TX";
inline constexpr char HTML_SIZE[] = "HTML_SIZE";
inline constexpr char HTML_TITLE[] = "HTML_TITLE";
inline constexpr char COM[] = "COM";
inline constexpr char DEVICES[] = "DEVICES";
inline constexpr char PlayID[] = "PlayID";
inline constexpr char BAUDRATE[] = "BAUDRATE";
// "ID0", "ID1", ...: the ID of each configured device.
std::string DeviceIdKey(int index);

inline constexpr char AUTO[] = "AUTO";
inline constexpr char MODE[] = "MODE";
inline constexpr char TIMECODE[] = "TIMECODE";
inline constexpr char INTERVALSEC[] = "INTERVALSEC";
inline constexpr char NUM_PICT[] = "NUM_PICT";

// Window sections (the form's component name) and their keys.
inline constexpr char frmMain[] = "frmMain";
inline constexpr char frmView[] = "frmView";
inline constexpr char frmAvCtl[] = "frmAvCtl";
inline constexpr char Top[] = "Top";
inline constexpr char Left[] = "Left";
inline constexpr char Width[] = "Width";
inline constexpr char Height[] = "Height";

// Values used when a key is missing or out of range.
inline constexpr int SlideShowDefault = 5;
inline constexpr int AutoModeDefault = 1;
inline constexpr int AutoTimecodeDefault = 1500;
inline constexpr int AutoIntervalDefault = 60;
inline constexpr int AutoNumPictDefault = 5;
inline constexpr int BaudRateDefault = 115200;
} // namespace ini
