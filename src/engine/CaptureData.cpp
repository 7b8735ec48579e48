// The byte work of the capture data: the rebuild of a received DV still into
// standard DIF sequences and the bitmap header of the converters. No system
// calls: the same code serves the program and the fuzz tests.
#include "engine/Imgdata.h"

#include <cstring>

StillCaptureData* StillCapture = nullptr;

StillCaptureData::StillCaptureData()
    : ImageBuffer(ImageBufferSize, 0), DvFrameBuffer(DvFrameBufferSize, 0) {}

namespace {

constexpr std::size_t kBlock = 80;
constexpr std::size_t kSequence = 12000;
constexpr int kBlocks = 150;

// Frame block number of audio block n (0-8) and of video block v (0-134).
constexpr int AudioBlock(int n) {
    return 6 + 16 * n;
}
constexpr int VideoBlock(int v) {
    return 7 + 16 * (v / 15) + v % 15;
}

void CopyBlock(std::uint8_t* seq, int block, const std::uint8_t* from) {
    std::memcpy(seq + block * kBlock, from, kBlock);
}

// Gives every block but the header block of one sequence its standard ID:
// section type, sequence number, number of the block within its kind.
void WriteBlockIds(std::uint8_t* seq, int i) {
    for (int k = 1; k < kBlocks; ++k) {
        std::uint8_t type, number;
        if (k <= 2) {
            type = 0x3F;
            number = static_cast<std::uint8_t>(k - 1);
        } else if (k <= 5) {
            type = 0x5F;
            number = static_cast<std::uint8_t>(k - 3);
        } else if ((k - 6) % 16 == 0) {
            type = 0x7F;
            number = static_cast<std::uint8_t>((k - 6) / 16);
        } else {
            type = 0x9F;
            const int n = (k - 6) / 16;
            number = static_cast<std::uint8_t>(n * 15 + (k - 7 - 16 * n));
        }
        std::uint8_t* b = seq + k * kBlock;
        b[0] = type;
        b[1] = static_cast<std::uint8_t>(i * 16 + 7);
        b[2] = number;
    }
}

// Layouts 0x40 and 0x60: the six leading blocks, then nine chunks of one
// audio and fifteen video blocks with two unused 80-byte gaps.
void RebuildChunked(std::uint8_t* seq, const std::uint8_t* in, bool audioFirst) {
    std::memcpy(seq, in, 6 * kBlock);
    for (int n = 0; n < 9; ++n) {
        const std::uint8_t* chunk = in + 480 + n * 1440;
        // Offsets of the three runs of five video blocks and of the audio block.
        const std::size_t runs40[3] = {0, 480, 960}, runs60[3] = {80, 560, 1040};
        const std::size_t* runs = audioFirst ? runs60 : runs40;
        CopyBlock(seq, AudioBlock(n), chunk + (audioFirst ? 0 : 400));
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 5; ++j)
                CopyBlock(seq, VideoBlock(n * 15 + r * 5 + j), chunk + runs[r] + j * kBlock);
    }
}

// Layout 0x70: 135 video blocks, three VAUX, two subcode, four unused; the
// header and audio blocks do not come and are filled with 0xFF.
void RebuildPacked(std::uint8_t* seq, const std::uint8_t* in) {
    std::memset(seq, 0xFF, kBlock);
    for (int n = 0; n < 9; ++n)
        std::memset(seq + AudioBlock(n) * kBlock, 0xFF, kBlock);
    for (int v = 0; v < 135; ++v)
        CopyBlock(seq, VideoBlock(v), in + v * kBlock);
    for (int a = 0; a < 3; ++a)
        CopyBlock(seq, 3 + a, in + (135 + a) * kBlock);
    for (int s = 0; s < 2; ++s)
        CopyBlock(seq, 1 + s, in + (138 + s) * kBlock);
}

} // namespace

bool BuildDvFrame(StillCaptureData& ctx) {
    const int mode = ctx.DataFlags & 0xF0;
    int sequences;
    std::size_t perSequence;
    if (mode == 0x40 || mode == 0x60) {
        sequences = ctx.FillCount <= 140000 ? 10 : 12;
        perSequence = 13440;
    } else if (mode == 0x70) {
        sequences = ctx.FillCount <= 120000 ? 10 : 12;
        perSequence = 11520;
    } else {
        return false;
    }
    // Only data that really came this time goes into the frame: a short
    // reception would otherwise pull in what an earlier capture left behind.
    const std::size_t needed = sequences * perSequence;
    if (ctx.FillCount < 0 || static_cast<std::size_t>(ctx.FillCount) < needed ||
        ctx.ImageBuffer.size() < needed || ctx.DvFrameBuffer.size() < sequences * kSequence)
        return false;

    for (int i = 0; i < sequences; ++i) {
        std::uint8_t* seq = ctx.DvFrameBuffer.data() + i * kSequence;
        const std::uint8_t* in = ctx.ImageBuffer.data() + i * perSequence;
        if (mode == 0x70)
            RebuildPacked(seq, in);
        else
            RebuildChunked(seq, in, mode == 0x60);
        WriteBlockIds(seq, i);
        if (mode == 0x60) {
            for (int s = 1; s <= 2; ++s) {
                std::uint8_t* sub = seq + s * kBlock;
                std::memcpy(sub + 30, ctx.TimecodePack, 5);
                if (i < sequences / 2) {
                    std::memcpy(sub + 38, ctx.TimecodePack, 5);
                    std::memcpy(sub + 46, ctx.TimecodePack, 5);
                }
            }
        }
    }
    if (mode == 0x70)
        ctx.FillCount = static_cast<int>(sequences * kSequence);
    ctx.FrameSequences = sequences;
    return true;
}

bool BuildDvFrame() {
    return StillCapture && BuildDvFrame(*StillCapture);
}

namespace {
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

void MakeBmpHeader(std::uint8_t* out, std::int32_t width, std::int32_t height,
                   std::uint32_t imageSize) {
    std::memset(out, 0, BmpHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, imageSize + BmpHeaderSize);
    Put32(out + 10, BmpHeaderSize);
    Put32(out + 14, 40);
    Put32(out + 18, static_cast<std::uint32_t>(width));
    Put32(out + 22, static_cast<std::uint32_t>(height));
    Put16(out + 26, 1);
    Put16(out + 28, 24);
    Put32(out + 34, imageSize);
}
