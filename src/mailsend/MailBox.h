// Message boxes of the mail sender. Every text goes through the wide API, so
// the Japanese texts of the string table show under any code page; the
// caption is always the application title.
#pragma once

#include <windows.h>

#include <string>

// The application title, the caption of every box.
extern const wchar_t kMailSendTitle[];

// Shows one text with the OK button; the owner is the sender's window.
void ShowMailBox(const std::wstring& text);

// Shows a text of the program's string table.
void ShowStringMessage(UINT id);

// The system's text for an error code; a code the system has no text for
// gives its number.
std::wstring SystemMessageText(DWORD code);
// Shows that text.
void ShowSystemMessage(DWORD code);

// The window boxes and mail-client calls are owned by (0 for none).
void SetMailOwnerWindow(HWND owner);
HWND MailOwnerWindow();
