// libFuzzer target over the DV still file reader: the header, the placing of
// the sequences in a frame, the frame's subcode and the square-pixel resample
// of a line of it.
#include "engine/Dv_file.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    const int sequences = DvfHeaderSequences(d, n);
    if (sequences == 0)
        return 0;
    if (sequences != 10 && sequences != 12)
        __builtin_trap();
    static std::vector<uint8_t> frame(DV_FILE::FrameBufferSize);
    if (!PlaceDvStillSequences(d + DvfHeaderSize, n - DvfHeaderSize, sequences, frame.data(),
                               frame.size()))
        return 0;
    DvInfo info;
    info.Sequences = sequences;
    ParseDvSubcode(frame.data(), frame.size(), info);
    // "hh:mm:ss:ff", digits or dashes.
    for (int i = 0; i < 11; ++i) {
        const char c = info.TimeCode[i];
        if (i % 3 == 2 ? c != ':' : !(c == '-' || (c >= '0' && c <= '9')))
            __builtin_trap();
    }
    int a, b, w;
    if (!SquarePixelRatio(sequences == 12 ? 576 : 480, info.Wide == 1, a, b, w))
        __builtin_trap();
    std::vector<uint8_t> line(size_t(w) * 3 + 3);
    ResampleGroups(frame.data() + 80, 720, a, b, line.data());
    return 0;
}
