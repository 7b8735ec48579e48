// The byte work of shell file lists (a DROPFILES block, as the clipboard and
// drag and drop carry them): the block the album hands out and the reading
// of any block it is given. No system calls: the same code serves the
// program and the fuzz tests.
//
//   0   4  offset of the list from the block's start
//   4   8  drop point (x, y)
//  12   4  whether the point is in the non-client area
//  16   4  nonzero: the names are UTF-16, else 8-bit
//  20      at the offset: the names, each ended by a zero character, then one
//          more zero character
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t DropFilesHeaderSize = 20;
// The room each name takes in a block the album hands out (MAX_PATH).
constexpr std::size_t DropFilesNameRoom = 260;

// The size of the block naming count files: a name's room each, the header,
// and the list's closing zero (with one byte to spare).
std::size_t DropFilesBlockSize(std::size_t count);

// Writes the block of 8-bit names (each shorter than DropFilesNameRoom) into
// out, size bytes (DropFilesBlockSize of their count), zero-filled first.
// False, with nothing written, when they do not fit.
bool WriteDropFilesBlock(const std::vector<std::string>& names, std::uint8_t* out,
                         std::size_t size);

// The names of a block of size bytes, in order: 8-bit ones in narrow, UTF-16
// ones (wide set) in wideNames. The list ends at its empty name or at the
// block's end; a name the block's end cuts off is left out. An offset
// outside the block or a block shorter than its header gives no names.
struct DropFileNames {
    bool wide = false;
    std::vector<std::string> narrow;
    std::vector<std::u16string> wideNames;
};
DropFileNames ReadDropFilesBlock(const std::uint8_t* block, std::size_t size);
