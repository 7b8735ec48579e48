// Thumbnails made ahead for a list of files: handed out only for the file
// they were made from, in list order, and never for other formats.
#include "engine/Image.h"
#include "engine/ThumbPrefetch.h"
#include "imaging/Imaging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MediaPath;
using testsupport::TempDir;

namespace {

struct Facts {
    ImgFileInfoRecord info{};
    FILETIME time{};
};

Facts FactsOf(const std::string& path) {
    Facts f;
    ImgFileInfo(path.c_str(), 0, &f.info);
    GetFileWriteTime(path, f.time);
    return f;
}

// The picture's bytes with its size, for comparing handles.
std::string Bytes(HGLOBAL h) {
    const void* p = GlobalLock(h);
    std::string b(static_cast<const char*>(p), GlobalSize(h));
    GlobalUnlock(h);
    return b;
}

// Waits (at most a minute) until the workers have finished n entries.
bool MadeAtLeast(ThumbnailPrefetch& ahead, int n) {
    for (int i = 0; i < 6000 && ahead.MadeCount() < n; ++i)
        Sleep(10);
    return ahead.MadeCount() >= n;
}

HGLOBAL Take(ThumbnailPrefetch& ahead, const std::string& path) {
    const Facts f = FactsOf(path);
    return ahead.Take(path, f.info, f.time);
}

} // namespace

TEST(ThumbnailPrefetch, HandsOutWhatTheFileItselfGivesInListOrder) {
    TempDir tmp;
    std::vector<std::string> jpegs;
    for (int i = 0; i < 6; ++i) {
        jpegs.push_back(tmp / ("p" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(CopyFileA(MediaPath(i % 2 ? "imaging/progressive.jpg" : "imaging/baseline.jpg")
                                  .c_str(),
                              jpegs.back().c_str(), FALSE));
    }
    const std::string bmp = MediaPath("imaging/bmp24.bmp"), bad = tmp / "bad.jpg";
    testsupport::WriteFileBytes(bad, "no picture");
    ThumbnailPrefetch ahead({jpegs[0], bmp, bad, jpegs[1], jpegs[2], jpegs[3], jpegs[4], jpegs[5]});

    // The workers run a few entries ahead of the last one taken.
    ASSERT_TRUE(MadeAtLeast(ahead, 3));
    const Facts f0 = FactsOf(jpegs[0]);
    HGLOBAL own = CImageOpe::JpegThumbnail(jpegs[0], f0.info.width, f0.info.height);
    ASSERT_TRUE(own);
    HGLOBAL first = Take(ahead, jpegs[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(first), Bytes(own)) << "the same picture as made by the add";
    ImgFree(first);
    ImgFree(own);
    // Other formats and unreadable files are left to the add.
    EXPECT_EQ(Take(ahead, bmp), nullptr);
    EXPECT_EQ(Take(ahead, bad), nullptr);
    // A file changed since its thumbnail was made (the add sees another
    // last-write time or size): not handed out.
    ASSERT_TRUE(MadeAtLeast(ahead, 6));
    Facts changed = FactsOf(jpegs[1]);
    changed.time.dwLowDateTime += 10000000;
    EXPECT_EQ(ahead.Take(jpegs[1], changed.info, changed.time), nullptr);
    changed = FactsOf(jpegs[2]);
    changed.info.fileSize += 1;
    EXPECT_EQ(ahead.Take(jpegs[2], changed.info, changed.time), nullptr);
    // Entries passed over are never handed out later; a name not (or no
    // longer) ahead in the list gets nothing.
    ASSERT_TRUE(MadeAtLeast(ahead, 8));
    HGLOBAL fifth = Take(ahead, jpegs[4]);
    EXPECT_NE(fifth, nullptr);
    ImgFree(fifth);
    EXPECT_EQ(Take(ahead, jpegs[3]), nullptr);
    EXPECT_EQ(Take(ahead, tmp / "elsewhere.jpg"), nullptr);
    // jpegs[5] stays untaken: the prefetch frees it when it goes.
}

TEST(ThumbnailPrefetch, EndsAtOnceWhenTheListIsLeftEarly) {
    TempDir tmp;
    std::vector<std::string> jpegs;
    for (int i = 0; i < 40; ++i) {
        jpegs.push_back(tmp / ("p" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(CopyFileA(MediaPath("imaging/baseline.jpg").c_str(), jpegs.back().c_str(),
                              FALSE));
    }
    for (int taken = 0; taken < 3; ++taken) {
        ThumbnailPrefetch ahead(jpegs);
        for (int i = 0; i < taken; ++i) {
            HGLOBAL h = Take(ahead, jpegs[size_t(i)]);
            if (h)
                ImgFree(h);
        }
    }
    EXPECT_GE(ThumbnailPrefetch::WorkerCount(), 1);
}
