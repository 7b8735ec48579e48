#include "dv/DvDecoder.h"

#include "dv/DvPicture.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

namespace dv {

struct DvDecoder {
    bool Pal = false;
    AVCodecContext* Context = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Frame = nullptr;
    std::vector<std::uint8_t> Input; // the frame with header blocks and decoder padding
};

namespace {

constexpr std::size_t kSequenceBytes = 12000;
constexpr std::size_t kBlockBytes = 80;
constexpr int kBlocksPerSequence = 150;

int HeightOf(bool pal) {
    return pal ? 576 : 480;
}
std::uint32_t FrameSizeOf(bool pal) {
    return pal ? DvFrameSize625 : DvFrameSize525;
}

// Writes the header block of every sequence: ID, the DSF bit of the line
// system (625 lines set) and the track application IDs of a consumer DV
// frame. The decoder takes the line system from this block.
void PutHeaderBlocks(std::uint8_t* frame, int sequences, bool pal) {
    for (int s = 0; s < sequences; ++s) {
        std::uint8_t* b = frame + s * kSequenceBytes;
        std::memset(b, 0xFF, kBlockBytes);
        b[0] = 0x1F;
        b[1] = static_cast<std::uint8_t>(s * 16 + 7);
        b[2] = 0x00;
        b[3] = pal ? 0xBF : 0x3F;
        const std::uint8_t apt = pal ? 0x78 : 0x79;
        b[4] = static_cast<std::uint8_t>(apt | 0x80);
        b[5] = b[6] = b[7] = apt;
    }
}

// True when most of the blocks where a DV frame keeps its video carry the
// video section type in their ID: a buffer of zeros or of other data is no DV
// frame, and the decoder would turn it into a plausible-looking picture.
bool LooksLikeDvVideo(const std::uint8_t* frame, int sequences) {
    int video = 0, total = 0;
    for (int s = 0; s < sequences; ++s)
        for (int k = 6; k < kBlocksPerSequence; ++k) {
            if ((k - 6) % 16 == 0)
                continue; // audio
            ++total;
            if ((frame[s * kSequenceBytes + k * kBlockBytes] >> 5) == 4)
                ++video;
        }
    return video * 2 > total;
}

void SilenceLibraryLog() {
    static bool done = false;
    if (!done) {
        av_log_set_level(AV_LOG_QUIET);
        done = true;
    }
}

} // namespace

DvHandle DvOpen(int pal) {
    SilenceLibraryLog();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    if (!codec)
        return nullptr;
    auto* d = new (std::nothrow) DvDecoder;
    if (!d)
        return nullptr;
    d->Pal = pal != 0;
    d->Context = avcodec_alloc_context3(codec);
    d->Packet = av_packet_alloc();
    d->Frame = av_frame_alloc();
    if (d->Context) {
        d->Context->thread_count = 1;
        d->Context->width = DvWidth;
        d->Context->height = HeightOf(d->Pal);
    }
    if (!d->Context || !d->Packet || !d->Frame || avcodec_open2(d->Context, codec, nullptr) < 0) {
        DvClose(d);
        return nullptr;
    }
    return d;
}

std::uint32_t DvImageSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return 0;
    return static_cast<std::uint32_t>(RowBytes(width) * static_cast<std::size_t>(height));
}

DvStatus DvDecode(DvHandle h, const std::uint8_t* frame, std::uint32_t frameSize,
                  std::uint8_t* pixels, std::uint32_t* byteSize, const DvParams* params) {
    if (!h || !frame || !pixels || !byteSize || !params)
        return DvBadArgument;
    const int height = HeightOf(h->Pal);
    if (frameSize != FrameSizeOf(h->Pal) || params->Width != DvWidth || params->Height != height ||
        params->BitsPerPixel != 24)
        return DvBadArgument;
    const int sequences = h->Pal ? 12 : 10;
    if (!LooksLikeDvVideo(frame, sequences))
        return DvNotDvData;

    try {
        h->Input.assign(frameSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    } catch (const std::bad_alloc&) {
        return DvNoMemory;
    }
    std::memcpy(h->Input.data(), frame, frameSize);
    PutHeaderBlocks(h->Input.data(), sequences, h->Pal);

    av_packet_unref(h->Packet);
    h->Packet->data = h->Input.data();
    h->Packet->size = static_cast<int>(frameSize);
    const int sent = avcodec_send_packet(h->Context, h->Packet);
    h->Packet->data = nullptr;
    h->Packet->size = 0;
    if (sent < 0)
        return DvDecodeFailed;
    av_frame_unref(h->Frame);
    if (avcodec_receive_frame(h->Context, h->Frame) < 0)
        return DvDecodeFailed;

    // Only a picture of the opened line system in the DV sampling counts.
    const AVFrame* f = h->Frame;
    YuvPlanes planes{f->data[0],     f->data[1],     f->data[2], f->linesize[0],
                     f->linesize[1], f->linesize[2], 0,          0};
    bool usable = f->width == DvWidth && f->height == height;
    if (f->format == AV_PIX_FMT_YUV411P) {
        planes.ChromaShiftX = 2;
    } else if (f->format == AV_PIX_FMT_YUV420P) {
        planes.ChromaShiftX = 1;
        planes.ChromaShiftY = 1;
    } else {
        usable = false;
    }
    if (usable)
        YuvToBgr(planes, DvWidth, height, pixels);
    av_frame_unref(h->Frame);
    if (!usable)
        return DvDecodeFailed;
    ApplyCorrection(params->Correction, pixels, DvWidth, height);
    *byteSize = DvImageSize(DvWidth, height);
    return DvOk;
}

void DvClose(DvHandle h) {
    if (!h)
        return;
    avcodec_free_context(&h->Context);
    av_packet_free(&h->Packet);
    av_frame_free(&h->Frame);
    delete h;
}

} // namespace dv
