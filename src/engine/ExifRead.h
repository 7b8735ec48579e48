// Reading back the Exif block this program writes into its title files: the
// maker note and its value, found in the file's bytes. Pure code over buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace exifread {

// Offset of the maker note inside the TIFF part tiff[0 .. length) (which
// follows "Exif\0\0" in the APP1 segment), or 0 when there is none.
uint32_t FindMakerNote(const uint8_t* tiff, size_t length);
// The value field of tag 32 of the maker note note[0 .. length), or -1.
int32_t GetMakerValue(const uint8_t* note, size_t length);

// Bytes of the start of a file that TitleSliceLevel looks at: the start
// marker, the APP1 header and the largest segment.
constexpr size_t kTitleHeadBytes = 12 + 65535;
// The slice level a title file's maker note holds (0..65535), read from the
// first bytes of the file; -1 when the file does not begin with the start
// marker and an Exif APP1 segment, or holds no level.
int32_t TitleSliceLevel(const uint8_t* file, size_t size);

} // namespace exifread
