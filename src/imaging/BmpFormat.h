// BMP files and packed DIBs: 1, 4, 8, 16, 24 and 32 bits, RLE8 and RLE4,
// top-down rows, colour masks; OS/2 core headers. Pure code over buffers.
#pragma once

#include "imaging/Picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

struct PictureFacts {
    int code = 0; // picture format code
    int width = 0;
    int height = 0;
    int bits = 0; // bits per pixel of the file's pixels
};

// Checks the headers of a BMP file (sizes, depth, compression, colour table
// and pixel offsets) without decoding its pixels.
bool ProbeBmp(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes a BMP file keeping its depth (RLE pictures become 8 or 4 bits).
bool DecodeBmp(const uint8_t* data, size_t size, Picture& out);
// Checks the headers of a packed DIB (info header, colour table or masks,
// pixel rows) without decoding it.
bool ProbePackedDib(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes a packed DIB (info header, colour table or masks, pixel rows).
bool DecodePackedDib(const uint8_t* data, size_t size, Picture& out);
// A 24-bit BMP file: 54-byte header, no colour table, rows bottom-up.
std::vector<uint8_t> EncodeBmp24(const View24& pic);

} // namespace imaging
