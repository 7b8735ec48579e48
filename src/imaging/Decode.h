// Picture files by content: which format a buffer holds and its pixels.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

namespace imaging {

// Identifies the buffer's format and reads its headers. GIF is identified
// (codes 6 and 7) but not decoded; FlashPix pictures (compound files, read
// through FpxFormat by the caller) and unknown content fail.
bool IdentifyPicture(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes the buffer: a BMP keeps its depth, every other format gives 24 bits.
bool DecodePicture(const uint8_t* data, size_t size, Picture& out);

} // namespace imaging
