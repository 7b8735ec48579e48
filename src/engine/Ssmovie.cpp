#include "engine/Ssmovie.h"

#include "forms/Forms.h"

#include <vfw.h>

std::function<bool()> g_ProgressStopRequested;

namespace {

constexpr DWORD FileHeaderBytes = 14;
constexpr DWORD InfoHeaderBytes = 40;

class ReadFileHandle {
public:
    explicit ReadFileHandle(const std::string& path)
        : h_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ReadFileHandle() {
        if (Ok())
            CloseHandle(h_);
    }
    ReadFileHandle(const ReadFileHandle&) = delete;
    ReadFileHandle& operator=(const ReadFileHandle&) = delete;
    bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }
    bool Read(void* buffer, DWORD bytes) {
        DWORD got = 0;
        return ReadFile(h_, buffer, bytes, &got, nullptr) && got == bytes;
    }
    bool Size(LARGE_INTEGER& size) { return GetFileSizeEx(h_, &size) != 0; }
    bool Seek(DWORD offset) {
        LARGE_INTEGER to{};
        to.QuadPart = offset;
        return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != 0;
    }

private:
    HANDLE h_;
};

// The file header ("BM" checked) and the info header of a bitmap file.
bool ReadHeaders(ReadFileHandle& f, BITMAPFILEHEADER& fileHeader, BITMAPINFOHEADER& info) {
    static_assert(sizeof fileHeader == FileHeaderBytes);
    return f.Ok() && f.Read(&fileHeader, FileHeaderBytes) && fileHeader.bfType == 0x4D42 &&
           f.Read(&info, InfoHeaderBytes);
}

void ProcessMessages() {
    if (forms::Application)
        forms::Application->ProcessMessages();
}

bool StopRequested() {
    return g_ProgressStopRequested && g_ProgressStopRequested();
}

// The frame buffer of a whole movie, kept in memory while frames are written.
class FrameBuffer {
public:
    explicit FrameBuffer(uint32_t bytes)
        : data_(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
          bytes_(bytes) {
        // Locking is a help, not a need: a small working set may refuse it.
        locked_ = data_ && VirtualLock(data_, bytes_);
    }
    ~FrameBuffer() {
        if (locked_)
            VirtualUnlock(data_, bytes_);
        if (data_)
            VirtualFree(data_, 0, MEM_RELEASE);
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    void* Data() const { return data_; }

private:
    void* data_;
    uint32_t bytes_;
    bool locked_ = false;
};

// True when the AVI file is as long as its RIFF header says and its first
// video stream holds the frames. A write that fell short (a full disk) may go
// unreported by the AVIFile layer; the file then ends before its own end.
bool ReadsBackWhole(const std::string& aviPath, int frames) {
    {
        ReadFileHandle f(aviPath);
        DWORD riff[3] = {};
        LARGE_INTEGER size{};
        if (!f.Ok() || !f.Read(riff, sizeof riff) || riff[0] != mmioFOURCC('R', 'I', 'F', 'F') ||
            !f.Size(size) || size.QuadPart < static_cast<LONGLONG>(riff[1]) + 8)
            return false;
    }
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, aviPath.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr) != 0)
        return false;
    PAVISTREAM stream = nullptr;
    bool ok = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK;
    if (ok) {
        ok = AVIStreamLength(stream) == frames;
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return ok;
}

} // namespace

bool ReadBitmapInfoHeader(const std::string& path, BITMAPINFOHEADER* header) {
    if (!header)
        return false;
    ReadFileHandle f(path);
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER info{};
    if (!ReadHeaders(f, fileHeader, info))
        return false;
    *header = info;
    return true;
}

bool IsMovieFrameHeader(const BITMAPINFOHEADER& h) {
    if (h.biSize < InfoHeaderBytes || h.biPlanes != 1 || h.biBitCount != 24 ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0)
        return false;
    const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * 3 + 3) & ~uint64_t{3};
    return stride * static_cast<uint64_t>(h.biHeight) <= MaxMovieFrameBytes;
}

uint32_t MovieFrameBytes(const BITMAPINFOHEADER& h) {
    const uint32_t stride = (static_cast<uint32_t>(h.biWidth) * 3 + 3) & ~uint32_t{3};
    return stride * static_cast<uint32_t>(h.biHeight);
}

bool ReadBitmapPixels(const std::string& path, const BITMAPINFOHEADER& expected, void* buffer) {
    if (!buffer || !IsMovieFrameHeader(expected))
        return false;
    ReadFileHandle f(path);
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER info{};
    if (!ReadHeaders(f, fileHeader, info) || !IsMovieFrameHeader(info) ||
        info.biWidth != expected.biWidth || info.biHeight != expected.biHeight)
        return false;
    // The pixels start where the file header says, after the whole info
    // header (which may be one of the longer kinds) and any colour table.
    if (fileHeader.bfOffBits < FileHeaderBytes + info.biSize)
        return false;
    return f.Seek(fileHeader.bfOffBits) && f.Read(buffer, MovieFrameBytes(expected));
}

bool WriteAviFromBitmaps(const forms::TStrings& bitmaps, const std::string& aviPath,
                         uint32_t scale, uint32_t rate, uint32_t compressor) {
    const int count = bitmaps.Count();
    if (count <= 0 || scale == 0 || rate == 0)
        return false;
    BITMAPINFOHEADER first{};
    if (!ReadBitmapInfoHeader(bitmaps.Get(0), &first) || !IsMovieFrameHeader(first))
        return false;
    for (int i = 1; i < count; ++i) {
        BITMAPINFOHEADER h{};
        if (!ReadBitmapInfoHeader(bitmaps.Get(i), &h) || !IsMovieFrameHeader(h) ||
            h.biWidth != first.biWidth || h.biHeight != first.biHeight)
            return false;
    }
    const uint32_t frameBytes = MovieFrameBytes(first);

    COMPVARS compVars{};
    compVars.cbSize = sizeof compVars;
    compVars.dwFlags = ICMF_COMPVARS_VALID;
    compVars.fccHandler = FourccDib;
    compVars.lQ = ICQUALITY_DEFAULT;
    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = compressor;
    options.dwQuality = 10000;

    AVIFileInit();
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, aviPath.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_DENY_NONE,
                     nullptr) != 0) {
        AVIFileExit();
        return false;
    }

    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = compressor != 0 ? compressor : FourccDib;
    info.dwScale = scale;
    info.dwRate = rate;
    info.dwLength = static_cast<DWORD>(count);
    info.dwQuality = static_cast<DWORD>(-1);
    SetRect(&info.rcFrame, 0, 0, first.biWidth, first.biHeight);

    bool ok = true;
    PAVISTREAM plain = nullptr;
    PAVISTREAM compressed = nullptr;
    PAVISTREAM target = nullptr;
    ProcessMessages();
    if (AVIFileCreateStreamA(file, &plain, &info) != 0)
        ok = false;
    if (ok) {
        ProcessMessages();
        if (info.fccHandler == FourccDib)
            target = plain;
        else if (AVIMakeCompressedStream(&compressed, plain, &options, nullptr) == AVIERR_OK)
            target = compressed;
        else
            ok = false;
    }
    if (ok) {
        ProcessMessages();
        // The stream's format is the first bitmap's header as a plain
        // 40-byte header without a colour table, describing the padded rows.
        BITMAPINFOHEADER format = first;
        format.biSize = InfoHeaderBytes;
        format.biClrUsed = 0;
        format.biClrImportant = 0;
        format.biSizeImage = frameBytes;
        if (AVIStreamSetFormat(target, 0, &format, sizeof format) != 0)
            ok = false;
    }
    if (ok) {
        FrameBuffer buffer(frameBytes);
        ok = buffer.Data() != nullptr;
        for (int i = 0; ok && i < count; ++i) {
            ProcessMessages();
            if (StopRequested() || !ReadBitmapPixels(bitmaps.Get(i), first, buffer.Data())) {
                ok = false;
                break;
            }
            ProcessMessages();
            if (AVIStreamWrite(target, i, 1, buffer.Data(), static_cast<LONG>(frameBytes),
                               AVIIF_KEYFRAME, nullptr, nullptr) != 0)
                ok = false;
        }
    }
    if (compressed)
        AVIStreamRelease(compressed);
    if (plain)
        AVIStreamRelease(plain);
    // The file is closed before a partial movie is removed: an open AVI file
    // cannot be deleted.
    AVIFileRelease(file);
    // The index and headers are written as the file is released; a movie
    // that does not read back whole was not written.
    if (ok)
        ok = ReadsBackWhole(aviPath, count);
    if (!ok)
        DeleteFileA(aviPath.c_str());
    ICCompressorFree(&compVars);
    AVIFileExit();
    return ok;
}
