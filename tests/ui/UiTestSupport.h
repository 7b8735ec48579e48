// Small helpers shared by the album window's tests.
#pragma once

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "forms/Seams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace uitest {

// The headers of a w x h ".bmp" file of 24 bits with bottom-up rows, and
// room for its rows (zeroed).
inline std::string Bmp24(int w, int h) {
    const int row = (w * 3 + 3) & ~3, size = 54 + row * h;
    std::string b(size, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, row * h);
    return b;
}

// A w x h picture, 24 bits, bottom-up rows, as a ".bmp" file's bytes.
inline std::string SmallBmp(int w = 4, int h = 2) {
    std::string b = Bmp24(w, h);
    for (size_t i = 54; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 7);
    return b;
}

inline bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The plain files of a folder whose names match the mask, sorted.
inline std::vector<std::string> Files(const std::string& folder, const char* mask = "*") {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + mask).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// An HDROP of the paths (ANSI), dropped at a client point.
inline HGLOBAL MakeDrop(const std::vector<std::string>& paths, POINT pt = POINT{0, 0}) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const auto& p : paths)
        size += p.size() + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* d = static_cast<DROPFILES*>(GlobalLock(h));
    d->pFiles = sizeof(DROPFILES);
    d->pt = pt;
    d->fNC = FALSE;
    d->fWide = FALSE;
    char* q = reinterpret_cast<char*>(d + 1);
    for (const auto& p : paths) {
        std::memcpy(q, p.c_str(), p.size() + 1);
        q += p.size() + 1;
    }
    GlobalUnlock(h);
    return h;
}

// A file list of our own on the clipboard.
inline void PutFileList(const std::vector<std::string>& names) {
    HGLOBAL h = MakeDrop(names);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, h);
    CloseClipboard();
}

// Starts a program with a command line; false when it cannot start.
inline bool Start(const std::string& exe, const std::string& arguments, PROCESS_INFORMATION& pi) {
    std::string cmd = "\"" + exe + "\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    pi = {};
    return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi);
}

#ifdef DROP_WINDOW_EXE
// A second program's drag (tests/ui/DropWindow.cpp): its pointer put on the
// screen point and the files dropped there after a few steps of the system's
// drag loop. Meanwhile the program's messages run, as its message loop runs
// them; called from a thread of its own (pump false), it only waits, while
// the program's thread runs them in whatever loop it is in. Gives the drop's
// effect (255: the drag failed).
inline DWORD DragFromAnotherProgram(POINT to, const std::vector<std::string>& files,
                                    bool pump = true) {
    std::string arguments = "--drag-to " + std::to_string(to.x) + " " + std::to_string(to.y);
    for (const std::string& f : files)
        arguments += " \"" + f + "\"";
    PROCESS_INFORMATION pi{};
    if (!Start(testsupport::HostPath(DROP_WINDOW_EXE), arguments, pi))
        return 254;
    const DWORD until = GetTickCount() + 30000;
    const DWORD wake = pump ? QS_ALLINPUT : 0;
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, wake) != WAIT_OBJECT_0 &&
           GetTickCount() < until)
        if (pump)
            forms::Application->ProcessMessages();
    DWORD code = 253;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (pump)
        forms::Application->ProcessMessages();
    return code;
}
#endif

// Puts text on the clipboard for the owner window; false when the clipboard
// could not be opened.
inline bool PutClipboardText(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    SetClipboardData(CF_TEXT, g);
    CloseClipboard();
    return true;
}

// A key as the keyboard gives it: its WM_KEYDOWN and WM_KEYUP posted to the
// window and run through the program's message loop (which makes the
// characters), with the keys in held (Shift, Ctrl...) down in the thread's
// keyboard state meanwhile, where the controls read them.
inline void PressKey(HWND target, WORD key, std::initializer_list<WORD> held = {}) {
    BYTE saved[256], state[256];
    GetKeyboardState(saved);
    std::memcpy(state, saved, sizeof state);
    for (WORD k : held)
        state[k] |= 0x80;
    SetKeyboardState(state);
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageA(target, WM_KEYDOWN, key, scan | 1);
    PostMessageA(target, WM_KEYUP, key, scan | 1 | static_cast<LPARAM>(0xC0000000u));
    forms::Application->ProcessMessages();
    SetKeyboardState(saved);
}

// Types digits with PressKey, one key each.
inline void TypeKeys(HWND target, const std::string& digits) {
    for (char c : digits)
        PressKey(target, static_cast<WORD>(VkKeyScanA(c) & 0xFF));
}

// Plays the user of a save dialog: records the file name, folder and
// "filter default-extension" it proposes, and chooses the next of chosen
// (taken from its front; an empty name cancels, as does none left).
inline bool AnswerSaveDialog(forms::TOpenDialog& save, std::vector<std::string>& chosen,
                             std::vector<std::string>& proposed,
                             std::vector<std::string>& folders,
                             std::vector<std::string>& filters) {
    proposed.push_back(save.FileName);
    folders.push_back(save.InitialDir);
    filters.push_back(save.Filter + " " + save.DefaultExt);
    if (chosen.empty())
        return false;
    save.FileName = chosen.front();
    chosen.erase(chosen.begin());
    return !save.FileName.empty();
}

// A message box the program showed: its text and its flags.
struct Box {
    std::string text;
    UINT flags;
};

// The texts of the boxes, in order.
inline std::vector<std::string> BoxTexts(const std::vector<Box>& boxes) {
    std::vector<std::string> t;
    for (auto& b : boxes)
        t.push_back(b.text);
    return t;
}

// How scripted message boxes are answered.
struct BoxRules {
    int unansweredQuestion;    // what a Yes/No box gets once no answer is left
    bool checkCaption = false; // every box must carry the program's title
    bool questionsOnly = false; // answers go to Yes/No boxes only, the rest get OK
};

// Sends the program's message boxes to a test: each box is recorded in boxes
// and gets the next of answers (taken from its front); with none left a
// Yes/No box gets rules.unansweredQuestion and any other box OK. Both
// vectors must outlive the seam (members of the test's fixture).
inline void ScriptBoxes(std::vector<Box>& boxes, std::vector<int>& answers, BoxRules rules) {
    forms::Seams().MessageBox = [&boxes, &answers, rules](HWND, const std::string& text,
                                                         const std::string& caption, UINT flags) {
        boxes.push_back({text, flags});
        if (rules.checkCaption) {
            EXPECT_EQ(caption, forms::Application->Title());
        }
        const bool question = (flags & MB_YESNO) != 0;
        if (rules.questionsOnly && !question)
            return IDOK;
        if (answers.empty())
            return question ? rules.unansweredQuestion : IDOK;
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
}

// The close messages that reach a window, whoever sends or posts them, and
// apart the system's close commands (which the system turns into a close
// message for an enabled window only); each arrival of either is told to
// arrived (when set) before the window handles it.
class CloseCounter {
public:
    explicit CloseCounter(HWND h, std::function<void()> arrived = nullptr) : window_(h) {
        count_ = 0;
        commands_ = 0;
        arrived_ = std::move(arrived);
        old_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    }
    ~CloseCounter() {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
        arrived_ = nullptr;
    }
    CloseCounter(const CloseCounter&) = delete;
    CloseCounter& operator=(const CloseCounter&) = delete;
    int Count() const { return count_; }
    int Commands() const { return commands_; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        const bool command = msg == WM_SYSCOMMAND && (w & 0xFFF0) == SC_CLOSE;
        if (msg == WM_CLOSE || command) {
            ++(command ? commands_ : count_);
            if (arrived_)
                arrived_();
        }
        return CallWindowProcA(old_, h, msg, w, l);
    }
    HWND window_;
    static inline WNDPROC old_ = nullptr;
    static inline int count_ = 0;
    static inline int commands_ = 0;
    static inline std::function<void()> arrived_;
};

} // namespace uitest
