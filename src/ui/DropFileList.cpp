/*
 * Writes and reads DROPFILES blocks as raw little-endian bytes, checking every access against the
 * given size. The writer needs a zero-filled buffer and fills only the offset and the names. The
 * reader returns the names that lie wholly inside the block.
 */
#include "ui/DropFileList.h"

#include <cstring>

namespace {

std::uint32_t Get32(const std::uint8_t* p) {
    // p[3] is widened to unsigned before the 24-bit shift so that the high byte cannot reach an
    // int's sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::size_t DropFilesBlockSize(std::size_t count) {
    // For example, 3 names take 3*260+20+2 = 802 bytes.
    return count * DropFilesNameRoom + DropFilesHeaderSize + 2;
}

bool WriteDropFilesBlock(const std::vector<std::string>& names, std::uint8_t* out,
                         std::size_t size) {
    // For example, the names "a.bmp" and "b" need 20 + 6 + 2 + 1 = 29 bytes.
    std::size_t need = DropFilesHeaderSize + 1;
    for (const std::string& name : names)
        need += name.size() + 1;
    if (size < need)
        return false;
    std::memset(out, 0, size);
    // Point (0, 0) in the client area; 8-bit names.
    Put32(out, DropFilesHeaderSize);
    std::uint8_t* at = out + DropFilesHeaderSize;
    for (const std::string& name : names) {
        std::memcpy(at, name.data(), name.size());
        // Stepping one byte past each name leaves the name's terminator as the zero already in the
        // block.
        at += name.size() + 1;
    }
    // The list's closing zero is already there (the block is zero-filled).
    return true;
}

DropFileNames ReadDropFilesBlock(const std::uint8_t* block, std::size_t size) {
    DropFileNames names;
    if (!block || size < DropFilesHeaderSize)
        return names;
    const std::uint32_t offset = Get32(block);
    // The wide flag is reported even when the offset then proves to lie outside the block.
    names.wide = Get32(block + 16) != 0;
    if (offset > size)
        return names;
    if (!names.wide) {
        // The loop stops at an empty name or at the block's end. memchr searches only the
        // remaining bytes, so a name with no zero before the end is dropped.
        for (std::size_t at = offset; at < size && block[at] != 0;) {
            const void* zero = std::memchr(block + at, 0, size - at);
            if (!zero)
                break;
            const std::size_t end = static_cast<const std::uint8_t*>(zero) - block;
            names.narrow.emplace_back(reinterpret_cast<const char*>(block + at), end - at);
            at = end + 1;
        }
        return names;
    }
    auto unit = [&](std::size_t at) {
        return static_cast<char16_t>(block[at] | block[at + 1] << 8);
    };
    // at + 2 <= size keeps both bytes of a unit inside the block; for example, size 25 stops at
    // 24.
    for (std::size_t at = offset; at + 2 <= size && unit(at) != 0;) {
        std::u16string name;
        std::size_t end = at;
        while (end + 2 <= size && unit(end) != 0) {
            name += unit(end);
            end += 2;
        }
        if (end + 2 > size)
            break;
        names.wideNames.push_back(std::move(name));
        at = end + 2;
    }
    return names;
}
