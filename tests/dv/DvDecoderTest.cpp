// The DV decoder layer on real frames made by ffmpeg, against ffmpeg's own
// decode of the same frames.
#include "dv/DvDecoder.h"
#include "dv/DvPicture.h"

#include "BmpCompare.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace dv;
using testsupport::MediaPath;
using testsupport::ReadFileBytes;

namespace {

// Pal picks 576 lines and decoder kind 1 in DecodeFrame; otherwise 480 lines and kind 0.
struct FrameCase {
    const char* Name;
    bool Pal;
};

// The names also give the ffmpeg reference bitmaps, as Name plus "-dec.bmp".
const FrameCase kFrames[] = {
    {"dv-ntsc-43", false},
    {"dv-ntsc-169", false},
    {"dv-pal-43", true},
    {"dv-pal-169", true},
};

std::vector<std::uint8_t> LoadFrame(const std::string& name) {
    std::string bytes;
    // A missing file is a non-fatal failure and gives an empty frame.
    EXPECT_TRUE(ReadFileBytes(MediaPath(name + ".dv"), bytes)) << name;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A DV still file leaves the header block of every sequence out.
void ClearHeaderBlocks(std::vector<std::uint8_t>& frame) {
    // Sequences are 12000 bytes, so a 120000-byte NTSC frame gets 10 header blocks zeroed and a
    // 144000-byte PAL frame gets 12.
    for (std::size_t s = 0; s * 12000 < frame.size(); ++s)
        std::memset(frame.data() + s * 12000, 0, 80);
}

struct Decoded {
    // The status stays DvBadArgument unless DvDecode sets another.
    DvStatus Status = DvBadArgument;
    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Pixels;
};

Decoded DecodeFrame(const std::vector<std::uint8_t>& frame, bool pal, int correction = 0) {
    Decoded d;
    const int height = pal ? 576 : 480;
    DvHandle h = DvOpen(pal ? 1 : 0);
    EXPECT_NE(h, nullptr);
    // The output is always sized for 720 pixels wide and zero-filled before decoding.
    d.Pixels.assign(DvImageSize(720, height), 0);
    DvParams params;
    params.Height = height;
    params.Correction = correction;
    d.Status = DvDecode(h, frame.data(), static_cast<std::uint32_t>(frame.size()), d.Pixels.data(),
                        &d.Size, &params);
    DvClose(h);
    return d;
}

class RealFrame : public ::testing::TestWithParam<FrameCase> {};

} // namespace

TEST(DvImageSize, IsPaddedRowsTimesHeight) {
    EXPECT_EQ(DvImageSize(720, 480), 720u * 3 * 480);
    EXPECT_EQ(DvImageSize(720, 576), 720u * 3 * 576);
    // Rows pad to a multiple of four bytes: 5 pixels take 15 bytes, padded to 16, times 2 rows is
    // 32. Since 720 × 3 = 2160 is already a multiple of four, full frames carry no padding.
    EXPECT_EQ(DvImageSize(5, 2), 16u * 2);
    EXPECT_EQ(DvImageSize(0, 480), 0u);
}

TEST_P(RealFrame, DecodesCloseToFfmpeg) {
    const FrameCase& c = GetParam();
    auto frame = LoadFrame(c.Name);
    // Clearing the headers makes the test frame look like a still file, the form the decoder gets
    // from a capture.
    ClearHeaderBlocks(frame);
    const Decoded d = DecodeFrame(frame, c.Pal);
    ASSERT_EQ(d.Status, DvOk);
    const int height = c.Pal ? 576 : 480;
    EXPECT_EQ(d.Size, 720u * 3 * height);

    std::string refBytes;
    ASSERT_TRUE(ReadFileBytes(MediaPath(std::string(c.Name) + "-dec.bmp"), refBytes));
    bmptest::Picture ref, ours;
    ASSERT_TRUE(bmptest::ParseBmp(refBytes, ref));
    ASSERT_EQ(ref.Width, 720);
    ASSERT_EQ(ref.Height, height);
    // The decoder writes bottom-up rows, as FromBottomUp expects.
    bmptest::FromBottomUp(d.Pixels.data(), 720, height, ours);
    EXPECT_GE(bmptest::Psnr(ours, ref), 45.0);
    // Corners, the middle and a band of the colour bars, each 16 x 16.
    const int regions[][2] = {{0, 0},           {704, 0},           {352, height / 2},
                              {0, height - 16}, {704, height - 16}, {100, height / 3}};
    for (const auto& r : regions)
        EXPECT_LE(bmptest::RegionMeanDiff(ours, ref, r[0], r[1], 16, 16), 1.0)
            << r[0] << "," << r[1];
}

TEST_P(RealFrame, CorrectionsChangeOnlyTheSecondField) {
    const FrameCase& c = GetParam();
    // Unlike the first test, this one decodes the frame with its header blocks left in.
    auto frame = LoadFrame(c.Name);
    const int height = c.Pal ? 576 : 480;
    const Decoded plain = DecodeFrame(frame, c.Pal, 0);
    const Decoded field = DecodeFrame(frame, c.Pal, 1);
    const Decoded movement = DecodeFrame(frame, c.Pal, 3);
    ASSERT_EQ(field.Status, DvOk);
    ASSERT_EQ(movement.Status, DvOk);
    const std::size_t row = RowBytes(720);
    // Top-down line y is bottom-up row height-1-y; first-field lines stay.
    for (int y = 0; y < height; y += 2) {
        const std::size_t o = (height - 1 - y) * row;
        ASSERT_TRUE(std::equal(plain.Pixels.begin() + o, plain.Pixels.begin() + o + row,
                               field.Pixels.begin() + o));
        ASSERT_TRUE(std::equal(plain.Pixels.begin() + o, plain.Pixels.begin() + o + row,
                               movement.Pixels.begin() + o));
    }
    EXPECT_NE(plain.Pixels, field.Pixels);
    // The test picture stands still: the movement correction touches far
    // fewer pixels than the field correction.
    std::size_t fieldChanged = 0, movementChanged = 0;
    for (std::size_t i = 0; i < plain.Pixels.size(); ++i) {
        fieldChanged += plain.Pixels[i] != field.Pixels[i];
        movementChanged += plain.Pixels[i] != movement.Pixels[i];
    }
    // The movement correction must change fewer than a quarter as many bytes as the field
    // correction.
    EXPECT_LT(movementChanged * 4, fieldChanged);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, RealFrame, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return bmptest::CaseName(info.param.Name); });

TEST(DvDecode, RefusesWhatIsNoFrameOfItsKind) {
    auto ntsc = LoadFrame("dv-ntsc-43");
    auto pal = LoadFrame("dv-pal-43");
    std::vector<std::uint8_t> zeros(120000, 0);

    EXPECT_EQ(DecodeFrame(zeros, false).Status, DvNotDvData);
    std::vector<std::uint8_t> noise(120000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    EXPECT_EQ(DecodeFrame(noise, false).Status, DvNotDvData);

    // The frame's own source pack calls it a 50 Mbit/s frame, twice as long:
    // the decoder refuses it.
    auto other = ntsc;
    // This keeps the top three bits of byte 451 and writes 4 into its low five bits.
    other[80 * 5 + 48 + 3] = static_cast<std::uint8_t>((other[80 * 5 + 48 + 3] & 0xE0) | 4);
    EXPECT_EQ(DecodeFrame(other, false).Status, DvDecodeFailed);

    // A frame of the other line system has the other size.
    EXPECT_EQ(DecodeFrame(ntsc, true).Status, DvBadArgument);
    EXPECT_EQ(DecodeFrame(pal, false).Status, DvBadArgument);

    DvHandle h = DvOpen(0);
    ASSERT_NE(h, nullptr);
    std::vector<std::uint8_t> out(DvImageSize(720, 576));
    std::uint32_t size = 0;
    DvParams params;
    params.Height = 576; // not the opened line system
    EXPECT_EQ(DvDecode(h, ntsc.data(), 120000, out.data(), &size, &params), DvBadArgument);
    params.Height = 480;
    params.BitsPerPixel = 16;
    EXPECT_EQ(DvDecode(h, ntsc.data(), 120000, out.data(), &size, &params), DvBadArgument);
    params.BitsPerPixel = 24;
    EXPECT_EQ(DvDecode(h, nullptr, 120000, out.data(), &size, &params), DvBadArgument);
    EXPECT_EQ(DvDecode(nullptr, ntsc.data(), 120000, out.data(), &size, &params), DvBadArgument);
    // The well-formed call comes after the refused ones and still succeeds on the same handle, so
    // those refusals left the handle usable.
    EXPECT_EQ(DvDecode(h, ntsc.data(), 120000, out.data(), &size, &params), DvOk);
    EXPECT_EQ(size, 720u * 3 * 480);
    DvClose(h);
}
