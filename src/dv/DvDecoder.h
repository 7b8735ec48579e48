// The DV decoder layer: turns one standard DV frame (525 or 625 lines,
// 25 Mbit/s, 10 or 12 DIF sequences of 12,000 bytes) into a 720-pixel-wide
// 24-bit bottom-up picture.
//
// Use: DvOpen for the line system, DvImageSize for the picture's byte size,
// DvDecode once per frame, DvClose.
#pragma once

#include <cstdint>

namespace dv {

struct DvDecoder;
using DvHandle = DvDecoder*;

// The decoder's parameter record: eleven 32-bit fields in this order.
struct DvParams {
    std::int32_t Width = 720;
    std::int32_t Height = 480;
    std::int32_t Reserved1 = 1;
    std::int32_t BitsPerPixel = 24;
    std::int32_t Reserved2 = 1;
    std::int32_t Reserved3 = 1;
    std::int32_t Reserved4 = 0;
    std::int32_t Reserved5 = 0;
    std::int32_t Correction = 0; // 0 none, 1 field, 3 movement (see DvPicture.h)
    std::int32_t Reserved6 = 0;
    std::int32_t Reserved7 = 2;
};
static_assert(sizeof(DvParams) == 44);

// Frame sizes of the two line systems.
constexpr std::uint32_t DvFrameSize525 = 120000;
constexpr std::uint32_t DvFrameSize625 = 144000;
constexpr int DvWidth = 720;

// Results of DvDecode.
enum DvStatus : std::int16_t {
    DvOk = 0,
    DvBadArgument = 1,  // null pointer, wrong frame size, size or depth not supported
    DvNotDvData = 2,    // the frame's blocks are not the video blocks of a DV frame
    DvDecodeFailed = 3, // the decoder refused the frame or gave a picture of another kind
    DvNoMemory = 4,
};

// A decoder for 625-line frames (pal != 0) or 525-line frames; null when no
// decoder could be made.
DvHandle DvOpen(int pal);

// Byte size of a 24-bit bottom-up picture of width x height (rows padded to
// four bytes), 0 for sizes out of range.
std::uint32_t DvImageSize(int width, int height);

// Decodes the frame (frameSize bytes: 120,000 or 144,000 as the decoder was
// opened) into pixels, which must hold DvImageSize(720, height) bytes, and
// stores that byte size in *byteSize. The header block of each DIF sequence
// may be empty (DV still files leave it out); the decoder puts back the one
// the line system implies. On any result but DvOk the pixels are not a
// picture and must not be used.
DvStatus DvDecode(DvHandle h, const std::uint8_t* frame, std::uint32_t frameSize,
                  std::uint8_t* pixels, std::uint32_t* byteSize, const DvParams* params);

void DvClose(DvHandle h);

} // namespace dv
