// Files dropped on the compose dialog's attachment list join it at the end.
// The drop is made in this process, where its handle is valid, so the dialog
// runs here on a thread of its own (with the fake MAPI32.DLL beside).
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

TEST(ComposeDialogDrop, DroppedFilesJoinTheList) {
    std::atomic<DWORD> thread{0};
    std::thread run([&] {
        thread = GetCurrentThreadId();
        MailSendDialog dialog("-x c:\\First.jpg", 0);
        dialog.DoModal();
    });
    HWND dialog = nullptr;
    for (int i = 0; i < 3000 && !dialog; ++i) {
        if (thread)
            EnumThreadWindows(thread, FindCompose, reinterpret_cast<LPARAM>(&dialog));
        Sleep(20);
    }
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 1006);
    PostMessageW(list, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({"c:\\pics\\x.jpg", "c:\\pics\\y z.jpg"})), 0);
    for (int i = 0; i < 3000 && Entries(list).size() < 3; ++i)
        Sleep(20);
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"c:\\first.jpg", "c:\\pics\\x.jpg", "c:\\pics\\y z.jpg"}));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    run.join();
}

} // namespace
