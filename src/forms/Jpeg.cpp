// JPEG files into bitmaps for pictures (TPicture::LoadFromFile).
#include "forms/Graphics.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace forms {

namespace {

// Larger pictures than this are refused before any pixel memory is taken.
constexpr unsigned kMaxSide = 30000;
// Caps the total pixel count as well as each side: 20000 x 20000 is 400 million pixels and is
// refused, even though both sides are under kMaxSide.
constexpr unsigned long long kMaxPixels = 200ULL * 1000 * 1000;

// mgr comes first, so the cinfo->err pointer, which points at mgr, can be cast back to reach jump.
struct ErrorManager {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    // libjpeg's error_exit must not return, so control jumps back to the setjmp in Decode.
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr, int) {}

// Everything between setjmp and the end: no C++ objects with destructors
// live in this frame. Returns the bitmap or null.
HBITMAP Decode(jpeg_decompress_struct* c, ErrorManager* err, const unsigned char* data,
               unsigned long size, HBITMAP* made) {
    // A nonzero return means a libjpeg error jumped back here. The decoder's memory is freed, and
    // a bitmap already made in *made is left for the caller to delete.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(c);
        return nullptr;
    }
    jpeg_create_decompress(c);
    jpeg_mem_src(c, data, size);
    // CMYK and YCCK data are refused because the output is asked for as BGR.
    if (jpeg_read_header(c, TRUE) != JPEG_HEADER_OK || c->image_width == 0 ||
        c->image_height == 0 || c->image_width > kMaxSide || c->image_height > kMaxSide ||
        static_cast<unsigned long long>(c->image_width) * c->image_height > kMaxPixels ||
        c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(c);
        return nullptr;
    }
    // BGR byte order matches the pixel layout of a 24-bit DIB.
    c->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(c);
    int w = static_cast<int>(c->output_width), h = static_cast<int>(c->output_height);
    *made = CreateDib24(w, h);
    if (!*made) {
        jpeg_destroy_decompress(c);
        return nullptr;
    }
    DIBSECTION ds{};
    GetObjectA(*made, sizeof ds, &ds);
    auto* bits = static_cast<unsigned char*>(ds.dsBm.bmBits);
    while (c->output_scanline < c->output_height) {
        // Bottom-up rows: picture row y is bitmap row h - 1 - y.
        JSAMPROW row = bits + static_cast<size_t>(h - 1 - static_cast<int>(c->output_scanline)) *
                                  static_cast<size_t>(ds.dsBm.bmWidthBytes);
        // Rows are bmWidthBytes apart, which covers the padding at the end of each DIB row.
        jpeg_read_scanlines(c, &row, 1);
    }
    jpeg_finish_decompress(c);
    jpeg_destroy_decompress(c);
    return *made;
}

} // namespace

// Reads the whole file into memory first. An empty or unreadable file, or any decode failure,
// throws Exception, and on success the caller owns the returned bitmap.
HBITMAP LoadJpegFile(const std::string& path) {
    std::vector<unsigned char> data;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    } else {
        throw Exception("Cannot open file \"" + path + "\"");
    }
    // The libjpeg structures live in this frame, so the longjmp into Decode leaves no C++
    // destructors skipped.
    jpeg_decompress_struct c{};
    ErrorManager err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    HBITMAP made = nullptr;
    HBITMAP bmp = data.empty() ? nullptr
                               : Decode(&c, &err, data.data(),
                                        static_cast<unsigned long>(data.size()), &made);
    if (!bmp) {
        if (made)
            DeleteObject(made);
        throw Exception("\"" + path + "\" is not a JPEG picture this program can read");
    }
    return bmp;
}

} // namespace forms
