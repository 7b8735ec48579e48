#include "engine/Yuv_file.h"

#include <cstring>
#include <new>

namespace {

std::uint32_t GetLE32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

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
    const std::int32_t crd = cr - 128, cbd = cb - 128;
    const std::int32_t tb = 116117 * cbd - 79 * crd;
    const std::int32_t tg = 22550 * cbd + 46786 * crd;
    const std::int32_t tr = 91881 * crd;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t luma = y[i] * 65536;
        out[3 * i] = Channel(luma + tb);
        out[3 * i + 1] = Channel(tg > luma ? 0 : luma - tg);
        out[3 * i + 2] = Channel(luma + tr);
    }
}

bool YUV_FILE::Fail(ConvertError e) {
    lastError_ = e;
    return false;
}

bool YUV_FILE::ConvertToBmp(const std::string& yuvPath, const std::string& bmpPath) {
    lastError_ = cvOk;
    return ReadYuv(yuvPath) && ToBitmap() && WriteBitmap(bmpPath);
}

bool YUV_FILE::ReadYuv(const std::string& path) {
    CaptureFile f;
    if (!f.OpenRead(path))
        return Fail(cvCantOpen);
    std::uint32_t fileSize = 0;
    if (!f.Size(fileSize))
        return Fail(cvCantOpen);
    if (!f.Read(header_, YuvHeaderSize) || std::memcmp(header_, "YUV0", 4) != 0)
        return Fail(cvBadHeader);
    dataSize_ = GetLE32(header_ + 4);
    width_ = GetLE32(header_ + 8);
    height_ = GetLE32(header_ + 12);
    // The sizes come from the file: they are checked before anything is
    // allocated or converted with them.
    if (width_ == 0 || height_ == 0 || width_ > YuvMaxDimension || height_ > YuvMaxDimension ||
        width_ % 4 != 0)
        return Fail(cvBadHeader);
    if (dataSize_ > fileSize - YuvHeaderSize)
        return Fail(cvShortFile);
    try {
        std::vector<std::uint8_t>(dataSize_).swap(data_);
    } catch (const std::bad_alloc&) {
        return Fail(cvNoMemory);
    }
    if (!f.Read(data_.data(), dataSize_))
        return Fail(cvShortFile);
    return true;
}

bool YUV_FILE::ToBitmap() {
    const std::uint64_t rowBytes = std::uint64_t(width_) * 3 / 2;
    const std::uint64_t pixels = std::uint64_t(width_) * height_ * 3;
    if (width_ == 0 || width_ % 4 != 0 || data_.size() < dataSize_ ||
        rowBytes * height_ > dataSize_ || pixels + BmpHeaderSize > 0x7FFFFFFF)
        return Fail(cvBadPicture);
    pixelBytes_ = static_cast<std::uint32_t>(pixels);
    try {
        bitmap_.assign(pixelBytes_ + BmpHeaderSize, 0);
    } catch (const std::bad_alloc&) {
        return Fail(cvNoMemory);
    }
    MakeBmpHeader(bitmap_.data(), static_cast<std::int32_t>(width_),
                  static_cast<std::int32_t>(height_), pixelBytes_);
    const std::size_t outRow = std::size_t(width_) * 3;
    for (std::uint32_t r = 0; r < height_; ++r) {
        const std::uint8_t* in = data_.data() + r * rowBytes;
        std::uint8_t* out = bitmap_.data() + BmpHeaderSize + (height_ - 1 - r) * outRow;
        for (std::uint32_t g = 0; g < width_ / 4; ++g, in += 6, out += 12) {
            const std::uint8_t y[4] = {in[0], in[1], in[4], in[5]};
            YuvGroupToBgr(y, in[2], in[3], out);
        }
    }
    return true;
}

bool YUV_FILE::WriteBitmap(const std::string& destination) {
    bool ok = false;
    if (bitmap_.size() >= BmpHeaderSize) {
        CaptureFile f;
        ok = f.Create(destination) &&
             f.Write(bitmap_.data(), static_cast<std::uint32_t>(bitmap_.size()));
    }
    std::vector<std::uint8_t>().swap(bitmap_);
    return ok ? true : Fail(cvCantWrite);
}
