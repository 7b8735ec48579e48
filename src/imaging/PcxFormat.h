// PCX files: 1 bit (one to four planes), 2, 4 and 8 bits with a palette, 24
// bits (three planes of 8 bits, a fourth plane ignored). Pure code.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

namespace imaging {

bool ProbePcx(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes to 24 bits.
bool DecodePcx(const uint8_t* data, size_t size, Picture& out);

} // namespace imaging
