// The cross-built libraries decode real files under Windows (Wine): a JPEG
// through libjpeg-turbo, a PNG through libpng, a TIFF through libtiff and a
// DV frame through libavcodec's DV decoder.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
extern "C" {
#include <libavcodec/avcodec.h>
}

using testsupport::MediaPath;

namespace {

// mgr comes first so the error pointer libjpeg hands back, which points at mgr, can be cast to the
// whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process; it must not return, so it jumps
// back to the test's setjmp.
void OnJpegError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

} // namespace

TEST(DepsSmoke, JpegDecodes) {
    FILE* f = std::fopen(MediaPath("testsrc.jpg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    // Nonzero only after OnJpegError jumped here; the decompressor and file are released before
    // the test fails.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        FAIL() << "libjpeg reported an error";
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    // RGB output makes each row 3 bytes a pixel, the size row is given: 160 * 3 = 480.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    EXPECT_EQ(cinfo.output_width, 160u);
    EXPECT_EQ(cinfo.output_height, 120u);
    std::vector<unsigned char> row(cinfo.output_width * 3);
    unsigned rows = 0;
    // One scanline a call; the count must reach all 120 rows.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        rows += jpeg_read_scanlines(&cinfo, &r, 1);
    }
    EXPECT_EQ(rows, 120u);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
}

TEST(DepsSmoke, PngDecodes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, MediaPath("testsrc.png").c_str()));
    // Set after begin_read and before sizing, since PNG_IMAGE_SIZE depends on the format: 160 * 3
    // * 120 = 57600 bytes with the default stride.
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr));
    EXPECT_EQ(img.width, 160u);
    EXPECT_EQ(img.height, 120u);
}

TEST(DepsSmoke, TiffDecodes) {
    // A null handler silences libtiff's warnings.
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(MediaPath("testsrc.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 120u);
    std::vector<uint32_t> px(size_t(w) * h);
    // Fills w * h packed 32-bit pixels; 1 means success, and the 0 lets it go on past errors.
    EXPECT_EQ(TIFFReadRGBAImage(t, w, h, px.data(), 0), 1);
    TIFFClose(t);
}

TEST(DepsSmoke, DvFrameDecodes) {
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(MediaPath("ntsc.dv"), bytes));
    // 120000 bytes is exactly one NTSC DV frame.
    ASSERT_EQ(bytes.size(), 120000u);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    // libavcodec requires zeroed padding after packet data; pkt->size excludes it.
    std::vector<uint8_t> data(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(bytes.begin(), bytes.end(), data.begin());
    AVPacket* pkt = av_packet_alloc();
    pkt->data = data.data();
    pkt->size = static_cast<int>(bytes.size());
    AVFrame* frame = av_frame_alloc();
    // One packet in gives one decoded frame out; 720x480 in 4:1:1 is NTSC DV's picture.
    ASSERT_EQ(avcodec_send_packet(ctx, pkt), 0);
    ASSERT_EQ(avcodec_receive_frame(ctx, frame), 0);
    EXPECT_EQ(frame->width, 720);
    EXPECT_EQ(frame->height, 480);
    EXPECT_EQ(frame->format, AV_PIX_FMT_YUV411P);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}
