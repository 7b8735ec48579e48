// JPEG through libjpeg-turbo: baseline, progressive, grey, CMYK and YCCK in;
// baseline out.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

#include <functional>
#include <vector>

namespace imaging {

// Reads the headers up to the first scan: code 4 (sequential) or 5 (progressive).
// When data is only the beginning of a file of fileSize bytes, the headers
// must end within it.
bool ProbeJpeg(const uint8_t* data, size_t size, PictureFacts& facts, size_t fileSize = 0);
// Decodes to 24 bits; a file whose data ends early fails.
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
// Decodes into memory the target gives for the picture's size: 24-bit rows,
// bottom row first, RowBytes(width, 24) apart (null: fail). Row padding is
// not written.
// With minWidth and minHeight the picture is decoded at the smallest of
// libjpeg-turbo's scales (1/8 to 8/8) whose output still holds at least that
// many pixels across and down: the target then gets the reduced size. At 1/8
// the colour components stored at half resolution come from their blocks'
// DC terms (each over 2 x 2 pixels; libjpeg-turbo rebuilds those 2 x 2 from
// a few more terms): a picture meant to be reduced further.
using PixelTarget = std::function<uint8_t*(int width, int height)>;
bool DecodeJpegTo(const uint8_t* data, size_t size, const PixelTarget& target, int minWidth = 0,
                  int minHeight = 0);
// How the components of a JPEG are handed out by DecodeJpegComponents.
enum class JpegComponents {
    Grey,       // one component
    YCbCrToRgb, // three components, converted to R, G, B
    AsStored3,  // three components as stored (no colour conversion)
    YcckToCmyk, // four components, YCbCr of the inverted colours plus a fourth, converted
    AsStored4,  // four components as stored
};
// Decodes a JPEG of exactly width x height into its components, top row
// first, component bytes interleaved, chroma replicated rather than
// interpolated (no fancy upsampling) and with the accurate integer IDCT.
// Fails for another size, another component count or damaged data.
bool DecodeJpegComponents(const uint8_t* data, size_t size, JpegComponents mode, int width,
                          int height, std::vector<uint8_t>& out);
// Encodes at quality 0..100; with jfif a JFIF header segment follows the
// start marker. The quantisation tables come next, then the frame.
bool EncodeJpeg(const View24& pic, int quality, bool jfif, std::vector<uint8_t>& out);

} // namespace imaging
