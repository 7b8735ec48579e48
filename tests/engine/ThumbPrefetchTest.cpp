// Thumbnails made ahead for a list of files: what the workers read is handed
// out only for the file as it still is, in list order; thumbnails only of
// JPEGs.
#include "engine/Image.h"
#include "engine/ThumbPrefetch.h"
#include "imaging/Imaging.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

// What the prefetch hands out for the path: nothing (false), or the facts,
// which must be those the file itself gives, and the thumbnail (null or
// not, as expected).
bool Taken(ThumbnailPrefetch& ahead, const std::string& path, bool thumbnailExpected) {
    Facts got;
    HGLOBAL thumbnail = nullptr;
    if (!ahead.Take(path, got.info, got.time, thumbnail))
        return false;
    const Facts own = FactsOf(path);
    EXPECT_EQ(std::memcmp(&got.info, &own.info, sizeof own.info), 0) << path;
    EXPECT_EQ(CompareFileTime(&got.time, &own.time), 0) << path;
    EXPECT_EQ(thumbnail != nullptr, thumbnailExpected) << path;
    if (thumbnail) {
        HGLOBAL made = CImageOpe::JpegThumbnail(path, own.info.width, own.info.height);
        EXPECT_TRUE(made);
        if (made) {
            EXPECT_EQ(Bytes(thumbnail), Bytes(made)) << "the same picture as made by the add";
            ImgFree(made);
        }
        ImgFree(thumbnail);
    }
    return true;
}

// Gives the file another last-write time.
void SetWriteTime(const std::string& path, FILETIME t) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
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
    EXPECT_TRUE(Taken(ahead, jpegs[0], true));
    // Other formats are read, their pictures left to the add; a file that is
    // no picture is left to the add altogether.
    EXPECT_TRUE(Taken(ahead, bmp, false));
    EXPECT_FALSE(Taken(ahead, bad, false));
    // A file changed since it was read (another last-write time, another
    // size): not handed out.
    ASSERT_TRUE(MadeAtLeast(ahead, 6));
    FILETIME later = FactsOf(jpegs[1]).time;
    later.dwHighDateTime += 1;
    SetWriteTime(jpegs[1], later);
    EXPECT_FALSE(Taken(ahead, jpegs[1], true));
    const FILETIME before = FactsOf(jpegs[2]).time;
    FILE* f = std::fopen(jpegs[2].c_str(), "ab");
    ASSERT_TRUE(f);
    std::fputc(0, f);
    std::fclose(f);
    SetWriteTime(jpegs[2], before); // the size alone differs
    EXPECT_FALSE(Taken(ahead, jpegs[2], true));
    // Entries passed over are never handed out later; a name not (or no
    // longer) ahead in the list gets nothing.
    ASSERT_TRUE(MadeAtLeast(ahead, 8));
    EXPECT_TRUE(Taken(ahead, jpegs[4], true));
    EXPECT_FALSE(Taken(ahead, jpegs[3], true));
    EXPECT_FALSE(Taken(ahead, tmp / "elsewhere.jpg", true));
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
            ImgFileInfoRecord facts{};
            FILETIME time{};
            HGLOBAL h = nullptr;
            ahead.Take(jpegs[size_t(i)], facts, time, h);
            if (h)
                ImgFree(h);
        }
    }
    EXPECT_GE(ThumbnailPrefetch::WorkerCount(), 1);
}
