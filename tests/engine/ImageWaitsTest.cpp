// The program-wide waits and the small file helpers of the image engine.
#include "engine/Image.h"
#include "forms/Library.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

// A clock that moves 5 ms at each look and a sleep that moves it further, so
// a ten-second wait passes in no time.
struct FakeClock {
    DWORD now = 1000;
    DWORD slept = 0;
    forms::TSeamScope scope;
    FakeClock() {
        forms::Seams().TickCount = [this] { return now += 5; };
        forms::Seams().Sleep = [this](DWORD ms) {
            slept += ms;
            now += ms;
        };
    }
};

} // namespace

int g_handled = 0;

LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 7)
        ++g_handled;
    return DefWindowProcA(h, m, w, l);
}

TEST(ImageWaitsTest, WaitWithMessagesPumpsAndSleepsInSteps) {
    FakeClock clock;
    // A message for the calling thread's window is handled during the wait.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "WaitProbe";
    RegisterClassA(&wc);
    HWND probe =
        CreateWindowA("WaitProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    PostMessageA(probe, WM_USER + 7, 0, 0);
    const DWORD passed = WaitWithMessages(200);
    EXPECT_GE(passed, 200u);
    EXPECT_LT(passed, 230u);
    EXPECT_EQ(g_handled, 1);
    EXPECT_GT(clock.slept, 0u);
    EXPECT_EQ(clock.slept % 10, 0u);

    // Short waits do not sleep.
    clock.slept = 0;
    EXPECT_GE(WaitWithMessages(10), 10u);
    EXPECT_EQ(clock.slept, 0u);
    DestroyWindow(probe);
}

TEST(ImageWaitsTest, FileWaitsSucceedAtOnceOrGiveUpAfterTheLimit) {
    TempDir tmp;
    const std::string file = tmp / "present.bin";
    testsupport::WriteFileBytes(file, "x");
    {
        FakeClock clock;
        const DWORD start = clock.now;
        EXPECT_TRUE(WaitForFile(file));
        EXPECT_TRUE(WaitForFileGone(tmp / "absent.bin"));
        EXPECT_LT(clock.now - start, 100u);
    }
    {
        FakeClock clock;
        const DWORD start = clock.now;
        EXPECT_FALSE(WaitForFile(tmp / "absent.bin"));
        EXPECT_GT(clock.now - start, 10000u);
        EXPECT_LT(clock.now - start, 10200u);
    }
    {
        FakeClock clock;
        EXPECT_FALSE(WaitForFileGone(file));
    }
    {
        // The limit is the program's to set (tests keep it short).
        FakeClock clock;
        const DWORD saved = g_FileWaitLimitMs;
        g_FileWaitLimitMs = 100;
        const DWORD start = clock.now;
        EXPECT_FALSE(WaitForFile(tmp / "absent.bin"));
        EXPECT_LT(clock.now - start, 200u);
        g_FileWaitLimitMs = saved;
    }
}

TEST(ImageWaitsTest, WaitForFileSeesAFileThatComesLater) {
    TempDir tmp;
    const std::string file = tmp / "later.bin";
    forms::TSeamScope scope;
    int looks = 0;
    const auto realSleep = forms::SystemSeams().Sleep;
    forms::Seams().Sleep = [&](DWORD ms) {
        if (++looks == 3)
            testsupport::WriteFileBytes(file, "x");
        realSleep(ms);
    };
    EXPECT_TRUE(WaitForFile(file));
    EXPECT_GE(looks, 3);
}

TEST(ImageWaitsTest, ExistingFolderAndWriteTime) {
    TempDir tmp;
    const std::string file = tmp / "f.txt";
    testsupport::WriteFileBytes(file, "abc");
    EXPECT_EQ(ExistingFolder(tmp.Path()), tmp.Path());
    EXPECT_EQ(ExistingFolder(file), "");
    EXPECT_EQ(ExistingFolder(tmp / "gone"), "");
    EXPECT_EQ(ExistingFolder(""), "");

    FILETIME t{1, 2};
    EXPECT_FALSE(GetFileWriteTime(tmp / "gone", t));
    EXPECT_EQ(t.dwLowDateTime, 1u);
    EXPECT_EQ(t.dwHighDateTime, 2u);
    ASSERT_TRUE(GetFileWriteTime(file, t));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&t, &data.ftLastWriteTime), 0);
}

// The one rule of every save command for the name chosen in its dialog.
TEST(ImageWaitsTest, SavePathGivesTheDefaultExtension) {
    struct Case {
        const char* chosen;
        const char* defaultExt;
        const char* written;
    } cases[] = {
        {"C:\\a\\x.txt", "qka", "C:\\a\\x.qka"},
        {"C:\\a\\y", "qka", "C:\\a\\y.qka"},
        {"C:\\a\\Z.QKA", "qka", "C:\\a\\Z.QKA"},
        {"C:\\a\\my.trip.jpeg", "qka", "C:\\a\\my.qka"},
        {"C:\\a\\my.trip.qka", "qka", "C:\\a\\my.trip.qka"},
        {"C:\\a\\notes.backup", "qka", "C:\\a\\notes.qka"},
        {"C:\\a\\album.html", "htm", "C:\\a\\album.htm"},
        {"C:\\a\\trip.avi", "AVI", "C:\\a\\trip.AVI"},
        {"C:\\a\\my.trip.mov", "AVI", "C:\\a\\my.AVI"},
        {"C:\\a\\photo.jpg", "JPG", "C:\\a\\photo.JPG"},
        {"C:\\a.b\\c.d.jpeg", "jpg", "C:\\a.b\\c.jpg"},
        // A name that begins with its dot stays in its folder.
        {"C:\\a\\.txt", "qka", "C:\\a\\.qka"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SavePath(c.chosen, c.defaultExt), c.written) << c.chosen;
}
