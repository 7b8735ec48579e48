#include "mailsend/MailSendApp.h"

#include "mailsend/MailBox.h"
#include "mailsend/MailSendDialog.h"
#include "mailsend/MailSendRes.h"
#include "mailsend/MailSession.h"

namespace {

using mailsend::kCountKey;
using mailsend::kCountValue;
// Held around each read-then-write of the count, so that senders starting
// and ending at the same time never lose a step of it.
const char kCountLock[] = "MailSenderCount";

// A hidden top-level window that hears of the session's end whatever the
// sender shows meanwhile (its compose dialog, the mail client's compose
// window, a message box before either).
const wchar_t kSessionWindowClass[] = L"MailSenderSession";

// Holds the count lock for its lifetime (bounded: a holder that hangs
// delays the others by at most ten seconds).
class CountLock {
public:
    CountLock() : mutex_(CreateMutexA(nullptr, FALSE, kCountLock)) {
        if (mutex_) {
            DWORD r = WaitForSingleObject(mutex_, 10000);
            owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    ~CountLock() {
        if (owned_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    CountLock(const CountLock&) = delete;
    CountLock& operator=(const CountLock&) = delete;

private:
    HANDLE mutex_;
    bool owned_ = false;
};

} // namespace

bool ReadRegistryDword(const char* key, const char* name, DWORD& value) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    DWORD data = 0, size = sizeof data;
    LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

bool WriteRegistryDword(const char* key, const char* name, DWORD value) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
    return true;
}

bool MailSendApp::InitInstance() {
    // Once every window has answered the session's end, the system ends the
    // process where it stands and the way out of the program never runs. The
    // window is there before the sender counts itself in, so a session's end
    // finds it whenever the count holds this sender; nothing here takes
    // messages before the count is in.
    WNDCLASSW wc{};
    wc.lpfnWndProc = SessionWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSessionWindowClass;
    RegisterClassW(&wc);
    CreateWindowExW(0, kSessionWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                    wc.hInstance, this);

    {
        CountLock lock;
        DWORD stored = 0;
        ReadRegistryDword(kCountKey, kCountValue, stored);
        WriteRegistryDword(kCountKey, kCountValue, mailsend::RunningSenders(stored) + 1);
        instanceMutex_ = CreateMutexA(nullptr, FALSE, mailsend::kInstanceMutex);
    }

    if (!MailSession::IsMailInstalled()) {
        ShowStringMessage(IDS_NO_MAIL_SYSTEM);
        return false;
    }
    MailSendDialog dialog(commandLine_, GetACP() == 932 ? 932 : 0);
    dialog_ = &dialog;
    dialog.DoModal();
    dialog_ = nullptr;
    return false;
}

LRESULT CALLBACK MailSendApp::SessionWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* app = reinterpret_cast<MailSendApp*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // What the user typed in the compose dialog is not given up for the
    // session's end; the dialog refuses too.
    if (msg == WM_QUERYENDSESSION)
        return app && app->dialog_ && app->dialog_->HoldsTypedText() ? FALSE : TRUE;
    if (msg == WM_ENDSESSION && wParam && app)
        app->ExitInstance();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int MailSendApp::ExitInstance() {
    if (countedOut_)
        return 0;
    countedOut_ = true;
    CountLock lock;
    DWORD count = 0;
    if (!ReadRegistryDword(kCountKey, kCountValue, count))
        count = 0;
    WriteRegistryDword(kCountKey, kCountValue, count ? count - 1 : 0);
    return 0;
}
