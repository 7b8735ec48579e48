#include "imaging/JpegFormat.h"

#include "imaging/JpegEighth.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace imaging {

namespace {

// Memory libjpeg may use for one picture beyond its output rows (coefficient
// buffers of progressive files).
constexpr long kMaxJpegMemory = 400L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated;
};

void OnError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && err->mgr.msg_code == JWRN_JPEG_EOF)
        err->truncated = true;
}

void SetUpErrors(ErrorManager& err) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    err.truncated = false;
}

// A Huffman-coded JPEG of width x height needs at least one bit for every
// 8 x 8 block of its first component; a header that claims far more pixels
// than the data can hold is refused before any picture memory is taken.
// (Arithmetic coding packs tighter: only the size limits hold there.)
bool PlausibleSize(const jpeg_decompress_struct& c, size_t size) {
    const uint64_t blocks =
        ((uint64_t(c.image_width) + 7) / 8) * ((uint64_t(c.image_height) + 7) / 8);
    return SizeAllowed(c.image_width, c.image_height) &&
           (c.arith_code || blocks <= uint64_t(size) * 8 * 4 + 4096);
}

// The part of decoding between setjmp and the end: no C++ objects live here.
// Picks the smallest scale M/8 whose output is at least minWidth x minHeight
// (the full size when none smaller is).
void ChooseScale(jpeg_decompress_struct* c, int minWidth, int minHeight) {
    c->scale_denom = 8;
    for (unsigned m = 1; m <= 8; ++m) {
        c->scale_num = m;
        jpeg_calc_output_dimensions(c);
        if (m == 8 ||
            (int64_t(c->output_width) >= minWidth && int64_t(c->output_height) >= minHeight))
            return;
    }
}

// Starts decompressing data within the memory limit and reads the headers
// up to the first scan (libjpeg's errors jump to the caller's setjmp).
bool ReadHeaders(jpeg_decompress_struct* c, const uint8_t* data, size_t size) {
    jpeg_create_decompress(c);
    c->mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
    return jpeg_read_header(c, TRUE) == JPEG_HEADER_OK;
}

// fileSize: the whole file's size when data is only its beginning (headers
// only, no target), else size.
bool DecodeInto(jpeg_decompress_struct* c, ErrorManager* err, const uint8_t* data, size_t size,
                PictureFacts* facts, const PixelTarget* target, std::vector<uint8_t>* cmykBuf,
                int minWidth, int minHeight, size_t fileSize) {
    std::vector<uint8_t>& cmykRow = *cmykBuf;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(c);
        return false;
    }
    if (!ReadHeaders(c, data, size) || err->truncated || !PlausibleSize(*c, fileSize)) {
        jpeg_destroy_decompress(c);
        return false;
    }
    facts->code = c->progressive_mode ? 5 : 4;
    facts->width = int(c->image_width);
    facts->height = int(c->image_height);
    facts->bits = c->num_components * 8;
    if (!target) {
        jpeg_destroy_decompress(c);
        return true;
    }
    const bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (minWidth > 0 || minHeight > 0) {
        ChooseScale(c, minWidth, minHeight);
        // At one eighth most of the data is only skipped: a quicker walk
        // over it gives the picture (see DecodeJpegTo).
        if (!cmyk && c->scale_num == 1) {
            const EighthResult r =
                DecodeJpegEighth(*c, c->src->next_input_byte, c->src->bytes_in_buffer, *target,
                                 EighthChroma::FromDcTerms);
            if (r != EighthResult::NotTaken) {
                jpeg_destroy_decompress(c);
                return r == EighthResult::Done;
            }
        }
    }
    jpeg_start_decompress(c);
    uint8_t* const bits = (*target)(int(c->output_width), int(c->output_height));
    if (!bits) {
        jpeg_destroy_decompress(c);
        return false;
    }
    const size_t stride = RowBytes(int(c->output_width), 24);
    if (cmyk)
        cmykRow.resize(size_t(c->output_width) * 4);
    // Adobe files store CMYK inverted (255 = no ink).
    const bool inverted = c->saw_Adobe_marker;
    while (c->output_scanline < c->output_height) {
        const size_t y = c->output_scanline;
        uint8_t* row = bits + (c->output_height - 1 - y) * stride;
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        jpeg_read_scanlines(c, &target, 1);
        if (cmyk) {
            for (unsigned x = 0; x < c->output_width; ++x) {
                unsigned k4[4];
                for (int i = 0; i < 4; ++i)
                    k4[i] = inverted ? cmykRow[4 * x + i] : 255u - cmykRow[4 * x + i];
                // k4 holds 255 - ink: channel = (255 - C)(255 - K) / 255.
                row[3 * x + 2] = uint8_t((k4[0] * k4[3] + 127) / 255);
                row[3 * x + 1] = uint8_t((k4[1] * k4[3] + 127) / 255);
                row[3 * x + 0] = uint8_t((k4[2] * k4[3] + 127) / 255);
            }
        }
        if (err->truncated)
            break;
    }
    if (err->truncated) {
        jpeg_destroy_decompress(c);
        return false;
    }
    jpeg_finish_decompress(c);
    jpeg_destroy_decompress(c);
    return !err->truncated;
}

} // namespace

bool ProbeJpeg(const uint8_t* data, size_t size, PictureFacts& facts, size_t fileSize) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return false;
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = &err.mgr;
    SetUpErrors(err);
    std::vector<uint8_t> work;
    return DecodeInto(&c, &err, data, size, &facts, nullptr, &work, 0, 0,
                      fileSize > size ? fileSize : size);
}

bool DecodeJpegTo(const uint8_t* data, size_t size, const PixelTarget& target, int minWidth,
                  int minHeight) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = &err.mgr;
    SetUpErrors(err);
    PictureFacts facts;
    std::vector<uint8_t> work;
    return DecodeInto(&c, &err, data, size, &facts, &target, &work, minWidth, minHeight, size);
}

bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out) {
    Picture pic;
    const bool ok = DecodeJpegTo(
        data, size, [&pic](int w, int h) { return Make24(pic, w, h) ? pic.rows.data() : nullptr; });
    if (ok)
        out = std::move(pic);
    return ok;
}

namespace {

// The colour spaces of each JpegComponents mode: as stored, as handed out.
struct ComponentMode {
    int count;
    J_COLOR_SPACE stored, out;
};
const ComponentMode kComponentModes[] = {
    {1, JCS_GRAYSCALE, JCS_GRAYSCALE}, {3, JCS_YCbCr, JCS_RGB}, {3, JCS_RGB, JCS_RGB},
    {4, JCS_YCCK, JCS_CMYK},           {4, JCS_CMYK, JCS_CMYK},
};

bool ComponentsInto(jpeg_decompress_struct* c, ErrorManager* err, const uint8_t* data, size_t size,
                    JpegComponents mode, int width, int height, uint8_t* out) {
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(c);
        return false;
    }
    const ComponentMode& m = kComponentModes[int(mode)];
    if (!ReadHeaders(c, data, size) || int(c->image_width) != width ||
        int(c->image_height) != height || c->num_components != m.count) {
        jpeg_destroy_decompress(c);
        return false;
    }
    c->jpeg_color_space = m.stored;
    c->out_color_space = m.out;
    c->do_fancy_upsampling = FALSE;
    c->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(c);
    if (c->output_components != m.count) {
        jpeg_destroy_decompress(c);
        return false;
    }
    const size_t stride = size_t(width) * size_t(m.count);
    while (c->output_scanline < c->output_height && !err->truncated) {
        JSAMPROW row = out + c->output_scanline * stride;
        jpeg_read_scanlines(c, &row, 1);
    }
    const bool ok = !err->truncated;
    if (ok)
        jpeg_finish_decompress(c);
    jpeg_destroy_decompress(c);
    return ok && !err->truncated;
}

} // namespace

bool DecodeJpegComponents(const uint8_t* data, size_t size, JpegComponents mode, int width,
                          int height, std::vector<uint8_t>& out) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || !SizeAllowed(width, height))
        return false;
    out.assign(size_t(width) * size_t(height) * size_t(kComponentModes[int(mode)].count), 0);
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = &err.mgr;
    SetUpErrors(err);
    return ComponentsInto(&c, &err, data, size, mode, width, height, out.data());
}

namespace {

bool EncodeInto(jpeg_compress_struct* c, ErrorManager* err, const View24& pic, int quality,
                bool jfif, unsigned char** buffer, unsigned long* length) {
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(c);
        return false;
    }
    jpeg_create_compress(c);
    jpeg_mem_dest(c, buffer, length);
    c->image_width = JDIMENSION(pic.width);
    c->image_height = JDIMENSION(pic.height);
    c->input_components = 3;
    c->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(c);
    c->write_JFIF_header = jfif ? TRUE : FALSE;
    jpeg_set_quality(c, quality, TRUE);
    jpeg_start_compress(c, TRUE);
    while (c->next_scanline < c->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pic.Row(int(c->next_scanline)));
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    jpeg_destroy_compress(c);
    return true;
}

} // namespace

bool EncodeJpeg(const View24& pic, int quality, bool jfif, std::vector<uint8_t>& out) {
    if (pic.width <= 0 || pic.height <= 0 || pic.width > 65500 || pic.height > 65500)
        return false;
    if (quality < 0)
        quality = 0;
    if (quality > 100)
        quality = 100;
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = &err.mgr;
    SetUpErrors(err);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = EncodeInto(&c, &err, pic, quality, jfif, &buffer, &length);
    if (ok)
        out.assign(buffer, buffer + length);
    std::free(buffer);
    return ok;
}

} // namespace imaging
