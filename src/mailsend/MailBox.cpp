/*
 * Every box the mail sender shows goes through MessageBoxW with the application title as caption
 * and the registered owner window as parent. The owner is dropped when its window no longer
 * exists. The text comes from the caller, the program's string table, or the system's text for an
 * error code.
 */
#include "mailsend/MailBox.h"

#include <cwchar>

const wchar_t kMailSendTitle[] = L"WYQ_Kivu";

namespace {
// Set when the compose dialog starts and cleared when it is destroyed.
HWND g_owner = nullptr;
}

void SetMailOwnerWindow(HWND owner) {
    g_owner = owner;
}

HWND MailOwnerWindow() {
    // A handle whose window has gone gives an unowned box rather than a box owned by a dead
    // window.
    return g_owner && IsWindow(g_owner) ? g_owner : nullptr;
}

void ShowMailBox(const std::wstring& text) {
    MessageBoxW(MailOwnerWindow(), text.c_str(), kMailSendTitle, MB_OK | MB_ICONEXCLAMATION);
}

void ShowStringMessage(UINT id) {
    wchar_t text[256];
    int n = LoadStringW(GetModuleHandleW(nullptr), id, text, 256);
    // A failed load returns 0, so the box still shows, but empty.
    ShowMailBox(std::wstring(text, n > 0 ? n : 0));
}

std::wstring SystemMessageText(DWORD code) {
    wchar_t text[256];
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
                             text, 255, nullptr);
    // Language 0 lets the system choose its own language order when the neutral default has no
    // text.
    if (n == 0)
        n = FormatMessageW(flags, nullptr, code, 0, text, 255, nullptr);
    if (n == 0)
        n = static_cast<DWORD>(std::swprintf(text, 256, L"Error %lu", code));
    return std::wstring(text, n);
}

void ShowSystemMessage(DWORD code) {
    ShowMailBox(SystemMessageText(code));
}
