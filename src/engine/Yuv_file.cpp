/*
 * Converts a YUV capture file into a bitmap file in three steps that share the object's members.
 * ReadYuv fills the header fields and data_, ToBitmap turns data_ into bitmap_, and WriteBitmap
 * saves and then releases bitmap_. Each failing step stores its reason through Fail and returns
 * false.
 */
#include "engine/Yuv_file.h"

#include <new>

bool YUV_FILE::Fail(ConvertError e) {
    lastError_ = e;
    return false;
}

bool YUV_FILE::ConvertToBmp(const std::string& yuvPath, const std::string& bmpPath) {
    lastError_ = cvOk;
    // The && chain runs each step only after the one before has succeeded. Resetting lastError_
    // first means a full success leaves cvOk.
    return ReadYuv(yuvPath) && ToBitmap() && WriteBitmap(bmpPath);
}

bool YUV_FILE::ReadYuv(const std::string& path) {
    CaptureFile f;
    if (!f.OpenRead(path))
        return Fail(cvCantOpen);
    std::uint32_t fileSize = 0;
    if (!f.Size(fileSize))
        return Fail(cvCantOpen);
    if (!f.Read(header_, YuvHeaderSize))
        return Fail(cvBadHeader);
    const ConvertError e =
        ParseYuvHeader(header_, YuvHeaderSize, fileSize, dataSize_, width_, height_);
    if (e != cvOk)
        return Fail(e);
    try {
        // Building a fresh vector and swapping it in frees the old buffer and leaves exactly
        // dataSize_ zeroed bytes. A failed allocation becomes cvNoMemory instead of an escaping
        // exception.
        std::vector<std::uint8_t>(dataSize_).swap(data_);
    } catch (const std::bad_alloc&) {
        return Fail(cvNoMemory);
    }
    if (!f.Read(data_.data(), dataSize_))
        return Fail(cvShortFile);
    return true;
}

bool YUV_FILE::ToBitmap() {
    // Guards a ToBitmap call made without a successful ReadYuv: data shorter than the announced
    // size gives cvBadPicture.
    const ConvertError e = data_.size() < dataSize_
                               ? cvBadPicture
                               : YuvToBitmap(data_.data(), dataSize_, width_, height_, bitmap_);
    if (e != cvOk)
        return Fail(e);
    // bitmap_ holds the file header followed by the pixels, so subtracting the header size leaves
    // the pixel byte count.
    pixelBytes_ = static_cast<std::uint32_t>(bitmap_.size() - BmpHeaderSize);
    return true;
}

bool YUV_FILE::WriteBitmap(const std::string& destination) {
    bool ok = false;
    if (bitmap_.size() >= BmpHeaderSize) {
        CaptureFile f;
        ok = f.Create(destination) &&
             f.Write(bitmap_.data(), static_cast<std::uint32_t>(bitmap_.size()));
    }
    // bitmap_ is released whether or not the write worked, so calling WriteBitmap again without
    // ToBitmap fails with cvCantWrite.
    std::vector<std::uint8_t>().swap(bitmap_);
    return ok ? true : Fail(cvCantWrite);
}
