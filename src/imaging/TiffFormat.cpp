/*
 * Reads TIFF pictures held in memory through libtiff's client-open interface, with callbacks that
 * serve reads, seeks and a memory map from one byte buffer and refuse writes. ProbeTiff and
 * DecodeTiff both check the byte-order signature, open the buffer through TiffFile and run
 * ReadFacts. ReadFacts reads size, depth and compression, refuses headers whose claimed pixel
 * bytes exceed what the data could hold, and maps the compression to a facts code. DecodeTiff then
 * lets libtiff's RGBA reader convert the first page band by band, lays each pixel on white and
 * stores it as 24-bit blue, green, red.
 */
#include "imaging/TiffFormat.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace imaging {

namespace {

// Read cursor over the caller's buffer; Map hands the same data pointer to libtiff, so the buffer
// has to live as long as the handle.
struct Source {
    const uint8_t* data;
    size_t size;
    uint64_t pos;
};

tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<Source*>(h);
    if (n <= 0 || s->pos >= s->size)
        return 0;
    // Copies what remains, up to n: a read of 100 bytes at 20 bytes from the end returns 20, and a
    // read at or past the end returns 0.
    const uint64_t k = std::min<uint64_t>(uint64_t(n), s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, size_t(k));
    s->pos += k;
    return tmsize_t(k);
}
// The handle is opened for reading only; every write reports zero bytes written.
tmsize_t Write(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Source*>(h);
    // SEEK_SET, or any other whence value, counts from 0.
    uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    s->pos = base + off;
    return s->pos;
}
int Close(thandle_t) {
    return 0;
}
toff_t Size(thandle_t h) {
    return static_cast<Source*>(h)->size;
}
// Reporting the whole buffer as mapped lets libtiff take strip data directly from it.
int Map(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(h);
    *base = const_cast<uint8_t*>(s->data);
    *size = s->size;
    return 1;
}
void Unmap(thandle_t, void*, toff_t) {}
// Error and warning handler that swallows every message, so malformed input shows up only as a
// failed call.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Owns one libtiff handle over a memory buffer; src_ is a member whose address is the client
// handle, so it must not move while tif_ lives, which is why copying is deleted.
class TiffFile {
public:
    TiffFile(const uint8_t* data, size_t size) : src_{data, size, 0} {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        // Caps any single allocation libtiff makes while reading at 256 MiB.
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 256 * 1024 * 1024);
        TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
        // On failure tif_ stays null; callers test get() before use.
        tif_ = TIFFClientOpenExt("memory", "r", &src_, Read, Write, Seek, Close, Size, Map, Unmap,
                                 opts);
        TIFFOpenOptionsFree(opts);
    }
    ~TiffFile() {
        if (tif_)
            TIFFClose(tif_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    TIFF* get() const { return tif_; }

private:
    Source src_;
    TIFF* tif_ = nullptr;
};

bool IsTiff(const uint8_t* d, size_t size) {
    return size >= 8 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                         (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42));
}

// Returns false when width or height is missing, when SizeAllowed rejects them, or when the header
// claims more raw bytes than the file could supply.
bool ReadFacts(TIFF* tif, size_t size, PictureFacts& facts) {
    uint32_t w = 0, h = 0;
    // Values kept when TIFFGetFieldDefaulted finds neither the tag nor a default.
    uint16_t compression = 1, bps = 1, spp = 1;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    if (!SizeAllowed(w, h))
        return false;
    // The most raw picture bytes one byte of the file can hold, by compression:
    // a header that claims far more than the data could give is refused
    // before any picture memory is taken.
    uint64_t ratio;
    switch (compression) {
    case COMPRESSION_NONE:
        ratio = 1;
        break;
    case COMPRESSION_PACKBITS:
        ratio = 64;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        ratio = 1100;
        break;
    default: // LZW, JPEG, fax coding of nearly blank pages, ...
        ratio = 8192;
        break;
    }
    // Raw bytes the header claims, rounded up to whole bytes: 10000 x 10000 pixels at 8 bits and 3
    // samples give 300,000,000.
    const uint64_t raw = (uint64_t(w) * h * bps * spp + 7) / 8;
    // The extra 1 MiB lets small files through; with Deflate, the 300,000,000 bytes above need a
    // file of at least 271,774 bytes.
    if (raw > uint64_t(size) * ratio + (uint64_t(1) << 20))
        return false;
    switch (compression) {
    case COMPRESSION_NONE:
        facts.code = 8;
        break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
        facts.code = 9;
        break;
    case COMPRESSION_PACKBITS:
        facts.code = 10;
        break;
    case COMPRESSION_LZW:
        facts.code = 11;
        break;
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        facts.code = 12;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        facts.code = 13;
        break;
    default:
        facts.code = 14;
        break;
    }
    facts.width = int(w);
    facts.height = int(h);
    // Total bits per pixel, samples times bits per sample.
    facts.bits = bps * spp;
    return true;
}

} // namespace

bool ProbeTiff(const uint8_t* data, size_t size, PictureFacts& facts) {
    if (!IsTiff(data, size))
        return false;
    TiffFile file(data, size);
    return file.get() && ReadFacts(file.get(), size, facts);
}

bool DecodeTiff(const uint8_t* data, size_t size, Picture& out) {
    if (!IsTiff(data, size))
        return false;
    TiffFile file(data, size);
    PictureFacts facts;
    if (!file.get() || !ReadFacts(file.get(), size, facts))
        return false;
    char message[1024];
    // Refuses colour models and layouts the RGBA reader cannot convert, before any picture memory
    // is taken.
    if (!TIFFRGBAImageOK(file.get(), message))
        return false;
    TIFFRGBAImage img;
    // A stop value of 1 makes the reader give up at the first error instead of going on.
    if (!TIFFRGBAImageBegin(&img, file.get(), 1, message))
        return false;
    // Asks for rows top-down, so raster row r is picture row top + r; the reader's default order
    // is bottom-up.
    img.req_orientation = ORIENTATION_TOPLEFT;
    Picture pic;
    // A failure here is kept in ok rather than returned, so TIFFRGBAImageEnd below still runs for
    // the reader begun above.
    bool ok = Make24(pic, facts.width, facts.height);
    // Read in bands so that the 32-bit work buffer stays small.
    const uint32_t band = 256;
    std::vector<uint32_t> raster;
    if (ok) {
        try {
            // Width x 256 words, about 10 MB for a row of 10000 pixels; an allocation failure
            // becomes a failed decode instead of an exception.
            raster.resize(size_t(facts.width) * band);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // The last band is shorter: 600 rows are read as 256, 256 and 88.
    for (uint32_t top = 0; ok && top < uint32_t(facts.height); top += band) {
        const uint32_t rows = std::min<uint32_t>(band, uint32_t(facts.height) - top);
        // row_offset picks the first picture row this call converts.
        img.row_offset = int(top);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(facts.width), rows)) {
            ok = false;
            break;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t* s = raster.data() + size_t(r) * facts.width;
            uint8_t* d = pic.Row(int(top + r));
            for (int x = 0; x < facts.width; ++x, d += 3) {
                // Colours come premultiplied by alpha: lay them on white.
                const uint32_t p = s[x];
                // Adding 255 minus alpha to each premultiplied channel lays it on white: alpha 0
                // gives 255, and red 64 at alpha 128 gives 191; the min holds sums at 255.
                const unsigned back = 255 - TIFFGetA(p);
                // Bytes are stored blue, green, red.
                d[0] = uint8_t(std::min(255u, TIFFGetB(p) + back));
                d[1] = uint8_t(std::min(255u, TIFFGetG(p) + back));
                d[2] = uint8_t(std::min(255u, TIFFGetR(p) + back));
            }
        }
    }
    TIFFRGBAImageEnd(&img);
    // out is replaced only on success; on failure it keeps what it held.
    if (ok)
        out = std::move(pic);
    return ok;
}

} // namespace imaging
