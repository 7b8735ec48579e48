// The AVI movie writer: movies that the Video for Windows reader (and, in
// check-movie, ffprobe and ffmpeg) read back, lists refused before anything
// exists, and failures after the file was opened, which leave no file.
#include "engine/Ssmovie.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using testsupport::MediaPath;
using testsupport::TempDir;

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

forms::TStringList Frames(const std::string& pattern, int count) {
    forms::TStringList list;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, pattern.c_str(), i);
        list.Add(MediaPath(std::string("movie/") + name));
    }
    return list;
}

// A bitmap file's bytes: w x h, the given depth, compression and sign of the
// height, pixel rows padded to 4 bytes.
std::string Bmp(int w, int h, int bits = 24, DWORD compression = BI_RGB) {
    const int absH = h < 0 ? -h : h;
    const int row = (w * bits / 8 + 3) & ~3;
    std::string b(54 + row * absH, '\x5a');
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(b.size()), 0, 0, 54};
    BITMAPINFOHEADER ih{};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<WORD>(bits);
    ih.biCompression = compression;
    ih.biSizeImage = static_cast<DWORD>(row * absH);
    b.replace(0, 14, reinterpret_cast<const char*>(&fh), 14);
    b.replace(14, 40, reinterpret_cast<const char*>(&ih), 40);
    return b;
}

// Writes count frame files of 80 x 60 into the folder.
forms::TStringList WriteFrames(const TempDir& tmp, int count) {
    forms::TStringList list;
    for (int i = 0; i < count; ++i) {
        const std::string path = tmp / ("f" + std::to_string(i) + ".bmp");
        EXPECT_TRUE(testsupport::WriteFileBytes(path, Bmp(80, 60)));
        list.Add(path);
    }
    return list;
}

struct StopScope {
    explicit StopScope(std::function<bool()> f) : saved(g_ProgressStopRequested) {
        g_ProgressStopRequested = std::move(f);
    }
    ~StopScope() { g_ProgressStopRequested = saved; }
    std::function<bool()> saved;
};

} // namespace

// Uncompressed movies of 1, 3 and 30 frames, left in movie\ for check-movie;
// the stream carries the timing, the frame count and the first header.
TEST(MovieWriter, WritesUncompressedMovies) {
    const std::string dir = testsupport::ExeDir() + "\\movie";
    CreateDirectoryA(dir.c_str(), nullptr);
    const struct {
        const char* name;
        const char* pattern;
        int count;
        uint32_t scale, rate;
        int width, height;
    } cases[] = {{"movie1.avi", "f%03d.bmp", 1, 1, 15, 160, 120},
                 {"movie3.avi", "f%03d.bmp", 3, 3, 1, 160, 120},
                 {"movie30.avi", "pad%03d.bmp", 30, 1, 15, 98, 74}};
    AVIFileInit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "\\" + c.name;
        ASSERT_TRUE(WriteAviFromBitmaps(Frames(c.pattern, c.count), path, c.scale, c.rate, 0));
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), 0);
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), 0);
        AVISTREAMINFOA info{};
        AVIStreamInfoA(stream, &info, sizeof info);
        EXPECT_EQ(info.fccHandler, FourccDib);
        EXPECT_EQ(info.dwScale, c.scale);
        EXPECT_EQ(info.dwRate, c.rate);
        EXPECT_EQ(AVIStreamLength(stream), c.count);
        BITMAPINFOHEADER format{};
        LONG size = sizeof format;
        EXPECT_EQ(AVIStreamReadFormat(stream, 0, &format, &size), 0);
        EXPECT_EQ(format.biWidth, c.width);
        EXPECT_EQ(format.biHeight, c.height);
        EXPECT_EQ(format.biBitCount, 24);
        EXPECT_EQ(format.biCompression, static_cast<DWORD>(BI_RGB));
        AVIStreamRelease(stream);
        AVIFileRelease(file);
    }
    AVIFileExit();
}

// Lists the writer does not take are refused before the movie file exists.
TEST(MovieWriter, RefusedListsCreateNoFile) {
    TempDir tmp;
    const std::string movie = tmp / "movie.avi";
    const struct {
        const char* what;
        std::vector<std::string> frames; // bytes of each frame file
        uint32_t scale = 1, rate = 15;
    } cases[] = {
        {"third frame 2 pixels wider", {Bmp(80, 60), Bmp(80, 60), Bmp(82, 60)}},
        {"first file is no bitmap", {"GIF89a" + std::string(60, '\0'), Bmp(80, 60)}},
        {"32-bit frame", {Bmp(80, 60), Bmp(80, 60, 32)}},
        {"top-down frame", {Bmp(80, -60)}},
        {"compressed frame", {Bmp(80, 60), Bmp(80, 60, 24, BI_BITFIELDS)}},
        {"8-bit frame", {Bmp(80, 60, 8)}},
        {"no frame", {}},
        {"rate 0", {Bmp(80, 60)}, 1, 0},
        {"scale 0", {Bmp(80, 60)}, 0, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forms::TStringList list;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::string path = tmp / ("f" + std::to_string(i) + ".bmp");
            ASSERT_TRUE(testsupport::WriteFileBytes(path, c.frames[i]));
            list.Add(path);
        }
        EXPECT_FALSE(WriteAviFromBitmaps(list, movie, c.scale, c.rate, 0));
        EXPECT_FALSE(Exists(movie));
    }
    forms::TStringList missing;
    missing.Add(tmp / "nothing.bmp");
    EXPECT_FALSE(WriteAviFromBitmaps(missing, movie, 1, 15, 0));
    EXPECT_FALSE(Exists(movie));
}

// Stop, a frame that cannot be read, a stream step that fails and a write
// that fails: the file is released, then removed.
TEST(MovieWriter, FailuresAfterOpeningLeaveNoFile) {
    TempDir tmp;
    const forms::TStringList ten = WriteFrames(tmp, 10);
    {
        SCOPED_TRACE("Stop during frame 5 of 10");
        int asked = 0;
        StopScope stop([&] { return ++asked >= 6; });
        EXPECT_FALSE(WriteAviFromBitmaps(ten, tmp / "stopped.avi", 1, 15, 0));
        EXPECT_EQ(asked, 6);
        EXPECT_FALSE(Exists(tmp / "stopped.avi"));
    }
    {
        SCOPED_TRACE("frame 4 holds fewer pixels than its header says");
        const std::string bytes = Bmp(80, 60);
        ASSERT_TRUE(testsupport::WriteFileBytes(ten[3], bytes.substr(0, bytes.size() - 1)));
        EXPECT_FALSE(WriteAviFromBitmaps(ten, tmp / "short.avi", 1, 15, 0));
        EXPECT_FALSE(Exists(tmp / "short.avi"));
        ASSERT_TRUE(testsupport::WriteFileBytes(ten[3], bytes));
    }
    {
        // Wine's compressors refuse 24-bit frames when the format is set.
        SCOPED_TRACE("compressor that refuses the frames");
        EXPECT_FALSE(WriteAviFromBitmaps(ten, tmp / "cvid.avi", 1, 15, mmioFOURCC('c', 'v', 'i', 'd')));
        EXPECT_FALSE(Exists(tmp / "cvid.avi"));
    }
    {
        SCOPED_TRACE("folder that does not exist");
        EXPECT_FALSE(WriteAviFromBitmaps(ten, tmp / "none\\movie.avi", 1, 15, 0));
    }
    EXPECT_TRUE(WriteAviFromBitmaps(ten, tmp / "whole.avi", 1, 15, 0));
    EXPECT_TRUE(Exists(tmp / "whole.avi"));
}

// Run by full-disk-run, where no file grows beyond 16 KB: frames of 80 x 60
// soon outgrow it, and the partial movie goes.
TEST(MovieWriterFullDisk, FailingWriteLeavesNoFile) {
    if (!std::getenv("QUILLON_FULL_DISK"))
        GTEST_SKIP() << "needs full-disk-run";
    TempDir tmp;
    const forms::TStringList frames = WriteFrames(tmp, 4);
    EXPECT_FALSE(WriteAviFromBitmaps(frames, tmp / "full.avi", 1, 15, 0));
    EXPECT_FALSE(Exists(tmp / "full.avi"));
}
