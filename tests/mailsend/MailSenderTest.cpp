// The mail sender as the album program starts it: its command line, the
// Simple MAPI calls the fake MAPI32.DLL records, its message boxes and the
// count of running senders in the registry.
#include "DialogUser.h"
#include "SenderProcess.h"
#include "TestSupport.h"
#include "mailsend/MailBox.h"
#include "mailsend/MailSendRes.h"
#include "mailsend/SenderCount.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace mailtest;

namespace {

const std::wstring kNoMailSystem = L"ﾒｰﾙ ｼｽﾃﾑ ｻﾎﾟｰﾄを読み込めません。";
const std::wstring kBadMailDll = L"ﾒｰﾙ ｼｽﾃﾑ DLL が無効です。";
const std::wstring kSendFailed = L"ﾒｰﾙの送信に失敗しました。";

std::string Lower(std::string s) {
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

std::string ShortPath(const std::string& path) {
    char s[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), s, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(s, n) : path;
}

// A folder of pictures to send, with the count reset before and checked
// after every run.
class MailSender : public SenderFixture {
protected:
    void SetUp() override {
        MakeFiles({"a.jpg", "b.jpg", "c.bmp", "my pics\\x y.jpg", "sub\\d.jpg", "pic-x1\\e.jpg",
                   "pic-x2.jpg"});
    }
    std::vector<std::string> Run(const std::string& folder, const std::string& args,
                                 std::vector<std::wstring>* boxes = nullptr) {
        DeleteFileA(Log().c_str());
        EXPECT_EQ(RunSender(SenderFolder(folder), args, root_, Log(), boxes), 0u) << args;
        return LogLines(Log());
    }
    std::size_t Sends() const { return LinesStarting(LogLines(Log()), "MAPISendMail").size(); }
    // Waits, answering nothing, until the sender waits for its user: in its
    // compose dialog or at a box (a dialog of its own shows), or in the mail
    // client's compose window (more sends recorded than `sendsBefore`).
    bool WaitsForTheUser(const SenderProcess& p, std::size_t sendsBefore) const {
        auto waits = [&] {
            for (HWND h : testsupport::TopLevelWindows(p.ProcessId())) {
                char cls[16] = {};
                GetClassNameA(h, cls, sizeof cls);
                if (IsWindowVisible(h) && std::string(cls) == "#32770")
                    return true;
            }
            return Sends() > sendsBefore;
        };
        for (int i = 0; i < 3000 && !waits(); ++i)
            Sleep(20);
        return waits();
    }
};

// Every form of the command line ends in one MAPISendMail whose attachments
// are exactly the named files, in order, with full paths; the message is the
// mail client's own compose window's to fill.
TEST_F(MailSender, CommandLinesGiveTheirAttachmentsInOrder) {
    ASSERT_TRUE(testsupport::WriteFileBytes(
        P("IMG_LIST.DAT"), "a.jpg\r\n\r\n   \r\n  sub\\d.jpg \r\n" + P("c.bmp") + "\r\nB.JPG\r\n"));
    struct Case {
        std::string args;
        std::vector<std::string> expected;
    } cases[] = {
        {"-f " + ShortPath(P("IMG_LIST.DAT")),
         {P("a.jpg"), P("sub\\d.jpg"), P("c.bmp"), P("B.JPG")}},
        {P("c.bmp") + " a.jpg " + ShortPath(P("b.jpg")),
         {Lower(P("c.bmp")), P("a.jpg"), Lower(ShortPath(P("b.jpg")))}},
        {"\"" + P("my pics\\x y.jpg") + "\" a.jpg \"sub\\d.jpg\"",
         {Lower(P("my pics\\x y.jpg")), P("a.jpg"), P("sub\\d.jpg")}},
        {P("pic-x1\\e.jpg") + "  \"" + P("pic-x2.jpg") + "\"",
         {Lower(P("pic-x1\\e.jpg")), Lower(P("pic-x2.jpg"))}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> boxes;
        std::vector<std::string> lines = Run("send", c.args, &boxes);
        EXPECT_TRUE(boxes.empty()) << c.args;
        EXPECT_EQ(Calls(), (std::vector<std::string>{"MAPILogon", "MAPISendMail", "MAPILogoff"}))
            << c.args;
        EXPECT_EQ(RecordedPaths(lines), c.expected) << c.args;
        std::size_t n = c.expected.size();
        std::vector<std::string> expectedFiles;
        for (std::size_t i = 0; i < n; ++i)
            expectedFiles.push_back(" file position=" + std::to_string(i) + " flags=0 path=\"" +
                                    c.expected[i] + "\" name=NULL type=NULL");
        EXPECT_EQ(LinesStarting(lines, " file "), expectedFiles) << c.args;
        EXPECT_EQ(LinesStarting(lines, " note="),
                  std::vector<std::string>{" note=\"" + std::string(n, ' ') + "\""});
        EXPECT_EQ(ReadTimes(), 0) << c.args;
    }
    // The calls themselves, once: logon with the sender's window and the
    // logon dialog allowed, the send with the client's compose window while
    // the sender's window waits disabled, the logoff of that session.
    std::vector<std::string> lines = Run("send", "a.jpg");
    std::vector<std::string> head(lines.begin(),
                                  lines.begin() + std::min<std::size_t>(lines.size(), 9));
    EXPECT_EQ(head,
              (std::vector<std::string>{
                  "MAPILogon ui=window profile=NULL password=NULL flags=3 reserved=0 result=0",
                  "MAPISendMail session=0 ui=window enabled=0 flags=8 reserved=0 times=1 result=0",
                  " subject=\"\"",
                  " note=\" \"",
                  " type=NULL date=NULL conversation=NULL flags=0",
                  " originator class=0 name=\"\" address=NULL eid=0",
                  " file position=0 flags=0 path=\"" + P("a.jpg") + "\" name=NULL type=NULL",
                  "MAPILogoff session=4660 ui=window flags=0 reserved=0 result=0",
                  "unloaded",
              }));
}

TEST_F(MailSender, EmptyCommandLineSendsNothing) {
    WriteTimes(0);
    std::vector<std::wstring> boxes;
    EXPECT_TRUE(LinesStarting(Run("send", "", &boxes), "MAPI").empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadTimes(), 0);
}

// Failures end in the right message and a clean exit, never a crash.
TEST_F(MailSender, FailuresShowTheirMessage) {
    struct Case {
        const char* what;
        std::string folder;
        std::vector<std::pair<const char*, std::string>> env;
        std::string args;
        std::vector<std::wstring> boxes;
        std::vector<std::string> calls;
        std::vector<std::string> paths;
    } cases[] = {
        {"no MAPI32.DLL", "nodll", {}, "a.jpg", {kNoMailSystem}, {}, {}},
        {"no MAPILogoff", "nologoff", {}, "a.jpg", {kBadMailDll}, {}, {}},
        {"logon refused",
         "send",
         {{"FAKEMAPI_LOGON", "3"}},
         "a.jpg",
         {},
         {"MAPILogon", "MAPISendMail"},
         {P("a.jpg")}},
        {"send fails",
         "send",
         {{"FAKEMAPI_SEND", "2"}},
         "a.jpg",
         {kSendFailed},
         {"MAPILogon", "MAPISendMail", "MAPILogoff"},
         {P("a.jpg")}},
        {"user abort",
         "send",
         {{"FAKEMAPI_SEND", "1"}},
         "a.jpg",
         {},
         {"MAPILogon", "MAPISendMail", "MAPILogoff"},
         {P("a.jpg")}},
        {"login failure",
         "send",
         {{"FAKEMAPI_SEND", "3"}},
         "a.jpg",
         {},
         {"MAPILogon", "MAPISendMail", "MAPILogoff"},
         {P("a.jpg")}},
        {"logoff fails",
         "send",
         {{"FAKEMAPI_LOGOFF", "5"}},
         "a.jpg",
         {SystemMessageText(5)},
         {"MAPILogon", "MAPISendMail", "MAPILogoff"},
         {P("a.jpg")}},
        {"missing file and wildcard",
         "send",
         {},
         "gone.jpg a.jpg *.jpg b.jpg",
         {SystemMessageText(ERROR_FILE_NOT_FOUND), SystemMessageText(ERROR_INVALID_NAME)},
         {"MAPILogon", "MAPISendMail", "MAPILogoff"},
         {P("a.jpg"), P("b.jpg")}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> boxes;
        std::vector<std::string> lines;
        {
            for (auto& [name, value] : c.env)
                SetEnvironmentVariableA(name, value.c_str());
            lines = Run(c.folder, c.args, &boxes);
            for (auto& [name, value] : c.env)
                SetEnvironmentVariableA(name, nullptr);
        }
        EXPECT_EQ(boxes, c.boxes) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
        EXPECT_EQ(RecordedPaths(lines), c.paths) << c.what;
        EXPECT_EQ(ReadTimes(), 0) << c.what;
    }
}

// The count of running senders, as the album program reads it.
TEST_F(MailSender, CountGoesUpWhileRunningAndBackAfter) {
    // Alone, a sender counts from 1, whatever a killed sender left behind.
    WriteTimes(5);
    std::vector<std::string> lines = Run("send", "a.jpg");
    EXPECT_NE(LinesStarting(lines, "MAPISendMail").at(0).find("times=1 "), std::string::npos);
    EXPECT_EQ(ReadTimes(), 0);

    // Two senders started at once count each other, and the count is back
    // where it was when both have ended.
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "QuillonMailTestHold");
    auto twoAtOnce = [&](DWORD base) {
        ResetEvent(hold);
        DeleteFileA(Log().c_str());
        ScopedEnv env({{"FAKEMAPI_HOLD", "QuillonMailTestHold"}});
        SenderProcess first(SenderFolder("send"), "a.jpg", root_, Log());
        SenderProcess second(SenderFolder("send"), "b.jpg", root_, Log());
        EXPECT_TRUE(first.WaitUntil(
            [&] { return LinesStarting(LogLines(Log()), "MAPISendMail").size() == 2; }));
        EXPECT_EQ(ReadTimes(), static_cast<long>(base + 2));
        SetEvent(hold);
        EXPECT_EQ(first.Wait(), 0u);
        EXPECT_EQ(second.Wait(), 0u);
        EXPECT_EQ(ReadTimes(), static_cast<long>(base));
    };
    twoAtOnce(0);

    // Beside a running sender (this test holds its mutex) a sender counts on
    // from the stored value.
    HANDLE running = CreateMutexA(nullptr, FALSE, "MailSenderInstance");
    ASSERT_NE(running, nullptr);
    WriteTimes(2);
    lines = Run("send", "a.jpg");
    EXPECT_NE(LinesStarting(lines, "MAPISendMail").at(0).find("times=3 "), std::string::npos);
    EXPECT_EQ(ReadTimes(), 2);
    twoAtOnce(2);

    // A count that went to 0 or away meanwhile never goes below 0.
    for (bool remove : {false, true}) {
        ResetEvent(hold);
        ScopedEnv env({{"FAKEMAPI_HOLD", "QuillonMailTestHold"}});
        DeleteFileA(Log().c_str());
        SenderProcess p(SenderFolder("send"), "a.jpg", root_, Log());
        EXPECT_TRUE(
            p.WaitUntil([&] { return !LinesStarting(LogLines(Log()), "MAPISendMail").empty(); }));
        if (remove)
            DeleteTimes();
        else
            WriteTimes(0);
        SetEvent(hold);
        EXPECT_EQ(p.Wait(), 0u);
        EXPECT_EQ(ReadTimes(), 0) << remove;
    }
    CloseHandle(hold);
    CloseHandle(running);
}

// The session's end (Wine's "wineboot -e") ends the senders where they wait
// for their user: in the compose dialog, in the mail client's compose window,
// at a box before either. Each counts itself out as it is ended, so the count
// is back where it was and the album program starts senders again.
TEST_F(MailSender, TheSessionsEndCountsTheSendersOut) {
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "QuillonMailTestHold");
    {
        ScopedEnv env({{"FAKEMAPI_HOLD", "QuillonMailTestHold"}});
        struct Sender {
            const char* folder;
            const char* args;
        };
        struct Case {
            const char* what;
            std::vector<Sender> senders;
        } cases[] = {
            {"compose dialog", {{"send", "-x a.jpg"}}},
            {"mail client's compose window", {{"send", "a.jpg"}}},
            {"box before the dialog", {{"nodll", "a.jpg"}}},
            {"three senders", {{"send", "-x a.jpg"}, {"send", "b.jpg"}, {"send", "-x"}}},
        };
        for (const Case& c : cases) {
            DeleteFileA(Log().c_str());
            std::vector<std::unique_ptr<SenderProcess>> senders;
            for (const Sender& s : c.senders) {
                std::size_t sends = Sends();
                senders.push_back(
                    std::make_unique<SenderProcess>(SenderFolder(s.folder), s.args, root_, Log()));
                EXPECT_TRUE(WaitsForTheUser(*senders.back(), sends)) << c.what << ": " << s.args;
            }
            EXPECT_EQ(ReadTimes(), static_cast<long>(c.senders.size())) << c.what;
            for (auto& p : senders) {
                EXPECT_TRUE(p->EndSession()) << c.what;
                EXPECT_EQ(p->Wait(), 0u) << c.what;
            }
            EXPECT_EQ(ReadTimes(), 0) << c.what;
        }
    }
    CloseHandle(hold);
    std::vector<std::string> lines = Run("send", "a.jpg");
    EXPECT_NE(LinesStarting(lines, "MAPISendMail").at(0).find("times=1 "), std::string::npos);
    EXPECT_EQ(ReadTimes(), 0);
}

// Told of the session's end but not ended by it, a sender counts itself out
// once: not when the end is called off, and not again on its own way out.
TEST_F(MailSender, ASenderCountsItselfOutOnce) {
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "QuillonMailTestHold");
    ScopedEnv env({{"FAKEMAPI_HOLD", "QuillonMailTestHold"}});
    // Beside a running sender (this test holds its mutex), where a sender
    // counted out twice shows.
    HANDLE running = CreateMutexA(nullptr, FALSE, "MailSenderInstance");
    ASSERT_NE(running, nullptr);
    for (const char* args : {"-x a.jpg", "a.jpg"}) {
        ResetEvent(hold);
        DeleteFileA(Log().c_str());
        WriteTimes(2);
        SenderProcess p(SenderFolder("send"), args, root_, Log());
        EXPECT_TRUE(WaitsForTheUser(p, 0)) << args;
        EXPECT_EQ(ReadTimes(), 3) << args;
        EXPECT_TRUE(p.EndSession(false)) << args;
        EXPECT_EQ(ReadTimes(), 3) << args;
        EXPECT_TRUE(p.EndSession(true, false)) << args;
        EXPECT_EQ(ReadTimes(), 2) << args;
        // Then the user ends it: Cancel in the dialog, or the mail client's
        // compose window closes.
        if (HWND dialog = p.WaitDialog(1006, 0))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        SetEvent(hold);
        EXPECT_EQ(p.Wait(), 0u) << args;
        EXPECT_EQ(ReadTimes(), 2) << args;
    }
    CloseHandle(running);
    CloseHandle(hold);
}

// A sender whose compose dialog holds what the user typed refuses the
// session's end and keeps it, whichever field holds it; emptied again, the
// dialog holds nothing to lose and the sender ends and counts itself out.
TEST_F(MailSender, TheSessionsEndKeepsWhatWasTyped) {
    const std::string typed = "Hello;";
    for (int field : {IDC_TO, IDC_CC, IDC_BCC, IDC_SUBJECT, IDC_MESSAGE}) {
        SenderProcess p(SenderFolder("send"), "-x a.jpg", root_, Log());
        HWND dialog = p.WaitDialog();
        ASSERT_NE(dialog, nullptr) << field;
        HWND edit = GetDlgItem(dialog, field);
        for (char c : typed)
            PostMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
        EXPECT_TRUE(p.WaitUntil([&] { return ControlText(dialog, field) == typed; })) << field;
        EXPECT_FALSE(p.EndSession()) << field;
        EXPECT_TRUE(p.Running()) << field;
        EXPECT_EQ(ControlText(dialog, field), typed) << field;
        EXPECT_EQ(ListEntries(dialog, IDC_FILES), std::vector<std::string>{P("a.jpg")}) << field;
        EXPECT_EQ(ReadTimes(), 1) << field;

        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        EXPECT_TRUE(p.EndSession()) << field;
        EXPECT_EQ(p.Wait(), 0u) << field;
        EXPECT_EQ(ReadTimes(), 0) << field;
        EXPECT_TRUE(Calls().empty()) << field;
    }
}

// Senders killed where they stood never counted themselves out. Their count
// stays behind, but with none of them running it keeps no sender from
// starting: not in the album's check before it starts one, not in the count
// the next sender starts from.
TEST_F(MailSender, ACountLeftByKilledSendersStopsNoSender) {
    {
        std::vector<std::unique_ptr<SenderProcess>> senders;
        for (int i = 0; i < 3; ++i) {
            senders.push_back(
                std::make_unique<SenderProcess>(SenderFolder("send"), "-x a.jpg", root_, Log()));
            EXPECT_NE(senders.back()->WaitDialog(), nullptr) << i;
        }
        EXPECT_EQ(ReadTimes(), 3);
        EXPECT_EQ(mailsend::RunningSenders(static_cast<DWORD>(ReadTimes())), 3u);
    } // each is ended as kill -9 ends it
    EXPECT_EQ(ReadTimes(), 3);
    EXPECT_EQ(mailsend::RunningSenders(static_cast<DWORD>(ReadTimes())), 0u);
    std::vector<std::string> lines = Run("send", "a.jpg");
    ASSERT_EQ(LinesStarting(lines, "MAPISendMail").size(), 1u);
    EXPECT_NE(LinesStarting(lines, "MAPISendMail")[0].find("times=1 "), std::string::npos);
    EXPECT_EQ(ReadTimes(), 0);
}

// The sender's session window is there before it counts itself in: no
// session's end can find it counted in without a window to tell.
TEST_F(MailSender, TheSessionWindowComesBeforeTheCount) {
    // Held here, the count's lock keeps the sender from counting itself in.
    HANDLE lock = CreateMutexA(nullptr, TRUE, "MailSenderCount");
    ASSERT_NE(lock, nullptr);
    SenderProcess p(SenderFolder("send"), "-x a.jpg", root_, Log());
    EXPECT_TRUE(p.WaitWindowOfClass("MailSenderSession"));
    EXPECT_EQ(ReadTimes(), -1);
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_NE(p.WaitDialog(), nullptr);
    EXPECT_EQ(ReadTimes(), 1);
    EXPECT_TRUE(p.EndSession());
    EXPECT_EQ(p.Wait(), 0u);
    EXPECT_EQ(ReadTimes(), 0);
}

// Without a mail system the sender says so, sends nothing and still counts
// itself in and out.
TEST_F(MailSender, NoMailSystem) {
    const char* key = "SOFTWARE\\Microsoft\\Windows Messaging Subsystem";
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_SET_VALUE, &h), 0);
    char old[16] = {};
    DWORD size = sizeof old - 1;
    ASSERT_EQ(RegQueryValueExA(h, "MAPI", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size),
              0);
    for (const char* value : {"0", "10"}) {
        RegSetValueExA(h, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
        // A value of 8 bytes and more, without its terminator.
        if (std::string(value) == "10")
            RegSetValueExA(h, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>("11111111"), 8);
        WriteTimes(0);
        std::vector<std::wstring> boxes;
        std::vector<std::string> lines = Run("send", "a.jpg", &boxes);
        EXPECT_EQ(boxes, std::vector<std::wstring>{kNoMailSystem}) << value;
        EXPECT_TRUE(LinesStarting(lines, "MAPI").empty()) << value;
        EXPECT_EQ(ReadTimes(), 0);
    }
    RegSetValueExA(h, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), size);
    RegCloseKey(h);
}

} // namespace
