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

#include "DialogUser.h"

#include <windows.h>

#include <commdlg.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FileDialogUser {
public:
    static constexpr const char* kCancel = "\x01" "cancel";

    explicit FileDialogUser(const std::vector<std::string>& steps, DWORD stepTimeoutMs = 20000)
        : user_(Steps(steps, found_), stepTimeoutMs) {}

    void Join() { user_.Join(); }
    // What went wrong (empty when every step found its dialog and was taken).
    const std::vector<std::string>& errors() { return user_.errors(); }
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

    static std::string Text(HWND window) { return WindowText(window); }

    // The folder a file dialog shows.
    static std::string Folder(HWND dialog) {
        char path[MAX_PATH] = {};
        SendMessageTimeoutA(dialog, CDM_GETFOLDERPATH, sizeof path,
                            reinterpret_cast<LPARAM>(path), SMTO_NORMAL, 5000, nullptr);
        return path;
    }

private:
    static std::vector<DialogUser::Step> Steps(const std::vector<std::string>& typed,
                                               std::vector<std::string>& found) {
        std::vector<DialogUser::Step> steps;
        for (const std::string& text : typed) {
            const bool cancel = text == kCancel;
            // The folder the dialog showed when the text went in.
            auto folder = std::make_shared<std::string>();
            DialogUser::Step step{"\"" + text + "\"",
                                  [](HWND w) { return NameField(w) != nullptr; },
                                  [cancel, text, folder, &found](HWND dialog) {
                                      HWND field = NameField(dialog);
                                      found.push_back(Text(field));
                                      *folder = Folder(dialog);
                                      if (!cancel)
                                          SendMessageTimeoutA(
                                              field, WM_SETTEXT, 0,
                                              reinterpret_cast<LPARAM>(text.c_str()),
                                              SMTO_NORMAL, 5000, nullptr);
                                      DialogUser::Press(dialog, cancel ? IDCANCEL : IDOK);
                                      return std::string();
                                  },
                                  nullptr};
            if (!cancel)
                step.done = [text, folder](HWND dialog) {
                    return Text(NameField(dialog)) != text || Folder(dialog) != *folder;
                };
            steps.push_back(std::move(step));
        }
        return steps;
    }

    std::vector<std::string> found_; // before user_: its steps fill it
    DialogUser user_;
};

} // namespace testsupport
