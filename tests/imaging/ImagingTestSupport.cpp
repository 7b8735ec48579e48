/*
 * Converts between the library's pictures, Windows global-memory DIB handles and a plain top-down
 * red-green-blue layout, and measures how far two such pictures differ. Pixels decodes a handle's
 * packed DIB and passes it to FromPicture, which converts to 24 bits and turns each stored
 * blue-green-red triple into red-green-blue. MakeHandle does the reverse and also flips the rows
 * to bottom-up. Reference and Bytes load fixture files from the media folder, and Noise, MaxDiff
 * and Psnr build and compare test pictures.
 */
#include "ImagingTestSupport.h"

#include "TestSupport.h"
#include "imaging/BmpFormat.h"
#include "imaging/Picture.h"

#include <cmath>
#include <cstring>

namespace imgtest {

std::string Fixture(const std::string& name) {
    return testsupport::MediaPath("imaging\\" + name);
}

std::string SavedFolder() {
    const std::string dir = testsupport::MediaPath("imaging-saved");
    // The result of CreateDirectoryA is ignored, so the path is returned whether the folder
    // already existed, was just made or could not be made.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::string s;
    if (!testsupport::ReadFileBytes(path, s))
        return {};
    return std::vector<uint8_t>(s.begin(), s.end());
}

Rgb Reference(const std::string& name, int width, int height) {
    Rgb r;
    r.px = Bytes(Fixture(name + ".rgb"));
    // A file that could not be read, or whose length does not match the size, gives an empty
    // picture of size 0 x 0. For example, 4 x 2 needs exactly 24 bytes.
    if (r.px.size() == size_t(width) * height * 3) {
        r.width = width;
        r.height = height;
    } else {
        r.px.clear();
    }
    return r;
}

Rgb FromPicture(const imaging::Picture& in) {
    Rgb r;
    imaging::Picture pic24;
    if (!imaging::ConvertTo24(in, pic24))
        return r;
    r.width = pic24.width;
    r.height = pic24.height;
    r.px.resize(size_t(r.width) * r.height * 3);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const uint8_t* s = pic24.Row(y) + 3 * x;
            uint8_t* d = r.At(x, y);
            // The 24-bit rows hold blue, green, red, so the bytes are reversed to get red, green,
            // blue.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return r;
}

Rgb Pixels(HGLOBAL image) {
    if (!image)
        return {};
    const size_t size = GlobalSize(image);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(image));
    imaging::Picture pic;
    // The handle is unlocked only when the lock succeeded, and then whether or not decoding
    // worked.
    const bool ok = p && imaging::DecodePackedDib(p, size, pic);
    if (p)
        GlobalUnlock(image);
    return ok ? FromPicture(pic) : Rgb{};
}

std::string ParamName(std::string text) {
    for (char& c : text)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

HGLOBAL MakeHandle(const Rgb& pic) {
    const size_t stride = imaging::RowBytes(pic.width, 24);
    // The buffer is the header plus height rows padded to the stride. GMEM_ZEROINIT leaves the
    // padding bytes at the end of each row zero.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * pic.height);
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    imaging::WriteDibHeader24(pic.width, pic.height, p);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            // DIB rows run bottom-up: picture row 0 is written as the last stored row, 40 bytes
            // past the header start.
            uint8_t* d = p + 40 + size_t(pic.height - 1 - y) * stride + 3 * x;
            const uint8_t* s = pic.At(x, y);
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    GlobalUnlock(h);
    return h;
}

Rgb Noise(int width, int height, unsigned state) {
    Rgb r;
    r.width = width;
    r.height = height;
    r.px.resize(size_t(width) * height * 3);
    for (uint8_t& b : r.px) {
        // This is a linear congruential step, and each byte takes bits from 16 upward of the new
        // state. The same width, height and state therefore always give the same picture.
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    return r;
}

int MaxDiff(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.px.size() != b.px.size())
        return -1;
    int m = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        m = std::max(m, std::abs(int(a.px[i]) - int(b.px[i])));
    return m;
}

double Psnr(const Rgb& a, const Rgb& b) {
    // Pictures of different sizes give 0 rather than a ratio.
    if (MaxDiff(a, b) < 0)
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.px.size(); ++i) {
        const double d = double(a.px[i]) - double(b.px[i]);
        se += d * d;
    }
    if (se == 0)
        return 1000;
    // The result is 10·log10(255² · n / SE), that is, 255² over the mean squared error. For
    // example, with 4 bytes and one of them off by 2, SE is 4 and the result is 10·log10(65025) ≈
    // 48.1 dB.
    return 10 * std::log10(255.0 * 255.0 * double(a.px.size()) / se);
}

} // namespace imgtest
