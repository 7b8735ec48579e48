// libFuzzer target over the imaging library's decoders of untrusted files
// (BMP, packed DIB, PCX, PNG, JPEG also at one eighth, TIFF) and the
// polygon selection.
#include "imaging/BmpFormat.h"
#include "imaging/JpegFormat.h"
#include "imaging/PcxFormat.h"
#include "imaging/PngFormat.h"
#include "imaging/TiffFormat.h"
#include "imaging/Transform.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    imaging::Picture p, q;
    imaging::PictureFacts f;
    imaging::ProbeBmp(d, n, f);
    if (imaging::DecodeBmp(d, n, p))
        imaging::ConvertTo24(p, q);
    if (n > 14 && imaging::DecodePackedDib(d + 14, n - 14, p))
        imaging::ConvertTo24(p, q);
    imaging::DecodePcx(d, n, p);
    imaging::DecodePng(d, n, p);
    imaging::DecodeJpeg(d, n, p);
    // At one eighth (the thumbnail path's quick decode).
    std::vector<uint8_t> eighth;
    imaging::DecodeJpegTo(
        d, n,
        [&eighth](int w, int h) {
            eighth.assign(imaging::RowBytes(w, 24) * size_t(h), 0);
            return eighth.data();
        },
        1, 1);
    if (imaging::ProbeTiff(d, n, f))
        imaging::DecodeTiff(d, n, p);
    if (n >= 32) {
        int xy[8];
        std::memcpy(xy, d, sizeof xy);
        for (int& v : xy)
            v %= 100;
        int l, t, w, h;
        std::vector<uint8_t> mask;
        imaging::PolygonBox(xy, 4, 50, 40, l, t, w, h, mask);
    }
    return 0;
}
