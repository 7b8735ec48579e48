// The mail sender's application object: the count of running senders in the
// registry, the mail check, and the one run of the compose dialog.
#pragma once

#include "mailsend/SenderCount.h"

#include <windows.h>

#include <string>

class MailSendDialog;

// Reads a 4-byte value under HKEY_LOCAL_MACHINE\key; false (out unchanged)
// when the key or the value cannot be read.
bool ReadRegistryDword(const char* key, const char* name, DWORD& value);
// Writes a REG_DWORD under HKEY_LOCAL_MACHINE\key, creating the key.
bool WriteRegistryDword(const char* key, const char* name, DWORD value);

class MailSendApp {
public:
    // The text after the program name.
    void SetCommandLine(const std::string& commandLine) { commandLine_ = commandLine; }
    // Counts this sender in, checks for the mail system and runs the compose
    // dialog; always false, since no message loop follows.
    bool InitInstance();
    // Counts this sender out, once: at the session's end, or else on the way
    // out of the program. Returns the exit code.
    int ExitInstance();

private:
    static LRESULT CALLBACK SessionWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    std::string commandLine_;
    HANDLE instanceMutex_ = nullptr;
    // The compose dialog while it runs.
    const MailSendDialog* dialog_ = nullptr;
    bool countedOut_ = false;
};

// The one application object.
extern MailSendApp theApp;
