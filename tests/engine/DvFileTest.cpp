// DV still files: real frames made by ffmpeg, written as DV still files and
// converted to square-pixel bitmaps; time code and 16:9 flag; the rebuild of
// received DV data into a standard frame.
#include "dv/DvDecoder.h"
#include "engine/Dv_file.h"
#include "engine/Imgdata.h"

#include "../dv/BmpCompare.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using bmptest::ReadAll;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes LoadFrame(const std::string& name) {
    std::string bytes;
    // A failed read records a failure and gives an empty frame.
    EXPECT_TRUE(ReadFileBytes(MediaPath(name + ".dv"), bytes)) << name;
    return Bytes(bytes.begin(), bytes.end());
}

// A DV still file of the frame in the temporary folder.
std::string MakeStill(const TempDir& dir, const Bytes& frame, const std::string& name) {
    const std::string path = dir / (name + ".dvf");
    // A 144000-byte frame is written as 12 sequences of 12000 bytes; any other size is written as
    // 10.
    EXPECT_TRUE(WriteDvStill(path, frame.data(), frame.size(), frame.size() == 144000 ? 12 : 10));
    return path;
}

bool Exists(const std::string& path) {
    // A file counts as present when it can be read.
    std::string bytes;
    return ReadFileBytes(path, bytes);
}

struct StillCase {
    const char* Name;
    int Width, Height;
    const char* TimeCode;
    bool Wide;
};

// The widths are 720 resampled to square pixels: 640 and 848 for 480 lines, and 768 and 1024 for
// 576 lines.
const StillCase kStills[] = {
    {"dv-ntsc-43", 640, 480, "01:02:03:29", false},
    {"dv-ntsc-169", 848, 480, "10:20:30:15", true},
    {"dv-pal-43", 768, 576, "01:02:03:24", false},
    {"dv-pal-169", 1024, 576, "23:59:59:24", true},
};

class Still : public ::testing::TestWithParam<StillCase> {};

} // namespace

TEST(DvfHeader, IsTheFixedHeaderOfEachKind) {
    // Bytes 12–15 and 16–19 are big-endian sizes. 0x0001D1C0 = 119232 = 32 + 10 × 11920 (the
    // file), and 0x0001D1A0 = 119200 (the DV data). The sixth-sequence form uses 12 sequences:
    // 143072 and 143040.
    const std::uint8_t sd5[32] = {'D', 'V',  'F',  ' ',  '1',  '.',  '0',  '0',  'S',  'D', '5',
                                  0,   0x00, 0x01, 0xD1, 0xC0, 0x00, 0x01, 0xD1, 0xA0, 0,   0,
                                  0,   32,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t sd6[32] = {'D', 'V',  'F',  ' ',  '1',  '.',  '0',  '0',  'S',  'D', '6',
                                  0,   0x00, 0x02, 0x2E, 0xE0, 0x00, 0x02, 0x2E, 0xC0, 0,   0,
                                  0,   32,   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t h[32];
    MakeDvfHeader(10, h);
    EXPECT_EQ(0, std::memcmp(h, sd5, 32)); // 119,232 and 119,200
    MakeDvfHeader(12, h);
    EXPECT_EQ(0, std::memcmp(h, sd6, 32)); // 143,072 and 143,040
}

TEST(DvfWriter, StoresEachSequenceWithoutItsHeaderBlock) {
    TempDir dir;
    const Bytes frame = LoadFrame("dv-pal-43");
    const std::string path = MakeStill(dir, frame, "pal");
    const std::string file = ReadAll(path);
    // Each 12000-byte sequence is stored without its first 80-byte block, so it takes 11920 bytes
    // after the 32-byte header: 32 + 12 × 11920 = 143072.
    ASSERT_EQ(file.size(), 143072u);
    for (int s = 0; s < 12; ++s)
        EXPECT_EQ(0,
                  std::memcmp(file.data() + 32 + s * 11920, frame.data() + s * 12000 + 80, 11920))
            << s;
    // 120000 bytes are fewer than 12 sequences need. The sequence count may only be 10 or 12, so
    // 11 is refused.
    EXPECT_FALSE(WriteDvStill(dir / "x.dvf", frame.data(), 120000, 12)); // frame too short
    EXPECT_FALSE(WriteDvStill(dir / "x.dvf", frame.data(), frame.size(), 11));
}

TEST_P(Still, ConvertsToSquarePixelsCloseToFfmpeg) {
    const StillCase& c = GetParam();
    TempDir dir;
    const std::string dvf = MakeStill(dir, LoadFrame(c.Name), c.Name);
    DV_FILE dv;
    ASSERT_TRUE(dv.ConvertToBmp(dvf, dir / "out.bmp", 0));
    EXPECT_EQ(dv.LastError(), cvOk);
    EXPECT_STREQ(dv.Info().TimeCode, c.TimeCode);
    EXPECT_EQ(dv.TimeCode(), c.TimeCode);
    EXPECT_EQ(dv.IsWide(), c.Wide);
    EXPECT_EQ(dv.Info().Sequences, c.Height == 576 ? 12 : 10);

    const std::string bmp = ReadAll(dir / "out.bmp");
    // The rows need no padding, because each width × 3 is a multiple of 4. The BMP is a 54-byte
    // header (14 file bytes and a 40-byte info header) followed by the pixels.
    const std::uint32_t image = c.Width * c.Height * 3;
    ASSERT_EQ(bmp.size(), image + 54);
    // The file size is at 2, the pixel offset at 10, the info-header size at 14 and the image size
    // at 34.
    EXPECT_EQ(bmptest::Le32(bmp, 2), image + 54);
    EXPECT_EQ(bmptest::Le32(bmp, 10), 54u);
    EXPECT_EQ(bmptest::Le32(bmp, 14), 40u);
    EXPECT_EQ(bmptest::Le32(bmp, 34), image);
    bmptest::Picture ours, ref;
    ASSERT_TRUE(bmptest::ParseBmp(bmp, ours));
    EXPECT_EQ(ours.Width, c.Width);
    EXPECT_EQ(ours.Height, c.Height);
    ASSERT_TRUE(bmptest::ParseBmp(ReadAll(MediaPath(std::string(c.Name) + "-square.bmp")), ref));
    ASSERT_EQ(ref.Width, c.Width);
    // The picture is compared with ffmpeg's square-pixel conversion of the same frame; 35 dB PSNR
    // or more passes.
    EXPECT_GE(bmptest::Psnr(ours, ref), 35.0);
}

TEST_P(Still, CorrectionsGiveThePictureOfTheSameSize) {
    const StillCase& c = GetParam();
    TempDir dir;
    const std::string dvf = MakeStill(dir, LoadFrame(c.Name), c.Name);
    DV_FILE dv;
    std::string plain;
    // Only correction 1 is compared with the plain picture; for correction 3 only the size is
    // checked.
    for (int correction : {0, 1, 3}) {
        const std::string out = dir / ("c" + std::to_string(correction) + ".bmp");
        ASSERT_TRUE(dv.ConvertToBmp(dvf, out, correction)) << correction;
        const std::string bmp = ReadAll(out);
        EXPECT_EQ(bmp.size(), c.Width * c.Height * 3 + 54u);
        if (correction == 0) {
            plain = bmp;
        } else if (correction == 1) {
            EXPECT_NE(bmp, plain);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, Still, ::testing::ValuesIn(kStills),
                         [](const auto& info) { return bmptest::CaseName(info.param.Name); });

namespace {

// Sets every time code pack of the frame's subcode blocks to the values.
void SetTimeCodePacks(Bytes& frame, std::uint8_t first, std::uint8_t f, std::uint8_t s,
                      std::uint8_t m, std::uint8_t h) {
    // Each subcode block (1 and 2, at bytes 80 and 160 of a sequence) holds 10 packs at 6 + 8j.
    // That gives the 20 offsets 86 + 8k. Only packs already holding a 0x13 tag are overwritten, so
    // the frame's own layout decides which ones change.
    for (std::size_t seq = 0; seq * 12000 < frame.size(); ++seq)
        for (int k = 0; k < 20; ++k) {
            std::uint8_t* p = frame.data() + seq * 12000 + 86 + 8 * k;
            if (p[0] == 0x13) {
                p[0] = first;
                p[1] = f;
                p[2] = s;
                p[3] = m;
                p[4] = h;
            }
        }
}

struct TimeCodeCase {
    const char* What;
    std::uint8_t First, Frames, Seconds, Minutes, Hours;
    const char* Text;
};

// The fields are BCD with flag bits masked off, so 0xE9 and 0x69 both give frame 29. A frames tens
// digit of 3, minutes 75 or a non-digit hour gives dashes. Seconds tens 6 is not rejected. With no
// pack, the result stays zeros.
const TimeCodeCase kTimeCodes[] = {
    {"ffmpeg's pack", 0x13, 0x69, 0x83, 0x82, 0xC1, "01:02:03:29"},
    {"flag bits masked", 0x13, 0xE9, 0x83, 0x82, 0xC1, "01:02:03:29"},
    {"minutes 75", 0x13, 0x29, 0x03, 0x75, 0x01, "--:--:--:--"},
    {"hours not a digit", 0x13, 0x00, 0x00, 0x00, 0x1A, "--:--:--:--"},
    {"frames tens 3", 0x13, 0x30, 0x00, 0x00, 0x00, "--:--:--:--"},
    {"seconds tens 6 kept", 0x13, 0x00, 0x69, 0x00, 0x00, "00:00:69:00"},
    {"no pack", 0xFF, 0x69, 0x83, 0x82, 0xC1, "00:00:00:00"},
};

class TimeCode : public ::testing::TestWithParam<TimeCodeCase> {};

} // namespace

TEST_P(TimeCode, ReadsTheFirstPack) {
    const TimeCodeCase& c = GetParam();
    Bytes frame = LoadFrame("dv-ntsc-43");
    // The frame is copied into a zeroed buffer of the full working size, because the parser is
    // given that size. Sequences is set by hand, as the parser does not find it.
    Bytes big(DV_FILE::FrameBufferSize, 0);
    SetTimeCodePacks(frame, c.First, c.Frames, c.Seconds, c.Minutes, c.Hours);
    std::copy(frame.begin(), frame.end(), big.begin());
    DvInfo info;
    info.Sequences = 10;
    ParseDvSubcode(big.data(), big.size(), info);
    EXPECT_STREQ(info.TimeCode, c.Text) << c.What;
}

INSTANTIATE_TEST_SUITE_P(Packs, TimeCode, ::testing::ValuesIn(kTimeCodes));

TEST(TimeCode, OnlyTheFirstPackCountsAndLaterSequencesAreSearched) {
    Bytes frame(DV_FILE::FrameBufferSize, 0xFF);
    DvInfo info;
    info.Sequences = 10;
    // No pack in sequence 0; sequence 3 holds two.
    const std::uint8_t a[5] = {0x13, 0x05, 0x04, 0x03, 0x02}, b[5] = {0x13, 0x09, 0x09, 0x09, 0x09};
    std::memcpy(frame.data() + 3 * 12000 + 86 + 8 * 11, a, 5);
    std::memcpy(frame.data() + 3 * 12000 + 86 + 8 * 12, b, 5);
    std::memcpy(frame.data() + 4 * 12000 + 86, b, 5);
    ParseDvSubcode(frame.data(), frame.size(), info);
    EXPECT_STREQ(info.TimeCode, "02:03:04:05");
}

TEST(WideFlag, FollowsTheFirstSourceControlPack) {
    struct Case {
        int K;
        std::uint8_t D, M;
        int Wide;
    } cases[] = {{0, 2, 0, 1}, {1, 7, 1, 1},  {2, 2, 1, 1}, {3, 0, 0, 0},
                 {4, 7, 0, 0}, {15, 2, 0, 1}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        Bytes frame(DV_FILE::FrameBufferSize, 0xFF);
        // Offset 403 is block 5 of sequence 0 after its 3 ID bytes; packs there are 5 bytes apart,
        // and k = 15 is the last that fits (478 < 480). D is the low 3 bits of byte 2 and M the
        // low 2 bits of byte 3. D = 2 is wide whatever M is, D = 7 is wide only with M = 1, and D
        // = 0 or 1 is narrow.
        std::uint8_t* p = frame.data() + 403 + 5 * c.K;
        p[0] = 0x61;
        p[2] = static_cast<std::uint8_t>(0xF8 | c.D);
        p[3] = static_cast<std::uint8_t>(0xFC | c.M);
        DvInfo info;
        info.Sequences = 10;
        // Preset to 7, so the check shows the parser wrote the flag.
        info.Wide = 7;
        ParseDvSubcode(frame.data(), frame.size(), info);
        EXPECT_EQ(info.Wide, c.Wide) << c.K << " " << int(c.D) << " " << int(c.M);
    }
    // Only the first such pack counts.
    Bytes frame(DV_FILE::FrameBufferSize, 0xFF);
    const std::uint8_t narrow[5] = {0x61, 0, 0xF8, 0xFC, 0}, wide[5] = {0x61, 0, 0xFA, 0xFC, 0};
    std::memcpy(frame.data() + 403 + 5, narrow, 5);
    std::memcpy(frame.data() + 403 + 10, wide, 5);
    DvInfo info;
    info.Sequences = 10;
    ParseDvSubcode(frame.data(), frame.size(), info);
    EXPECT_EQ(info.Wide, 0);
}

TEST(Resample, EqualPixelsStayEqualForEveryRatio) {
    for (auto [lines, wide] : {std::pair{480, false}, {480, true}, {576, false}, {576, true}}) {
        int a, b, w;
        // Each ratio maps a source pixels to b outputs, so the width is 720 × b / a: 9/8 gives 640
        // and 45/64 gives 1024. Runs of a equal pixels must become runs of b equal pixels.
        ASSERT_TRUE(SquarePixelRatio(lines, wide, a, b, w));
        EXPECT_EQ(w, 720 * b / a);
        Bytes src(720 * 3), dst(w * 3, 0);
        for (int x = 0; x < 720; ++x) {
            // Runs of a pixels, each run one colour.
            src[3 * x] = static_cast<std::uint8_t>(x / a * 37);
            src[3 * x + 1] = 200;
            src[3 * x + 2] = static_cast<std::uint8_t>(255 - x / a);
        }
        ResampleGroups(src.data(), 720, a, b, dst.data());
        for (int o = 0; o < w; ++o) {
            ASSERT_EQ(dst[3 * o], static_cast<std::uint8_t>(o / b * 37)) << a << " " << o;
            ASSERT_EQ(dst[3 * o + 1], 200);
            ASSERT_EQ(dst[3 * o + 2], static_cast<std::uint8_t>(255 - o / b));
        }
    }
    int a, b, w;
    // A line count other than 480 or 576, here 500, is refused.
    EXPECT_FALSE(SquarePixelRatio(500, false, a, b, w));
}

TEST(Resample, AveragesTheRepeatedSamplesWithTheFractionDropped) {
    // 9 -> 8: output o covers repeated samples 9o..9o+8 of a stream where
    // each source sample comes 8 times.
    Bytes src(9 * 3, 0), dst(8 * 3, 0);
    src[3 * 1] = 90;      // pixel 1, blue
    src[3 * 8 + 2] = 100; // pixel 8, red
    // The arguments are the source, its pixel count, a and b.
    ResampleGroups(src.data(), 9, 9, 8, dst.data());
    EXPECT_EQ(dst[0], 10);         // (8*0 + 1*90) / 9
    EXPECT_EQ(dst[3 * 1], 70);     // (7*90 + 2*0) / 9
    EXPECT_EQ(dst[3 * 7 + 2], 88); // (1*0 + 8*100) / 9 = 88.9
    EXPECT_EQ(dst[3 * 6 + 2], 0);
}

// The resampler against its definition, sample by sample, on noise: the
// four square-pixel ratios and ratios whose outputs take three sources, over
// streams that end inside and after the vectorised spans, in both paths.
// Nothing is written past the output.
TEST(Resample, EqualsTheTruncatedMeanOfTheRepeatedSamples) {
    // The first four ratios are the square-pixel ones. With 5/2 and 7/3 an output spans three
    // sources; for example, 5/2 output 0 covers stream samples 0–4, which are sources 0, 0, 1, 1
    // and 2. Group counts 1, 17 and 40 end streams before and after the vector spans.
    const int ratios[][2] = {{9, 8}, {45, 53}, {15, 16}, {45, 64}, {5, 2}, {7, 3}, {1, 1}};
    for (auto* resample : {&ResampleGroups, &ResampleGroupsPortable})
        for (const auto& r : ratios)
            for (const int groups : {1, 17, 40}) {
                const int a = r[0], b = r[1];
                const size_t outBytes = size_t(b) * groups * 3;
                // The 16 bytes after the output are set to 0xA5 and must still hold it at the end.
                Bytes src(size_t(a) * groups * 3), dst(outBytes + 16, 0xA5);
                // A fixed seed makes the noise repeat on every run.
                unsigned rng = 3;
                for (auto& v : src) {
                    rng = rng * 1103515245u + 12345u;
                    v = static_cast<std::uint8_t>(rng >> 16);
                }
                resample(src.data(), size_t(a) * groups, a, b, dst.data());
                for (int g = 0; g < groups; ++g)
                    for (int o = 0; o < b; ++o)
                        for (int c = 0; c < 3; ++c) {
                            int sum = 0;
                            // Stream sample t is source t / b, and output o averages samples o·a
                            // to o·a + a − 1; integer division drops the fraction.
                            for (int t = o * a; t < o * a + a; ++t)
                                sum += src[(size_t(g) * a + t / b) * 3 + c];
                            ASSERT_EQ(dst[(size_t(g) * b + o) * 3 + c], sum / a)
                                << a << "/" << b << " " << g << " " << o << " " << c;
                        }
                for (size_t i = outBytes; i < dst.size(); ++i)
                    ASSERT_EQ(dst[i], 0xA5) << a << "/" << b << " x" << groups;
            }
}

TEST(DvFile, AFileWhoseLineByteIsNeither5Nor6IsReadAs12Sequences) {
    TempDir dir;
    Bytes frame = LoadFrame("dv-pal-43");
    const std::string path = MakeStill(dir, frame, "pal");
    std::string bytes = ReadAll(path);
    // Byte 10 is the '5' or '6' of the header. Any other value is read as 12 sequences, so the
    // picture is 768 × 576.
    bytes[10] = '7';
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    DV_FILE dv;
    ASSERT_TRUE(dv.ConvertToBmp(path, dir / "out.bmp", 0));
    EXPECT_EQ(dv.Info().Sequences, 12);
    EXPECT_EQ(bmptest::BmpSize(dir / "out.bmp"), std::make_pair(768, 576));
}

TEST(DvFile, FailuresCarryTheirErrorAndWriteNoPicture) {
    TempDir dir;
    const Bytes ntsc = LoadFrame("dv-ntsc-43");
    const std::string good = MakeStill(dir, ntsc, "good");
    const std::string goodBytes = ReadAll(good);
    // A header with 119200 zero bytes has the right size for 10 sequences but holds no DV data.
    std::string zeroFrame = goodBytes.substr(0, 32) + std::string(119200, '\0');
    std::string ntscAs6 = goodBytes;
    ntscAs6[10] = '6'; // claims 12 sequences, holds 10

    struct Case {
        const char* What;
        std::string Bytes;
        int Error;
    } cases[] = {
        {"empty file", "", cvBadHeader},
        {"other magic", "DVX" + goodBytes.substr(3), cvBadHeader},
        {"header only", goodBytes.substr(0, 32), cvShortFile},
        {"last sequence cut", goodBytes.substr(0, goodBytes.size() - 1), cvShortFile},
        {"fewer sequences than claimed", ntscAs6, cvShortFile},
        {"no DV data", zeroFrame, cvDecodeFailed},
    };
    for (const Case& c : cases) {
        const std::string in = dir / "in.dvf", out = dir / "out.bmp";
        ASSERT_TRUE(WriteFileBytes(in, c.Bytes));
        DV_FILE dv;
        EXPECT_FALSE(dv.ConvertToBmp(in, out, 0)) << c.What;
        EXPECT_EQ(dv.LastError(), c.Error) << c.What;
        EXPECT_FALSE(Exists(out)) << c.What;
    }
    DV_FILE dv;
    // A failed open or write sets its own error and returns false; the next successful conversion
    // sets cvOk again.
    EXPECT_FALSE(dv.ConvertToBmp(dir / "missing.dvf", dir / "out.bmp", 0));
    EXPECT_EQ(dv.LastError(), cvCantOpen);
    EXPECT_FALSE(dv.ConvertToBmp(good, dir / "no\\such\\folder.bmp", 0));
    EXPECT_EQ(dv.LastError(), cvCantWrite);
    // The error goes with the next good conversion.
    EXPECT_TRUE(dv.ConvertToBmp(good, dir / "out.bmp", 0));
    EXPECT_EQ(dv.LastError(), cvOk);
}

// The rebuild of received DV data: a real frame is laid out as the capture
// device sends it, with the block IDs spoilt, and must come back whole.
namespace {

// DV blocks are 80 bytes, 150 to a 12000-byte sequence.
constexpr int kBlock = 80;

const std::uint8_t* Block(const Bytes& frame, int seq, int k) {
    return frame.data() + seq * 12000 + k * kBlock;
}

int VideoBlock(int v) {
    // The 135 video blocks come in 9 runs of 15, each run after one audio block. The runs start
    // after the header, 2 subcode and 3 VAUX blocks: v = 0 → 7, v = 14 → 21, v = 15 → 23 (22 is
    // audio).
    return 7 + 16 * (v / 15) + v % 15;
}

// Appends one block with its three ID bytes spoilt.
void Put(Bytes& out, const std::uint8_t* block) {
    // The first three bytes are XORed so that the rebuild must rewrite the IDs rather than copy
    // them.
    const std::size_t at = out.size();
    out.insert(out.end(), block, block + kBlock);
    out[at] ^= 0x5A;
    out[at + 1] ^= 0xA5;
    out[at + 2] ^= 0x3C;
}

void Gap(Bytes& out) {
    // Filler the rebuild must skip.
    out.insert(out.end(), kBlock, 0xEE);
}

Bytes Received(const Bytes& frame, int mode) {
    // Mode 0x70 sends 135 video, 3 VAUX, 2 subcode and 4 gap blocks per sequence: 144 blocks, or
    // 11520 bytes, with no header or audio. The other modes send the header intact, blocks 1–5,
    // and 9 runs of 18 blocks: 168 blocks, or 13440 bytes. In mode 0x40 the audio block comes
    // after the first five video blocks; otherwise it comes first.
    const int seqs = static_cast<int>(frame.size() / 12000);
    Bytes out;
    for (int s = 0; s < seqs; ++s) {
        if (mode == 0x70) {
            for (int v = 0; v < 135; ++v)
                Put(out, Block(frame, s, VideoBlock(v)));
            for (int k = 3; k <= 5; ++k)
                Put(out, Block(frame, s, k));
            for (int k = 1; k <= 2; ++k)
                Put(out, Block(frame, s, k));
            for (int g = 0; g < 4; ++g)
                Gap(out);
            continue;
        }
        out.insert(out.end(), Block(frame, s, 0), Block(frame, s, 0) + kBlock);
        for (int k = 1; k <= 5; ++k)
            Put(out, Block(frame, s, k));
        for (int n = 0; n < 9; ++n) {
            auto video = [&](int run) {
                for (int j = 0; j < 5; ++j)
                    Put(out, Block(frame, s, VideoBlock(n * 15 + run * 5 + j)));
            };
            const std::uint8_t* audio = Block(frame, s, 6 + 16 * n);
            if (mode == 0x40) {
                video(0);
                Put(out, audio);
                video(1);
                Gap(out);
                video(2);
                Gap(out);
            } else {
                Put(out, audio);
                video(0);
                Gap(out);
                video(1);
                Gap(out);
                video(2);
            }
        }
    }
    return out;
}

// The first ID byte of block k: section type and the arbitrary bits all set
// (ffmpeg leaves other values in the arbitrary bits).
std::uint8_t IdType(int k) {
    // The top three bits give the section type (subcode 1, VAUX 2, audio 3, video 4), and the low
    // five bits are all set.
    return k <= 2 ? 0x3F : k <= 5 ? 0x5F : (k - 6) % 16 == 0 ? 0x7F : 0x9F;
}

// What the rebuild must give for the frame and mode.
Bytes Expected(const Bytes& frame, int mode, const std::uint8_t pack[5]) {
    // Mode 0x70 sent no header or audio blocks, so these come back as 0xFF, with audio IDs 0x7F,
    // s·16 + 7 and the run number n. Mode 0x60 writes the context's time code pack at 30 in blocks
    // 1 and 2, and also at 38 and 46 in the first half of the sequences.
    Bytes e = frame;
    const int seqs = static_cast<int>(frame.size() / 12000);
    for (int s = 0; s < seqs; ++s) {
        std::uint8_t* seq = e.data() + s * 12000;
        for (int k = 1; k < 150; ++k) {
            // Section type, sequence and block numbers are ffmpeg's already.
            EXPECT_EQ(seq[k * kBlock] >> 5, IdType(k) >> 5) << s << " " << k;
            seq[k * kBlock] = IdType(k);
        }
        if (mode == 0x70) {
            std::memset(seq, 0xFF, kBlock);
            for (int n = 0; n < 9; ++n)
                std::memset(seq + (6 + 16 * n) * kBlock, 0xFF, kBlock);
            for (int k = 6; k < 150; k += 16) { // audio IDs are written as well
                seq[k * kBlock] = 0x7F;
                seq[k * kBlock + 1] = static_cast<std::uint8_t>(s * 16 + 7);
                seq[k * kBlock + 2] = static_cast<std::uint8_t>((k - 6) / 16);
            }
        }
        if (mode == 0x60)
            for (int b = 1; b <= 2; ++b) {
                std::memcpy(seq + b * kBlock + 30, pack, 5);
                if (s < seqs / 2) {
                    std::memcpy(seq + b * kBlock + 38, pack, 5);
                    std::memcpy(seq + b * kBlock + 46, pack, 5);
                }
            }
    }
    return e;
}

struct RebuildCase {
    const char* Frame;
    int Mode;
};

class Rebuild : public ::testing::TestWithParam<RebuildCase> {};

} // namespace

TEST_P(Rebuild, GivesTheFrameBackBlockByBlock) {
    const RebuildCase& c = GetParam();
    const Bytes frame = LoadFrame(c.Frame);
    const int seqs = static_cast<int>(frame.size() / 12000);
    const Bytes received = Received(frame, c.Mode);
    // For example, 10 sequences give 134400 bytes in modes 0x40 and 0x60 and 115200 in mode 0x70.
    ASSERT_EQ(received.size(), seqs * (c.Mode == 0x70 ? 11520u : 13440u));

    StillCaptureData ctx;
    // The low nibble 0x0B is set to show that only the high nibble selects the layout.
    ctx.DataFlags = static_cast<std::uint8_t>(c.Mode | 0x0B); // low nibble is not the mode
    std::copy(received.begin(), received.end(), ctx.ImageBuffer.begin());
    ctx.FillCount = static_cast<int>(received.size());
    const std::uint8_t pack[5] = {0x13, 0xC5, 0x84, 0x83, 0xC2};
    std::memcpy(ctx.TimecodePack, pack, 5);
    ASSERT_TRUE(BuildDvFrame(ctx));
    EXPECT_EQ(ctx.FrameSequences, seqs);
    // Only mode 0x70 grows FillCount to whole sequences; the other modes leave it unchanged.
    EXPECT_EQ(ctx.FillCount, c.Mode == 0x70 ? seqs * 12000 : static_cast<int>(received.size()));

    const Bytes expected = Expected(frame, c.Mode, pack);
    for (int s = 0; s < seqs; ++s)
        for (int k = 0; k < 150; ++k)
            ASSERT_EQ(0, std::memcmp(ctx.DvFrameBuffer.data() + s * 12000 + k * kBlock,
                                     Block(expected, s, k), kBlock))
                << "sequence " << s << " block " << k;

    // The rebuilt frame makes a DV still that converts.
    TempDir dir;
    ASSERT_TRUE(WriteDvStill(dir / "temp.dvf", ctx.DvFrameBuffer.data(), ctx.DvFrameBuffer.size(),
                             ctx.FrameSequences));
    DV_FILE dv;
    EXPECT_TRUE(dv.ConvertToBmp(dir / "temp.dvf", dir / "temp.bmp", 0));
    // In every mode the still reports the frame's own time code, not the pack from the context.
    EXPECT_EQ(dv.TimeCode(), frame.size() == 120000 ? "01:02:03:29" : "23:59:59:24");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Rebuild,
    ::testing::Values(RebuildCase{"dv-ntsc-43", 0x40}, RebuildCase{"dv-ntsc-43", 0x60},
                      RebuildCase{"dv-ntsc-43", 0x70}, RebuildCase{"dv-pal-169", 0x40},
                      RebuildCase{"dv-pal-169", 0x60}, RebuildCase{"dv-pal-169", 0x70}));

TEST(Rebuild, RefusesUnknownModesAndShortData) {
    const Bytes frame = LoadFrame("dv-ntsc-43");
    const Bytes received = Received(frame, 0x40);
    struct Case {
        std::uint8_t Mode;
        int Fill;
    } cases[] = {{0x50, 134400}, {0x00, 134400}, {0x80, 134400}, {0x40, 134399},
                 {0x60, 100000}, {0x70, 115199}, {0x40, -1}};
    for (const Case& c : cases) {
        StillCaptureData ctx;
        ctx.DataFlags = c.Mode;
        std::copy(received.begin(), received.end(), ctx.ImageBuffer.begin());
        ctx.FillCount = c.Fill;
        std::fill(ctx.DvFrameBuffer.begin(), ctx.DvFrameBuffer.end(), 0xAB);
        EXPECT_FALSE(BuildDvFrame(ctx)) << int(c.Mode) << " " << c.Fill;
        // A refusal leaves FillCount unchanged and does not touch the output buffer; byte 100
        // keeps its 0xAB mark.
        EXPECT_EQ(ctx.FillCount, c.Fill);
        EXPECT_EQ(ctx.DvFrameBuffer[100], 0xAB);
    }
}

TEST(Rebuild, TheProgramWideFormUsesTheProgramWideContext) {
    // The form without arguments works on the global StillCapture pointer and gives false while it
    // is null.
    StillCapture = nullptr;
    EXPECT_FALSE(BuildDvFrame());
    const Bytes frame = LoadFrame("dv-ntsc-43");
    const Bytes received = Received(frame, 0x40);
    StillCaptureData ctx;
    ctx.DataFlags = 0x40;
    std::copy(received.begin(), received.end(), ctx.ImageBuffer.begin());
    ctx.FillCount = static_cast<int>(received.size());
    StillCapture = &ctx;
    EXPECT_TRUE(BuildDvFrame());
    EXPECT_EQ(ctx.FrameSequences, 10);
    ctx.DataFlags = 0x50;
    EXPECT_FALSE(BuildDvFrame());
    // Reset so that no later test sees a pointer to this local context.
    StillCapture = nullptr;
}

// The movement correction on a frame whose moving parts comb. Decoded at
// 720 pixels, the first field stays as it is and each second-field pixel is
// either kept or becomes the field correction's pixel, only some of them;
// in the still file's square-pixel picture, a line whose pixels were all
// kept equals the uncorrected line and one whose pixels were all replaced
// equals the field-corrected line.
TEST(Corrections, MovementMendsOnlyTheCombedPartsOfTheSecondField) {
    const Bytes frame = LoadFrame("dv-combed");
    ASSERT_EQ(frame.size(), dv::DvFrameSize525);
    std::vector<uint8_t> wide[4];
    for (int correction : {0, 1, 3}) {
        dv::DvHandle h = dv::DvOpen(0);
        ASSERT_TRUE(h);
        // The decoder writes a 720-wide picture and reports its size through size. Corrections 0,
        // 1 and 3 are decoded into the slots of the same number.
        uint32_t size = dv::DvImageSize(dv::DvWidth, 480);
        wide[correction].resize(size);
        dv::DvParams params;
        params.Correction = correction;
        EXPECT_EQ(dv::DvDecode(h, frame.data(), dv::DvFrameSize525, wide[correction].data(), &size,
                               &params),
                  dv::DvOk);
        dv::DvClose(h);
    }
    // Rows bottom-up, 720 x 3 bytes each; row r from the top.
    auto px = [&](int c, int x, int r) { return &wide[c][(size_t(479 - r) * 720 + x) * 3]; };
    enum LineKind { Kept, Mended, Mixed };
    std::vector<LineKind> lines(480, Kept);
    long kept = 0, mended = 0, neither = 0, firstFieldChanged = 0;
    for (int r = 0; r < 480; ++r) {
        int k = 0, m = 0;
        for (int x = 0; x < 720; ++x) {
            const bool same = std::memcmp(px(3, x, r), px(0, x, r), 3) == 0;
            const bool field = std::memcmp(px(3, x, r), px(1, x, r), 3) == 0;
            // Even rows are the first field: any difference between correction 3 and 0, or between
            // 1 and 0, counts there. In odd rows each pixel of correction 3 must equal correction
            // 0 (kept) or else correction 1 (mended).
            if (r % 2 == 0) {
                firstFieldChanged += !same || std::memcmp(px(1, x, r), px(0, x, r), 3) != 0;
                continue;
            }
            k += same;
            m += !same && field;
            neither += !same && !field;
        }
        kept += k;
        mended += m;
        lines[r] = m == 0 ? Kept : k == 0 ? Mended : Mixed;
    }
    EXPECT_EQ(firstFieldChanged, 0);
    EXPECT_EQ(neither, 0);
    // That is 129600 of the 172800 second-field pixels.
    EXPECT_GT(kept, 720L * 240 * 3 / 4); // the still background keeps its detail
    EXPECT_GT(mended, 500);              // the combed squares and digits are mended

    TempDir dir;
    const std::string dvf = MakeStill(dir, frame, "dv-combed");
    bmptest::Picture pic[4];
    for (int correction : {0, 1, 3}) {
        DV_FILE dv;
        const std::string out = dir / ("c" + std::to_string(correction) + ".bmp");
        ASSERT_TRUE(dv.ConvertToBmp(dvf, out, correction)) << correction;
        ASSERT_TRUE(bmptest::ParseBmp(ReadAll(out), pic[correction])) << correction;
        ASSERT_EQ(pic[correction].Width, 640);
        ASSERT_EQ(pic[correction].Height, 480);
    }
    auto row = [&](int c, int r) { return pic[c].At(0, r); };
    int keptLines = 0, mendedLines = 0;
    for (int r = 0; r < 480; ++r) {
        // Mixed lines are not checked here, since resampling blends kept and mended pixels.
        if (lines[r] == Kept) {
            ++keptLines;
            EXPECT_EQ(std::memcmp(row(3, r), row(0, r), 640 * 3), 0) << "line " << r;
        } else if (lines[r] == Mended) {
            ++mendedLines;
            EXPECT_EQ(std::memcmp(row(3, r), row(1, r), 640 * 3), 0) << "line " << r;
        }
    }
    // All 240 even lines stay Kept, so passing needs at least one unmended odd line.
    EXPECT_GT(keptLines, 240);
    // Correction 3 must differ from both whole pictures, so it is neither correction applied
    // everywhere.
    EXPECT_NE(pic[3].Pixels, pic[0].Pixels);
    EXPECT_NE(pic[3].Pixels, pic[1].Pixels);
}
