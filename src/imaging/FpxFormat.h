// FlashPix pictures: the full-resolution level of the first image object,
// read from the streams of the compound file. Pure code over buffers: the
// compound file itself is opened by the caller, which hands the streams over
// through an FpxSource.
#pragma once

#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

// The streams of one FlashPix file, by path inside it ("Data Object Store
// 000001/Resolution 0003/Subimage 0000 Data"; property-set streams with their
// leading \005 character).
class FpxSource {
public:
    virtual ~FpxSource() = default;
    // The whole stream; false when it is missing, unreadable or longer than
    // limit bytes.
    virtual bool ReadStream(const std::string& path, size_t limit, std::vector<uint8_t>& out) = 0;
};

// Format codes by the colour space of the full-resolution level.
constexpr int kFpxCodeRgb = 16;        // NIF RGB, with or without alpha
constexpr int kFpxCodePhotoYcc = 17;   // PhotoYCC, with or without alpha
constexpr int kFpxCodeMonochrome = 18; // monochrome, with or without alpha

// The 8-byte signature of a compound file.
bool IsCompoundFile(const uint8_t* data, size_t size);

// Reads the image description and the full-resolution level's tile table
// and checks them against each other and the size limits.
bool ProbeFpx(FpxSource& source, PictureFacts& facts);
// Decodes the full-resolution level to 24 bits; alpha is laid on white.
bool DecodeFpx(FpxSource& source, Picture& out);

} // namespace imaging
