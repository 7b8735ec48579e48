/*
 * Decodes PNG through libpng into a 24-bit picture. ProbePng checks the signature and the IHDR
 * chunk by hand, and DecodePng runs it first. DecodeInto then feeds libpng from a Source over the
 * buffer and requests expanded BGR or BGRA rows at 8 or 16 bits. Opaque 8-bit rows go straight
 * into the picture; rows with alpha or 16-bit samples go to Work's buffer and are composited on
 * white. libpng errors longjmp back to DecodeInto's setjmp, which then returns false.
 */
#include "imaging/PngFormat.h"

#include <cstring>

#include <png.h>

namespace imaging {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Get32Be(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // Reading past the end raises a libpng error, which OnError turns into a jump to DecodeInto's
    // setjmp.
    if (n > s->size - s->pos)
        png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
// Warnings are dropped; only errors stop decoding.
void OnWarning(png_structp, png_const_charp) {}

// Owned by DecodePng's frame, so a longjmp out of DecodeInto skips no destructors.
struct Work {
    std::vector<uint8_t> rgba; // rows with transparency or 16-bit samples
    std::vector<png_bytep> rowPointers;
};

// Between setjmp and the end no C++ object is made; the buffers live in `work`.
bool DecodeInto(png_structp png, png_infop info, Source* src, Picture* out, Work* work) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, src, ReadData);
    png_set_user_limits(png, uint32_t(kMaxSide), uint32_t(kMaxSide));
    png_set_chunk_malloc_max(png, 16 * 1024 * 1024);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    const int channels = png_get_channels(png, info);
    // Deflate packs at most about 1032 bytes into one; refuse a header that
    // claims far more rows than the data could hold.
    const uint64_t raw = uint64_t(h) * (1 + (uint64_t(w) * channels * depth + 7) / 8);
    // Each row also carries a filter byte: 1000 x 1000 RGB at 8 bits is 3,001,000 bytes raw, which
    // is refused with under 2882 bytes of data.
    if (!SizeAllowed(w, h) || raw > uint64_t(src->size) * 1040 + 4096)
        return false;
    // png_set_expand turns a tRNS chunk into an alpha channel, so tRNS counts as alpha too.
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Lets png_read_image run every interlace pass into the full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int outChannels = alpha ? 4 : 3, outBytes = depth == 16 ? 2 : 1;
    // After the transforms the rows must have 3 or 4 channels at the source depth; anything else
    // is refused rather than misread.
    if (png_get_channels(png, info) != outChannels || png_get_bit_depth(png, info) != 8 * outBytes)
        return false;
    if (!Make24(*out, int(w), int(h)))
        return false;
    work->rowPointers.resize(h);
    // Opaque 8-bit rows are already 24-bit BGR, so they are read into the picture rows directly
    // and their padding stays zero.
    const bool direct = !alpha && depth != 16;
    const size_t rowBytes = size_t(w) * outChannels * outBytes;
    if (!direct)
        work->rgba.resize(rowBytes * h);
    for (uint32_t y = 0; y < h; ++y)
        work->rowPointers[y] = direct ? out->Row(int(y)) : work->rgba.data() + rowBytes * y;
    png_read_image(png, work->rowPointers.data());
    if (direct)
        return true;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = work->rowPointers[y];
        uint8_t* d = out->Row(int(y));
        for (uint32_t x = 0; x < w; ++x, s += outChannels * outBytes, d += 3) {
            // Laid on white at the samples' own precision, then rounded to 8 bits.
            const uint32_t top = outBytes == 2 ? 65535 : 255;
            uint32_t c[4];
            for (int i = 0; i < outChannels; ++i) // 16-bit samples are big-endian
                c[i] = outBytes == 2 ? uint32_t((s[2 * i] << 8) | s[2 * i + 1]) : s[i];
            const uint32_t a = alpha ? c[3] : top;
            for (int i = 0; i < 3; ++i) {
                // At 8 bits, c = 0 and a = 128 give (255 x 127 + 127) / 255 = 127.
                const uint32_t v =
                    uint32_t((uint64_t(c[i]) * a + uint64_t(top) * (top - a) + top / 2) / top);
                // At 16 bits, v = 65535 becomes (65535 + 128) / 257 = 255.
                d[i] = uint8_t(outBytes == 2 ? (v + 128) / 257 : v);
            }
        }
    }
    return true;
}

} // namespace

bool ProbePng(const uint8_t* d, size_t size, PictureFacts& facts) {
    // Signature, IHDR length and type, its 13 data bytes and CRC: 33 bytes in all.
    if (size < 8 + 8 + 13 + 4 || std::memcmp(d, kSignature, 8) != 0)
        return false;
    if (Get32Be(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = Get32Be(d + 16), h = Get32Be(d + 20);
    const int depth = d[24], type = d[25];
    const bool typeOk = type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
    const bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    if (!SizeAllowed(w, h) || !typeOk || !depthOk)
        return false;
    facts.code = 15;
    facts.width = int(w);
    facts.height = int(h);
    // Type 6 at depth 8 gives 4 x 8 = 32 bits; palette pictures count as one channel.
    const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    facts.bits = depth * channels;
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, Picture& out) {
    PictureFacts facts;
    if (!ProbePng(data, size, facts))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Source src{data, size, 0};
    Picture pic;
    Work work;
    const bool ok = DecodeInto(png, info, &src, &pic, &work);
    // Frees both structures whether or not decoding succeeded; out changes only on success.
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok)
        out = std::move(pic);
    return ok;
}

} // namespace imaging
