/*
 * Reads and writes the byte layouts of the two album formats without touching files: callers hand
 * in buffers, lengths and offsets. A package is a header from MakePackageHeader, then one
 * MakePackageEntry header plus data per picture. NextPackageEntry steps a caller-held position
 * from one entry to the next and stops on damage. An older album is checked with ParseOlderHeader;
 * OlderEntryToStill turns one entry into a DV still and reports how many bytes the entry took.
 * Package fields are little-endian, while the older header's offset is big-endian.
 */
#include "engine/AlbumLayout.h"

#include <algorithm>
#include <cstring>

namespace album {

namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
    // p[3] is widened to 32 bits before its shift, so a byte of 0x80 or more does not shift into
    // the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool IsAsciiAlnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void MakePackageHeader(uint8_t (&out)[PackageHeaderSize], uint32_t count) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, "QKA", 3);
    Put32(out + 4, count);
}

bool ParsePackageHeader(const uint8_t* bytes, size_t length, uint32_t& count) {
    count = 0;
    // Four bytes are compared, so the zero after "QKA" must be there; count stays 0 on failure.
    if (length < PackageHeaderSize || std::memcmp(bytes, "QKA\0", 4) != 0)
        return false;
    count = Get32(bytes + 4);
    return true;
}

void MakePackageEntry(uint8_t (&out)[PackageEntryHeaderSize], uint32_t index, uint32_t size,
                      const std::string& extension) {
    std::memset(out, 0, sizeof out);
    Put32(out, index);
    Put32(out + 4, size);
    // A longer extension is cut to three characters; a shorter one leaves zeros after it, and
    // those zeros end the reader's scan.
    std::memcpy(out + 8, extension.data(), std::min<size_t>(extension.size(), 3));
}

uint32_t PackageEntrySize(const uint8_t (&entry)[PackageEntryHeaderSize]) {
    return Get32(entry + 4);
}

bool PackageEntryExtension(const uint8_t (&entry)[PackageEntryHeaderSize], std::string& extension) {
    extension.clear();
    // The scan stops at the first zero or after byte 10. Any byte that is not a letter or digit
    // before that rejects the whole entry; for example "j.g" gives false.
    for (size_t i = 8; i < 11 && entry[i] != 0; ++i) {
        if (!IsAsciiAlnum(entry[i])) {
            extension.clear();
            return false;
        }
        extension += static_cast<char>(entry[i]);
    }
    std::string lower = extension;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The comparison is in lower case, so "QKA" and "Wta" are refused too. An entry whose byte 8
    // is zero yields an empty extension and is refused.
    if (extension.empty() || lower == "qka" || lower == "wta") {
        extension.clear();
        return false;
    }
    return true;
}

bool ParseOlderHeader(const uint8_t* bytes, size_t length, uint32_t& count, uint32_t& firstEntry) {
    count = firstEntry = 0;
    if (length < OlderHeaderMinimum || std::memcmp(bytes, "WTA", 3) != 0)
        return false;
    count = bytes[4];
    // Bytes 5 and 6 are big-endian: 0x01 and 0x40 give an offset of 320.
    firstEntry = (uint32_t(bytes[5]) << 8) | bytes[6];
    return true;
}

int OlderFrameSequences(uint8_t kind) {
    return kind == '5' ? 10 : kind == '6' ? 12 : 0;
}

} // namespace album

namespace album {

PackageStep NextPackageEntry(const uint8_t* entry, size_t length, uint64_t& position, uint64_t end,
                             uint32_t& size, std::string& extension) {
    size = 0;
    extension.clear();
    // position is checked against end first, so end - position cannot wrap. With 16 header bytes
    // before end, data is at most end, so end - data cannot wrap either.
    if (length < PackageEntryHeaderSize || position > end ||
        end - position < PackageEntryHeaderSize)
        return PackageStep::Damaged;
    uint8_t header[PackageEntryHeaderSize];
    std::memcpy(header, entry, sizeof header);
    const uint64_t data = position + PackageEntryHeaderSize;
    // An entry whose data would run past the file's end is damage: the
    // import ends before anything of it is read.
    const uint32_t bytes = PackageEntrySize(header);
    // The test is written as a subtraction from end rather than data + bytes, so no sum can
    // overflow.
    if (bytes > end - data)
        return PackageStep::Damaged;
    size = bytes;
    position = data + bytes;
    // position has already moved, so a Skip entry is passed over exactly as a Take entry is.
    return PackageEntryExtension(header, extension) ? PackageStep::Take : PackageStep::Skip;
}

size_t OlderEntryToStill(const uint8_t* entry, size_t length, std::vector<uint8_t>& still) {
    if (length < DvStillHeaderSize)
        return 0;
    const int sequences = OlderFrameSequences(entry[10]);
    // For example, kind '5' gives 10 sequences, so whole is 32 + 120000 = 120032 and the still is
    // 32 + 119200 = 119232 bytes.
    const size_t whole = DvStillHeaderSize + sequences * DifSequenceSize;
    if (sequences == 0 || length < whole)
        return 0;
    // still is resized only after both checks pass, so a rejected entry leaves it untouched.
    still.resize(DvStillHeaderSize + sequences * StillSequenceSize);
    std::memcpy(still.data(), entry, DvStillHeaderSize);
    // Each sequence is read from offset 80 (DifSequenceSize - StillSequenceSize), which drops its
    // first block.
    for (int s = 0; s < sequences; ++s)
        std::memcpy(still.data() + DvStillHeaderSize + s * StillSequenceSize,
                    entry + DvStillHeaderSize + s * DifSequenceSize +
                        (DifSequenceSize - StillSequenceSize),
                    StillSequenceSize);
    // The entry's size is returned, not the still's, so the caller can step to the next entry.
    return whole;
}

} // namespace album
