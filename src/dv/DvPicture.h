// Picture work of the DV decoder layer: turning the decoder's planar YUV
// samples into a 24-bit bottom-up picture, and the interlace corrections.
//
// Pictures here are 24-bit, blue-green-red, rows bottom-up as in a packed
// device-independent bitmap, each row padded to a multiple of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dv {

// Bytes of one bottom-up 24-bit row of the given width.
inline std::size_t RowBytes(int width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
}

// One planar YUV picture as the decoder gives it: full-size luma, chroma
// planes reduced by 2^chromaShiftX across and 2^chromaShiftY down (4:1:1 is
// 2/0, 4:2:0 is 1/1).
struct YuvPlanes {
    const std::uint8_t* Y;
    const std::uint8_t* Cb;
    const std::uint8_t* Cr;
    int StrideY;
    int StrideCb;
    int StrideCr;
    int ChromaShiftX;
    int ChromaShiftY;
};

// Studio-range ITU-R BT.601 (luma 16..235, chroma 16..240 about 128) to
// 8-bit blue, green and red, in 16.16 fixed point with rounding. Each chroma
// sample serves the luma samples it covers (no interpolation), the way the
// DV sampling grid sites it at the left of its group.
// Processors with SSSE3 take a vector path; it gives exactly the bytes of
// the portable path.
void YuvToBgr(const YuvPlanes& in, int width, int height, std::uint8_t* out);

// The same conversion by lookup tables, one pixel at a time: the path for
// processors without SSSE3.
void YuvToBgrPortable(const YuvPlanes& in, int width, int height, std::uint8_t* out);

// One pixel of the same conversion, for checks.
void YuvPixelToBgr(int y, int cb, int cr, std::uint8_t bgr[3]);

// Correction codes of the decoder's parameter record.
enum Correction { CorrectionNone = 0, CorrectionField = 1, CorrectionMovement = 3 };

// Field correction: the picture is rebuilt from its first field (the lines
// 0, 2, 4, ... counted from the top). Every line of the second field is
// replaced by the mean of the first-field lines above and below it (the
// bottom line copies the one above). A still taken from a moving picture
// then shows no combing, at the cost of half the vertical detail everywhere.
void CorrectField(std::uint8_t* pic, int width, int height);

// Movement correction: like the field correction, but a second-field pixel
// is replaced only where it plainly moved against the first field: where its
// brightness lies outside the range of the first-field pixels above and below
// it by more than MovementThreshold on both sides (the product of the two
// differences exceeds the threshold squared), which is what combing looks
// like. Still parts keep their full vertical detail.
void CorrectMovement(std::uint8_t* pic, int width, int height);
constexpr int MovementThreshold = 20;

// Applies the correction of the given code; codes other than 1 and 3 leave
// the picture as it is.
void ApplyCorrection(int code, std::uint8_t* pic, int width, int height);

} // namespace dv
