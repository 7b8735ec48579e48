// One new message handed to the system's mail client through Simple MAPI.
// MAPI32.DLL is loaded by name at run time and its entry points resolved by
// name; nothing of it is linked. The message is sent with the mail client's
// own compose window (MAPI_DIALOG).
#pragma once

#include <windows.h>

#include <mapi.h>

#include <string>

// An entry point of a loaded MAPI32.DLL, or null when it lacks it.
template <typename F> F ResolveMapi(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class MailSession {
public:
    MailSession();
    ~MailSession();
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    // One recipient of class MAPI_TO, MAPI_CC or MAPI_BCC; the mail client
    // resolves the name. False when memory runs out.
    bool AddRecipient(ULONG recipClass, const std::string& name);
    bool AddTo(const std::string& name) { return AddRecipient(MAPI_TO, name); }
    bool AddCc(const std::string& name) { return AddRecipient(MAPI_CC, name); }
    bool AddBcc(const std::string& name) { return AddRecipient(MAPI_BCC, name); }
    // One attachment; `fileName` may be null. False when memory runs out.
    bool AddAttachment(const std::string& path, const char* fileName);

    void SetSubject(const std::string& subject) { subject_ = subject; }
    void SetNote(const std::string& note) { note_ = note; }
    void SetOriginatorName(const std::string& name) { originatorName_ = name; }

    bool Logon(FLAGS flags);
    // Hands the message to the mail client and empties it again: a session
    // sends what was added since the last send.
    bool Send(FLAGS flags);
    bool Logoff();

    // Whether the system has a Simple MAPI mail client.
    static bool IsMailInstalled();

    // True when MAPI32.DLL is loaded with all of its entry points.
    bool Usable() const { return sendMail_ && logon_ && logoff_; }

    // The message as the mail client receives it (for checks).
    const MapiMessage& Message() const { return message_; }

private:
    void FreeMessage();

    MapiMessage message_;
    MapiRecipDesc originator_;
    std::string note_;
    std::string subject_;
    std::string originatorName_;
    LPMAPISENDMAIL sendMail_ = nullptr;
    LPMAPILOGON logon_ = nullptr;
    LPMAPILOGOFF logoff_ = nullptr;

    // Shared by every session of the process.
    static HMODULE library_;
    static LHANDLE session_;
};
