// JPEG through libjpeg-turbo: baseline, progressive, grey, CMYK and YCCK in;
// baseline out.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

#include <functional>
#include <vector>

namespace imaging {

// Reads the headers up to the first scan: code 4 (sequential) or 5 (progressive).
bool ProbeJpeg(const uint8_t* data, size_t size, PictureFacts& facts);
// Decodes to 24 bits; a file whose data ends early fails.
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
// Decodes into memory the target gives for the picture's size: 24-bit rows,
// bottom row first, RowBytes(width, 24) apart (null: fail). Row padding is
// not written.
using PixelTarget = std::function<uint8_t*(int width, int height)>;
bool DecodeJpegTo(const uint8_t* data, size_t size, const PixelTarget& target);
// Encodes at quality 0..100; with jfif a JFIF header segment follows the
// start marker. The quantisation tables come next, then the frame.
bool EncodeJpeg(const View24& pic, int quality, bool jfif, std::vector<uint8_t>& out);

} // namespace imaging
