// The AVI movie writer: a list of bitmap files of one size becomes an AVI
// movie with one video stream, one key frame per bitmap, through Video for
// Windows (AVIFile), optionally through an installable compressor.
#pragma once

#include "forms/Classes.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// The progress window's Stop flag as the writer reads it before each frame:
// true when the user asked the running operation to stop. Set by the progress
// window when it is made; unset, nothing stops a movie.
extern std::function<bool()> g_ProgressStopRequested;

// The four-character code of an uncompressed stream.
constexpr uint32_t FourccDib = 0x20424944; // "DIB "

// Reads the 40-byte BITMAPINFOHEADER at offset 14 of a file that begins with
// "BM". False (header untouched) without an output, when the file cannot be
// opened or read, or when it does not begin with "BM".
bool ReadBitmapInfoHeader(const std::string& path, BITMAPINFOHEADER* header);

// True when the header describes a frame the writer takes: 24 bits, BI_RGB,
// one plane, positive width and height (rows stored bottom-up), and a frame
// of at most MaxMovieFrameBytes.
bool IsMovieFrameHeader(const BITMAPINFOHEADER& header);
constexpr uint32_t MaxMovieFrameBytes = 64u * 1024 * 1024;

// Bytes of one frame: rows padded to a multiple of 4 bytes, as a DIB stores
// them (the AVI stream takes the rows as they are in the file).
uint32_t MovieFrameBytes(const BITMAPINFOHEADER& header);

// Reads the pixel rows of a bitmap file into the buffer (MovieFrameBytes of
// the expected header). False when the file is no "BM" file, is not a 24-bit
// bottom-up BI_RGB bitmap of the expected width and height, or holds fewer
// pixel bytes than a frame, from the offset its file header gives.
bool ReadBitmapPixels(const std::string& path, const BITMAPINFOHEADER& expected, void* buffer);

// Writes the movie: the bitmaps in list order, at rate / scale frames per
// second, compressed with the compressor of that four-character code (0: an
// uncompressed "DIB " stream). True when every frame was written. Bitmaps of
// different sizes or of a form other than IsMovieFrameHeader's are refused
// before anything is created; any failure after the AVI file was opened (the
// Stop flag included) removes the file.
bool WriteAviFromBitmaps(const forms::TStrings& bitmaps, const std::string& aviPath,
                         uint32_t scale, uint32_t rate, uint32_t compressor);
