// Resampling, cutting, quarter turns and pasting of 24-bit pictures. Pure code.
#pragma once

#include "imaging/Picture.h"

#include <functional>
#include <vector>

namespace imaging {

// Runs fn(first row, end row) over parts of 0..rows, on a few threads when
// the work (about one unit a pixel) is large.
void ParallelRows(int rows, int64_t work, const std::function<void(int, int)>& fn);

// Resamples src into dst (any sizes of at least one pixel): area averaging
// along a side that shrinks, bilinear interpolation (pixel centres aligned,
// edges held) along a side that grows, a plain copy along a side that keeps
// its size. A picture of one colour stays exactly that colour.
void Resample(const View24& src, const MutView24& dst);

// Nearest-neighbour resampling of a one-byte-per-pixel mask (rows top-down).
std::vector<uint8_t> ResampleMask(const std::vector<uint8_t>& mask, int width, int height,
                                  int newWidth, int newHeight);

// Turns by quarter turns counterclockwise (0..3); out gets the turned size.
bool TurnQuarters(const View24& src, int quarters, Picture& out);
std::vector<uint8_t> TurnMaskQuarters(const std::vector<uint8_t>& mask, int width, int height,
                                      int quarters);

// Lays pic on canvas with its top-left corner at (left, top), clipped to the
// canvas. Pixels whose mask byte (rows top-down, optional) is 0 are skipped,
// and so are pixels of the key colour (0x00RRGGBB, optional).
void Paste(const MutView24& canvas, const View24& pic, const uint8_t* mask, int left, int top,
           const uint32_t* key);

// Selects the pixels whose centres lie inside the polygon: the bounding box
// of those pixels (false when there is none) and, when not every pixel of the
// box is inside, a mask of the box (rows top-down).
bool PolygonBox(const int* xy, int count, int width, int height, int& left, int& top, int& boxWidth,
                int& boxHeight, std::vector<uint8_t>& mask);

} // namespace imaging
