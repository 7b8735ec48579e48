// Plays a user at the real open and save dialogs of this process, from a
// thread of its own while the program's thread sits in the dialog: for each
// step it waits for a file dialog to show, types the step's text into the
// file-name field (WM_SETTEXT, as typing leaves it) and presses the dialog's
// Open or Save button (BM_CLICK); a step of kCancel presses Cancel. A step
// ends when its dialog has closed or has taken the text (a typed folder is
// entered; so a step that types the folder the dialog is already in never
// ends: type the names alone there). Whatever goes wrong is kept in errors() for
// the test to check on its own thread; a dialog or box still open then is
// cancelled, so the program's thread never stays stuck in it.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FileDialogUser {
public:
    static constexpr const char* kCancel = "\x01" "cancel";

    explicit FileDialogUser(std::vector<std::string> steps, DWORD stepTimeoutMs = 20000)
        : steps_(std::move(steps)), timeout_(stepTimeoutMs), thread_([this] { Run(); }) {}
    ~FileDialogUser() { Join(); }
    FileDialogUser(const FileDialogUser&) = delete;
    FileDialogUser& operator=(const FileDialogUser&) = delete;

    // Waits for the last step.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    // What went wrong (empty when every step found its dialog and was taken).
    const std::vector<std::string>& errors() {
        Join();
        return errors_;
    }
    // The file-name field of each step's dialog as it was found (the proposal).
    const std::vector<std::string>& found() {
        Join();
        return found_;
    }

    // The file-name field of a standard file dialog: the combo box (cmb13)
    // or, in older layouts, the edit (edt1).
    static HWND NameField(HWND dialog) {
        HWND field = GetDlgItem(dialog, 0x47C);
        return field ? field : GetDlgItem(dialog, 0x480);
    }

    static std::string Text(HWND window) {
        char text[1024] = {};
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_NORMAL, 5000, nullptr);
        return text;
    }

    // The folder a file dialog shows.
    static std::string Folder(HWND dialog) {
        char path[MAX_PATH] = {};
        SendMessageTimeoutA(dialog, CDM_GETFOLDERPATH, sizeof path,
                            reinterpret_cast<LPARAM>(path), SMTO_NORMAL, 5000, nullptr);
        return path;
    }

    // The visible dialogs (class #32770) of this process.
    static std::vector<HWND> Dialogs() {
        std::vector<HWND> found;
        EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // A visible file dialog of this process, or null.
    static HWND FindDialog() {
        for (HWND w : Dialogs())
            if (NameField(w))
                return w;
        return nullptr;
    }

private:
    void Run() {
        for (const std::string& step : steps_) {
            if (!Step(step)) {
                CancelEverything();
                return;
            }
        }
    }

    bool Step(const std::string& typed) {
        HWND dialog = nullptr;
        const DWORD start = GetTickCount();
        while (!(dialog = FindDialog()) || !IsWindowEnabled(dialog)) {
            if (GetTickCount() - start > timeout_) {
                errors_.push_back("no file dialog for \"" + typed + "\"");
                return false;
            }
            Sleep(20);
        }
        HWND field = NameField(dialog);
        found_.push_back(Text(field));
        const std::string folder = Folder(dialog);
        const bool cancel = typed == kCancel;
        if (!cancel)
            SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()),
                                SMTO_NORMAL, 5000, nullptr);
        // Posted: a click that opens a box of the dialog must not hold us.
        PostMessageA(GetDlgItem(dialog, cancel ? IDCANCEL : IDOK), BM_CLICK, 0, 0);
        while (IsWindow(dialog) && IsWindowVisible(dialog) && !cancel && Text(field) == typed &&
               Folder(dialog) == folder) {
            if (GetTickCount() - start > timeout_) {
                errors_.push_back("the dialog in " + folder + " did not take \"" + typed + "\"");
                return false;
            }
            Sleep(20);
        }
        while (cancel && IsWindow(dialog) && IsWindowVisible(dialog))
            Sleep(20);
        return true;
    }

    // Closes every box and dialog of this process that is still open.
    static void CancelEverything() {
        for (int round = 0; round < 250; ++round) {
            const std::vector<HWND> open = Dialogs();
            if (open.empty())
                return;
            for (HWND w : open)
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            Sleep(20);
        }
    }

    static BOOL CALLBACK CollectDialog(HWND w, LPARAM p) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::string(cls) == "#32770")
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
    }

    std::vector<std::string> steps_;
    DWORD timeout_;
    std::vector<std::string> errors_, found_;
    std::thread thread_;
};

} // namespace testsupport
