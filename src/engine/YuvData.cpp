// The byte work of YUV capture files: the header's sizes and the conversion
// of the rows to a bitmap. No system calls: the same code serves the program
// and the fuzz tests.
#include "engine/Yuv_file.h"

#include <new>

namespace {

// Reads a little-endian 32-bit value; the top byte is widened to unsigned before its shift so that
// a high bit never lands in a signed int.
std::uint32_t GetLE32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Takes a value with 16 fraction bits, clamps it to 0..0xFF0000 and keeps the integer part:
// 0x7F8000 gives 0x7F, negatives give 0, anything above 255.0 gives 255.
std::uint8_t Channel(std::int32_t v) {
    if (v < 0)
        v = 0;
    if (v > 0xFF0000)
        v = 0xFF0000;
    return static_cast<std::uint8_t>(v >> 16);
}

} // namespace

void YuvGroupToBgr(const std::uint8_t y[4], std::uint8_t cr, std::uint8_t cb,
                   std::uint8_t out[12]) {
    // The chroma terms are fixed-point with 16 fraction bits, like luma below, and the four luma
    // samples of the group share them.
    const std::int32_t crd = cr - 128, cbd = cb - 128;
    const std::int32_t tb = 116117 * cbd - 79 * crd;
    const std::int32_t tg = 22550 * cbd + 46786 * crd;
    const std::int32_t tr = 91881 * crd;
    // Each pixel is written as three bytes in blue, green, red order.
    for (int i = 0; i < 4; ++i) {
        const std::int32_t luma = y[i] * 65536;
        out[3 * i] = Channel(luma + tb);
        out[3 * i + 1] = Channel(tg > luma ? 0 : luma - tg);
        out[3 * i + 2] = Channel(luma + tr);
    }
}

ConvertError ParseYuvHeader(const std::uint8_t* header, std::size_t length, std::uint64_t fileSize,
                            std::uint32_t& dataSize, std::uint32_t& width, std::uint32_t& height) {
    dataSize = width = height = 0;
    if (length < YuvHeaderSize || fileSize < YuvHeaderSize || header[0] != 'Y' ||
        header[1] != 'U' || header[2] != 'V' || header[3] != '0')
        return cvBadHeader;
    dataSize = GetLE32(header + 4);
    width = GetLE32(header + 8);
    height = GetLE32(header + 12);
    // The sizes come from the file: they are checked before anything is
    // allocated or converted with them.
    if (width == 0 || height == 0 || width > YuvMaxDimension || height > YuvMaxDimension ||
        width % 4 != 0)
        return cvBadHeader;
    // fileSize is at least YuvHeaderSize here, so this subtraction cannot wrap.
    if (dataSize > fileSize - YuvHeaderSize)
        return cvShortFile;
    return cvOk;
}

ConvertError YuvToBitmap(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                         std::uint32_t height, std::vector<std::uint8_t>& bitmap) {
    // A row packs four pixels in six bytes, so width 8 gives 12 bytes; the products are 64-bit so
    // that they cannot overflow before the checks.
    const std::uint64_t rowBytes = std::uint64_t(width) * 3 / 2;
    const std::uint64_t pixels = std::uint64_t(width) * height * 3;
    if (width == 0 || width % 4 != 0 || rowBytes * height > size ||
        pixels + BmpHeaderSize > 0x7FFFFFFF)
        return cvBadPicture;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(pixels);
    try {
        bitmap.assign(pixelBytes + BmpHeaderSize, 0);
    } catch (const std::bad_alloc&) {
        return cvNoMemory;
    }
    MakeBmpHeader(bitmap.data(), static_cast<std::int32_t>(width),
                  static_cast<std::int32_t>(height), pixelBytes);
    // Since width is a multiple of 4, width * 3 is too, so these rows already meet the bitmap's
    // 4-byte row alignment without padding.
    const std::size_t outRow = std::size_t(width) * 3;
    for (std::uint32_t r = 0; r < height; ++r) {
        const std::uint8_t* in = data + r * rowBytes;
        // Input row r goes to bitmap row height - 1 - r, so the first input row ends up last in
        // the buffer, as a bottom-up bitmap stores it.
        std::uint8_t* out = bitmap.data() + BmpHeaderSize + (height - 1 - r) * outRow;
        for (std::uint32_t g = 0; g < width / 4; ++g, in += 6, out += 12) {
            // In each 6-byte group the bytes at 0, 1, 4 and 5 are luma and the bytes at 2 and 3
            // are the shared Cr and Cb.
            const std::uint8_t y[4] = {in[0], in[1], in[4], in[5]};
            YuvGroupToBgr(y, in[2], in[3], out);
        }
    }
    return cvOk;
}
