// The compose dialog in this process, on a thread of its own (with the fake
// MAPI32.DLL beside): files dropped on its attachment list join it at the end
// (the drop's handle is valid only here), and its texts fit their places in
// the dialog's own font (the fonts it gets here are the program's).
#include "WindowTexts.h"
#include "mailsend/MailSendDialog.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

BOOL CALLBACK FindCompose(HWND hwnd, LPARAM lParam) {
    if (GetDlgItem(hwnd, 1006)) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A drop of ANSI file names, as the shell hands it to a window.
HDROP MakeDrop(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names)
        list += n + '\0';
    list += '\0';
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(h));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(h);
    return static_cast<HDROP>(h);
}

std::vector<std::string> Entries(HWND list) {
    std::vector<std::string> out;
    LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[MAX_PATH] = {};
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// The compose dialog, run modally on a thread of its own until Cancel.
class ComposeOnThread {
public:
    explicit ComposeOnThread(const char* commandLine)
        : run_([this, commandLine] {
              thread_ = GetCurrentThreadId();
              MailSendDialog dialog(commandLine, 0);
              dialog.DoModal();
          }) {
        for (int i = 0; i < 3000 && !dialog; ++i) {
            if (thread_)
                EnumThreadWindows(thread_, FindCompose, reinterpret_cast<LPARAM>(&dialog));
            Sleep(20);
        }
    }
    ~ComposeOnThread() {
        if (dialog)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        run_.join();
    }
    HWND dialog = nullptr;

private:
    std::atomic<DWORD> thread_{0};
    std::thread run_;
};

TEST(ComposeDialogDrop, DroppedFilesJoinTheList) {
    ComposeOnThread compose("-x c:\\First.jpg");
    HWND dialog = compose.dialog;
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 1006);
    PostMessageW(list, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({"c:\\pics\\x.jpg", "c:\\pics\\y z.jpg"})), 0);
    for (int i = 0; i < 3000 && Entries(list).size() < 3; ++i)
        Sleep(20);
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"c:\\first.jpg", "c:\\pics\\x.jpg", "c:\\pics\\y z.jpg"}));
}

// No control reaches past the dialog's client area, every caption fits its
// control in the control's font, and no control covers another's caption.
TEST(ComposeDialogTexts, EveryCaptionFitsItsPlace) {
    ComposeOnThread compose("-x");
    ASSERT_NE(compose.dialog, nullptr);
    std::vector<std::string> faults;
    testsupport::CheckChildWindowTexts(compose.dialog, "compose dialog", faults);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

} // namespace
