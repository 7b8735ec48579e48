// Album files: the album package (".qka") that keeps an album between runs,
// and the older album (".wta") of DV frames that is only read.
//
// Package: a 16-byte header ("QKA", 0, entry count as 32 bits little-endian,
// 8 zero bytes), then per album picture a 16-byte entry header (index, data
// size, up to three extension characters, zeros) and the picture file's bytes.
// Older album: a 64-byte header ("WTA", a byte, the entry count as one byte,
// the first entry's offset as 16 bits big-endian), then entries of a 32-byte
// DV still header and a whole DV frame of 10 or 12 DIF sequences.
//
// The layout helpers below are pure code over bytes; the engine's readers and
// writer (CImageOpe::WriteAlbumPackage, ImportAlbumPackage, ImportOlderAlbum)
// do the file work around them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

} // namespace album

// What the album-file readers and writer need of the album windows; the main
// window fills it when it is created. Each part may be empty.
struct AlbumFileLink {
    // The progress window (to close and reopen it around a question).
    std::function<HWND()> WaitWindow;
    // True once the progress window's Stop was pressed.
    std::function<bool()> StopRequested;
    // The main window's New command; true when the album is empty afterwards
    // (false: the save it asked for was cancelled or failed).
    std::function<bool()> NewAlbum;
    // Sets the album's changed flag to the value.
    std::function<void(uint8_t)> SetAlbumChanged;
};
extern AlbumFileLink g_AlbumFileLink;

// The write call of the package writer (WriteFile), replaceable so that a
// test can make a write fail at a chosen byte where no small drive can be
// mounted.
extern std::function<BOOL(HANDLE, const void*, DWORD, DWORD*)> g_PackageWriteFile;
