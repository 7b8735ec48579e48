/*
 * Converts a DV still file into a 24-bit bitmap with square pixels, and writes DV still files from
 * frames. ConvertToBmp runs ReadStill, ParseSubcode, Decode and ResampleSquare in that order and
 * stops at the first failure, which Fail records in lastError_. Each step hands its result to the
 * next through members: frame_ and info_.Sequences from ReadStill, info_.Wide from ParseSubcode,
 * and picture_ and destination_ from Decode. Release then frees every buffer, while info_ stays
 * readable.
 */
#include "engine/Dv_file.h"

#include "dv/DvDecoder.h"

#include <cstring>
#include <new>

namespace {

std::int32_t Get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

// Zero-filled, so the 80-byte header-block slots that a still file lacks read as zero in the
// frame. An out-of-memory throw becomes false, which callers turn into cvNoMemory.
template <class V> bool Allocate(V& v, std::size_t n) {
    try {
        v.assign(n, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A picture buffer, left as allocated: the conversion writes all of it.
template <class V> bool AllocateUncleared(V& v, std::size_t n) {
    try {
        // Clearing first means a reallocation in resize copies no stale bytes, and the Uncleared
        // allocator leaves the new bytes unset.
        v.clear();
        v.resize(n);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// Skips each sequence's 80-byte header block. With 10 sequences the file is 32 + 10 × 11,920 =
// 119,232 bytes.
bool WriteDvStill(const std::string& path, const std::uint8_t* frame, std::size_t frameSize,
                  int sequences) {
    if ((sequences != 10 && sequences != 12) || frameSize < sequences * DvSequenceBytes)
        return false;
    std::uint8_t header[DvfHeaderSize];
    MakeDvfHeader(sequences, header);
    CaptureFile f;
    if (!f.Create(path) || !f.Write(header, DvfHeaderSize))
        return false;
    for (int s = 0; s < sequences; ++s)
        if (!f.Write(frame + s * DvSequenceBytes + 80, DvfSequenceBytes))
            return false;
    return true;
}

bool DV_FILE::Fail(ConvertError e) {
    lastError_ = e;
    return false;
}

void DV_FILE::Release() {
    // Swapping with empty vectors returns their capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(frame_);
    PictureBuffer().swap(picture_);
    PictureBuffer().swap(square_);
}

bool DV_FILE::ConvertToBmp(const std::string& dvPath, const std::string& bmpPath, int correction) {
    lastError_ = cvOk;
    // && runs the steps only while each succeeds, and Release runs either way.
    const bool ok =
        ReadStill(dvPath) && ParseSubcode() && Decode(bmpPath, correction) && ResampleSquare();
    Release();
    return ok;
}

bool DV_FILE::ReadStill(const std::string& path) {
    CaptureFile f;
    if (!f.OpenRead(path))
        return Fail(cvCantOpen);
    std::uint8_t header[DvfHeaderSize];
    // A header that cannot be read is reported the same as one that is not a DV still header.
    const int sequences =
        f.Read(header, DvfHeaderSize) ? DvfHeaderSequences(header, DvfHeaderSize) : 0;
    if (sequences == 0)
        return Fail(cvBadHeader);
    info_.Sequences = sequences;
    std::vector<std::uint8_t> data;
    // FrameBufferSize (145,000) holds the 12 × 12,000 bytes of the largest frame.
    if (!Allocate(frame_, FrameBufferSize) || !Allocate(data, sequences * DvfSequenceBytes))
        return Fail(cvNoMemory);
    // Every sequence must be there: a cut-off file gives no picture.
    if (!f.Read(data.data(), static_cast<std::uint32_t>(data.size())) ||
        !PlaceDvStillSequences(data.data(), data.size(), sequences, frame_.data(), frame_.size()))
        return Fail(cvShortFile);
    return true;
}

bool DV_FILE::ParseSubcode() {
    // Guards against calling the step without a successful ReadStill, which leaves frame_ empty.
    if (frame_.size() < FrameBufferSize)
        return Fail(cvBadPicture);
    ParseDvSubcode(frame_.data(), frame_.size(), info_);
    return true;
}

bool DV_FILE::Decode(const std::string& destination, int correction) {
    // Stored first, because ResampleSquare writes the bitmap to this path.
    destination_ = destination;
    if (frame_.size() < FrameBufferSize)
        return Fail(cvBadPicture);
    if (!AllocateUncleared(picture_, PictureBufferSize))
        return Fail(cvNoMemory);
    const bool pal = info_.Sequences == 12;
    const int height = pal ? 576 : 480;
    const std::uint32_t frameSize = pal ? dv::DvFrameSize625 : dv::DvFrameSize525;
    // Twelve sequences mean a 625-line frame, decoded to 576 lines, and ten mean 480.
    dv::DvHandle h = dv::DvOpen(pal ? 1 : 0);
    if (!h)
        return Fail(cvDecodeFailed);
    std::uint32_t size = dv::DvImageSize(dv::DvWidth, height);
    dv::DvParams params;
    params.Height = height;
    params.Correction = correction;
    const dv::DvStatus status =
        dv::DvDecode(h, frame_.data(), frameSize, picture_.data() + BmpHeaderSize, &size, &params);
    // Closed before the status is checked, so a failed decode still releases the handle.
    dv::DvClose(h);
    if (status != dv::DvOk)
        return Fail(status == dv::DvNoMemory ? cvNoMemory : cvDecodeFailed);
    MakeBmpHeader(picture_.data(), dv::DvWidth, height, size);
    return true;
}

bool DV_FILE::ResampleSquare() {
    if (picture_.size() < BmpHeaderSize)
        return Fail(cvBadPicture);
    // Width and height are read back from the header Decode wrote.
    const std::int32_t width = Get32(picture_.data() + 18);
    const std::int32_t height = Get32(picture_.data() + 22);
    int a, b, outWidth;
    if (width != dv::DvWidth || !SquarePixelRatio(height, info_.Wide == 1, a, b, outWidth))
        return Fail(cvBadPicture);
    // Example: 576 lines, not wide, gives a = 15, b = 16 and an output width of 768, so 768 × 576
    // × 3 = 1,327,104 bytes.
    const std::uint32_t imageSize = static_cast<std::uint32_t>(outWidth * height * 3);
    if (!AllocateUncleared(square_, imageSize + BmpHeaderSize))
        return Fail(cvNoMemory);
    MakeBmpHeader(square_.data(), outWidth, height, imageSize);
    // The whole picture is passed as one stream. 720 is a multiple of 9, 15 and 45, so no group
    // crosses a row.
    ResampleGroups(picture_.data() + BmpHeaderSize, static_cast<std::size_t>(width) * height, a, b,
                   square_.data() + BmpHeaderSize);
    CaptureFile f;
    if (!f.Create(destination_))
        return Fail(cvCantWrite);
    if (!f.Write(square_.data(), static_cast<std::uint32_t>(square_.size())))
        return Fail(cvCantWrite);
    return true;
}
