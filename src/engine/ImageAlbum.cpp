// The image engine's album files: the package writer and the readers of
// packages and older albums (layout in ImageAlbum.h).
#include "engine/ImageAlbum.h"

#include "engine/Boxes.h"
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Lang.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "forms/Library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

AlbumFileLink g_AlbumFileLink;
std::function<BOOL(HANDLE, const void*, DWORD, DWORD*)> g_PackageWriteFile =
    [](HANDLE h, const void* data, DWORD size, DWORD* written) {
        return WriteFile(h, data, size, written, nullptr);
    };

int AlbumItemCount();

// ---------------------------------------------------------------- file work

namespace {

// A file handle closed when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    void Close() {
        if (Ok())
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

HANDLE OpenForReading(const std::string& path, DWORD share) {
    return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE CreateReplacing(const std::string& path) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads exactly size bytes; false on an error or a short read.
bool ReadExactly(HANDLE h, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 0x40000000));
        DWORD got = 0;
        if (!ReadFile(h, p, want, &got, nullptr) || got == 0)
            return false;
        p += got;
        size -= got;
    }
    return true;
}

// Writes exactly size bytes; false on an error or a short write.
bool WriteExactly(HANDLE h, const void* data, size_t size, bool package) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 0x40000000));
        DWORD put = 0;
        const BOOL ok = package && g_PackageWriteFile ? g_PackageWriteFile(h, p, want, &put)
                                                      : WriteFile(h, p, want, &put, nullptr);
        if (!ok || put == 0)
            return false;
        p += put;
        size -= put;
    }
    return true;
}

// Copies size bytes from one handle to the other through the buffer.
bool CopyBytes(HANDLE from, HANDLE to, uint64_t size, std::vector<uint8_t>& buffer, bool package) {
    while (size > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
        if (!ReadExactly(from, buffer.data(), chunk) ||
            !WriteExactly(to, buffer.data(), chunk, package))
            return false;
        size -= chunk;
    }
    return true;
}

// A copy buffer of at most 32 MB, no larger than needed; false when the
// memory cannot be had.
bool ReserveBuffer(std::vector<uint8_t>& buffer, uint64_t need) {
    try {
        buffer.resize(static_cast<size_t>(std::clamp<uint64_t>(need, 1, album::CopyChunk)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool StopRequested() {
    return g_AlbumFileLink.StopRequested && g_AlbumFileLink.StopRequested();
}

void SetAlbumChangedTo(uint8_t value) {
    if (g_AlbumFileLink.SetAlbumChanged)
        g_AlbumFileLink.SetAlbumChanged(value);
}

HWND WaitWindow() {
    return g_AlbumFileLink.WaitWindow ? g_AlbumFileLink.WaitWindow() : nullptr;
}

void PumpMessages() {
    if (forms::Application)
        forms::Application->ProcessMessages();
}

// What the question before an import decided.
enum class ImportStart {
    Append,     // the album keeps its pictures; it stays changed
    FreshAlbum, // the album is (or was made) empty; the import leaves it unchanged
    Abandoned,  // a new album was asked for but the album could not be emptied
};

// Before an import into an album that holds pictures: ask whether to start a
// new album (Yes runs the main window's New command) or to add to this one.
ImportStart AskBeforeImport() {
    if (AlbumItemCount() == 0)
        return ImportStart::FreshAlbum;
    HWND wait = WaitWindow();
    if (wait)
        SendMessageA(wait, WM_WAITCLOSE, 0, 0);
    const std::string text = g_Lang ? g_Lang->GetText("MSG_ADDALBUM") : std::string();
    const std::string title = forms::Application ? forms::Application->Title() : std::string();
    const bool fresh = AskYesNo(g_MainWindowLink.handle, text);
    ImportStart start = ImportStart::Append;
    if (fresh) {
        // New asks to save a changed album; a save that was cancelled or
        // failed leaves the album as it is, and then nothing is imported.
        const bool emptied = g_AlbumFileLink.NewAlbum ? g_AlbumFileLink.NewAlbum() : false;
        start = emptied && AlbumItemCount() == 0 ? ImportStart::FreshAlbum : ImportStart::Abandoned;
    }
    std::string caption = title;
    if (wait && start != ImportStart::Abandoned)
        SendMessageA(wait, WM_WAITOPEN, reinterpret_cast<WPARAM>(&caption), 1);
    return start;
}

// The end of an import: a failure is reported as unreadable and leaves the
// changed flag as the adds set it; a success leaves it as the question decided.
bool EndImport(int& lastError, bool ok, ImportStart start) {
    if (!ok) {
        lastError = ieUnreadable;
        return false;
    }
    lastError = ieNone;
    SetAlbumChangedTo(start == ImportStart::FreshAlbum ? 0 : 1);
    return true;
}

} // namespace

// Writes the package into the file at path (a fresh file).
static bool WritePackageFile(const std::string& path, const std::vector<std::string>& list) {
    FileHandle out(CreateReplacing(path));
    if (!out.Ok())
        return false;
    uint8_t header[album::PackageHeaderSize];
    album::MakePackageHeader(header, static_cast<uint32_t>(list.size()));
    if (!WriteExactly(out.Get(), header, sizeof header, true))
        return false;
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < list.size(); ++i) {
        // Between pictures the progress window's Stop is heard; a stopped save
        // is a failed one.
        PumpMessages();
        if (StopRequested())
            return false;
        FileHandle in(OpenForReading(list[i], 0));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!in.Ok() || !GetFileInformationByHandle(in.Get(), &info))
            return false;
        // The entry's size field holds 32 bits: a larger file cannot be kept.
        if (info.nFileSizeHigh != 0)
            return false;
        const uint32_t size = info.nFileSizeLow;
        if (buffer.size() < std::min<size_t>(size, album::CopyChunk) &&
            !ReserveBuffer(buffer, size))
            return false;
        uint8_t entry[album::PackageEntryHeaderSize];
        album::MakePackageEntry(entry, static_cast<uint32_t>(i), size, FileName(list[i]).GetExt());
        if (!WriteExactly(out.Get(), entry, sizeof entry, true) ||
            !CopyBytes(in.Get(), out.Get(), size, buffer, true))
            return false;
        // The file must end where its size said.
        uint8_t extra;
        DWORD got = 0;
        if (!ReadFile(in.Get(), &extra, 1, &got, nullptr) || got != 0)
            return false;
    }
    return FlushFileBuffers(out.Get()) != 0;
}

bool CImageOpe::WriteAlbumPackage(const std::string& destination,
                                  const std::vector<std::string>* list) {
    if (!list)
        return false;
    // The package is written beside the destination and replaces it only when
    // complete: a save that fails or is stopped leaves an earlier package of
    // that name as it was, and no partial file.
    if (!WriteReplacing(destination,
                        [&](const std::string& path) { return WritePackageFile(path, *list); }))
        return false;
    SetAlbumChangedTo(0);
    WaitForFile(destination);
    return true;
}

bool CImageOpe::ImportAlbumPackage(const std::string& path) {
    LastError = ieUnreadable;
    FileHandle in(OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!in.Ok())
        return false;
    LARGE_INTEGER fileSize{};
    uint8_t header[album::PackageHeaderSize];
    uint32_t count = 0;
    if (!GetFileSizeEx(in.Get(), &fileSize) || !ReadExactly(in.Get(), header, sizeof header) ||
        !album::ParsePackageHeader(header, sizeof header, count))
        return false;
    const ImportStart start = AskBeforeImport();
    if (start == ImportStart::Abandoned)
        return false;

    const std::string temp = programFolder_ + "yxvt.";
    uint64_t position = album::PackageHeaderSize;
    const uint64_t end = static_cast<uint64_t>(fileSize.QuadPart);
    std::vector<uint8_t> buffer;
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        // Every picture goes to the album's end: an entry that could not be
        // added leaves no empty slot behind.
        if (AlbumItemCount() >= MaxAlbumItems) {
            HWND wait = WaitWindow();
            if (wait)
                SendMessageA(wait, WM_WAITCLOSE, 0, 0);
            if (g_MainWindowLink.ShowFrameLimitMessage)
                g_MainWindowLink.ShowFrameLimitMessage();
            break;
        }
        PumpMessages();
        if (StopRequested()) {
            ok = false;
            break;
        }
        uint8_t entry[album::PackageEntryHeaderSize];
        if (position + sizeof entry > end || !ReadExactly(in.Get(), entry, sizeof entry)) {
            ok = false;
            break;
        }
        uint32_t size = 0;
        std::string extension;
        const album::PackageStep step =
            album::NextPackageEntry(entry, sizeof entry, position, end, size, extension);
        if (step == album::PackageStep::Damaged) {
            ok = false;
            break;
        }
        if (step == album::PackageStep::Skip) {
            // An entry the program cannot take is passed over; the others come in.
            LARGE_INTEGER skip;
            skip.QuadPart = static_cast<LONGLONG>(position);
            if (!SetFilePointerEx(in.Get(), skip, nullptr, FILE_BEGIN)) {
                ok = false;
                break;
            }
            continue;
        }
        if (buffer.size() < std::min<size_t>(size, album::CopyChunk) &&
            !ReserveBuffer(buffer, size)) {
            ok = false;
            break;
        }
        const std::string file = temp + extension;
        FileHandle out(CreateReplacing(file));
        if (!out.Ok() || StopRequested() || !CopyBytes(in.Get(), out.Get(), size, buffer, false)) {
            ok = false;
            break;
        }
        out.Close();
        WaitForFile(file);
        AddImage(file, AlbumItemCount());
    }
    in.Close();
    return EndImport(LastError, ok, start);
}

bool CImageOpe::ImportOlderAlbum(const std::string& path) {
    LastError = ieUnreadable;
    FileHandle in(OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!in.Ok())
        return false;
    uint8_t header[album::OlderHeaderSize] = {};
    DWORD got = 0;
    uint32_t count = 0, first = 0;
    if (!ReadFile(in.Get(), header, sizeof header, &got, nullptr) ||
        !album::ParseOlderHeader(header, got, count, first))
        return false;
    const ImportStart start = AskBeforeImport();
    if (start == ImportStart::Abandoned)
        return false;

    LARGE_INTEGER at;
    at.QuadPart = first;
    bool ok = SetFilePointerEx(in.Get(), at, nullptr, FILE_BEGIN) != 0;
    const int room = MaxAlbumItems - AlbumItemCount();
    const uint32_t take = std::min<uint32_t>(count, room > 0 ? static_cast<uint32_t>(room) : 0);
    std::vector<uint8_t> frame(album::DvStillHeaderSize + 12 * album::DifSequenceSize);
    std::vector<uint8_t> still;
    std::vector<std::string> extracted;
    const FileName pattern(programFolder_ + "yxvt0000.dvf");
    for (uint32_t k = 0; ok && k < take; ++k) {
        PumpMessages();
        std::string name;
        // Only a whole entry of a kind the format defines becomes a still file.
        int sequences = 0;
        ok = !StopRequested() && pattern.NextFreeName(static_cast<int>(k) + 1, name) &&
             ReadExactly(in.Get(), frame.data(), album::DvStillHeaderSize) &&
             (sequences = album::OlderFrameSequences(frame[10])) != 0 &&
             ReadExactly(in.Get(), frame.data() + album::DvStillHeaderSize,
                         sequences * album::DifSequenceSize) &&
             album::OlderEntryToStill(frame.data(), frame.size(), still) != 0;
        if (!ok)
            break;
        FileHandle out(CreateReplacing(name));
        ok = out.Ok() && !StopRequested() &&
             WriteExactly(out.Get(), still.data(), still.size(), false);
        out.Close();
        if (!ok) {
            DeleteFileA(name.c_str());
            break;
        }
        WaitForFile(name);
        extracted.push_back(name);
    }
    in.Close();
    // The entries taken whole come in, also when a later one ended the read.
    for (const std::string& name : extracted)
        AddImage(name, AlbumItemCount());
    return EndImport(LastError, ok, start);
}
