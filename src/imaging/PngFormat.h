// PNG through libpng: every colour type and depth; transparency is laid on white.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

namespace imaging {

bool ProbePng(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes to 24 bits (16-bit samples scaled, alpha composited on white).
bool DecodePng(const uint8_t* data, size_t size, Picture& out);

} // namespace imaging
