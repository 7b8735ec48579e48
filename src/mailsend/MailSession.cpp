/*
 * Builds a MapiMessage in heap arrays that the session owns and hands it to MAPISendMail, which
 * opens the mail client's compose window. The constructor loads MAPI32.DLL into a handle shared by
 * the whole process and resolves the entry points. Callers then use Logon, Send and Logoff in that
 * order. Send frees every recipient and attachment added before it. Strings handed to MAPI are
 * either malloc copies freed in FreeMessage, or members pointed to only for the length of the send
 * call.
 */
#include "mailsend/MailSession.h"

#include "mailsend/MailBox.h"
#include "mailsend/MailSendRes.h"

#include <cstdlib>
#include <cstring>

HMODULE MailSession::library_ = nullptr;
LHANDLE MailSession::session_ = 0;

namespace {

// Returns null when memory runs out. The caller frees the copy with free.
char* CopyText(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Grows a heap array by one zeroed record; false (array unchanged) when
// memory runs out.
template <typename T> bool GrowByOne(T*& array, ULONG count) {
    // realloc of a null array allocates the first record. The new record is zeroed, so fields left
    // unset, such as nPosition, start at 0.
    void* grown = std::realloc(array, (count + 1) * sizeof(T));
    if (!grown)
        return false;
    array = static_cast<T*>(grown);
    std::memset(&array[count], 0, sizeof(T));
    return true;
}

// The top-level window that owns the sender's window, or 0.
ULONG_PTR OwnerHandle() {
    HWND owner = MailOwnerWindow();
    if (!owner)
        return 0;
    // MAPI windows are owned by the topmost owner of the sender's window.
    HWND top = GetAncestor(owner, GA_ROOTOWNER);
    return reinterpret_cast<ULONG_PTR>(top ? top : owner);
}

} // namespace

MailSession::MailSession() {
    std::memset(&message_, 0, sizeof message_);
    std::memset(&originator_, 0, sizeof originator_);
    originator_.ulRecipClass = MAPI_ORIG;
    message_.lpOriginator = &originator_;
    // session_ is static, so each new session clears it.
    session_ = 0;

    // The library is loaded at most once while the handle is set. The destructor frees it and
    // clears the handle.
    if (!library_) {
        library_ = LoadLibraryA("MAPI32.DLL");
        if (!library_) {
            ShowStringMessage(IDS_NO_MAIL_SYSTEM);
            return;
        }
    }
    if (!IsMailInstalled())
        return;
    // The entry points are resolved only when a mail client is installed. Otherwise they stay
    // null, and Logon and Send return false.
    sendMail_ = ResolveMapi<LPMAPISENDMAIL>(library_, "MAPISendMail");
    logon_ = ResolveMapi<LPMAPILOGON>(library_, "MAPILogon");
    logoff_ = ResolveMapi<LPMAPILOGOFF>(library_, "MAPILogoff");
    if (!Usable()) {
        // A library without all of its entry points is not called at all.
        sendMail_ = nullptr;
        logon_ = nullptr;
        logoff_ = nullptr;
        ShowStringMessage(IDS_BAD_MAIL_DLL);
    }
}

MailSession::~MailSession() {
    if (library_) {
        FreeLibrary(library_);
        library_ = nullptr;
    }
    FreeMessage();
}

void MailSession::FreeMessage() {
    // The name is the only heap string each recipient holds.
    for (ULONG i = 0; i < message_.nRecipCount; ++i)
        std::free(message_.lpRecips[i].lpszName);
    for (ULONG i = 0; i < message_.nFileCount; ++i) {
        std::free(message_.lpFiles[i].lpszPathName);
        std::free(message_.lpFiles[i].lpszFileName);
    }
    std::free(message_.lpRecips);
    std::free(message_.lpFiles);
    message_.lpRecips = nullptr;
    message_.nRecipCount = 0;
    message_.lpFiles = nullptr;
    message_.nFileCount = 0;
}

bool MailSession::AddRecipient(ULONG recipClass, const std::string& name) {
    char* copy = CopyText(name.c_str());
    // On failure the copy is freed and the count is left unchanged.
    if (!copy || !GrowByOne(message_.lpRecips, message_.nRecipCount)) {
        std::free(copy);
        return false;
    }
    MapiRecipDesc& r = message_.lpRecips[message_.nRecipCount++];
    r.ulRecipClass = recipClass;
    r.lpszName = copy;
    return true;
}

bool MailSession::AddAttachment(const std::string& path, const char* fileName) {
    char* pathCopy = CopyText(path.c_str());
    char* nameCopy = fileName ? CopyText(fileName) : nullptr;
    // Any failure frees both copies and leaves the array unchanged.
    if (!pathCopy || (fileName && !nameCopy) || !GrowByOne(message_.lpFiles, message_.nFileCount)) {
        std::free(pathCopy);
        std::free(nameCopy);
        return false;
    }
    MapiFileDesc& f = message_.lpFiles[message_.nFileCount++];
    f.lpszPathName = pathCopy;
    f.lpszFileName = nameCopy;
    return true;
}

bool MailSession::Logon(FLAGS flags) {
    if (!logon_)
        return false;
    // MAPI_LOGON_UI lets the client ask for a profile. A failure resets the handle, so Logoff then
    // does nothing.
    ULONG result = logon_(OwnerHandle(), nullptr, nullptr, flags | MAPI_LOGON_UI | MAPI_NEW_SESSION,
                          0, &session_);
    if (result == SUCCESS_SUCCESS)
        return true;
    session_ = 0;
    return false;
}

bool MailSession::Send(FLAGS flags) {
    if (!sendMail_) {
        // The message is emptied even when it cannot be sent.
        FreeMessage();
        return false;
    }
    HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));

    // Each attachment stands on a blank of its own at the end of the text.
    std::string note = note_;
    ULONG length = static_cast<ULONG>(note.size());
    for (ULONG i = 0; i < message_.nFileCount; ++i) {
        note += ' ';
        // Note "Hi" with two files becomes "Hi  ", with the files at positions 2 and 3.
        message_.lpFiles[i].nPosition = length + i;
    }
    // These point into locals and members only for the duration of the call, and are cleared
    // afterwards.
    message_.lpszNoteText = note.data();
    message_.lpszSubject = subject_.data();
    originator_.lpszName = originatorName_.data();

    // The sender's window waits, disabled, while the mail client's compose
    // window runs.
    HWND owner = reinterpret_cast<HWND>(OwnerHandle());
    // Remembered so a window that was already disabled is not enabled again afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner) {
        SetCapture(owner);
        SetFocus(nullptr);
        EnableWindow(owner, FALSE);
    }
    ULONG result =
        sendMail_(0, reinterpret_cast<ULONG_PTR>(owner), &message_, flags | MAPI_DIALOG, 0);
    if (owner) {
        ReleaseCapture();
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
        SetFocus(owner);
    }

    message_.lpszNoteText = nullptr;
    message_.lpszSubject = nullptr;
    originator_.lpszName = nullptr;
    FreeMessage();
    SetCursor(oldCursor);

    // A user cancel or a failed login counts as success and shows no box.
    if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT || result == MAPI_E_LOGIN_FAILURE)
        return true;
    ShowStringMessage(IDS_SEND_FAILED);
    return false;
}

bool MailSession::Logoff() {
    // Without a session, as after a failed logon, nothing is logged off.
    if (!session_ || !logoff_)
        return false;
    ULONG result = logoff_(session_, OwnerHandle(), 0, 0);
    if (result != SUCCESS_SUCCESS)
        ShowSystemMessage(result);
    // A failed logoff is reported, but true is still returned.
    return true;
}

bool MailSession::IsMailInstalled() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version))
        return false;
#pragma GCC diagnostic pop
    // On versions up to 3.51 the test is the MAPI entry in the [Mail] section of WIN.INI.
    if (version.dwMajorVersion < 3 || (version.dwMajorVersion == 3 && version.dwMinorVersion <= 51))
        return GetProfileIntA("Mail", "MAPI", 0) != 0;

    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char value[8] = {};
    // The last byte stays zero, so strcmp always finds a terminator. Only the exact value "1"
    // counts.
    DWORD size = sizeof value - 1; // room for a terminator the value may lack
    LONG rc =
        RegQueryValueExA(key, "MAPI", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && std::strcmp(value, "1") == 0;
}
