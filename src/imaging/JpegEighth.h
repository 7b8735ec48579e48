// A JPEG at one eighth of its size without decoding its full coefficients.
//
// At that scale libjpeg-turbo keeps only the DC term of a block (one pixel a
// block), except for a component stored at half resolution, which it
// rebuilds from a 2 x 2 inverse DCT of a few low terms; everything else in
// the entropy-coded data is decoded only to be thrown away. This decoder
// walks the same data, skips the unneeded terms several codes at a time and
// computes the kept pixels as libjpeg-turbo does. Asked to, it takes such a
// half-resolution component from its DC terms too (each repeated over 2 x 2
// pixels): quicker again, and the same picture once reduced further.
#pragma once

#include "imaging/JpegFormat.h"

struct jpeg_decompress_struct;

namespace imaging {

// How components stored at half resolution are rebuilt.
enum class EighthChroma {
    AsLibjpeg,   // byte for byte libjpeg-turbo's 1/8 scaled decode
    FromDcTerms, // from the DC terms alone
};

enum class EighthResult {
    Done,         // the target holds the picture
    NotTaken,     // not a file this decoder takes, or its data does not decode
                  // cleanly; the target was not called
    TargetFailed, // the target gave no memory
};

// c: libjpeg's state after jpeg_read_header and jpeg_calc_output_dimensions
// at scale 1/8 (its headers, tables and scaled sizes are read, nothing
// else); scan: the entropy-coded data that follows the first scan header, up
// to the end of the file. Takes single-scan Huffman JPEGs of 8-bit samples,
// grey or YCbCr, with the output as 24-bit BGR rows, bottom row first,
// RowBytes(width, 24) apart (padding not written).
EighthResult DecodeJpegEighth(const jpeg_decompress_struct& c, const uint8_t* scan, size_t scanSize,
                              const PixelTarget& target, EighthChroma chroma);

} // namespace imaging
