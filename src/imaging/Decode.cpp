/*
 * Identifies a picture buffer by trying each format's header probe in turn, then decodes it by
 * dispatching on the format code the successful probe reports. GIF is recognised here by its own
 * small probe but has no decoder.
 */
#include "imaging/Decode.h"

#include "imaging/JpegFormat.h"
#include "imaging/PcxFormat.h"
#include "imaging/PngFormat.h"
#include "imaging/TiffFormat.h"

#include <cstring>

namespace imaging {

namespace {

bool ProbeGif(const uint8_t* d, size_t size, PictureFacts& facts) {
    if (size < 13 || std::memcmp(d, "GIF8", 4) != 0 || (d[4] != '7' && d[4] != '9') || d[5] != 'a')
        return false;
    const int w = Get16(d + 6), h = Get16(d + 8);
    if (!w || !h)
        return false;
    facts.code = d[4] == '7' ? 6 : 7;
    facts.width = w;
    facts.height = h;
    // Depth comes from the low three bits of the logical screen's packed field, so 7 gives 8 bits.
    facts.bits = (d[10] & 7) + 1;
    return true;
}

} // namespace

bool IdentifyPicture(const uint8_t* data, size_t size, PictureFacts& facts) {
    if (size < 4)
        return false;
    // Probes run in this order, and the first one that succeeds decides the format.
    return ProbeBmp(data, size, facts) || ProbeJpeg(data, size, facts) ||
           ProbePng(data, size, facts) || ProbeTiff(data, size, facts) ||
           ProbeGif(data, size, facts) || ProbePcx(data, size, facts);
}

bool DecodePicture(const uint8_t* data, size_t size, Picture& out) {
    PictureFacts facts;
    if (!IdentifyPicture(data, size, facts))
        return false;
    switch (facts.code) {
    case 1:
    case 2:
    case 3:
        return DecodeBmp(data, size, out);
    case 4:
    case 5:
        return DecodeJpeg(data, size, out);
    case 15:
        return DecodePng(data, size, out);
    case 19:
        return DecodePcx(data, size, out);
    default:
        // GIF codes 6 and 7 land here and fail.
        if (facts.code >= 8 && facts.code <= 14)
            return DecodeTiff(data, size, out);
        return false;
    }
}

} // namespace imaging
