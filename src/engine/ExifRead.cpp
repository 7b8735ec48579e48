/*
 * Finds the slice level stored in a title JPEG by walking the Exif APP1 segment. TitleSliceLevel
 * checks the start marker and the APP1 header and bounds the TIFF data. FindMakerNote then finds
 * the maker-note entry, assuming the writer's layout, and GetMakerValue reads tag 32 from the
 * note. Every read is little-endian and checked against the given length, and a failure yields 0
 * or -1.
 */
#include "engine/ExifRead.h"

#include <cstring>

namespace exifread {

namespace {

enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kByte = 1 };

uint32_t ReadU16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

uint32_t FindMakerNote(const uint8_t* tiff, size_t length) {
    // The data is read as this class writes it, little-endian; the header's
    // byte-order mark is not looked at.
    if (!tiff || length < 8)
        return 0;
    // The 64-bit offsets keep the bounds sums from wrapping on large stored values.
    const uint64_t ifd0 = ReadU32(tiff + 4);
    if (ifd0 + 2 > length)
        return 0;
    const uint32_t count0 = ReadU16(tiff + ifd0);
    const uint64_t entries0 = ifd0 + 2;
    if (entries0 + 12ull * count0 > length)
        return 0;
    uint64_t data = 0;
    for (uint32_t i = 0; i < count0; ++i) {
        const uint8_t* en = tiff + entries0 + 12 * i;
        const uint32_t type = ReadU16(en + 2);
        const uint64_t n = ReadU32(en + 4);
        // Values of at most four bytes sit in the entry itself, so only larger ones add to the
        // data area. An ASCII entry of 20 characters adds 20, and a rational always adds 8 × n.
        switch (type) {
        case kAscii:
        case kByte:
        case kUndefined:
            if (n > 4)
                data += n;
            break;
        case kShort:
            if (n > 2)
                data += 2 * n;
            break;
        case kLong:
            if (n > 1)
                data += 4 * n;
            break;
        case kRational:
            data += 8 * n;
            break;
        default:
            break;
        }
    }
    // The Exif IFD is taken to follow IFD0's entries, next offset and data.
    const uint64_t exif = entries0 + 12ull * count0 + 4 + data;
    if (exif + 2 > length)
        return 0;
    const uint32_t count = ReadU16(tiff + exif);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = exif + 2 + 12ull * i;
        if (at + 12 > length)
            return 0;
        // 37500 is the Exif MakerNote tag. Its value field is the note's offset from the TIFF
        // header, and 0 is returned when that offset lies past the data.
        if (ReadU16(tiff + at) == 37500) {
            const uint32_t offset = ReadU32(tiff + at + 8);
            return offset < length ? offset : 0;
        }
    }
    return 0;
}

int32_t GetMakerValue(const uint8_t* note, size_t length) {
    if (!note || length < 6)
        return -1;
    // The entry count is at byte 4 and the entries start at byte 6, so the first four bytes of the
    // note are skipped.
    const uint32_t count = ReadU16(note + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = 6 + 12ull * i;
        if (at + 12 > length)
            return -1;
        if (ReadU16(note + at) == 32)
            return static_cast<int32_t>(ReadU32(note + at + 8));
    }
    return -1;
}

int32_t TitleSliceLevel(const uint8_t* file, size_t size) {
    // A title file begins with the start marker and the Exif APP1 segment
    // this program writes; the segment is bounded by the bytes there are.
    if (!file || size < 12 || file[0] != 0xFF || file[1] != 0xD8 || file[2] != 0xFF ||
        file[3] != 0xE1 || std::memcmp(file + 6, "Exif\0\0", 6) != 0)
        return -1;
    // The JPEG segment length is big-endian and counts itself and "Exif\0\0", 8 bytes in all. A
    // value of 1,024 leaves 1,016 TIFF bytes, cut to size - 12 for a shorter file.
    const size_t segment = (size_t(file[4]) << 8) | file[5];
    if (segment <= 8)
        return -1;
    size_t length = segment - 8;
    if (length > size - 12)
        length = size - 12;
    const uint8_t* tiff = file + 12;
    const uint32_t note = FindMakerNote(tiff, length);
    if (!note)
        return -1;
    const int32_t value = GetMakerValue(tiff + note, length - note);
    // Only the low 16 bits of the value field are returned as the level.
    return value >= 0 ? value & 0xFFFF : -1;
}

} // namespace exifread
