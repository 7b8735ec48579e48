// TIFF through libtiff: the first page, in any colour model and compression
// libtiff reads; transparency is laid on white.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

namespace imaging {

// Code 8 uncompressed, 9 CCITT fax, 10 PackBits, 11 LZW, 12 JPEG, 13 Deflate,
// 14 any other compression.
bool ProbeTiff(const uint8_t* data, size_t size, PictureFacts& facts);
bool DecodeTiff(const uint8_t* data, size_t size, Picture& out);

} // namespace imaging
