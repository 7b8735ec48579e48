// libFuzzer target over the YUV capture file reader: the header's sizes
// against the file's and the conversion of the rows to a bitmap.
#include "engine/Yuv_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    uint32_t dataSize, width, height;
    if (ParseYuvHeader(d, n, n, dataSize, width, height) != cvOk)
        return 0;
    if (dataSize > n - YuvHeaderSize)
        __builtin_trap();
    std::vector<uint8_t> bitmap;
    if (YuvToBitmap(d + YuvHeaderSize, dataSize, width, height, bitmap) == cvOk &&
        bitmap.size() != BmpHeaderSize + size_t(width) * height * 3)
        __builtin_trap();
    return 0;
}
