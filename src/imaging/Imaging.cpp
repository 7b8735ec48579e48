// The library's operations on image handles and files: the Win32 side (global
// memory, files) around the pure decoders and transforms.
#include "imaging/Imaging.h"

#include "imaging/BmpFormat.h"
#include "imaging/Decode.h"
#include "imaging/FpxFormat.h"
#include "imaging/FpxStorage.h"
#include "imaging/JpegFormat.h"
#include "imaging/Picture.h"
#include "imaging/Transform.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

using namespace imaging;

namespace {

// Largest file the library reads.
constexpr int64_t kMaxFileBytes = 512LL * 1024 * 1024;

// The file opened for reading with its size (1 byte to the largest file the
// library reads); null when it cannot be opened or has no such size.
HANDLE OpenForReading(const char* path, LARGE_INTEGER& size) {
    if (!path || !*path)
        return nullptr;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return nullptr;
    if (!GetFileSizeEx(f, &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileBytes) {
        CloseHandle(f);
        return nullptr;
    }
    return f;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out, uint32_t* fileSize = nullptr) {
    LARGE_INTEGER size;
    HANDLE f = OpenForReading(path, size);
    if (!f)
        return false;
    bool ok = true;
    try {
        out.resize(size_t(size.QuadPart));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    size_t done = 0;
    while (ok && done < out.size()) {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<size_t>(out.size() - done, 1 << 24));
        if (!ReadFile(f, out.data() + done, want, &got, nullptr) || got == 0)
            ok = false;
        done += got;
    }
    CloseHandle(f);
    if (ok && fileSize)
        *fileSize = uint32_t(size.QuadPart);
    return ok;
}

// Writes the bytes as the file; a file that could not be written whole is removed.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (!path || !*path)
        return false;
    HANDLE f =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD put = 0;
        const DWORD want = DWORD(std::min<size_t>(bytes.size() - done, 1 << 24));
        if (!WriteFile(f, bytes.data() + done, want, &put, nullptr) || put == 0)
            ok = false;
        done += put;
    }
    ok = CloseHandle(f) && ok;
    if (!ok)
        DeleteFileA(path);
    return ok;
}

// A new movable block, locked while the object lives; Release hands it over.
class NewBlock {
public:
    explicit NewBlock(size_t bytes) {
        if (bytes == 0 || bytes > size_t(kMaxPixels) * 4 + 4096)
            return;
        handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (handle_)
            data_ = static_cast<uint8_t*>(GlobalLock(handle_));
        if (handle_ && !data_) {
            GlobalFree(handle_);
            handle_ = nullptr;
        }
    }
    ~NewBlock() {
        if (handle_) {
            GlobalUnlock(handle_);
            GlobalFree(handle_);
        }
    }
    NewBlock(const NewBlock&) = delete;
    NewBlock& operator=(const NewBlock&) = delete;
    uint8_t* data() const { return data_; }
    HGLOBAL Release() {
        HGLOBAL h = handle_;
        if (h)
            GlobalUnlock(h);
        handle_ = nullptr;
        data_ = nullptr;
        return h;
    }

private:
    HGLOBAL handle_ = nullptr;
    uint8_t* data_ = nullptr;
};

// A new 24-bit picture handle of width x height; its pixels are reached
// through View() until Release.
class NewDib24 {
public:
    // With clear false only the row padding is cleared: the caller writes
    // every pixel.
    NewDib24(int width, int height, bool clear = true)
        : block_(SizeAllowed(width, height) ? 40 + RowBytes(width, 24) * size_t(height) : 0) {
        if (!block_.data())
            return;
        WriteDibHeader24(width, height, block_.data());
        view_ = {width, height, RowBytes(width, 24), block_.data() + 40};
        // Equal pictures are equal blocks: the padding is always zero.
        const size_t used = size_t(width) * 3, pad = view_.stride - used;
        if (clear)
            std::memset(view_.bits, 0, view_.stride * size_t(height));
        else if (pad)
            for (int y = 0; y < height; ++y)
                std::memset(view_.bits + size_t(y) * view_.stride + used, 0, pad);
    }
    bool ok() const { return view_.bits != nullptr; }
    const MutView24& View() const { return view_; }
    HGLOBAL Release() { return block_.Release(); }

private:
    NewBlock block_;
    MutView24 view_;
};

// A handle holding pic as a packed DIB of its own depth.
HGLOBAL HandleFromPicture(const Picture& pic) {
    NewBlock block(PackedDibSize(pic));
    if (!block.data())
        return nullptr;
    const size_t head = PackedDibHeaderSize(pic);
    WritePackedDibHeader(pic, block.data());
    std::memcpy(block.data() + head, pic.rows.data(), pic.rows.size());
    return block.Release();
}

// A picture handle passed in, locked and seen at 24 bits: directly when it
// holds 24-bit rows, else through a converted copy.
class SourceDib {
public:
    explicit SourceDib(HGLOBAL h) : handle_(h) {
        if (!h)
            return;
        const size_t size = GlobalSize(h);
        if (size < 40)
            return;
        data_ = static_cast<const uint8_t*>(GlobalLock(h));
        if (!data_)
            return;
        const int32_t w = int32_t(Get32(data_ + 4)), hh = int32_t(Get32(data_ + 8));
        if (Get32(data_) == 40 && Get16(data_ + 14) == 24 && Get32(data_ + 16) == 0 &&
            Get32(data_ + 32) == 0 && hh > 0 && SizeAllowed(w, hh) &&
            40 + RowBytes(w, 24) * size_t(hh) <= size) {
            view_ = {w, hh, RowBytes(w, 24), data_ + 40};
            return;
        }
        Picture pic;
        if (DecodePackedDib(data_, size, pic) && ConvertTo24(pic, copy_))
            view_ = copy_.View();
    }
    ~SourceDib() {
        if (data_)
            GlobalUnlock(handle_);
    }
    SourceDib(const SourceDib&) = delete;
    SourceDib& operator=(const SourceDib&) = delete;
    bool ok() const { return view_.bits != nullptr; }
    const View24& View() const { return view_; }

private:
    HGLOBAL handle_;
    const uint8_t* data_ = nullptr;
    Picture copy_;
    View24 view_;
};

HGLOBAL CopyOf(const View24& v) {
    NewDib24 out(v.width, v.height, false);
    if (!out.ok())
        return nullptr;
    const MutView24& o = out.View();
    ParallelRows(v.height, int64_t(v.width) * v.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(o.Row(y), v.Row(y), size_t(v.width) * 3);
    });
    return out.Release();
}

// The library's record of a selection (its second handle): the picture's
// size and, for a selection that is not a whole rectangle, one byte a pixel
// telling which pixels belong to it (rows top-down).
constexpr uint32_t kSelectionMagic = 0x4C455351; // "QSEL"

HGLOBAL NewSelectionRecord(int width, int height, const std::vector<uint8_t>& mask) {
    NewBlock block(16 + mask.size());
    if (!block.data())
        return nullptr;
    Put32(block.data(), kSelectionMagic);
    Put32(block.data() + 4, uint32_t(width));
    Put32(block.data() + 8, uint32_t(height));
    Put32(block.data() + 12, mask.empty() ? 0 : 1);
    if (!mask.empty())
        std::memcpy(block.data() + 16, mask.data(), mask.size());
    return block.Release();
}

// The mask of a selection record for a width x height picture; false when the
// record is not one of ours or does not fit the picture. An empty mask means
// every pixel.
bool ReadSelectionRecord(HGLOBAL h, int width, int height, std::vector<uint8_t>& mask) {
    mask.clear();
    if (!h)
        return true; // no record: the whole picture
    const size_t size = GlobalSize(h);
    if (size < 16)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
    if (!p)
        return false;
    bool ok = Get32(p) == kSelectionMagic && Get32(p + 4) == uint32_t(width) &&
              Get32(p + 8) == uint32_t(height);
    const size_t n = size_t(width) * size_t(height);
    if (ok && Get32(p + 12)) {
        ok = size >= 16 + n;
        if (ok)
            mask.assign(p + 16, p + 16 + n);
    }
    GlobalUnlock(h);
    return ok;
}

// Stores a new selection; frees both handles when either is missing.
int StoreSelection(HGLOBAL* out, HGLOBAL picture, HGLOBAL record) {
    if (!picture || !record) {
        if (picture)
            GlobalFree(picture);
        if (record)
            GlobalFree(record);
        return 0;
    }
    out[0] = picture;
    out[1] = record;
    return 1;
}

// Moves a picture of `size` placed at `pos` inside a canvas of `room` when
// it fits there but would stick out.
int KeepInside(int64_t pos, int size, int room) {
    if (size <= room)
        pos = std::clamp<int64_t>(pos, 0, room - size);
    return int(std::clamp<int64_t>(pos, -int64_t(kMaxSide) * 2, int64_t(kMaxSide) * 2));
}

// FlashPix files are compound files, opened through the system's structured
// storage; every other format is identified from its bytes alone.
bool Identify(const std::vector<uint8_t>& bytes, PictureFacts& facts) {
    if (IsCompoundFile(bytes.data(), bytes.size())) {
        StorageSource source(bytes.data(), bytes.size());
        return source.ok() && ProbeFpx(source, facts);
    }
    return IdentifyPicture(bytes.data(), bytes.size(), facts);
}

} // namespace

namespace {

// A JPEG is decoded at the smallest scale giving at least minWidth x
// minHeight (both 0: its full size).
HGLOBAL LoadPicture(const char* path, int minWidth, int minHeight) {
    std::vector<uint8_t> bytes;
    PictureFacts facts;
    if (!ReadWholeFile(path, bytes))
        return nullptr;
    if (IsCompoundFile(bytes.data(), bytes.size())) {
        // FlashPix: the storage is opened once; the decode checks what the
        // identification would.
        Picture pic;
        StorageSource source(bytes.data(), bytes.size());
        bytes = {};
        if (!source.ok() || !DecodeFpx(source, pic))
            return nullptr;
        return HandleFromPicture(pic);
    }
    if (!IdentifyPicture(bytes.data(), bytes.size(), facts))
        return nullptr;
    if (facts.code == 4 || facts.code == 5) {
        // Photos, the common case: decoded straight into the handle's block.
        std::optional<NewDib24> out;
        const bool ok = DecodeJpegTo(
            bytes.data(), bytes.size(),
            [&out](int w, int h) {
                out.emplace(w, h, false);
                return out->ok() ? out->View().bits : nullptr;
            },
            minWidth, minHeight);
        return ok && out && out->ok() ? out->Release() : nullptr;
    }
    Picture pic;
    if (!DecodePicture(bytes.data(), bytes.size(), pic))
        return nullptr;
    bytes = {};
    return HandleFromPicture(pic);
}

// How much of a file ImgFileInfo reads first to find a JPEG's headers.
constexpr DWORD kJpegHeadBytes = 256 * 1024;

// The facts of a JPEG file from its first bytes; false when the file is no
// JPEG, is shorter than those bytes, or its headers go on beyond them (the
// caller reads the whole file then).
bool ProbeJpegFile(const char* path, PictureFacts& facts, uint32_t& fileSize) {
    LARGE_INTEGER size;
    HANDLE f = OpenForReading(path, size);
    if (!f)
        return false;
    std::vector<uint8_t> head;
    DWORD got = 0;
    bool ok = size.QuadPart > kJpegHeadBytes;
    if (ok) {
        head.resize(kJpegHeadBytes);
        ok = ReadFile(f, head.data(), kJpegHeadBytes, &got, nullptr) && got == kJpegHeadBytes;
    }
    CloseHandle(f);
    if (!ok || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF ||
        !ProbeJpeg(head.data(), head.size(), facts, size_t(size.QuadPart)))
        return false;
    fileSize = uint32_t(size.QuadPart);
    return true;
}

} // namespace

HGLOBAL ImgLoad(const char* path, int, int, const char*, const char*, const char*) {
    return LoadPicture(path, 0, 0);
}

HGLOBAL ImgLoadAtLeast(const char* path, int minWidth, int minHeight) {
    return LoadPicture(path, std::max(minWidth, 1), std::max(minHeight, 1));
}

int ImgFileInfo(const char* path, int, void* fileInfo) {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    PictureFacts facts;
    // A JPEG's facts are in its headers: its beginning is enough when they
    // end there. Every other file, and a JPEG with longer headers, is read
    // whole.
    if (!fileInfo ||
        (!ProbeJpegFile(path, facts, size) &&
         (!ReadWholeFile(path, bytes, &size) || !Identify(bytes, facts))))
        return 0;
    ImgFileInfoRecord rec{};
    rec.bitsPerPixel = uint16_t(facts.bits);
    rec.width = uint32_t(facts.width);
    rec.height = uint32_t(facts.height);
    rec.formatCode = uint16_t(facts.code);
    rec.fileSize = size;
    std::memcpy(fileInfo, &rec, sizeof rec);
    return 1;
}

int ImgSaveBmp(const char* path, HGLOBAL image, int, int, const char*, const char*, const char*) {
    SourceDib src(image);
    return src.ok() && WriteWholeFile(path, EncodeBmp24(src.View())) ? 1 : 0;
}

int ImgSaveJpeg(const char* path, HGLOBAL image, int, int quality, int flag, const char*, int,
                const char*, const char*, const char*) {
    SourceDib src(image);
    std::vector<uint8_t> bytes;
    return src.ok() && EncodeJpeg(src.View(), quality, flag == 0, bytes) &&
                   WriteWholeFile(path, bytes)
               ? 1
               : 0;
}

int ImgInfo(HGLOBAL image, void* info) {
    if (!image || !info)
        return 0;
    const size_t size = GlobalSize(image);
    if (size < 40)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(image));
    if (!p)
        return 0;
    PictureFacts facts;
    const bool ok = ProbePackedDib(p, size, facts);
    const uint32_t colours = facts.bits <= 8 ? Get32(p + 32) : 0;
    GlobalUnlock(image);
    if (!ok)
        return 0;
    ImgInfoRecord rec{};
    rec.bitsPerPixel = uint16_t(facts.bits);
    rec.rowBytes = uint32_t(RowBytes(facts.width, facts.bits));
    rec.imageBytes = rec.rowBytes * uint32_t(facts.height);
    rec.colours = colours ? colours : facts.bits <= 8 ? 1u << facts.bits : 0;
    rec.width = uint32_t(facts.width);
    rec.height = uint32_t(facts.height);
    std::memcpy(info, &rec, sizeof rec);
    return 1;
}

void ImgFree(HGLOBAL image) {
    if (image)
        GlobalFree(image);
}

HGLOBAL ImgToDepth(HGLOBAL image, int bits, int, int, int, int, const char*, const char*,
                   const char*) {
    if (bits != 24)
        return nullptr;
    SourceDib src(image);
    return src.ok() ? CopyOf(src.View()) : nullptr;
}

HGLOBAL ImgCopy(HGLOBAL image, int, const char*, const char*, const char*) {
    SourceDib src(image);
    return src.ok() ? CopyOf(src.View()) : nullptr;
}

HGLOBAL ImgNew(int width, int height, int bits, int red, int green, int blue, int, const char*,
               const char*, const char*) {
    if (bits != 24)
        return nullptr;
    NewDib24 out(width, height);
    if (!out.ok())
        return nullptr;
    const uint8_t px[3] = {uint8_t(std::clamp(blue, 0, 255)), uint8_t(std::clamp(green, 0, 255)),
                           uint8_t(std::clamp(red, 0, 255))};
    const MutView24& v = out.View();
    uint8_t* first = v.Row(0);
    for (int x = 0; x < width; ++x)
        std::memcpy(first + 3 * x, px, 3);
    for (int y = 1; y < height; ++y)
        std::memcpy(v.Row(y), first, size_t(width) * 3);
    return out.Release();
}

int ImgSelect(HGLOBAL picture, HGLOBAL* selection, int mode, const POINT* points, int count, int,
              int, int, int, int, int, const char*, const char*, const char*) {
    if (!selection)
        return 0;
    selection[0] = selection[1] = nullptr;
    SourceDib src(picture);
    if (!src.ok())
        return 0;
    const View24& v = src.View();
    if (mode == 1)
        return StoreSelection(selection, CopyOf(v), NewSelectionRecord(v.width, v.height, {}));
    if (mode != 2 || !points || count < 3 || count > 4096)
        return 0;
    std::vector<int> xy(size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        xy[2 * i] = int(points[i].x);
        xy[2 * i + 1] = int(points[i].y);
    }
    int left, top, w, h;
    std::vector<uint8_t> mask;
    if (!PolygonBox(xy.data(), count, v.width, v.height, left, top, w, h, mask))
        return 0;
    NewDib24 out(w, h);
    if (!out.ok())
        return 0;
    for (int y = 0; y < h; ++y) {
        uint8_t* d = out.View().Row(y);
        std::memcpy(d, v.Row(top + y) + size_t(left) * 3, size_t(w) * 3);
        if (!mask.empty()) // pixels outside the polygon are white
            for (int x = 0; x < w; ++x)
                if (!mask[size_t(y) * w + x])
                    std::memset(d + 3 * x, 255, 3);
    }
    return StoreSelection(selection, out.Release(), NewSelectionRecord(w, h, mask));
}

int ImgResampleSelection(HGLOBAL* selection, HGLOBAL* output, int width, int height, int, int,
                         const char*, const char*, const char*) {
    if (!selection || !output)
        return 0;
    SourceDib src(selection[0]);
    output[0] = output[1] = nullptr;
    std::vector<uint8_t> mask;
    if (!src.ok() || !ReadSelectionRecord(selection[1], src.View().width, src.View().height, mask))
        return 0;
    NewDib24 out(width, height);
    if (!out.ok())
        return 0;
    Resample(src.View(), out.View());
    if (!mask.empty())
        mask = ResampleMask(mask, src.View().width, src.View().height, width, height);
    return StoreSelection(output, out.Release(), NewSelectionRecord(width, height, mask));
}

HGLOBAL ImgPasteSelection(HGLOBAL canvas, HGLOBAL* selection, int angle, int, int, int, int, int,
                          int, int x, int y, int, int, const char*, const char*, const char*) {
    if (!selection || angle % 9000 != 0)
        return nullptr;
    const int quarters = ((angle / 9000) % 4 + 4) % 4;
    SourceDib base(canvas), src(selection[0]);
    std::vector<uint8_t> mask;
    if (!base.ok() || !src.ok() ||
        !ReadSelectionRecord(selection[1], src.View().width, src.View().height, mask))
        return nullptr;
    Picture turned;
    View24 pic = src.View();
    if (quarters) {
        if (!TurnQuarters(pic, quarters, turned))
            return nullptr;
        if (!mask.empty())
            mask = TurnMaskQuarters(mask, pic.width, pic.height, quarters);
        pic = turned.View();
    }
    const View24& c = base.View();
    const int left = KeepInside(int64_t(x) - pic.width / 2, pic.width, c.width);
    const int top = KeepInside(int64_t(y) - pic.height / 2, pic.height, c.height);
    NewDib24 out(c.width, c.height);
    if (!out.ok())
        return nullptr;
    Paste(out.View(), c, nullptr, 0, 0, nullptr);
    Paste(out.View(), pic, mask.empty() ? nullptr : mask.data(), left, top, nullptr);
    return out.Release();
}

HGLOBAL ImgPasteImage(HGLOBAL background, HGLOBAL image, int red, int green, int blue, int, int,
                      int, int, int x, int y, int, int, const char*, const char*, const char*) {
    SourceDib base(background), src(image);
    if (!base.ok() || !src.ok())
        return nullptr;
    const View24& c = base.View();
    NewDib24 out(c.width, c.height);
    if (!out.ok())
        return nullptr;
    const bool keyed =
        red >= 0 && red <= 255 && green >= 0 && green <= 255 && blue >= 0 && blue <= 255;
    const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    Paste(out.View(), c, nullptr, 0, 0, nullptr);
    Paste(out.View(), src.View(), nullptr, x, y, keyed ? &key : nullptr);
    return out.Release();
}
