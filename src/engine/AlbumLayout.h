// The layouts of the album files: the album package (".qka") that keeps an
// album between runs, and the older album (".wta") of DV frames that is only
// read. Pure code over bytes; the engine's readers and writer
// (CImageOpe::WriteAlbumPackage, ImportAlbumPackage, ImportOlderAlbum) do the
// file work around it.
//
// Package: a 16-byte header ("QKA", 0, entry count as 32 bits little-endian,
// 8 zero bytes), then per album picture a 16-byte entry header (index, data
// size, up to three extension characters, zeros) and the picture file's bytes.
// Older album: a 64-byte header ("WTA", a byte, the entry count as one byte,
// the first entry's offset as 16 bits big-endian), then entries of a 32-byte
// DV still header and a whole DV frame of 10 or 12 DIF sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace album {

constexpr size_t PackageHeaderSize = 16;
constexpr size_t PackageEntryHeaderSize = 16;
constexpr size_t OlderHeaderSize = 64;
// The older header's fields that the reader needs (magic, count, offset).
constexpr size_t OlderHeaderMinimum = 7;
constexpr size_t DvStillHeaderSize = 32;
constexpr size_t DifSequenceSize = 12000;
// A DIF sequence without its first 80-byte block, as a DV still file keeps it.
constexpr size_t StillSequenceSize = 11920;
// Copy buffer of the package reader and writer (32 MB).
constexpr size_t CopyChunk = 0x2000000;

// The package header for a count of entries.
void MakePackageHeader(uint8_t (&out)[PackageHeaderSize], uint32_t count);
// True when the bytes begin with "QKA" and a zero byte; count from bytes 4..7.
bool ParsePackageHeader(const uint8_t* bytes, size_t length, uint32_t& count);
// An entry header: index, data size and the first three characters of the
// extension (without its dot), the rest zero.
void MakePackageEntry(uint8_t (&out)[PackageEntryHeaderSize], uint32_t index, uint32_t size,
                      const std::string& extension);
// The data size of an entry header.
uint32_t PackageEntrySize(const uint8_t (&entry)[PackageEntryHeaderSize]);
// The entry's extension when it is one the reader may use as a file name's
// extension: one to three ASCII letters or digits (ended by a zero byte or the
// field's end), and no album type of its own ("qka", "wta"), so that an entry
// can name no other folder, stream or device and start no import inside the
// import. False for anything else.
bool PackageEntryExtension(const uint8_t (&entry)[PackageEntryHeaderSize], std::string& extension);

// The count and first-entry offset of an older album's header; false unless
// the bytes begin with "WTA" and hold the offset.
bool ParseOlderHeader(const uint8_t* bytes, size_t length, uint32_t& count, uint32_t& firstEntry);
// DIF sequences of an older album's frame by the kind byte (byte 10 of its DV
// still header): 10 for '5' (525 lines), 12 for '6' (625 lines), 0 for any
// kind the format does not define.
int OlderFrameSequences(uint8_t kind);

// What the package reader does with an entry.
enum class PackageStep {
    Take,    // the entry's data becomes a picture file of its extension
    Skip,    // an entry the program cannot take: passed over
    Damaged, // the entry's header or data runs past the file's end: the import ends
};
// The entry whose header starts at position in a package of end bytes, from
// the header's bytes (length of them at hand). For Take and Skip, gives the
// data size (and for Take the extension) and moves position past the entry's
// data; for Damaged, position stays.
PackageStep NextPackageEntry(const uint8_t* entry, size_t length, uint64_t& position, uint64_t end,
                             uint32_t& size, std::string& extension);

// The DV still file of one older-album entry (its 32-byte DV still header and
// whole frame, length bytes at hand): the header, then each DIF sequence
// without its first block. Gives the entry's bytes, 0 when its kind is not
// one the format defines or the entry is not whole (nothing made then).
size_t OlderEntryToStill(const uint8_t* entry, size_t length, std::vector<uint8_t>& still);

} // namespace album
