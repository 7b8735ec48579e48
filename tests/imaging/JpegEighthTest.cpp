// The one-eighth JPEG decoder against libjpeg-turbo's own 1/8 scaled decode
// of the same files, made here by libjpeg-turbo's encoder in every sampling
// it writes, with and without restart markers, at low and high qualities.
#include "imaging/JpegEighth.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

using namespace imaging;
using namespace imgtest;

namespace {

// Describes one file for libjpeg-turbo's encoder to write. The h and v arrays give the horizontal
// and vertical sampling factors of each component in order, for example {2,1,1}/{2,1,1} for 4:2:0.
struct Encoding {
    const char* name;
    int width, height;
    int components; // 1 grey, 3 colour
    int h[3], v[3]; // sampling factors
    int quality;
    bool optimize;        // Huffman tables made for the picture
    int restart;          // MCUs between restart markers
    bool noisy;           // noise rather than a smooth photo-like picture
    J_COLOR_SPACE stored; // JCS_UNKNOWN: the default for the components
    // Sequential is the default, so the aggregate rows in kTaken, which stop before this field,
    // are all sequential Huffman files.
    enum Kind { Sequential, Progressive, Arithmetic, ScanPerComponent } kind = Sequential;
};

// The noise seed depends only on the size, so the same Encoding always yields the same bytes.
Rgb Content(int w, int h, bool noisy) {
    if (noisy)
        return Noise(w, h, unsigned(w * 31 + h));
    Rgb pic{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = pic.At(x, y);
            // Red ramps from 0 at the left edge to 255 at the right. The guard keeps
            // one-pixel-wide pictures from dividing by zero.
            p[0] = uint8_t((x * 255) / (w > 1 ? w - 1 : 1));
            // Green alternates between two levels in 13 x 9 tiles, with a small (x·y) mod 7
            // ripple, which gives the picture sharp edges and fine detail.
            p[1] = uint8_t(128 + 100 * ((x / 13 + y / 9) % 2) - 50 + (x * y) % 7);
            // Blue ramps down the picture, and columns whose x has the 16 bit set get a fixed XOR
            // on top.
            p[2] = uint8_t((y * 255) / (h > 1 ? h - 1 : 1) ^ (x & 16 ? 0x30 : 0));
        }
    return pic;
}

// Compresses Content with libjpeg-turbo into memory. Any libjpeg error goes through the standard
// error handler.
std::vector<uint8_t> Encode(const Encoding& e) {
    const Rgb pic = Content(e.width, e.height, e.noisy);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(e.width);
    c.image_height = JDIMENSION(e.height);
    // Grey files take one input channel and colour files take RGB; jpeg_set_defaults then picks
    // the stored colour space from these.
    c.input_components = e.components == 1 ? 1 : 3;
    c.in_color_space = e.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    if (e.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&c, e.stored);
    // The third argument forces baseline only from quality 10 up. At quality 1, quantisation
    // values above 255 may stay, which gives the 16-bit tables that "q1_16bit_tables" names.
    jpeg_set_quality(&c, e.quality, e.quality >= 10);
    c.optimize_coding = e.optimize;
    c.restart_interval = unsigned(e.restart);
    c.arith_code = e.kind == Encoding::Arithmetic;
    // Sampling factors are set after jpeg_set_defaults, which would otherwise overwrite them.
    for (int i = 0; i < c.num_components && i < 3; ++i) {
        c.comp_info[i].h_samp_factor = e.h[i];
        c.comp_info[i].v_samp_factor = e.v[i];
    }
    // libjpeg keeps only a pointer to the scan list and reads it during compression, so the list
    // must outlive this setup; being static, it does.
    static jpeg_scan_info perComponent[3];
    if (e.kind == Encoding::Progressive) {
        jpeg_simple_progression(&c);
    } else if (e.kind == Encoding::ScanPerComponent) {
        for (int i = 0; i < 3; ++i)
            perComponent[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
        c.scan_info = perComponent;
        c.num_scans = 3;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(e.width) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        if (e.components == 1)
            for (int x = 0; x < e.width; ++x)
                row[x] = pic.At(x, y)[1];
        else
            std::memcpy(row.data(), pic.At(0, y), row.size());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // jpeg_mem_dest allocated the output with malloc, so it is copied out and then freed with
    // free.
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

// mgr must stay the first member: libjpeg only holds a pointer to mgr, and Fail casts that pointer
// back to Failing to reach jump.
struct Failing {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void Fail(j_common_ptr c) {
    // Jumps back to the setjmp in AtOneEighth, in place of the default handler, which exits the
    // process.
    longjmp(reinterpret_cast<Failing*>(c->err)->jump, 1);
}
// Drops every warning and trace message, so damaged data does not print anything.
void Quiet(j_common_ptr, int) {}

// A 24-bit bottom-up picture.
struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
};

// Reads the headers with the output set to BGR at 1/8, then runs step on
// libjpeg's state; false when libjpeg gives up on the data (its warnings
// about damaged data are let pass, as the image loader does).
template <class Step> bool AtOneEighth(const std::vector<uint8_t>& data, Step step) {
    jpeg_decompress_struct c;
    Failing err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = Fail;
    err.mgr.emit_message = Quiet;
    // setjmp returns nonzero only after Fail's longjmp. The struct is then destroyed and the data
    // counts as refused.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&c, TRUE);
    // BGR output into bottom-up rows gives the same byte layout as a 24-bit DIB.
    c.out_color_space = JCS_EXT_BGR;
    c.scale_num = 1;
    c.scale_denom = 8;
    // The scaled output size and libjpeg's scaling choices must be known before step runs. For
    // example, 1283 x 962 becomes 161 x 121, because libjpeg rounds up.
    jpeg_calc_output_dimensions(&c);
    step(c);
    jpeg_destroy_decompress(&c);
    return true;
}

// libjpeg-turbo's own decode at 1/8.
Decoded Libjpeg(const std::vector<uint8_t>& data) {
    Decoded d;
    d.ok = AtOneEighth(data, [&d](jpeg_decompress_struct& c) {
        jpeg_start_decompress(&c);
        d.width = int(c.output_width);
        d.height = int(c.output_height);
        const size_t stride = RowBytes(d.width, 24);
        d.bits.assign(stride * d.height, 0);
        while (c.output_scanline < c.output_height) {
            // Scanline 0 goes to the last row of bits, so the result is bottom-up.
            JSAMPROW r = d.bits.data() + (d.height - 1 - c.output_scanline) * stride;
            jpeg_read_scanlines(&c, &r, 1);
        }
        jpeg_finish_decompress(&c);
    });
    return d;
}

// Hands the decoder libjpeg's state just after the headers, along with the unread part of the
// source buffer. The target callback sizes and zeroes bits and returns where to write, so bits
// stays empty unless the decoder asked for a target.
Decoded Ours(const std::vector<uint8_t>& data, EighthChroma chroma, EighthResult& result) {
    Decoded d;
    result = EighthResult::NotTaken;
    AtOneEighth(data, [&](jpeg_decompress_struct& c) {
        result = DecodeJpegEighth(
            c, c.src->next_input_byte, c.src->bytes_in_buffer,
            [&d](int w, int h) {
                d.width = w;
                d.height = h;
                d.bits.assign(RowBytes(w, 24) * h, 0);
                return d.bits.data();
            },
            chroma);
    });
    // Any result other than Done, including a refusal inside AtOneEighth, leaves ok false.
    d.ok = result == EighthResult::Done;
    return d;
}

Rgb AsRgb(const Decoded& d) {
    // Reverses the bottom-up BGR layout into top-down RGB so that Psnr and Reduce4 can work on it.
    Rgb pic{d.width, d.height, std::vector<uint8_t>(size_t(d.width) * d.height * 3)};
    const size_t stride = RowBytes(d.width, 24);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* s = d.bits.data() + (d.height - 1 - y) * stride + 3 * x;
            uint8_t* p = pic.At(x, y);
            p[0] = s[2], p[1] = s[1], p[2] = s[0];
        }
    return pic;
}

// The means of each 4 x 4 block.
Rgb Reduce4(const Rgb& pic) {
    // Trailing columns and rows that do not fill a whole block are dropped; for example, a width
    // of 10 gives 2.
    Rgb out{pic.width / 4, pic.height / 4, {}};
    out.px.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += pic.At(4 * x + dx, 4 * y + dy)[c];
                // Adding 8 before dividing by 16 rounds to the nearest value instead of down.
                out.At(x, y)[c] = uint8_t((sum + 8) / 16);
            }
    return out;
}

// Each row gives name, size, component count, h and v sampling, quality, optimised tables, restart
// interval, noise and stored colour space. The rows cover grey, 4:4:4, 4:2:2, 4:2:0, 4:4:0, 4:1:1
// and unusual mixed factors.
const Encoding kTaken[] = {
    {"grey", 97, 61, 1, {1}, {1}, 75, false, 0, false, JCS_UNKNOWN},
    {"grey_2x2_restart", 250, 130, 1, {2}, {2}, 90, true, 2, true, JCS_UNKNOWN},
    {"s444_restart3", 200, 150, 3, {1, 1, 1}, {1, 1, 1}, 90, false, 3, false, JCS_UNKNOWN},
    {"s422_optimized", 333, 127, 3, {2, 1, 1}, {1, 1, 1}, 50, true, 0, false, JCS_UNKNOWN},
    {"s420_noise_restart1", 640, 480, 3, {2, 1, 1}, {2, 1, 1}, 95, false, 1, true, JCS_UNKNOWN},
    {"s420_photo", 1283, 962, 3, {2, 1, 1}, {2, 1, 1}, 85, false, 0, false, JCS_UNKNOWN},
    {"s420_one_pixel", 1, 1, 3, {2, 1, 1}, {2, 1, 1}, 75, false, 0, false, JCS_UNKNOWN},
    {"s440_q100", 129, 257, 3, {1, 1, 1}, {2, 1, 1}, 100, false, 0, true, JCS_UNKNOWN},
    {"s411_restart7", 260, 70, 3, {4, 1, 1}, {1, 1, 1}, 80, true, 7, true, JCS_UNKNOWN},
    {"mixed_y22_cb11_cr21", 301, 203, 3, {2, 1, 2}, {2, 1, 1}, 70, false, 5, true, JCS_UNKNOWN},
    {"y32", 155, 99, 3, {3, 1, 1}, {2, 1, 1}, 60, false, 0, false, JCS_UNKNOWN},
    {"q1_16bit_tables", 240, 160, 3, {2, 1, 1}, {2, 1, 1}, 1, false, 0, true, JCS_UNKNOWN},
};

// True when libjpeg-turbo rebuilds some component with its 2 x 2 inverse
// DCT at 1/8 (a component at half the resolution of the largest across and
// down).
bool HasHalfResolutionComponent(const Encoding& e) {
    if (e.components != 3)
        return false;
    // mh and mv are the largest horizontal and vertical factors.
    const int mh = std::max({e.h[0], e.h[1], e.h[2]}), mv = std::max({e.v[0], e.v[1], e.v[2]});
    // A component qualifies when both largest factors are divisible by twice its own. For 4:2:0
    // (mh = mv = 2), Cb with 1 x 1 gives 2 % 2 == 0 on both axes, so the result is true. For 4:2:2
    // (mv = 1), 1 % 2 is not 0, so no component qualifies, and the same holds for 4:1:1.
    for (int i = 0; i < 3; ++i)
        if (mh % (e.h[i] * 2) == 0 && mv % (e.v[i] * 2) == 0)
            return true;
    return false;
}

} // namespace

class JpegEighthTaken : public ::testing::TestWithParam<Encoding> {};

TEST_P(JpegEighthTaken, GivesLibjpegsEighthByteForByte) {
    const Encoding& e = GetParam();
    const std::vector<uint8_t> data = Encode(e);
    // libjpeg's own 1/8 decode of the same bytes is the expected result.
    const Decoded want = Libjpeg(data);
    ASSERT_TRUE(want.ok);
    EighthResult r;
    // With AsLibjpeg the output must match libjpeg's byte for byte, including sizes.
    const Decoded got = Ours(data, EighthChroma::AsLibjpeg, r);
    ASSERT_EQ(r, EighthResult::Done);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_EQ(got.bits, want.bits);

    // From the DC terms alone: the same where no component is at half
    // resolution, close where one is.
    const Decoded dc = Ours(data, EighthChroma::FromDcTerms, r);
    ASSERT_EQ(r, EighthResult::Done);
    if (!HasHalfResolutionComponent(e)) {
        EXPECT_EQ(dc.bits, want.bits);
    } else if (!e.noisy && e.quality > 1 && got.width >= 4 && got.height >= 4) {
        // Reduced further, as a thumbnail is, the two agree closely.
        const double psnr = Psnr(Reduce4(AsRgb(dc)), Reduce4(AsRgb(want)));
        std::printf("%s: DC-term chroma, reduced 4 x 4: %.1f dB against libjpeg's 1/8\n", e.name,
                    psnr);
        // After both results are averaged over 4 x 4 blocks, the DC-term output must stay within
        // 40 dB of libjpeg's.
        EXPECT_GE(psnr, 40.0);
    }
}

// Each test is named after its Encoding's name field.
INSTANTIATE_TEST_SUITE_P(Encodings, JpegEighthTaken, ::testing::ValuesIn(kTaken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEighth, LeavesOtherKindsToLibjpeg) {
    const struct {
        const char* name;
        Encoding::Kind kind;
        J_COLOR_SPACE stored;
    } others[] = {
        {"progressive", Encoding::Progressive, JCS_UNKNOWN},
        {"arithmetic", Encoding::Arithmetic, JCS_UNKNOWN},
        {"scan_per_component", Encoding::ScanPerComponent, JCS_UNKNOWN},
        {"rgb", Encoding::Sequential, JCS_RGB},
    };
    for (const auto& o : others) {
        // All four files are 64 x 48 4:2:0 at quality 75 and differ only in kind or stored colour
        // space.
        Encoding e{o.name, 64, 48, 3, {2, 1, 1}, {2, 1, 1}, 75, false, 0, false, o.stored};
        e.kind = o.kind;
        const std::vector<uint8_t> data = Encode(e);
        ASSERT_TRUE(Libjpeg(data).ok) << e.name;
        EighthResult r;
        const Decoded got = Ours(data, EighthChroma::AsLibjpeg, r);
        EXPECT_EQ(r, EighthResult::NotTaken) << e.name;
        // A refusal must happen before the target callback runs; otherwise bits would be
        // non-empty.
        EXPECT_TRUE(got.bits.empty()) << e.name << ": the target was called";
    }
}

// Cut and damaged scans: the decoder either refuses them (libjpeg then
// decodes them as it does) or decodes them exactly as libjpeg does, where
// both keep only DC terms; it never reads outside the data. (Where libjpeg
// runs its 2 x 2 inverse DCT, damaged terms can overflow its 32-bit sums,
// which this decoder does not copy: there only refusal or success counts.)
TEST(JpegEighth, CutOrDamagedDataIsRefusedOrDecodedAsLibjpegDoes) {
    // Picks the 4:4:4, 4:2:2 and 4:1:1 encodings, where only DC terms are used, and the two 4:2:0
    // ones, where a half-resolution component makes only the result kind count.
    for (const Encoding& e : {kTaken[2], kTaken[3], kTaken[8], kTaken[4], kTaken[5]}) {
        const bool dcOnly = !HasHalfResolutionComponent(e);
        const std::vector<uint8_t> good = Encode(e);
        std::vector<std::vector<uint8_t>> variants;
        // Sixteen truncations cut the file at 1/17, 2/17 and so on up to 16/17 of its length.
        for (int i = 1; i <= 16; ++i)
            variants.emplace_back(good.begin(), good.begin() + good.size() * i / 17);
        unsigned rng = 99;
        for (int i = 0; i < 150; ++i) {
            std::vector<uint8_t> bad = good;
            rng = rng * 1103515245u + 12345u;
            // Each change lands at an offset from 700 up to size − 3, so the last two bytes are
            // never touched.
            const size_t at = 700 + (rng >> 8) % (bad.size() - 702);
            rng = rng * 1103515245u + 12345u;
            // Every fifth variant writes 0xFF, the JPEG marker prefix; the others write a
            // pseudo-random byte.
            bad[at] = i % 5 == 0 ? 0xFF : static_cast<uint8_t>(rng >> 16);
            variants.push_back(std::move(bad));
        }
        int decoded = 0;
        for (const auto& v : variants) {
            for (const EighthChroma chroma : {EighthChroma::AsLibjpeg, EighthChroma::FromDcTerms}) {
                EighthResult r;
                const Decoded got = Ours(v, chroma, r);
                // Damaged input may be refused or decoded, but it must not make the target fail.
                ASSERT_NE(r, EighthResult::TargetFailed);
                // Output is compared only for decodes that finished with Done and only where the
                // file has no half-resolution component.
                if (r != EighthResult::Done || !dcOnly)
                    continue;
                ++decoded;
                const Decoded want = Libjpeg(v);
                ASSERT_TRUE(want.ok) << e.name;
                // Where a damaged file is decoded, libjpeg must also decode it, and the bytes must
                // be the same.
                ASSERT_EQ(got.bits, want.bits) << e.name << " variant " << decoded;
            }
        }
        if (dcOnly)
            std::printf("%s: %d of %zu decodes of damaged variants taken, as libjpeg's\n", e.name,
                        decoded, 2 * variants.size());
    }
}
