// The image engine: every picture type becomes an album picture with an
// unchanged (or 24-bit) working copy and a thumbnail; capture files, title
// files, working names, counting, deleting, and the export conversions.
#include "engine/Frames.h"
#include "engine/Image.h"
#include "engine/Messages.h"
#include "engine/Profile.h"
#include "imaging/Imaging.h"
#include "../dv/BmpCompare.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using testsupport::MediaPath;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

// A window that records WM_IMAGEADDED and what the engine says while it is
// being handled.
struct Added {
    int index;
    int width, height, format, slice;
    std::string albumFile, thumbnail, timeCode;
    uint32_t fileSize;
    FILETIME sourceTime;
    HWND window;
};
CImageOpe* g_engine = nullptr;
std::vector<Added> g_added;

LRESULT CALLBACK NotifyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_IMAGEADDED && g_engine)
        g_added.push_back({static_cast<int>(w), g_engine->Width, g_engine->Height,
                           g_engine->FormatCode, g_engine->SliceLevel, g_engine->AlbumFile,
                           g_engine->ThumbnailFile, g_engine->TimeCode, g_engine->FileSize,
                           g_engine->SourceTime, h});
    return DefWindowProcA(h, m, w, l);
}

HWND NewNotifyWindow() {
    static const ATOM cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NotifyProc;
        wc.lpszClassName = "EngineNotify";
        return RegisterClassA(&wc);
    }();
    (void)cls;
    return CreateWindowA("EngineNotify", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                         nullptr);
}

// The main window's stand-in, and a second window (the multi-image sheet's).
HWND NotifyWindow() {
    static HWND wnd = NewNotifyWindow();
    return wnd;
}
HWND OtherNotifyWindow() {
    static HWND wnd = NewNotifyWindow();
    return wnd;
}

// The last-write time of a file, asked of the system directly.
FILETIME WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d);
    return d.ftLastWriteTime;
}

// Names of the files in a folder that match the mask.
std::vector<std::string> FilesMatching(const std::string& mask) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(mask.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Width and height of a picture file, through the library.
bool PictureSize(const std::string& path, uint32_t& w, uint32_t& h, uint16_t* bits = nullptr) {
    HGLOBAL img = ImgLoad(path.c_str(), 0, 0, "", "", "");
    ImgInfoRecord info{};
    const bool ok = img && ImgInfo(img, &info);
    if (img)
        ImgFree(img);
    w = info.width;
    h = info.height;
    if (bits)
        *bits = info.bitsPerPixel;
    return ok;
}

class ImageOpeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<CImageOpe>(NotifyWindow());
        g_engine = engine.get();
        g_added.clear();
        engine->DeleteMatchingFiles(engine->ProgramFolder() + "yxv*.*");
    }
    void TearDown() override {
        engine->DeleteMatchingFiles(engine->ProgramFolder() + "yxv*.*");
        g_engine = nullptr;
        g_MainWindowLink = MainWindowLink{};
    }
    // Checks the add just made: notified once for index, copy and thumbnail in place.
    void ExpectAdded(int index, const std::string& source, bool unchangedCopy) {
        ASSERT_EQ(g_added.size(), 1u);
        const Added& a = g_added[0];
        EXPECT_EQ(a.index, index);
        EXPECT_EQ(a.albumFile, engine->AlbumFile);
        EXPECT_EQ(FileName(a.albumFile).GetDir() + "\\", engine->ProgramFolder());
        EXPECT_EQ(a.thumbnail, FileName(a.albumFile).GetPathNoExt() + "TN.bmp");
        std::string src, copy;
        ASSERT_TRUE(ReadFileBytes(source, src));
        ASSERT_TRUE(ReadFileBytes(a.albumFile, copy));
        if (unchangedCopy) {
            EXPECT_TRUE(src == copy) << "album file differs from " << source;
        }
        // The source's size and last-write time, as the album item keeps them.
        EXPECT_EQ(a.fileSize, src.size());
        const FILETIME t = WriteTime(source);
        EXPECT_NE(t.dwHighDateTime, 0u);
        EXPECT_EQ(a.sourceTime.dwLowDateTime, t.dwLowDateTime);
        EXPECT_EQ(a.sourceTime.dwHighDateTime, t.dwHighDateTime);
        uint32_t w = 0, h = 0;
        uint16_t bits = 0;
        ASSERT_TRUE(PictureSize(a.thumbnail, w, h, &bits));
        EXPECT_TRUE((w == 100 && h <= 75) || (w <= 100 && h == 75)) << w << "x" << h;
        EXPECT_EQ(bits, 24);
        g_added.clear();
    }
    std::unique_ptr<CImageOpe> engine;
};

} // namespace

TEST_F(ImageOpeTest, EveryPictureTypeBecomesAnAlbumPicture) {
    struct {
        const char* file;
        int code;
        const char* ext;
        bool unchanged;
    } cases[] = {
        {"imaging/bmp24.bmp", 1, ".bmp", true},       {"imaging/bmp8.bmp", 1, ".bmp", false},
        {"imaging/rle8.bmp", 2, ".rle", true},        {"imaging/baseline.jpg", 4, ".jpg", true},
        {"imaging/progressive.jpg", 5, ".jpg", true}, {"imaging/lzw.tif", 11, ".tif", true},
        {"imaging/none.tif", 8, ".tif", true},        {"imaging/rgb.png", 15, ".png", true},
        {"imaging/pcx24.pcx", 19, ".pcx", true},
        // FlashPix: one code per colour space.
        {"flashpix/jpeg-rgb-333x250.fpx", 16, ".fpx", true},
        {"flashpix/ycc-jpeg-256x192.fpx", 17, ".fpx", true},
        {"flashpix/grey-jpeg-256x200.fpx", 18, ".fpx", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = MediaPath(c.file);
        ASSERT_TRUE(engine->AddImage(path, index)) << engine->LastError;
        EXPECT_EQ(engine->LastError, 0);
        EXPECT_EQ(engine->FormatCode, c.code);
        EXPECT_EQ(FileName(engine->AlbumFile).GetExt(), std::string(c.ext).substr(1));
        EXPECT_EQ(engine->SliceLevel, NoSliceLevel);
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(PictureSize(path, w, h));
        EXPECT_EQ(engine->Width, int(w));
        EXPECT_EQ(engine->Height, int(h));
        ExpectAdded(index, path, c.unchanged);
        ++index;
    }
    // An 8-bit bitmap is kept as a 24-bit one.
    uint32_t w = 0, h = 0;
    uint16_t bits = 0;
    EXPECT_TRUE(PictureSize(engine->ProgramFolder() + "yxv1000.bmp", w, h, &bits));
    EXPECT_EQ(bits, 24);
    EXPECT_TRUE(PictureSize(engine->ProgramFolder() + "yxv1001.bmp", w, h, &bits));
    EXPECT_EQ(bits, 24);
}

TEST_F(ImageOpeTest, ContentDecidesTheExtensionAndRefusals) {
    TempDir tmp;
    std::string jpeg;
    ASSERT_TRUE(ReadFileBytes(MediaPath("imaging/baseline.jpg"), jpeg));
    testsupport::WriteFileBytes(tmp / "photo.jpe", jpeg);
    ASSERT_TRUE(engine->AddImage(tmp / "photo.jpe", 0));
    EXPECT_EQ(FileName(engine->AlbumFile).GetExt(), "jpg");
    g_added.clear();

    struct {
        std::string path;
        int error;
    } refused[] = {
        {MediaPath("imaging/gif89.gif"), ieUnreadable},
        {MediaPath("imaging/gif87.gif"), ieUnreadable},
        {tmp / "missing.jpg", ieNoFile},
        {tmp.Path(), ieNoFile},
        {tmp / "text.jpg", ieUnreadable},
    };
    testsupport::WriteFileBytes(tmp / "text.jpg", "no picture at all");
    for (const auto& r : refused) {
        EXPECT_FALSE(engine->AddImage(r.path, 3)) << r.path;
        EXPECT_EQ(engine->LastError, r.error) << r.path;
    }
    EXPECT_TRUE(g_added.empty());
}

TEST_F(ImageOpeTest, DvStillsAndYuvCapturesKeepTheirFiles) {
    // A DV still file from a real frame.
    std::string frame;
    ASSERT_TRUE(ReadFileBytes(MediaPath("dv-ntsc-43.dv"), frame));
    TempDir tmp;
    const std::string dvf = tmp / "still.dvf";
    ASSERT_TRUE(
        WriteDvStill(dvf, reinterpret_cast<const uint8_t*>(frame.data()), frame.size(), 10));
    ASSERT_TRUE(engine->AddImage(dvf, 0)) << engine->LastError;
    EXPECT_EQ(engine->FormatCode, FormatDvStill);
    EXPECT_EQ(engine->Width, 640);
    EXPECT_EQ(engine->Height, 480);
    EXPECT_EQ(engine->TimeCode, "01:02:03:29");
    EXPECT_EQ(FileName(engine->AlbumFile).GetExt(), "dvf");
    EXPECT_EQ(g_added.at(0).timeCode, "01:02:03:29");
    ExpectAdded(0, dvf, true);
    // The temporary bitmap is gone.
    EXPECT_FALSE(FileName(engine->ProgramFolder() + "yxv1000.bmp").Exists());

    // A half-height YUV capture is recorded at its 4:3 height.
    const std::string yuv = MediaPath("yuv-testsrc.yuv");
    ASSERT_TRUE(engine->AddImage(yuv, 1)) << engine->LastError;
    EXPECT_EQ(engine->FormatCode, FormatYuv);
    EXPECT_EQ(engine->Width, 64);
    EXPECT_EQ(engine->Height, 48);
    ExpectAdded(1, yuv, true);

    // A broken capture file fails with a reason, and nothing is notified.
    testsupport::WriteFileBytes(tmp / "bad.dvf", "DVF 1.00SD5 but nothing else");
    EXPECT_FALSE(engine->AddImage(tmp / "bad.dvf", 2));
    EXPECT_EQ(engine->LastError, ieUnreadable);
    EXPECT_NE(engine->DvFile().LastError(), 0);
    testsupport::WriteFileBytes(tmp / "bad.yuv", "YUV0");
    EXPECT_FALSE(engine->AddImage(tmp / "bad.yuv", 2));
    EXPECT_EQ(engine->LastError, ieUnreadable);
    EXPECT_TRUE(g_added.empty());
}

TEST_F(ImageOpeTest, TitleFilesCarryTheirSliceLevel) {
    TempDir tmp;
    HGLOBAL img = ImgLoad(MediaPath("imaging/photo.png").c_str(), 0, 0, "", "", "");
    ASSERT_TRUE(img);
    DCF_Info info{};
    info.writeMakerNote = 1;
    info.makerValue = 200;
    ASSERT_TRUE(engine->WriteDcfJpeg(tmp / "TITLE001.TTL", img, &info, 90));
    DCF_Info plain{};
    ASSERT_TRUE(engine->WriteDcfJpeg(tmp / "TITLE002.TTL", img, &plain, 90));
    ImgFree(img);

    ASSERT_TRUE(engine->AddImage(tmp / "TITLE001.TTL", 0));
    EXPECT_EQ(engine->SliceLevel, 200);
    EXPECT_EQ(g_added.at(0).slice, 200);
    EXPECT_EQ(engine->FormatCode, 4);
    g_added.clear();
    ASSERT_TRUE(engine->AddImage(tmp / "TITLE002.TTL", 1));
    EXPECT_EQ(engine->SliceLevel, NoSliceLevel);

    // Foreign or broken title files are plain pictures (or refused), never a crash.
    std::string good;
    ASSERT_TRUE(ReadFileBytes(tmp / "TITLE001.TTL", good));
    std::string cut = good;
    cut[4] = '\x00';
    cut[5] = '\x40'; // a segment too short to hold the maker note
    std::string noExif = good;
    noExif[6] = 'X';
    std::string plainJpeg;
    ASSERT_TRUE(ReadFileBytes(MediaPath("imaging/baseline.jpg"), plainJpeg));
    std::string tiny = good.substr(0, 10);
    const std::pair<const char*, std::string> files[] = {
        {"cut.ttl", cut}, {"noexif.ttl", noExif}, {"plain.ttl", plainJpeg}};
    int index = 2;
    for (const auto& f : files) {
        testsupport::WriteFileBytes(tmp / f.first, f.second);
        engine->AddImage(tmp / f.first, index++);
        EXPECT_EQ(engine->SliceLevel, NoSliceLevel) << f.first;
    }
    testsupport::WriteFileBytes(tmp / "tiny.ttl", tiny);
    EXPECT_FALSE(engine->AddImage(tmp / "tiny.ttl", index));
}

TEST_F(ImageOpeTest, WorkingNamesAreFreeOnlyWithoutAnyFileOfTheirBase) {
    const std::string dir = engine->ProgramFolder();
    EXPECT_EQ(engine->NewAlbumName(0), dir + "yxv1000");
    testsupport::WriteFileBytes(dir + "yxv1000TN.bmp", "t");
    testsupport::WriteFileBytes(dir + "yxv1001.jpg", "a"); // a picture without its thumbnail
    EXPECT_EQ(engine->NewAlbumName(0), dir + "yxv1002");
    EXPECT_EQ(engine->NewAlbumName(5), dir + "yxv1005");
    testsupport::WriteFileBytes(dir + "yxv1998.dvf", "a");
    testsupport::WriteFileBytes(dir + "yxv1999TN.bmp", "t");
    EXPECT_EQ(engine->NewAlbumName(998), "");
    EXPECT_EQ(engine->NewAlbumName(1000), "");

    // Adding with no free name fails with 6 and touches nothing: every base
    // from 000 to 999 owns a file.
    for (int n = 0; n < 1000; ++n) {
        char name[32];
        wsprintfA(name, "yxv1%03dTN.bmp", n);
        ASSERT_TRUE(testsupport::WriteFileBytes(dir + name, "t"));
    }
    const auto before = FilesMatching(dir + "*");
    TempDir tmp;
    std::string frame;
    ASSERT_TRUE(ReadFileBytes(MediaPath("dv-ntsc-43.dv"), frame));
    ASSERT_TRUE(WriteDvStill(tmp / "s.dvf", reinterpret_cast<const uint8_t*>(frame.data()),
                             frame.size(), 10));
    for (const std::string& f : {MediaPath("imaging/baseline.jpg"), tmp / "s.dvf",
                                 MediaPath("yuv-testsrc.yuv")}) {
        EXPECT_FALSE(engine->AddImage(f, 0)) << f;
        EXPECT_EQ(engine->LastError, ieNoAlbumName) << f;
    }
    EXPECT_TRUE(g_added.empty());
    EXPECT_EQ(FilesMatching(dir + "*"), before);

    EXPECT_TRUE(engine->DeleteMatchingFiles(dir + "yxv*.*"));
    EXPECT_FALSE(engine->DeleteMatchingFiles(dir + "yxv*.*"));

    // A mask without a folder is the program folder's, whatever the current
    // folder is; a file of the same name there stays.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir + "yxv1000.jpg", "a"));
    TempDir elsewhere;
    ASSERT_TRUE(testsupport::WriteFileBytes(elsewhere / "yxv1001.jpg", "b"));
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    const bool deleted = engine->DeleteMatchingFiles("yxv*.jpg");
    SetCurrentDirectoryA(current);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GetFileAttributesA((dir + "yxv1000.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((elsewhere / "yxv1001.jpg").c_str()), INVALID_FILE_ATTRIBUTES);
}

// While a list is loaded (a prefetch in force) the program folder is read
// for the taken numbers once; the list's pictures get the names that adds one
// by one get: a number that any file of its base owns is passed over.
TEST_F(ImageOpeTest, AListLoadNamesItsPicturesAsSingleAddsDo) {
    const std::string dir = engine->ProgramFolder();
    TempDir tmp;
    const std::string jpeg = MediaPath("imaging/baseline.jpg"), bad = tmp / "bad.jpg";
    ASSERT_TRUE(testsupport::WriteFileBytes(bad, "no picture"));
    const std::vector<std::string> list = {jpeg, bad, MediaPath("imaging/bmp24.bmp"), jpeg};
    for (const bool loading : {false, true}) {
        engine->DeleteMatchingFiles(dir + "yxv*.*");
        testsupport::WriteFileBytes(dir + "yxv1000TN.bmp", "t");
        testsupport::WriteFileBytes(dir + "yxv1001.jpg", "a"); // a picture without its thumbnail
        testsupport::WriteFileBytes(dir + "yxv1003tn.BMP", "t");
        g_added.clear();
        {
            ThumbnailPrefetch ahead(loading ? list : std::vector<std::string>{});
            std::optional<PrefetchScope> scope;
            if (loading)
                scope.emplace(*engine, ahead);
            for (const std::string& f : list)
                engine->AddImage(f, 0);
        }
        std::vector<std::string> names;
        for (const Added& a : g_added)
            names.push_back(a.albumFile);
        EXPECT_EQ(names, (std::vector<std::string>{dir + "yxv1002.jpg", dir + "yxv1004.bmp",
                                                   dir + "yxv1005.jpg"}))
            << (loading ? "list load" : "single adds");
    }
    EXPECT_EQ(engine->Prefetch, nullptr);

    // A number freed between two loads is free for the next one.
    for (const char* expected : {"yxv1006.jpg", "yxv1003.jpg"}) {
        g_added.clear();
        {
            ThumbnailPrefetch ahead({jpeg});
            PrefetchScope scope(*engine, ahead);
            engine->AddImage(jpeg, 0);
        }
        ASSERT_EQ(g_added.size(), 1u);
        EXPECT_EQ(g_added[0].albumFile, dir + expected);
        engine->DeleteMatchingFiles(dir + "yxv1003*");
    }
}

TEST_F(ImageOpeTest, CountImagesByKind) {
    TempDir tmp;
    std::string qka("QKA\0\x05\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::string badQka("QKB\0\x05\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::string wta = "WTA" + std::string(1, '\0') + std::string(1, '\x07') + std::string(59, '\0');
    const std::pair<std::string, std::string> files[] = {
        {"a.qka", qka},
        {"b.qka", badQka},
        {"c.qka", qka.substr(0, 10)},
        {"d.wta", wta},
        {"e.wta", wta.substr(0, 20)},
        {"e2.wta", wta.substr(0, 4)},
        {"e3.wta", "WTB" + wta.substr(3)},
        {"f.dvf", "x"},
        {"g.YUV", "x"},
        {"h.jpg", "not a picture"},
    };
    for (const auto& f : files)
        testsupport::WriteFileBytes(tmp / f.first, f.second);
    struct {
        std::string path;
        int count;
    } cases[] = {
        {tmp / "a.qka", 5},
        {tmp / "b.qka", 0},
        {tmp / "c.qka", 0},
        {tmp / "d.wta", 7},
        {tmp / "e.wta", 7},  // a short header still gives its count
        {tmp / "e2.wta", 0}, // ends before the count
        {tmp / "e3.wta", 0},
        {tmp / "f.dvf", 1},
        {tmp / "g.YUV", 1},
        {tmp / "h.jpg", 0},
        {tmp / "none.jpg", 0},
        {MediaPath("imaging/gif89.gif"), 1},
        {MediaPath("imaging/lzw.tif"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->CountImages(c.path), c.count) << c.path;
}

TEST_F(ImageOpeTest, DeleteMatchingFilesSkipsFolders) {
    const std::string dir = engine->ProgramFolder();
    testsupport::WriteFileBytes(dir + "yxv1000.jpg", "a");
    testsupport::WriteFileBytes(dir + "yxv1000TN.bmp", "a");
    SetFileAttributesA((dir + "yxv1000.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA((dir + "yxvfolder").c_str(), nullptr);
    EXPECT_TRUE(engine->DeleteMatchingFiles(dir + "yxv*.*"));
    EXPECT_FALSE(FileName(dir + "yxv1000.jpg").Exists());
    EXPECT_FALSE(FileName(dir + "yxv1000TN.bmp").Exists());
    EXPECT_NE(GetFileAttributesA((dir + "yxvfolder").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryA((dir + "yxvfolder").c_str());
}

TEST_F(ImageOpeTest, ExportsTurnFitAndWrite) {
    TempDir tmp;
    ExportSettings s;
    g_ExportSettings = &s;
    struct {
        int format, sizeMode, w, h, rotation;
        const char* name;
        uint32_t outW, outH;
    } cases[] = {
        {0, 0, 0, 0, 1, "turned.jpg", 48, 64}, // 64 x 48 picture, 90 degrees clockwise
        {1, 0, 0, 0, 2, "turned.bmp", 48, 64},    {1, 1, 160, 120, 0, "fit43.bmp", 160, 120},
        {1, 1, 90, 120, 0, "fit34.bmp", 90, 120}, {2, 0, 0, 0, 0, "dcf.jpg", 64, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s = {.Format = c.format,
             .SizeMode = c.sizeMode,
             .TargetWidth = c.w,
             .TargetHeight = c.h,
             .Rotation = c.rotation};
        ASSERT_TRUE(engine->ExportImage(MediaPath("imaging/photo.png"), tmp / c.name));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(PictureSize(tmp / c.name, w, h));
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
    }
    // A 3:4 box gets bars of the letterbox colour above and below.
    engine->LetterboxColour = RGB(0, 0, 255);
    s = {.Format = 1, .SizeMode = 1, .TargetWidth = 90, .TargetHeight = 120};
    ASSERT_TRUE(engine->ExportImage(MediaPath("imaging/photo.png"), tmp / "bars.bmp"));
    HGLOBAL img = ImgLoad((tmp / "bars.bmp").c_str(), 0, 0, "", "", "");
    ASSERT_TRUE(img);
    const uint8_t* px = static_cast<const uint8_t*>(GlobalLock(img)) + 40;
    const uint32_t row = (90 * 3 + 3) & ~3u;
    // Bottom-up rows: row 0 is the bottom bar, the middle row is picture.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[119 * row + 45 * 3], 255);
    GlobalUnlock(img);
    ImgFree(img);

    // Failures: no source, an unknown format.
    EXPECT_FALSE(engine->ExportImage(tmp / "none.png", tmp / "x.jpg"));
    EXPECT_EQ(engine->LastError, ieUnreadable);
    s.Format = 9;
    EXPECT_FALSE(engine->ExportImage(MediaPath("imaging/photo.png"), tmp / "x.jpg"));
    EXPECT_EQ(engine->LastError, ieExportWrite);
    // A box the picture cannot be fitted into writes nothing (never the
    // picture at its own size).
    s = {.Format = 1, .SizeMode = 1, .TargetWidth = 0, .TargetHeight = 0, .Rotation = 1};
    EXPECT_FALSE(engine->ExportImage(MediaPath("imaging/photo.png"), tmp / "nobox.bmp"));
    EXPECT_EQ(engine->LastError, ieExportWrite);
    EXPECT_FALSE(FileName(tmp / "nobox.bmp").Exists());
    g_ExportSettings = nullptr;

    // The DCF export leaves no scratch file behind and keeps a JPEG thumbnail.
    EXPECT_FALSE(FileName(engine->ProgramFolder() + "tn.jpg").Exists());
    EXPECT_FALSE(FileName(engine->ProgramFolder() + "temp.jpg").Exists());
    std::string dcf;
    ASSERT_TRUE(ReadFileBytes(tmp / "dcf.jpg", dcf));
    EXPECT_EQ(dcf.substr(0, 4), "\xFF\xD8\xFF\xE1");
    testsupport::WriteFileBytes(testsupport::ExeDir() + "\\dcf_export.jpg", dcf);
}

TEST_F(ImageOpeTest, ConversionsToBitmap) {
    TempDir tmp;
    // A bitmap is copied as it is, keeping its depth.
    ASSERT_TRUE(engine->ConvertToBmp(MediaPath("imaging/bmp8.bmp"), tmp / "a.bmp", 0));
    std::string a, b;
    ReadFileBytes(MediaPath("imaging/bmp8.bmp"), a);
    ReadFileBytes(tmp / "a.bmp", b);
    EXPECT_TRUE(a == b);
    // Others are written as bitmaps; a half-height capture gets its 4:3 height.
    ASSERT_TRUE(engine->ConvertToBmp(MediaPath("imaging/baseline.jpg"), tmp / "b.bmp", 0));
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(PictureSize(tmp / "b.bmp", w, h));
    EXPECT_EQ(w, 64u);
    ASSERT_TRUE(engine->ConvertToBmp(MediaPath("yuv-testsrc.yuv"), tmp / "c.bmp", 3));
    EXPECT_TRUE(PictureSize(tmp / "c.bmp", w, h));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_FALSE(engine->ConvertToBmp(tmp / "none.jpg", tmp / "d.bmp", 0));

    // Resized copies fit their box; JPEG by extension.
    ASSERT_TRUE(engine->MakeResizedCopy(tmp / "small.jpg", MediaPath("imaging/photo.png"), 80, 60));
    EXPECT_TRUE(PictureSize(tmp / "small.jpg", w, h));
    EXPECT_EQ(w, 80u);
    EXPECT_EQ(h, 60u);
    std::string jpg;
    ReadFileBytes(tmp / "small.jpg", jpg);
    EXPECT_EQ(jpg.substr(0, 2), "\xFF\xD8");
}

TEST_F(ImageOpeTest, TheAlbumLimitHoldsForTheMainWindowsEngineOnly) {
    // A full album on a scroll box without a window (cells make none either).
    forms::TScrollBox* box = new forms::TScrollBox(nullptr);
    box->SetWidth(4 * 118);
    IFlames* saved = g_Flames;
    g_Flames = new IFlames(box);
    for (int k = 0; k < MaxAlbumItems; ++k)
        ASSERT_EQ(g_Flames->AddItem(k, ""), k);

    int messages = 0;
    g_MainWindowLink.handle = NotifyWindow();
    g_MainWindowLink.ShowFrameLimitMessage = [&] { ++messages; };
    TempDir tmp;
    std::string frame;
    ASSERT_TRUE(ReadFileBytes(MediaPath("dv-ntsc-43.dv"), frame));
    ASSERT_TRUE(WriteDvStill(tmp / "s.dvf", reinterpret_cast<const uint8_t*>(frame.data()),
                             frame.size(), 10));
    std::string jpeg;
    ASSERT_TRUE(ReadFileBytes(MediaPath("imaging/baseline.jpg"), jpeg));
    testsupport::WriteFileBytes(tmp / "t.ttl", jpeg);
    const std::string files[] = {MediaPath("imaging/baseline.jpg"), tmp / "s.dvf",
                                 MediaPath("yuv-testsrc.yuv"), tmp / "t.ttl"};
    for (const auto& f : files) {
        EXPECT_FALSE(engine->AddImage(f, 200)) << f;
        EXPECT_EQ(engine->LastError, ieAlbumFull) << f;
    }
    EXPECT_EQ(messages, 4);
    EXPECT_TRUE(g_added.empty());

    // A slot inside the list (opened by a paste that fills the album to
    // exactly 200) is filled without the limit box.
    EXPECT_TRUE(engine->AddImage(MediaPath("imaging/baseline.jpg"), 150)) << engine->LastError;
    EXPECT_EQ(messages, 4);
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_EQ(g_added[0].index, 150);
    g_added.clear();

    // The multi-image sheet's engine notifies another window: it adds past
    // 200 without the limit box.
    CImageOpe other(OtherNotifyWindow());
    g_engine = &other;
    for (int index : {200, 201}) {
        EXPECT_TRUE(other.AddImage(MediaPath("imaging/baseline.jpg"), index)) << other.LastError;
        EXPECT_EQ(other.LastError, ieNone);
    }
    g_engine = engine.get();
    EXPECT_EQ(messages, 4);
    ASSERT_EQ(g_added.size(), 2u);
    EXPECT_EQ(g_added[0].index, 200);
    EXPECT_EQ(g_added[1].index, 201);
    EXPECT_EQ(g_added[0].window, OtherNotifyWindow());
    EXPECT_TRUE(FileName(g_added[1].albumFile).Exists());
    other.DeleteMatchingFiles(other.ProgramFolder() + "yxv*.*");

    delete g_Flames;
    g_Flames = saved;
    box->Free();
}

TEST_F(ImageOpeTest, CapturesNeedRoomForTheirWorkFiles) {
    // A full drive: the test run maps a drive letter to a file system that
    // has no free byte at all (see tests/engine/CMakeLists.txt).
    const char* letter = getenv("QUILLON_FULL_DRIVE");
    ASSERT_TRUE(letter && *letter) << "QUILLON_FULL_DRIVE names no drive";
    const std::string drive = letter;
    uint32_t free = 1;
    ASSERT_TRUE(FileName(drive + "\\x").GetDiskFree(free));
    ASSERT_EQ(free, 0u);

    TempDir tmp;
    std::string frame;
    ASSERT_TRUE(ReadFileBytes(MediaPath("dv-ntsc-43.dv"), frame));
    ASSERT_TRUE(WriteDvStill(tmp / "s.dvf", reinterpret_cast<const uint8_t*>(frame.data()),
                             frame.size(), 10));
    CImageOpe full(NotifyWindow(), drive + "\\");
    g_engine = &full;
    for (const std::string& f : {tmp / "s.dvf", MediaPath("yuv-testsrc.yuv")}) {
        EXPECT_FALSE(full.AddImage(f, 0)) << f;
        EXPECT_EQ(full.LastError, ieNoDiskSpace) << f;
    }
    g_engine = engine.get();
    EXPECT_TRUE(g_added.empty());
}

namespace {

// A 24-bit picture, top row first, red green blue per pixel.
struct Rgb {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 3]; }
    uint8_t* At(int x, int y) { return &px[(size_t(y) * w + x) * 3]; }
};

// Four solid quarters: red, green over blue, yellow.
Rgb Quarters(int w, int h) {
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 200, 0}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(p.At(x, y), colours[(y >= h / 2) * 2 + (x >= w / 2)], 3);
    return p;
}

Rgb Noise(int w, int h, unsigned rng) {
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (auto& b : p.px) {
        rng = rng * 1103515245u + 12345u;
        b = static_cast<uint8_t>(rng >> 16);
    }
    return p;
}

// Windows 3.x bitmap file bytes: bottom row first, blue green red, rows padded to 4 bytes.
std::string BmpBytes(const Rgb& p) {
    const uint32_t stride = (uint32_t(p.w) * 3 + 3) & ~3u, size = stride * p.h;
    std::string b(54 + size, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 54 + size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, p.w, 4);
    put(22, p.h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, size, 4);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* c = p.At(x, y);
            char* d = &b[54 + (p.h - 1 - y) * stride + x * 3];
            d[0] = static_cast<char>(c[2]);
            d[1] = static_cast<char>(c[1]);
            d[2] = static_cast<char>(c[0]);
        }
    return b;
}

// The pixels of a written 24-bit bitmap file, read from its bytes.
bool ReadBmp(const std::string& path, Rgb& p) {
    std::string b;
    if (!ReadFileBytes(path, b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | uint8_t(b[at + i]);
        return v;
    };
    const uint32_t offset = get(10, 4), w = get(18, 4), h = get(22, 4), bits = get(28, 2);
    const uint32_t stride = (w * 3 + 3) & ~3u;
    if (bits != 24 || w == 0 || h == 0 || h > 0x7FFFFFFF || offset + size_t(stride) * h > b.size())
        return false;
    p = Rgb{int(w), int(h), std::vector<uint8_t>(size_t(w) * h * 3)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s =
                reinterpret_cast<const uint8_t*>(&b[offset + (h - 1 - y) * stride + x * 3]);
            uint8_t* d = p.At(int(x), int(y));
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return true;
}

std::string Colour(const uint8_t* c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

} // namespace

// Turning and fitting as the export writes them, read back from the files.
TEST_F(ImageOpeTest, ExportTurnsAndFitsPixelForPixel) {
    TempDir tmp;
    ExportSettings s;
    g_ExportSettings = &s;
    for (auto [w, h] : {std::pair{7, 5}, {6, 4}, {5, 8}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Rgb pic = Noise(w, h, unsigned(w * 100 + h));
        ASSERT_TRUE(testsupport::WriteFileBytes(tmp / "noise.bmp", BmpBytes(pic)));
        // Turned a quarter clockwise (1) and counterclockwise (2): every pixel moves exactly.
        for (int rotation : {0, 1, 2}) {
            s = {.Format = 1, .Rotation = rotation};
            ASSERT_TRUE(engine->ExportImage(tmp / "noise.bmp", tmp / "turned.bmp"));
            Rgb out;
            ASSERT_TRUE(ReadBmp(tmp / "turned.bmp", out));
            ASSERT_EQ(out.w, rotation ? h : w);
            ASSERT_EQ(out.h, rotation ? w : h);
            for (int y = 0; y < out.h; ++y)
                for (int x = 0; x < out.w; ++x) {
                    const uint8_t* want = rotation == 0   ? pic.At(x, y)
                                          : rotation == 1 ? pic.At(y, h - 1 - x)
                                                          : pic.At(w - 1 - y, x);
                    ASSERT_EQ(Colour(out.At(x, y)), Colour(want))
                        << "rotation " << rotation << " at " << x << "," << y;
                }
        }
    }

    // Fitted: the quarters keep their places and colours, and a box of
    // another shape gets bars of the letterbox colour on both sides.
    const Rgb quarters = Quarters(8, 6);
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp / "q.bmp", BmpBytes(quarters)));
    engine->LetterboxColour = RGB(10, 20, 30);
    const std::string red = "255,0,0", green = "0,255,0", blue = "0,0,255", yellow = "200,200,0",
                      bar = "10,20,30";
    struct Probe {
        int x, y;
        std::string colour;
    };
    struct {
        int boxW, boxH, rotation;
        std::vector<Probe> probes;
    } fits[] = {
        // The same shape, larger: no bars, quarters of 80 x 60.
        {160, 120, 0, {{2, 2, red}, {60, 45, red}, {100, 2, green}, {157, 45, green},
                       {2, 75, blue}, {60, 117, blue}, {100, 75, yellow}, {157, 117, yellow}}},
        // Smaller: quarters of 4 x 3.
        {8, 6, 0, {{0, 0, red}, {3, 2, red}, {4, 0, green}, {0, 3, blue}, {7, 5, yellow}}},
        // A 3:4 box: 90 x 67 in the middle, bars above and below.
        {90, 120, 0, {{0, 0, bar}, {89, 20, bar}, {45, 119, bar}, {5, 100, bar},
                      {5, 32, red}, {84, 32, green}, {5, 88, blue}, {84, 88, yellow}}},
        // Fitted into a 3:4 box of 120 x 160 (bars above and below), then
        // turned clockwise: 160 x 120 with the bars left and right, and blue
        // at the top left.
        {120, 160, 1, {{5, 0, bar}, {154, 119, bar}, {0, 60, bar}, {159, 60, bar},
                       {45, 10, blue}, {115, 10, red}, {45, 110, yellow}, {115, 110, green}}},
    };
    for (const auto& f : fits) {
        SCOPED_TRACE(std::to_string(f.boxW) + "x" + std::to_string(f.boxH) + " turn " +
                     std::to_string(f.rotation));
        s = {.Format = 1, .SizeMode = 1, .TargetWidth = f.boxW, .TargetHeight = f.boxH,
             .Rotation = f.rotation};
        ASSERT_TRUE(engine->ExportImage(tmp / "q.bmp", tmp / "fit.bmp"));
        Rgb out;
        ASSERT_TRUE(ReadBmp(tmp / "fit.bmp", out));
        EXPECT_EQ(out.w, f.rotation ? f.boxH : f.boxW);
        EXPECT_EQ(out.h, f.rotation ? f.boxW : f.boxH);
        for (const Probe& p : f.probes)
            EXPECT_EQ(Colour(out.At(p.x, p.y)), p.colour) << p.x << "," << p.y;
    }
    // The fitted picture is centred: the bars above and below differ by at
    // most one row.
    s = {.Format = 1, .SizeMode = 1, .TargetWidth = 90, .TargetHeight = 120};
    ASSERT_TRUE(engine->ExportImage(tmp / "q.bmp", tmp / "fit.bmp"));
    Rgb out;
    ASSERT_TRUE(ReadBmp(tmp / "fit.bmp", out));
    int top = 0, bottom = 0;
    while (top < out.h && Colour(out.At(45, top)) == bar)
        ++top;
    while (bottom < out.h && Colour(out.At(45, out.h - 1 - bottom)) == bar)
        ++bottom;
    EXPECT_EQ(out.h - top - bottom, 67);
    EXPECT_LE(std::abs(top - bottom), 1) << top << " above, " << bottom << " below";
    g_ExportSettings = nullptr;
}

namespace {

// A photo-like picture: smooth colour fields, fine stripes and grain.
Rgb PhotoLike(int w, int h, unsigned rng) {
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rng = rng * 1103515245u + 12345u;
            const int grain = int((rng >> 16) % 33) - 16;
            const int stripes = ((x / 3 + y / 5) % 7) * 6;
            uint8_t* c = p.At(x, y);
            c[0] = uint8_t(std::clamp(x * 255 / w + grain + stripes / 2, 0, 255));
            c[1] = uint8_t(std::clamp(y * 255 / h + grain - stripes / 3, 0, 255));
            c[2] = uint8_t(std::clamp(255 - (x + y) * 255 / (w + h) + grain + stripes, 0, 255));
        }
    return p;
}

} // namespace

// A JPEG's thumbnail comes from a reduced-scale decode; it keeps the size of
// the full-decode thumbnail and stays within 40 dB of it, and the album item
// keeps the picture's full size.
TEST_F(ImageOpeTest, JpegThumbnailsFromTheReducedDecodeMatchTheFullDecode) {
    TempDir tmp;
    const struct {
        int w, h;
    } cases[] = {
        {1603, 1201}, // 1/8 leaves 201 x 151: too few rows, 2/8 is taken
        {2000, 1500}, {1283, 962}, {900, 1600}, // portrait
        {2400, 1000},                           // wide
        {640, 480},                             // 3/8 (240 x 180) is the smallest with room
        {120, 90},                              // too small to reduce
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string bmp = tmp / "photo.bmp", jpg = tmp / ("photo" + std::to_string(index) + ".jpg");
        ASSERT_TRUE(testsupport::WriteFileBytes(bmp, BmpBytes(PhotoLike(c.w, c.h, 7 + index))));
        HGLOBAL full = ImgLoad(bmp.c_str(), 0, 0, "", "", "");
        ASSERT_TRUE(full);
        ASSERT_TRUE(ImgSaveJpeg(jpg.c_str(), full, 0, 90, 0, "", 0, "", "", ""));
        ImgFree(full);
        // Today's thumbnail: the whole picture decoded, then fitted.
        full = ImgLoad(jpg.c_str(), 0, 0, "", "", "");
        ASSERT_TRUE(full);
        const std::string reference = tmp / "reference.bmp";
        ASSERT_TRUE(engine->SaveFitted(reference, full, 100, 75));
        ImgFree(full);

        ASSERT_TRUE(engine->AddImage(jpg, index)) << engine->LastError;
        EXPECT_EQ(engine->Width, c.w);
        EXPECT_EQ(engine->Height, c.h);
        bmptest::Picture ours, ref;
        ASSERT_TRUE(bmptest::ParseBmp(bmptest::ReadAll(engine->ThumbnailFile), ours));
        ASSERT_TRUE(bmptest::ParseBmp(bmptest::ReadAll(reference), ref));
        ASSERT_EQ(ours.Width, ref.Width);
        ASSERT_EQ(ours.Height, ref.Height);
        const double psnr = bmptest::Psnr(ours, ref);
        EXPECT_GE(psnr, 40.0);
        std::printf("thumbnail of %dx%d: %.1f dB against the full decode\n", c.w, c.h, psnr);
        g_added.clear();
        ++index;
    }
}
