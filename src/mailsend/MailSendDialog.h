// The mail sender's only window: the compose dialog. Its initialisation
// reads the command line into the attachment list and, without "-x", sends at
// once and closes before the user can use it. With "-x" the user fills in the
// recipients, subject, text and attachments and sends with OK.
#pragma once

#include "mailsend/MailSession.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

class MailSendDialog {
public:
    // `codePage` is 932 on a Japanese system, else 0.
    MailSendDialog(const std::string& commandLine, UINT codePage);
    ~MailSendDialog();
    MailSendDialog(const MailSendDialog&) = delete;
    MailSendDialog& operator=(const MailSendDialog&) = delete;

    // Runs the dialog modally; returns IDOK or IDCANCEL.
    INT_PTR DoModal();
    // True while a recipient, the subject or the message text holds
    // anything; the session's end then is refused, so nothing typed is lost.
    bool HoldsTypedText() const;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FileListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog();
    void ParseCommandLine();
    void ReadListFile(const std::string& path);
    void AddEntry(const std::string& path);
    void RemoveEmptyEntries();
    void OnSend();
    bool CollectAndSend();
    bool PickRecipients();
    void OnFile();
    void OnClear();
    void OnDropFiles(HDROP drop);
    bool OnPaint();

    std::string ItemText(int id) const;
    void SetItemText(int id, const std::string& text);

    HWND hwnd_ = nullptr;
    std::string commandLine_;
    UINT codePage_;
    MailSession session_;
    HICON icon_;
};
