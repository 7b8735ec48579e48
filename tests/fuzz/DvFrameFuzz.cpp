// libFuzzer target over the rebuild of a received DV still into a frame and
// the subcode read of the frame made. Input: the mode byte, the deck's time
// code pack (5 bytes), the received length (32 bits little-endian, as the
// capture counts it), then the received bytes.
#include "engine/Dv_file.h"
#include "engine/Imgdata.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
    if (n < 10)
        return 0;
    // One context for all runs, as the capture keeps one (its buffers are
    // large): every field the rebuild reads is set afresh.
    static StillCaptureData ctx;
    ctx.FrameSequences = 0;
    ctx.DataFlags = d[0];
    std::memcpy(ctx.TimecodePack, d + 1, 5);
    ctx.FillCount = static_cast<int>(d[6] | d[7] << 8 | d[8] << 16 | uint32_t(d[9]) << 24);
    // What came; the rest of the buffer holds zeros, or is cut to what came.
    ctx.ImageBuffer.assign(d + 10, d + n);
    if (ctx.FillCount > 0 &&
        static_cast<size_t>(ctx.FillCount) <= StillCaptureData::ImageBufferSize &&
        ctx.ImageBuffer.size() < static_cast<size_t>(ctx.FillCount) && (d[0] & 1))
        ctx.ImageBuffer.resize(ctx.FillCount);
    if (!BuildDvFrame(ctx))
        return 0;
    if (ctx.FrameSequences != 10 && ctx.FrameSequences != 12)
        __builtin_trap();
    DvInfo info;
    info.Sequences = ctx.FrameSequences;
    ParseDvSubcode(ctx.DvFrameBuffer.data(), ctx.DvFrameBuffer.size(), info);
    return 0;
}
