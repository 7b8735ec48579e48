/*
 * Runs the compose dialog. DialogProc keeps the object pointer in DWLP_USER from WM_INITDIALOG
 * onwards and sends each message to a member handler. Initialisation fills the attachment list
 * from the command line and then either sends at once or leaves the dialog open for the user.
 * Attachments come from the open-file dialog or from files dropped on the list, and recipients
 * come from MAPIAddress. Sending reads the list and the edit fields into the MailSession and hands
 * the message to the mail client. Texts go in and out of the controls through the ANSI API.
 */
#include "mailsend/MailSendDialog.h"

#include "mailsend/AttachmentList.h"
#include "mailsend/MailBox.h"
#include "mailsend/MailSendRes.h"

#include "forms/DialogResult.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <vector>

namespace {

// SetWindowSubclass and RemoveWindowSubclass must pass the same id, or the subclass stays
// installed.
const UINT_PTR kFileListSubclass = 1;

// Open-file dialog buffer for a multiple selection: the folder and every
// chosen name.
const DWORD kOpenFileBuffer = 64 * 1024;

// Text of a wide string in the code page `codePage`.
std::string Narrow(const wchar_t* text, UINT codePage) {
    // With -1 the returned length includes the terminator, so 1 means an empty text and 0 a
    // failure. "ab" gives 3, which is cut to 2 after the copy.
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

} // namespace

// The code page only chooses the caption language of the recipient picker.
MailSendDialog::MailSendDialog(const std::string& commandLine, UINT codePage)
    : commandLine_(commandLine), codePage_(codePage),
      icon_(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAILSEND))) {}

MailSendDialog::~MailSendDialog() = default;

INT_PTR MailSendDialog::DoModal() {
    // With no parent the dialog is a top-level window. `this` reaches WM_INITDIALOG as its lParam.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAILSEND), nullptr,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MailSendDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MailSendDialog* self;
    // Messages that come before WM_INITDIALOG find DWLP_USER still 0 and get FALSE, so the default
    // handling applies.
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<MailSendDialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<MailSendDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    return self ? self->HandleMessage(msg, wParam, lParam) : FALSE;
}

// Files dropped on the attachment list reach the dialog.
LRESULT CALLBACK MailSendDialog::FileListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR data) {
    // `data` is the dialog object given to SetWindowSubclass. The drop is consumed here, and
    // OnDropFiles releases it.
    if (msg == WM_DROPFILES) {
        reinterpret_cast<MailSendDialog*>(data)->OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    // Removed as the list dies, so the callback never runs for a window that no longer exists.
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, FileListProc, kFileListSubclass);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

INT_PTR MailSendDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    // OnPaint reports false unless the dialog is minimized, which leaves normal painting to the
    // system.
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(icon_);
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SEND:
            OnSend();
            return TRUE;
        case IDC_CLEAR:
            OnClear();
            return TRUE;
        // All three buttons open the same picker. The recipient class chosen in the address book
        // decides which field each name goes to.
        case IDC_PICK_TO:
        case IDC_PICK_CC:
        case IDC_PICK_BCC:
            PickRecipients();
            return TRUE;
        case IDC_FILE:
            OnFile();
            return TRUE;
        case IDOK:
        // These end the dialog with their own id and send nothing.
        case IDCANCEL:
            EndDialog(hwnd_, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_QUERYENDSESSION:
        // A dialog procedure gives its answer through DWLP_MSGRESULT. FALSE there refuses the end
        // of the session while typed text remains.
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, HoldsTypedText() ? FALSE : TRUE);
        return TRUE;
    case WM_DESTROY:
        // Cleared so message boxes shown after the dialog is gone are not owned by its dead
        // window.
        SetMailOwnerWindow(nullptr);
        break;
    }
    return FALSE;
}

bool MailSendDialog::HoldsTypedText() const {
    // Before initialisation there is no window and so nothing typed.
    if (!hwnd_)
        return false;
    // Only the five text fields count. Attachments in the list never block the end of a session.
    for (int id : {IDC_TO, IDC_CC, IDC_BCC, IDC_SUBJECT, IDC_MESSAGE})
        if (GetWindowTextLengthW(GetDlgItem(hwnd_, id)) > 0)
            return true;
    return false;
}

BOOL MailSendDialog::OnInitDialog() {
    // Set first, so boxes shown while the command line is handled, including an immediate send,
    // are owned by the dialog.
    SetMailOwnerWindow(hwnd_);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    // Without the app-window style the hidden dialog gets no taskbar button. ParseCommandLine adds
    // the style back only when the dialog is to be shown.
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
    SetWindowSubclass(GetDlgItem(hwnd_, IDC_FILES), FileListProc, kFileListSubclass,
                      reinterpret_cast<DWORD_PTR>(this));
    SendDlgItemMessageW(hwnd_, IDC_FILES, LB_RESETCONTENT, 0, 0);
    // This may end the dialog or send at once, before the dialog ever shows.
    ParseCommandLine();
    // Runs after parsing, so blank entries from the command line never reach the send.
    RemoveEmptyEntries();
    return TRUE;
}

void MailSendDialog::ParseCommandLine() {
    std::vector<std::string> entries;
    CommandLineOptions options = ::ParseCommandLine(commandLine_, entries);
    // When the parser reports `empty`, the dialog ends with IDCANCEL before it is seen, and
    // nothing is sent.
    if (options.empty) {
        EndDialog(hwnd_, IDCANCEL);
        return;
    }
    for (const std::string& entry : entries)
        AddEntry(entry);
    if (options.showDialog) {
        LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
        SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_APPWINDOW);
    } else {
        // OnSend ends the dialog with IDOK, so in this case the user never sees it.
        OnSend();
    }
}

void MailSendDialog::ReadListFile(const std::string& path) {
    std::vector<std::string> entries;
    ::ReadListFile(path, entries);
    // Entries are appended in the order the list file yields them.
    for (const std::string& entry : entries)
        AddEntry(entry);
}

void MailSendDialog::AddEntry(const std::string& path) {
    // An index of -1 appends the path after the existing entries.
    SendDlgItemMessageA(hwnd_, IDC_FILES, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(path.c_str()));
}

void MailSendDialog::RemoveEmptyEntries() {
    HWND list = GetDlgItem(hwnd_, IDC_FILES);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // Walking from the end keeps unvisited indices valid. With three entries where 1 and 2 are
    // empty, 2 is deleted first, and 1 is still 1.
    for (int i = count - 1; i >= 0; --i)
        if (SendMessageA(list, LB_GETTEXTLEN, i, 0) <= 0)
            SendMessageA(list, LB_DELETESTRING, i, 0);
}

void MailSendDialog::OnSend() {
    // Logon adds the UI and new-session flags itself. The dialog ends with IDOK whatever the logon
    // or send returned.
    session_.Logon(0);
    CollectAndSend();
    session_.Logoff();
    EndDialog(hwnd_, IDOK);
}

bool MailSendDialog::CollectAndSend() {
    HWND list = GetDlgItem(hwnd_, IDC_FILES);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LRESULT len = SendMessageA(list, LB_GETTEXTLEN, i, 0);
        if (len <= 0)
            continue;
        // One extra byte is needed because LB_GETTEXT writes a terminator.
        std::string entry(static_cast<std::size_t>(len) + 1, '\0');
        len = SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
        std::string path = MakeFullPath(entry);
        if (path.empty())
            continue;
        // A name with wildcards is no file, whatever it would match.
        if (path.find_first_of("*?") != std::string::npos) {
            // Such an entry is reported and skipped, and the rest are still attached.
            ShowSystemMessage(ERROR_INVALID_NAME);
            continue;
        }
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // The box shows the reason the lookup failed, for example a missing file or path.
            ShowSystemMessage(GetLastError());
            continue;
        }
        // AddAttachment fails only when memory runs out, but that case is reported as a missing
        // file.
        if (!session_.AddAttachment(path, nullptr))
            ShowSystemMessage(ERROR_FILE_NOT_FOUND);
    }
    std::string note = ItemText(IDC_MESSAGE);
    std::string to = ItemText(IDC_TO);
    std::string cc = ItemText(IDC_CC);
    std::string bcc = ItemText(IDC_BCC);
    std::string subject = ItemText(IDC_SUBJECT);
    // An empty field adds no recipient. A filled field goes as one recipient name, so "a@x; b@y"
    // reaches the mail client as a single name for it to resolve.
    if (!to.empty())
        session_.AddTo(to);
    if (!cc.empty())
        session_.AddCc(cc);
    if (!bcc.empty())
        session_.AddBcc(bcc);
    // The originator is left without a name.
    session_.SetOriginatorName("");
    session_.SetSubject(subject);
    session_.SetNote(note);
    // The result of the send is not passed on, so CollectAndSend always returns true.
    session_.Send(0);
    return true;
}

bool MailSendDialog::PickRecipients() {
    // Loaded here separately from the session's library, and freed again before returning.
    HMODULE mapi = LoadLibraryA("MAPI32.DLL");
    if (!mapi) {
        ShowSystemMessage(GetLastError());
        return false;
    }
    auto logon = ResolveMapi<LPMAPILOGON>(mapi, "MAPILogon");
    auto logoff = ResolveMapi<LPMAPILOGOFF>(mapi, "MAPILogoff");
    auto address = ResolveMapi<LPMAPIADDRESS>(mapi, "MAPIAddress");
    auto freeBuffer = ResolveMapi<LPMAPIFREEBUFFER>(mapi, "MAPIFreeBuffer");
    // GetLastError holds the reason the last lookup failed, read before FreeLibrary can overwrite
    // it.
    if (!logon || !logoff || !address || !freeBuffer) {
        DWORD error = GetLastError();
        FreeLibrary(mapi);
        ShowSystemMessage(error);
        return false;
    }

    // MAPIAddress takes narrow text, so on code page 932 the caption is converted to that code
    // page. Any other system gets the English caption.
    std::string caption = codePage_ == 932 ? Narrow(L"受信者の選択", 932) : "Select Address";
    ULONG count = 0;
    lpMapiRecipDesc recips = nullptr;
    // The value 3 asks for three edit fields (To, Cc, Bcc). The picker opens with no recipients
    // filled in.
    ULONG result = address(0, reinterpret_cast<ULONG_PTR>(GetActiveWindow()), caption.data(), 3,
                           nullptr, 0, nullptr, 0, 0, &count, &recips);

    std::string picks[3]; // TO, CC, BCC
    if (result == SUCCESS_SUCCESS && count != 0 && recips) {
        for (ULONG i = 0; i < count; ++i) {
            const MapiRecipDesc& r = recips[i];
            const char* text = r.lpszAddress;
            // An address without '@' is replaced by the display name. A box reports this, but the
            // name is still added.
            if (!text || !std::strchr(text, '@')) {
                // No usable address: the display name stands in for it.
                text = r.lpszName ? r.lpszName : r.lpszAddress;
                if (!text || !*text)
                    continue;
                ShowSystemMessage(ERROR_INVALID_PARAMETER);
            }
            // Any class outside To to Bcc is skipped.
            if (r.ulRecipClass < MAPI_TO || r.ulRecipClass > MAPI_BCC)
                continue;
            // This relies on MAPI_TO, MAPI_CC and MAPI_BCC being consecutive. Their offsets 0 to 2
            // index `picks` and `fields` alike.
            std::string& pick = picks[r.ulRecipClass - MAPI_TO];
            // Two To picks "a@x" and "b@y" give "a@x; b@y".
            if (!pick.empty())
                pick += "; ";
            pick += text;
        }
    }
    const int fields[3] = {IDC_TO, IDC_CC, IDC_BCC};
    for (int k = 0; k < 3; ++k) {
        std::string old = ItemText(fields[k]);
        // An empty field takes the picks as they are. A filled field gets the new picks in front,
        // joined by ";". With no picks the field is left unchanged.
        if (old.empty())
            SetItemText(fields[k], picks[k]);
        else if (!picks[k].empty())
            SetItemText(fields[k], picks[k] + ";" + old);
    }
    // The buffer is freed only when MAPIAddress succeeded.
    if (result == SUCCESS_SUCCESS && recips)
        freeBuffer(recips);
    FreeLibrary(mapi);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
}

void MailSendDialog::OnFile() {
    std::vector<char> names(kOpenFileBuffer, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    // The filter is one name/pattern pair, ended by an empty string.
    ofn.lpstrFilter = "All Files (*.*)\0*.*\0\0";
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = kOpenFileBuffer;
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    // Cancelling returns silently. Only a selection too large for the 64 KiB buffer is reported.
    if (!GetOpenFileNameA(&ofn)) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            ShowSystemMessage(ERROR_INSUFFICIENT_BUFFER);
        return;
    }
    // nFileOffset marks where the first name starts after the folder part of the buffer.
    for (const std::string& path :
         forms::FileDialogPaths(names.data(), names.size(), ofn.nFileOffset, true))
        AddEntry(path);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MailSendDialog::OnClear() {
    SendDlgItemMessageA(hwnd_, IDC_FILES, LB_RESETCONTENT, 0, 0);
}

void MailSendDialog::OnDropFiles(HDROP drop) {
    // An index of 0xFFFFFFFF asks for the number of dropped files.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH];
        // A name that cannot be read, which comes back with length 0, is skipped.
        if (DragQueryFileA(drop, i, path, MAX_PATH) > 0)
            AddEntry(path);
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    // The drop handle is released once all names are read, and it is not used afterwards.
    DragFinish(drop);
}

bool MailSendDialog::OnPaint() {
    if (!IsIconic(hwnd_))
        return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // This centres the icon. A 36-pixel client with a 32-pixel icon puts it at (36-32+1)/2 = 2.
    DrawIcon(dc, (rc.right - cx + 1) / 2, (rc.bottom - cy + 1) / 2, icon_);
    EndPaint(hwnd_, &ps);
    return true;
}

std::string MailSendDialog::ItemText(int id) const {
    HWND item = GetDlgItem(hwnd_, id);
    // The returned length can be larger than the text actually copied, so the string is cut to
    // what GetWindowTextA returns.
    int len = GetWindowTextLengthA(item);
    if (len <= 0)
        return {};
    std::string text(static_cast<std::size_t>(len) + 1, '\0');
    len = GetWindowTextA(item, text.data(), len + 1);
    text.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
    return text;
}

void MailSendDialog::SetItemText(int id, const std::string& text) {
    SetDlgItemTextA(hwnd_, id, text.c_str());
}
