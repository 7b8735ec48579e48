/*
 * Builds a JPEG APP1 segment of Exif data in one buffer owned by C_DCF_Data and passes maker-note
 * lookups to exifread. Build writes, in order: a little-endian TIFF header; IFD0 with the three
 * texts, resolutions and first date; the Exif IFD with both dates, an optional maker note and the
 * picture size; an Interoperability IFD; and IFD1, which describes a thumbnail placed after the
 * data. A running offset, dl, puts each IFD's data right after its entries and the next IFD after
 * that data. The dates hold spaces until SetDateTime sets them.
 */
#include "engine/Dcfdata.h"

#include "engine/ExifRead.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// These are the TIFF field type codes stored in each IFD entry's type field.
enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kByte = 1 };

// Little-endian writer over the TIFF part of the buffer.
class TiffWriter {
public:
    explicit TiffWriter(uint8_t* tiff) : t_(tiff) {}
    void U16(uint32_t at, uint16_t v) {
        t_[at] = uint8_t(v);
        t_[at + 1] = uint8_t(v >> 8);
    }
    void U32(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            t_[at + i] = uint8_t(v >> (8 * i));
    }
    void Bytes(uint32_t at, const void* p, size_t n) { std::memcpy(t_ + at, p, n); }
    // One 12-byte IFD entry; a SHORT value stands in the first two bytes.
    void Entry(uint32_t at, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        U16(at, tag);
        U16(at + 2, type);
        U32(at + 4, count);
        if (type == kShort) {
            U16(at + 8, uint16_t(value));
            U16(at + 10, 0);
        } else {
            U32(at + 8, value);
        }
    }
    // An entry of four bytes stored in its value field.
    void EntryBytes(uint32_t at, uint16_t tag, uint16_t type, const char* value) {
        U16(at, tag);
        U16(at + 2, type);
        U32(at + 4, 4);
        Bytes(at + 8, value, 4);
    }
    void Rational72(uint32_t at) {
        U32(at, 72);
        U32(at + 4, 1);
    }

private:
    uint8_t* t_;
};

} // namespace

// Both dates start as 19 spaces and a NUL; a failed allocation throws.
C_DCF_Data::C_DCF_Data() : buffer_(static_cast<uint8_t*>(std::calloc(BufferSize, 1))) {
    std::memset(dateTime1_, ' ', 19);
    dateTime1_[19] = 0;
    std::memcpy(dateTime2_, dateTime1_, sizeof dateTime2_);
    if (!buffer_)
        throw std::bad_alloc();
}

C_DCF_Data::~C_DCF_Data() {
    std::free(buffer_);
}

void C_DCF_Data::SetDateTime(int which, const FILETIME& localTime) {
    WORD date = 0, time = 0;
    FileTimeToDosDateTime(&localTime, &date, &time);
    char text[32];
    // A DOS date packs the year from 1980 in bits 9-15, the month in bits 5-8 and the day in bits
    // 0-4. A DOS time packs hours in bits 11-15, minutes in bits 5-10 and halved seconds in bits
    // 0-4, hence the * 2.
    std::snprintf(text, sizeof text, "%04u:%02u:%02u %02u:%02u:%02u", (date >> 9) + 1980u,
                  (date >> 5) & 15u, date & 31u, time >> 11, (time >> 5) & 63u, (time & 31u) * 2);
    // All 19 characters and the NUL are copied; which 0 sets the first date, and any other value
    // sets the second.
    std::memcpy(which == 0 ? dateTime1_ : dateTime2_, text, 20);
}

bool C_DCF_Data::Build(uint8_t writeMakerNote) {
    const bool note = writeMakerNote == 1;
    std::string* texts[3] = {&description, &make, &model};
    // The largest segment this can make: fixed part, three texts of up to 254
    // characters each with their NUL; check against the 16-bit length first.
    for (std::string* t : texts) {
        if (t->size() > 254)
            t->resize(254);
        // Padding to at least five characters keeps every count above four, so each text lies
        // outside its entry, as the offset-valued entries below assume.
        if (t->size() <= 4)
            t->append(5, ' ');
    }
    uint32_t fixed = note ? 512 : 466;
    // This equals the dl that the steps below reach: 448 bytes without the maker note, or 494 with
    // it, plus the texts and their three NULs. For example, three five-character texts give 466.
    // The 8 counts the length field and the "Exif" header.
    uint32_t finalLength =
        fixed + uint32_t(description.size() + make.size() + model.size()) + 3 - 18;
    if (finalLength + 8u + thumbnailLength > 0xFFFFu)
        return false;

    // Zeroing first leaves every next-IFD pointer and every gap byte zero.
    std::memset(buffer_, 0, BufferSize);
    uint8_t* b = buffer_;
    b[0] = 0xFF;
    b[1] = 0xE1;
    std::memcpy(b + 4, "Exif\0\0", 6);
    TiffWriter w(b + TiffStart);
    w.Bytes(0, "II", 2);
    w.U16(2, 42);
    // IFD0 sits at offset 8; every offset written below counts from the TIFF header.
    w.U32(4, 8);
    uint32_t dl = 8;

    // IFD0 and its data.
    const uint32_t ifd0 = dl;
    w.U16(ifd0, 10);
    dl += 2 + 10 * 12 + 4;
    auto entry0 = [&](int i) { return ifd0 + 2 + 12 * i; };
    const uint16_t textTags[3] = {270, 271, 272};
    for (int i = 0; i < 3; ++i) {
        const uint32_t n = uint32_t(texts[i]->size()) + 1;
        w.Entry(entry0(i), textTags[i], kAscii, n, dl);
        w.Bytes(dl, texts[i]->c_str(), n);
        dl += n;
    }
    w.Entry(entry0(3), 274, kShort, 1, 1);
    w.Entry(entry0(4), 282, kRational, 1, dl);
    w.Rational72(dl);
    dl += 8;
    w.Entry(entry0(5), 283, kRational, 1, dl);
    w.Rational72(dl);
    dl += 8;
    w.Entry(entry0(6), 296, kShort, 1, 2);
    w.Entry(entry0(7), 306, kAscii, 20, dl);
    w.Bytes(dl, dateTime1_, 20);
    dl += 20;
    w.Entry(entry0(8), 531, kShort, 1, 2);
    // The Exif IFD starts right after IFD0's last data, at the current dl.
    w.Entry(entry0(9), 34665, kLong, 1, dl);

    // Exif IFD, its two dates and the maker note.
    const uint32_t exif = dl;
    const int count = note ? 10 : 9;
    w.U16(exif, uint16_t(count));
    dl += 2 + 12 * count + 4;
    int e = 0;
    // Each call takes the next slot, so entries land in call order. This keeps tags ascending,
    // with the maker note between 0x9101 and 0xA000.
    auto entryX = [&]() { return exif + 2 + 12 * e++; };
    w.EntryBytes(entryX(), 0x9000, kUndefined, "0210");
    w.Entry(entryX(), 0x9003, kAscii, 20, dl);
    w.Bytes(dl, dateTime1_, 20);
    dl += 20;
    w.Entry(entryX(), 0x9004, kAscii, 20, dl);
    w.Bytes(dl, dateTime2_, 20);
    dl += 20;
    w.EntryBytes(entryX(), 0x9101, kUndefined, "\x01\x02\x03\x00");
    if (note) {
        // The maker note is 34 bytes: a four-character text, an entry count of 2, two 12-byte
        // entries and a zero next pointer.
        w.Entry(entryX(), 0x927C, kUndefined, 34, dl);
        w.Bytes(dl, "WYQ ", 4);
        w.U16(dl + 4, 2);
        dl += 6;
        w.Entry(dl, 1, kShort, 1, 0xFFFF);
        w.Entry(dl + 12, 32, kByte, 1, makerValue);
        w.U32(dl + 24, 0);
        dl += 28;
    }
    w.EntryBytes(entryX(), 0xA000, kUndefined, "0100");
    w.Entry(entryX(), 0xA001, kShort, 1, 1);
    w.Entry(entryX(), 0xA002, kLong, 1, width);
    w.Entry(entryX(), 0xA003, kLong, 1, height);
    // This slot is taken now but filled after the maker note, once dl shows where the interop IFD
    // starts.
    const uint32_t interopEntry = entryX();
    w.U32(exif + 2 + 12 * count, 0);
    w.Entry(interopEntry, 0xA005, kLong, 1, dl);

    // Interoperability IFD.
    const uint32_t interop = dl;
    w.U16(interop, 2);
    // A four-byte ASCII value fits inside the entry, so the text is written at interop + 10, over
    // the zero offset.
    w.Entry(interop + 2, 1, kAscii, 4, 0);
    w.Bytes(interop + 10, "R98", 4);
    w.EntryBytes(interop + 14, 2, kUndefined, "0100");
    w.U32(interop + 26, 0);
    dl += 30;

    // IFD1: the thumbnail, which follows the segment's data at once.
    const uint32_t ifd1 = dl;
    // IFD0's next-IFD pointer, after its ten entries, links to IFD1.
    w.U32(ifd0 + 2 + 10 * 12, ifd1);
    w.U16(ifd1, 6);
    // IFD1 takes two count bytes, six 12-byte entries and a next pointer: 2 + 72 + 4.
    dl += 78;
    w.Entry(ifd1 + 2, 259, kShort, 1, 6);
    w.Entry(ifd1 + 14, 282, kRational, 1, dl);
    w.Rational72(dl);
    dl += 8;
    w.Entry(ifd1 + 26, 283, kRational, 1, dl);
    w.Rational72(dl);
    dl += 8;
    w.Entry(ifd1 + 38, 296, kShort, 1, 2);
    w.Entry(ifd1 + 50, 513, kLong, 1, dl);
    w.Entry(ifd1 + 62, 514, kLong, 1, thumbnailLength);
    w.U32(ifd1 + 74, 0);

    dataLength_ = dl;
    const uint32_t segment = dl + 8 + thumbnailLength;
    // The segment length is big-endian, as JPEG markers require, and it counts its own two bytes
    // and the thumbnail.
    b[2] = uint8_t(segment >> 8);
    b[3] = uint8_t(segment);
    return true;
}

// Both lookups pass straight through to exifread.
uint32_t C_DCF_Data::FindMakerNote(const uint8_t* tiff, size_t length) {
    return exifread::FindMakerNote(tiff, length);
}

int32_t C_DCF_Data::GetMakerValue(const uint8_t* note, size_t length) {
    return exifread::GetMakerValue(note, length);
}
