// JPEG through libjpeg-turbo: baseline, progressive, grey, CMYK and YCCK in;
// baseline out.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

#include <vector>

namespace imaging {

// Reads the headers up to the first scan: code 4 (sequential) or 5 (progressive).
bool ProbeJpeg(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes to 24 bits; a file whose data ends early fails.
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
// Encodes at quality 0..100; with jfif a JFIF header segment follows the
// start marker. The quantisation tables come next, then the frame.
bool EncodeJpeg(const View24& pic, int quality, bool jfif, std::vector<uint8_t>& out);

} // namespace imaging
