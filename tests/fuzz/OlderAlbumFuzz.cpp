// libFuzzer target over the older-album reader: the header, the walk over the
// entries, the still file made of each, and that still as the DV still file
// reader takes it.
#include "engine/AlbumLayout.h"
#include "engine/Dv_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    uint32_t count = 0, first = 0;
    if (!album::ParseOlderHeader(d, n < album::OlderHeaderSize ? n : album::OlderHeaderSize, count,
                                 first))
        return 0;
    size_t position = first;
    static std::vector<uint8_t> still, frame(DV_FILE::FrameBufferSize);
    // At most as many as an album holds.
    for (uint32_t k = 0; k < count && k < 200 && position < n; ++k) {
        const size_t used = album::OlderEntryToStill(d + position, n - position, still);
        if (used == 0)
            break;
        if (used > n - position)
            __builtin_trap();
        position += used;
        const int sequences = DvfHeaderSequences(still.data(), still.size());
        if (sequences != 0 &&
            !PlaceDvStillSequences(still.data() + DvfHeaderSize, still.size() - DvfHeaderSize,
                                   sequences, frame.data(), frame.size()) &&
            still.size() >= DvfHeaderSize + sequences * DvfSequenceBytes)
            __builtin_trap();
    }
    return 0;
}
