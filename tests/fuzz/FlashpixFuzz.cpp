// libFuzzer target over the FlashPix reader's byte-level core. The input is
// the three streams the reader asks for, each as a 32-bit little-endian
// length and its bytes, in this order: the image contents property set, the
// full-resolution subimage header and its data (a stream left out is
// missing). tests/fuzz/fpx-corpus makes inputs of this form from real
// FlashPix files.
#include "imaging/FpxFormat.h"

#include <string>

namespace {

class FuzzSource : public imaging::FpxSource {
public:
    FuzzSource(const uint8_t* d, size_t n) {
        for (int i = 0; i < 3 && n >= 4; ++i) {
            const size_t len = imaging::Get32(d);
            d += 4;
            n -= 4;
            if (len > n)
                break;
            streams_[i].assign(d, d + len);
            present_[i] = true;
            d += len;
            n -= len;
        }
    }
    bool ReadStream(const std::string& path, size_t limit, std::vector<uint8_t>& out) override {
        const int i = path.ends_with("Image Contents") ? 0 : path.ends_with("Header") ? 1 : 2;
        if (!present_[i] || streams_[i].size() > limit)
            return false;
        out = streams_[i];
        return true;
    }

private:
    std::vector<uint8_t> streams_[3];
    bool present_[3] = {false, false, false};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    FuzzSource source(d, n);
    imaging::PictureFacts facts;
    imaging::ProbeFpx(source, facts);
    imaging::Picture pic;
    imaging::DecodeFpx(source, pic);
    return 0;
}
