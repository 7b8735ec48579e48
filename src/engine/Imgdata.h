// Capture picture data shared by the still capture and the image engine:
// the still-capture context that the capture fills and BuildDvFrame reads,
// the rebuild of a received DV still into a standard DV frame, the
// conversion error codes of the capture-file converters, and the small file
// and bitmap helpers those converters share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why the last capture-file conversion (DV_FILE, YUV_FILE) failed.
enum ConvertError : int {
    cvOk = 0,
    cvCantOpen = 1,     // the source file can't be opened or read
    cvBadHeader = 2,    // no DVF/YUV0 header, or its sizes or dimensions are out of range
    cvShortFile = 3,    // the source holds less data than its header announces
    cvNoMemory = 4,     // a buffer could not be allocated
    cvDecodeFailed = 5, // the frame is no DV frame, or the DV decoder refused it
    cvBadPicture = 6,   // the picture can't be made (wrong width, data too small)
    cvCantWrite = 7,    // the destination bitmap can't be created or written
};

// The still-capture context: what the capture has received of one still
// picture, and the DV frame BuildDvFrame makes of it.
struct StillCaptureData {
    static constexpr std::size_t ImageBufferSize = 700000;
    static constexpr std::size_t DvFrameBufferSize = 150000;

    StillCaptureData();

    std::uint8_t DataFlags = 0;              // mode byte of the picture header; 0x40 = DV
    std::vector<std::uint8_t> ImageBuffer;   // received payload, ImageBufferSize bytes
    int FillCount = 0;                       // received length in bytes
    std::vector<std::uint8_t> DvFrameBuffer; // rebuilt frame, 12,000 bytes a sequence
    std::uint8_t TimecodePack[5] = {};       // DV time code pack of the deck position
    int FrameSequences = 0;                  // DIF sequences BuildDvFrame rebuilt (10 or 12)
};

// The program-wide still-capture context; set by the capture's owner.
extern StillCaptureData* StillCapture;

// Rebuilds the received DV data of ctx into standard DIF sequences in its DV
// frame buffer. False when the mode is unknown or the received data is too
// short for the layout; no frame is made then.
bool BuildDvFrame(StillCaptureData& ctx);
// The same on the program-wide context (false when there is none).
bool BuildDvFrame();

// A file opened for reading or created for writing, both sharing read and
// write with others; closed with the object.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool OpenRead(const std::string& path);
    // Creates the file, replacing any file of that name.
    bool Create(const std::string& path);
    // Size of the open file; false when unknown or 4 GB or more.
    bool Size(std::uint32_t& size) const;
    // True only when all n bytes were read or written.
    bool Read(void* buf, std::uint32_t n);
    bool Write(const void* buf, std::uint32_t n);
    void Close();

private:
    void* handle_ = nullptr;
};

// The 54-byte header of a 24-bit bottom-up bitmap file of width x height
// whose pixels take imageSize bytes.
constexpr std::size_t BmpHeaderSize = 54;
void MakeBmpHeader(std::uint8_t* out, std::int32_t width, std::int32_t height,
                   std::uint32_t imageSize);
