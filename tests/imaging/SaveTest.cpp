// Saving: BMP files (24 bits, 54-byte header) and JPEG files (start marker,
// header segments, then the quantisation tables). The files also go to the
// folder that the independent-tool check (check-saved) reads after the run.
#include "ImagingTestSupport.h"

#include "TestSupport.h"
#include "imaging/Picture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace imgtest;
using imaging::Get16;
using imaging::Get32;

namespace {

// The .rgb file holds only the picture's px bytes, with no header or size, so a reader must take
// the width and height from the saved picture beside it; an existing file is truncated first.
void WriteExpectation(const std::string& path, const Rgb& pic) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(pic.px.data()), std::streamsize(pic.px.size()));
}

// The markers of a JPEG file's segments from the start marker up to the first frame.
std::vector<int> HeaderMarkers(const std::vector<uint8_t>& f) {
    std::vector<int> markers;
    // Starts at 2 to step over the two-byte start marker.
    size_t i = 2;
    // Stops once fewer than four bytes (marker and length) remain or the next byte is not 0xFF.
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const int m = f[i + 1];
        markers.push_back(m);
        // The scan marker or any frame marker ends the walk and is kept as the last entry; 0xC4,
        // 0xC8 and 0xCC share the frame range but are not frames.
        if (m == 0xDA || (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC))
            break;
        // The big-endian length counts its own two bytes but not the marker, so a JFIF segment of
        // length 16 moves i by 18.
        i += 2 + ((f[i + 2] << 8) | f[i + 3]);
    }
    return markers;
}

} // namespace

TEST(SaveBmp, Writes24BitsWithA54ByteHeaderAndReadsBack) {
    const std::string dir = SavedFolder();
    const Rgb pic = Noise(37, 23, 11);
    HGLOBAL h = MakeHandle(pic);
    const std::string path = dir + "\\noise.bmp";
    ASSERT_NE(ImgSaveBmp(path.c_str(), h, 0, 0, E, E, E), 0);
    WriteExpectation(path + ".rgb", pic);
    const std::vector<uint8_t> f = Bytes(path);
    // 37 pixels × 3 bytes = 111, padded to 112 per row; 23 rows plus the 54-byte header give 2630
    // bytes.
    ASSERT_EQ(f.size(), 54u + 112u * 23u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Get32(&f[2]), f.size());
    // A pixel offset of 54 means no palette between the header and the rows.
    EXPECT_EQ(Get32(&f[10]), 54u);
    EXPECT_EQ(Get32(&f[14]), 40u);
    EXPECT_EQ(Get16(&f[28]), 24);
    EXPECT_EQ(Get32(&f[30]), 0u);
    // A positive height means the rows are stored bottom-up.
    EXPECT_EQ(int32_t(Get32(&f[22])), 23); // bottom-up
    HGLOBAL back = ImgLoad(path.c_str(), 0, 0, E, E, E);
    EXPECT_EQ(MaxDiff(Pixels(back), pic), 0);
    ImgFree(back);
    ImgFree(h);
}

TEST(SaveBmp, AnyDepthIsSavedAt24Bits) {
    const std::string dir = SavedFolder();
    for (const char* name : {"bmp1.bmp", "bmp4.bmp", "rle8.bmp", "bmp16_565.bmp", "bmp32bf.bmp"}) {
        HGLOBAL h = ImgLoad(Fixture(name).c_str(), 0, 0, E, E, E);
        ASSERT_NE(h, nullptr) << name;
        const std::string path = dir + "\\from-" + name;
        ASSERT_NE(ImgSaveBmp(path.c_str(), h, 0, 0, E, E, E), 0) << name;
        // The expectation is the loaded pixels, so the saved file is compared with what ImgLoad
        // decoded, not with the fixture's bytes.
        WriteExpectation(path + ".rgb", Pixels(h));
        const std::vector<uint8_t> f = Bytes(path);
        ASSERT_GE(f.size(), 54u);
        EXPECT_EQ(Get16(&f[28]), 24) << name;
        HGLOBAL back = ImgLoad(path.c_str(), 0, 0, E, E, E);
        EXPECT_EQ(MaxDiff(Pixels(back), Pixels(h)), 0) << name;
        ImgFree(back);
        ImgFree(h);
    }
}

TEST(SaveJpeg, HeaderSegmentsThenQuantisationTables) {
    const std::string dir = SavedFolder();
    HGLOBAL photo = ImgLoad(Fixture("photo.png").c_str(), 0, 0, E, E, E);
    ASSERT_NE(photo, nullptr);
    const Rgb src = Pixels(photo);
    size_t lastSize = 0;
    for (int q : {0, 10, 50, 90, 100}) {
        for (int flag : {0, 1}) {
            const std::string path =
                dir + "\\photo-q" + std::to_string(q) + "-f" + std::to_string(flag) + ".jpg";
            // Flag 0 must start with a JFIF segment; flag 1 must put the tables right after the
            // start marker.
            ASSERT_NE(ImgSaveJpeg(path.c_str(), photo, 0, q, flag, E, 0, E, E, E), 0);
            WriteExpectation(path + ".rgb", src);
            const std::vector<uint8_t> f = Bytes(path);
            ASSERT_GE(f.size(), 4u);
            EXPECT_EQ(f[0], 0xFF);
            EXPECT_EQ(f[1], 0xD8);
            const std::vector<int> m = HeaderMarkers(f);
            ASSERT_FALSE(m.empty());
            if (flag == 0) {
                EXPECT_EQ(m[0], 0xE0); // JFIF
                // The identifier starts at byte 6: start marker, segment marker and length take
                // two bytes each.
                EXPECT_EQ(std::string(f.begin() + 6, f.begin() + 10), "JFIF");
            } else {
                EXPECT_EQ(m[0], 0xDB); // the tables right after the start marker
            }
            const auto dqt = std::find(m.begin(), m.end(), 0xDB);
            ASSERT_NE(dqt, m.end());
            // Every segment before the first table must be an application segment, 0xE0 to 0xEF.
            for (auto it = m.begin(); it != dqt; ++it)
                EXPECT_TRUE(*it >= 0xE0 && *it <= 0xEF) << std::hex << *it;
            EXPECT_EQ(m.back(), 0xC0); // baseline frame
            HGLOBAL back = ImgLoad(path.c_str(), 0, 0, E, E, E);
            ASSERT_NE(back, nullptr);
            // Only qualities 90 and 100 must come back within 35 dB.
            if (q >= 90) {
                EXPECT_GE(Psnr(Pixels(back), src), 35.0) << q;
            }
            ImgFree(back);
            // Sizes are compared only among flag-0 files, so each is checked against the previous
            // quality with the same layout; quality 0 compares against 0.
            if (flag == 0) {
                EXPECT_GT(f.size(), lastSize) << q; // higher quality, larger file
                lastSize = f.size();
            }
        }
    }
    ImgFree(photo);
}

TEST(Save, FailuresWriteNothing) {
    testsupport::TempDir dir;
    HGLOBAL h = ImgNew(4, 4, 24, 1, 2, 3, 0, E, E, E);
    // The folders in this path do not exist, so both saves must fail.
    const std::string missing = dir / "no\\such\\folder\\x.bmp";
    EXPECT_EQ(ImgSaveBmp(missing.c_str(), h, 0, 0, E, E, E), 0);
    EXPECT_EQ(ImgSaveJpeg(missing.c_str(), h, 0, 50, 1, E, 0, E, E, E), 0);
    const std::string path = dir / "x.jpg";
    EXPECT_EQ(ImgSaveJpeg(path.c_str(), nullptr, 0, 50, 1, E, 0, E, E, E), 0);
    EXPECT_EQ(ImgSaveBmp(path.c_str(), nullptr, 0, 0, E, E, E), 0);
    // Neither failed save may leave a file behind.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // An existing file is replaced.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string(100000, 'x')));
    ASSERT_NE(ImgSaveJpeg(path.c_str(), h, 0, 50, 1, E, 0, E, E, E), 0);
    // A 4 x 4 JPEG under 2000 bytes shows the old 100000 bytes were truncated, not overwritten in
    // place.
    EXPECT_LT(Bytes(path).size(), 2000u);
    ImgFree(h);
}
