// The Exif segment of DCF exports: layout, offsets, texts, dates, the maker
// note and the readers that find it again, also in hostile data.
#include "engine/Dcfdata.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads a little-endian 16-bit value at byte offset at, matching the 'II' byte order the segment
// declares; for example, the bytes 0x0A 0x00 give 10.
uint32_t U16(const uint8_t* t, uint32_t at) {
    return t[at] | (t[at + 1] << 8);
}
// Joins two little-endian halves with the low half first, so the four bytes 0x08 0 0 0 give 8.
uint32_t U32(const uint8_t* t, uint32_t at) {
    return U16(t, at) | (U16(t, at + 2) << 16);
}
// Every IFD offset and value offset in the segment counts from the TIFF header, so the checks
// below read through this pointer and not through Buffer().
const uint8_t* Tiff(const C_DCF_Data& d) {
    return d.Buffer() + C_DCF_Data::TiffStart;
}

// Value field of the entry with this tag in the IFD at ifd.
uint32_t EntryValue(const uint8_t* t, uint32_t ifd, uint16_t tag, uint32_t* count = nullptr) {
    // An IFD starts with a 16-bit entry count, followed by 12-byte entries: tag (2), type (2),
    // count (4) and value or offset (4). That puts entry i at ifd+2+12i, its count at +4 and its
    // value at +8. A missing tag records a failure and gives 0, so the test goes on and reports
    // the other checks.
    const uint32_t n = U16(t, ifd);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = ifd + 2 + 12 * i;
        if (U16(t, at) == tag) {
            if (count)
                *count = U32(t, at + 4);
            return U32(t, at + 8);
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

FILETIME LocalTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
    // Zero-initialised, so milliseconds and the day of week are 0. SystemTimeToFileTime applies no
    // zone shift, so the fields come back unchanged when SetDateTime reads them as local time.
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

} // namespace

// The second case adds one 12-byte Exif entry and the 34-byte maker note. The dates move from 302
// to 314 (+12), and the interop IFD moves from 342 to 388: +12 for the entry and +34 for the note,
// placed at 354.
TEST(DcfDataTest, WorkedLayouts) {
    struct {
        bool note;
        uint32_t exifData, makerNote, interop, ifd1, thumb, bytes;
    } cases[] = {
        {false, 302, 0, 342, 372, 466, 476},
        {true, 314, 354, 388, 418, 512, 522},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        C_DCF_Data d;
        d.width = 1024;
        d.height = 768;
        d.thumbnailLength = 5000;
        d.makerValue = 200;
        ASSERT_TRUE(d.Build(c.note ? 1 : 0));
        const uint8_t* b = d.Buffer();
        const uint8_t* t = Tiff(d);
        // Ten bytes come before the TIFF header: marker (2), length (2) and "Exif\0\0" (6).
        // DataLength() is also where the thumbnail starts. The big-endian length field counts
        // itself, the Exif header and the thumbnail: 466 + 8 + 5000 = 5474 without the note.
        EXPECT_EQ(d.DataLength() + 10, c.bytes);
        EXPECT_EQ(d.DataLength(), c.thumb);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xE1);
        EXPECT_EQ((b[2] << 8) | b[3], c.thumb + 8 + 5000);
        EXPECT_EQ(std::memcmp(b + 4, "Exif\0\0II\x2a\0\x08\0\0\0", 14), 0);
        EXPECT_EQ(U16(t, 8), 10u);

        // Empty texts are stored as five blanks and a NUL.
        uint32_t count = 0;
        EXPECT_EQ(EntryValue(t, 8, 270, &count), 134u);
        EXPECT_EQ(count, 6u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t) + 134), "     ");
        // The date string is 19 characters plus a NUL, so from 168 it ends at 188, where the Exif
        // IFD begins.
        EXPECT_EQ(EntryValue(t, 8, 306), 168u);
        // Orientation 1, ResolutionUnit 2 and YCbCrPositioning 2; XResolution is the rational
        // 72/1, stored at its value offset.
        EXPECT_EQ(EntryValue(t, 8, 274), 1u);
        EXPECT_EQ(EntryValue(t, 8, 296), 2u);
        EXPECT_EQ(EntryValue(t, 8, 531), 2u);
        EXPECT_EQ(U32(t, EntryValue(t, 8, 282)), 72u);
        EXPECT_EQ(U32(t, EntryValue(t, 8, 282) + 4), 1u);
        const uint32_t exif = EntryValue(t, 8, 34665);
        EXPECT_EQ(exif, 188u);
        EXPECT_EQ(U16(t, exif), c.note ? 10u : 9u);
        // DateTimeOriginal and DateTimeDigitized are 20 bytes apart, the size of one date string.
        EXPECT_EQ(EntryValue(t, exif, 0x9003), c.exifData);
        EXPECT_EQ(EntryValue(t, exif, 0x9004), c.exifData + 20);
        EXPECT_EQ(EntryValue(t, exif, 0xA002), 1024u);
        EXPECT_EQ(EntryValue(t, exif, 0xA003), 768u);
        EXPECT_EQ(EntryValue(t, exif, 0xA005), c.interop);
        EXPECT_EQ(U32(t, 8 + 2 + 120), c.ifd1); // IFD0's next IFD
        // IFD1 describes the thumbnail: compression 6 (JPEG), its offset equal to DataLength() so
        // it follows the segment directly, and its 5000-byte length.
        EXPECT_EQ(EntryValue(t, c.ifd1, 259), 6u);
        EXPECT_EQ(EntryValue(t, c.ifd1, 513), c.thumb);
        EXPECT_EQ(EntryValue(t, c.ifd1, 514), 5000u);
        // The first interop entry keeps its 4-byte value inline at +10 (count 2, tag 2, type 2,
        // count 4), so "R98" and its NUL sit there.
        EXPECT_EQ(std::memcmp(t + c.interop + 10, "R98", 4), 0);

        // The readers find the maker value again.
        const uint32_t found = C_DCF_Data::FindMakerNote(t, d.DataLength());
        EXPECT_EQ(found, c.makerNote);
        if (c.note) {
            EXPECT_EQ(std::memcmp(t + found, "WYQ \x02\0", 6), 0);
            EXPECT_EQ(C_DCF_Data::GetMakerValue(t + found, d.DataLength() - found), 200);
        }
    }
}

// A text under five characters gets five blanks appended ("abcd" becomes 9 characters, count 10).
// "abcde" is kept as it is. Build also writes the padded text back into the field.
TEST(DcfDataTest, ShortTextsArePaddedLongerOnesKept) {
    C_DCF_Data d;
    d.description = "abcd";
    d.make = "abcde";
    d.model = "Model X";
    ASSERT_TRUE(d.Build(0));
    const uint8_t* t = Tiff(d);
    uint32_t count = 0;
    const uint32_t at = EntryValue(t, 8, 270, &count);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t) + at), "abcd     ");
    EXPECT_EQ(d.description, "abcd     ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t) + EntryValue(t, 8, 271, &count)),
              "abcde");
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t) + EntryValue(t, 8, 272, &count)),
              "Model X");
}

TEST(DcfDataTest, DatesFromLocalFileTime) {
    C_DCF_Data d;
    // An unset slot gives 19 blanks, the length of a date string.
    EXPECT_STREQ(d.DateTimeText(0), "                   ");
    d.SetDateTime(0, LocalTime(2001, 2, 3, 14, 3, 58));
    d.SetDateTime(1, LocalTime(1999, 12, 31, 23, 59, 59)); // seconds kept in twos
    // Slot 0 goes to DateTime and DateTimeOriginal, and slot 1 to DateTimeDigitized. The seconds
    // go down to an even number, so 59 becomes 58.
    EXPECT_STREQ(d.DateTimeText(0), "2001:02:03 14:03:58");
    EXPECT_STREQ(d.DateTimeText(1), "1999:12:31 23:59:58");
    ASSERT_TRUE(d.Build(0));
    const uint8_t* t = Tiff(d);
    const char* text = reinterpret_cast<const char*>(t);
    EXPECT_STREQ(text + EntryValue(t, 8, 306), "2001:02:03 14:03:58");
    const uint32_t exif = EntryValue(t, 8, 34665);
    EXPECT_STREQ(text + EntryValue(t, exif, 0x9003), "2001:02:03 14:03:58");
    EXPECT_STREQ(text + EntryValue(t, exif, 0x9004), "1999:12:31 23:59:58");
}

TEST(DcfDataTest, UnsetDatesAreBlank) {
    C_DCF_Data d;
    ASSERT_TRUE(d.Build(0));
    const uint8_t* t = Tiff(d);
    const char* text = reinterpret_cast<const char*>(t);
    const uint32_t exif = EntryValue(t, 8, 34665);
    for (uint32_t at :
         {EntryValue(t, 8, 306), EntryValue(t, exif, 0x9003), EntryValue(t, exif, 0x9004)})
        EXPECT_STREQ(text + at, "                   ");
}

TEST(DcfDataTest, SegmentThatWouldOverflowItsLengthIsRefused) {
    C_DCF_Data d;
    // Without the note the length field is 466 + 8 + thumbnail = 474 + thumbnail. So 65535 - 474
    // gives exactly 65535, and one byte more would need 65536, so Build refuses it.
    d.thumbnailLength = 65535 - 474 + 1;
    EXPECT_FALSE(d.Build(0));
    d.thumbnailLength = 65535 - 474;
    EXPECT_TRUE(d.Build(0));
    EXPECT_EQ((d.Buffer()[2] << 8) | d.Buffer()[3], 65535);
}

TEST(DcfDataTest, ReadersStayInsideTheData) {
    C_DCF_Data d;
    d.makerValue = 7;
    ASSERT_TRUE(d.Build(1));
    const std::vector<uint8_t> good(Tiff(d), Tiff(d) + d.DataLength());
    // Every truncation either still finds the note inside the data or reports none.
    for (size_t len = 0; len <= good.size(); ++len) {
        const uint32_t at = C_DCF_Data::FindMakerNote(good.data(), len);
        if (at) {
            EXPECT_LT(at, len);
        }
    }
    EXPECT_EQ(C_DCF_Data::FindMakerNote(good.data(), good.size()), 354u);

    struct Patch {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
        uint32_t expect;
    } patches[] = {
        {"byte-order mark not looked at", 0, {'M', 'M', 0, 0}, 354},
        {"big-endian IFD0 offset", 4, {0, 0, 0, 8}, 0},
        {"IFD0 far away", 4, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {"huge IFD0 count", 8, {0xFF, 0xFF}, 0},
        {"huge text count", 8 + 2 + 4, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"huge Exif count", 188, {0xFF, 0xFF}, 354},
        {"maker offset out of data", 188 + 2 + 4 * 12 + 8, {0xFF, 0xFF, 0, 0}, 0},
    };
    for (const auto& p : patches) {
        std::vector<uint8_t> bad = good;
        std::copy(p.bytes.begin(), p.bytes.end(), bad.begin() + p.at);
        EXPECT_EQ(C_DCF_Data::FindMakerNote(bad.data(), bad.size()), p.expect) << p.what;
    }

    // The note is 34 bytes long and holds 7 here. Byte 18 is the tag that the reader looks for, so
    // setting it to 33 leaves no tag 32. A 29-byte view cuts that entry short. Changing byte 4
    // also gives -1.
    const uint8_t* note = good.data() + 354;
    EXPECT_EQ(C_DCF_Data::GetMakerValue(note, 34), 7);
    EXPECT_EQ(C_DCF_Data::GetMakerValue(note, 29), -1); // tag 32 entry cut off
    std::vector<uint8_t> noTag(note, note + 34);
    noTag[18] = 33;
    EXPECT_EQ(C_DCF_Data::GetMakerValue(noTag.data(), noTag.size()), -1);
    noTag[4] = 0xFF;
    EXPECT_EQ(C_DCF_Data::GetMakerValue(noTag.data(), noTag.size()), -1);
    // A null note with zero length gives -1.
    EXPECT_EQ(C_DCF_Data::GetMakerValue(nullptr, 0), -1);
}

// A JPEG made of the segment, a thumbnail and a main picture, for the
// independent check by exiftool that follows this test (dcf_exiftool).
TEST(DcfDataTest, WritesAFileForTheIndependentCheck) {
    std::string jpeg;
    ASSERT_TRUE(testsupport::ReadFileBytes(testsupport::MediaPath("testsrc.jpg"), jpeg));
    ASSERT_GT(jpeg.size(), 2u);
    C_DCF_Data d;
    d.description = "Quillon";
    d.make = "Maker";
    d.model = "Model";
    d.width = 160;
    d.height = 120;
    d.makerValue = 200;
    // The thumbnail length is cast to 16 bits; the whole source JPEG serves as the thumbnail.
    d.thumbnailLength = static_cast<uint16_t>(jpeg.size());
    d.SetDateTime(0, LocalTime(2001, 2, 3, 14, 3, 58));
    d.SetDateTime(1, LocalTime(2001, 2, 3, 14, 3, 58));
    ASSERT_TRUE(d.Build(1));
    // The file is SOI, the segment, the thumbnail (a full JPEG with its own SOI), then the main
    // picture. The main picture skips its first two bytes because the file already opens with SOI.
    std::string out = "\xFF\xD8";
    out.append(reinterpret_cast<const char*>(d.Buffer()), d.DataLength() + 10);
    out += jpeg;
    out.append(jpeg, 2, std::string::npos);
    ASSERT_TRUE(testsupport::WriteFileBytes(testsupport::ExeDir() + "\\dcf_check.jpg", out));
}
