// YUV capture files ("yuv"): uncompressed picture data from a capture device
// behind a 16-byte header (integers little-endian).
//
//   0  4  "YUV0"
//   4  4  data size in bytes
//   8  4  width in pixels (a multiple of 4; the capture stores a 16-bit value)
//  12  4  height in pixels (16-bit likewise)
//  16     rows from the top down, width x 3 / 2 bytes each, in groups of six
//         bytes for four pixels: Y0 Y1 Cr Cb Y2 Y3
//
// YUV_FILE turns such a file into a 24-bit bottom-up bitmap.
#pragma once

#include "engine/Imgdata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t YuvHeaderSize = 16;
// Largest width and height a capture file can carry.
constexpr std::uint32_t YuvMaxDimension = 0xFFFF;

// Colour of the group's four pixels (luma y[0..3], shared Cr and Cb) in
// 16.16 fixed point, stored as blue, green, red for each pixel in turn.
void YuvGroupToBgr(const std::uint8_t y[4], std::uint8_t cr, std::uint8_t cb, std::uint8_t out[12]);

// The data size, width and height of a YUV capture file's header, checked
// against the file's size: cvBadHeader for no "YUV0" header or a dimension out
// of range, cvShortFile when the data announced is not in the file.
ConvertError ParseYuvHeader(const std::uint8_t* header, std::size_t length, std::uint64_t fileSize,
                            std::uint32_t& dataSize, std::uint32_t& width, std::uint32_t& height);

// The 24-bit bottom-up bitmap file (header and pixels) of the rows of a
// picture of width x height in size bytes of capture data: cvBadPicture when
// the data is too small or the bitmap too large, cvNoMemory when it cannot be
// had.
ConvertError YuvToBitmap(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                         std::uint32_t height, std::vector<std::uint8_t>& bitmap);

class YUV_FILE {
public:
    // Read, convert, write. On failure LastError says why.
    bool ConvertToBmp(const std::string& yuvPath, const std::string& bmpPath);

    // The steps of ConvertToBmp, in this order.
    bool ReadYuv(const std::string& path);
    bool ToBitmap();
    bool WriteBitmap(const std::string& destination);

    std::uint32_t DataSize() const { return dataSize_; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    // Pixel bytes of the bitmap made by ToBitmap.
    std::uint32_t PixelBytes() const { return pixelBytes_; }
    int LastError() const { return lastError_; }

private:
    bool Fail(ConvertError e);

    std::uint8_t header_[YuvHeaderSize] = {};
    std::uint32_t dataSize_ = 0, width_ = 0, height_ = 0;
    std::uint32_t pixelBytes_ = 0;
    std::vector<std::uint8_t> data_;
    std::vector<std::uint8_t> bitmap_;
    int lastError_ = cvOk;
};
