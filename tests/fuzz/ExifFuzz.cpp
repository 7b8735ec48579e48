// libFuzzer target over the title-file reader: the Exif APP1 segment at the
// start of the file, its maker note and the slice level in it.
#include "engine/ExifRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const int32_t level = exifread::TitleSliceLevel(d, n);
    if (level < -1 || level > 0xFFFF)
        __builtin_trap();
    // The TIFF part and the maker note on their own, as the readers take them.
    const uint32_t note = exifread::FindMakerNote(d, n);
    if (note >= n && note != 0)
        __builtin_trap();
    exifread::GetMakerValue(d, n);
    return 0;
}
