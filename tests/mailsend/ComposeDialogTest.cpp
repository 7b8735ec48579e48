// The compose dialog ("-x"), driven from outside as a user would: its
// attachment list, the fields, the address book, FILE, CLEAR, OK, Enter.
#include "SenderProcess.h"
#include "TestSupport.h"
#include "mailsend/MailBox.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace mailtest;

namespace {

class ComposeDialog : public SenderFixture {
protected:
    void SetUp() override {
        MakeFiles({"a.jpg", "b.jpg", "c.bmp", "d.jpg", "e.jpg"});
        ASSERT_TRUE(
            testsupport::WriteFileBytes(P("IMG_LIST.DAT"), "a.jpg\r\n\r\nb.jpg\r\nc.bmp\r\n"));
    }
    void Click(HWND dialog, int id) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    void SetText(HWND dialog, int id, const std::string& text) {
        SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
};

TEST_F(ComposeDialog, ShowsTheListAndSendsWhatTheUserFilledIn) {
    SenderProcess p(SenderFolder("send"), "-x -f IMG_LIST.DAT", root_, Log());
    HWND dialog = p.WaitDialog();
    ASSERT_NE(dialog, nullptr);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "WYQ_Kivu");
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(ListEntries(dialog, 1006),
              (std::vector<std::string>{P("a.jpg"), P("b.jpg"), P("c.bmp")}));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(ReadTimes(), 1);

    SetText(dialog, 1000, "a; b");
    SetText(dialog, 1002, "hidden@x");
    SetText(dialog, 1003, "Holiday");
    SetText(dialog, 1004, "abc");
    Click(dialog, 1011);
    EXPECT_EQ(p.Wait(), 0u);
    EXPECT_TRUE(p.Boxes().empty());
    std::vector<std::string> lines = LogLines(Log());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"MAPILogon", "MAPISendMail", "MAPILogoff"}));
    EXPECT_EQ(LinesStarting(lines, " subject="), std::vector<std::string>{" subject=\"Holiday\""});
    EXPECT_EQ(LinesStarting(lines, " note="), std::vector<std::string>{" note=\"abc   \""});
    EXPECT_EQ(LinesStarting(lines, " recip"),
              (std::vector<std::string>{" recip class=1 name=\"a; b\" address=NULL eid=0",
                                        " recip class=3 name=\"hidden@x\" address=NULL eid=0"}));
    EXPECT_EQ(LinesStarting(lines, " file "),
              (std::vector<std::string>{
                  " file position=3 flags=0 path=\"" + P("a.jpg") + "\" name=NULL type=NULL",
                  " file position=4 flags=0 path=\"" + P("b.jpg") + "\" name=NULL type=NULL",
                  " file position=5 flags=0 path=\"" + P("c.bmp") + "\" name=NULL type=NULL"}));
    EXPECT_EQ(ReadTimes(), 0);
}

// The address book's picks go before what the fields hold; an entry without
// an address uses its name (after a message), one without either is left out,
// and the returned list is given back to the mail client.
TEST_F(ComposeDialog, AddressBookFillsTheFields) {
    ScopedEnv env(
        {{"FAKEMAPI_RECIPS", "1|x@a|X;2|~|NoAt;1|y@b|Y;2|~|~;3|z@c|~;4|q@q|Q;3|plain|~"}});
    SenderProcess p(SenderFolder("send"), "-x", root_, Log());
    HWND dialog = p.WaitDialog();
    ASSERT_NE(dialog, nullptr);
    SetText(dialog, 1000, "c");
    Click(dialog, 1013);
    EXPECT_TRUE(p.WaitUntil([&] { return Calls().size() == 2 && p.Boxes().size() == 2; }));
    EXPECT_EQ(ControlText(dialog, 1000), "x@a; y@b;c");
    EXPECT_EQ(ControlText(dialog, 1001), "NoAt");
    EXPECT_EQ(ControlText(dialog, 1002), "z@c; plain");
    EXPECT_EQ(p.Boxes(), std::vector<std::wstring>(2, SystemMessageText(ERROR_INVALID_PARAMETER)));
    std::vector<std::string> lines = LogLines(Log());
    // The address book is owned by the active window: the dialog, or none
    // while another program (a parallel test) is in front.
    std::size_t ui = lines.at(0).find(" ui=0 ");
    if (ui != std::string::npos)
        lines[0].replace(ui, 6, " ui=window ");
    // The address book's caption in the user's language, as the system's
    // 8-bit text.
    const char* expectedAcp = std::getenv("QUILLON_EXPECT_ACP");
    if (expectedAcp) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expectedAcp)));
    }
    std::string caption = GetACP() == 932
                              ? "caption=\"\x8E\xF3\x90\x4D\x8E\xD2\x82\xCC\x91\x49\x91\xF0\" "
                                "hex=8EF3904D8ED282CC914991F0"
                              : "caption=\"Select Address\" hex=53656C6563742041646472657373";
    EXPECT_EQ(LinesStarting(lines, "MAPI"),
              (std::vector<std::string>{
                  "MAPIAddress session=0 ui=window " + caption +
                      " edit=3 labels=NULL recips=0 NULL flags=0 reserved=0 result=0",
                  "MAPIFreeBuffer returned"}));
    Click(dialog, IDCANCEL);
    EXPECT_EQ(p.Wait(), 0u);
    EXPECT_EQ(LinesStarting(LogLines(Log()), "MAPISendMail").size(), 0u);
}

// A failing address book changes nothing and frees nothing.
TEST_F(ComposeDialog, FailingAddressBookChangesNothing) {
    ScopedEnv env({{"FAKEMAPI_ADDRESS", "2"}, {"FAKEMAPI_RECIPS", "1|x@a|X"}});
    SenderProcess p(SenderFolder("send"), "-x", root_, Log());
    HWND dialog = p.WaitDialog();
    ASSERT_NE(dialog, nullptr);
    SetText(dialog, 1000, "c");
    Click(dialog, 1014);
    EXPECT_TRUE(p.WaitUntil([&] { return Calls().size() == 1; }));
    EXPECT_EQ(ControlText(dialog, 1000), "c");
    EXPECT_EQ(ControlText(dialog, 1001), "");
    Click(dialog, IDCANCEL);
    EXPECT_EQ(p.Wait(), 0u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"MAPIAddress"});
    EXPECT_TRUE(p.Boxes().empty());
}

// A MAPI32.DLL without one of the address book's entry points: the system's
// text for the missing entry point, no address book, the fields unchanged.
TEST_F(ComposeDialog, AddressBookWithoutAnEntryPointChangesNothing) {
    ScopedEnv env({{"FAKEMAPI_RECIPS", "1|x@a|X"}});
    SenderProcess p(SenderFolder("nologoff"), "-x", root_, Log());
    HWND dialog = p.WaitDialog();
    ASSERT_NE(dialog, nullptr);
    SetText(dialog, 1000, "c");
    const size_t before = p.Boxes().size();
    Click(dialog, 1015);
    EXPECT_TRUE(p.WaitUntil([&] { return p.Boxes().size() == before + 1; }));
    ASSERT_EQ(p.Boxes().size(), before + 1);
    EXPECT_EQ(p.Boxes().back(), SystemMessageText(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(ControlText(dialog, 1000), "c");
    EXPECT_EQ(ControlText(dialog, 1001), "");
    EXPECT_EQ(ControlText(dialog, 1002), "");
    Click(dialog, IDCANCEL);
    EXPECT_EQ(p.Wait(), 0u);
    EXPECT_TRUE(Calls().empty());
}

// FILE appends the chosen files after the entries already there; CLEAR
// empties the list, and OK then sends without attachments.
TEST_F(ComposeDialog, AttachmentListEditing) {
    SenderProcess p(SenderFolder("send"), "-x a.jpg", root_, Log());
    HWND dialog = p.WaitDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, 1028);
    // The open-file dialog: the one with the file name box.
    HWND open = p.WaitDialog(0x47C);
    ASSERT_NE(open, nullptr);
    // The file name field of the open dialog, as a user types into it.
    HWND combo = FindWindowExA(GetDlgItem(open, 0x47C), nullptr, "ComboBox", nullptr);
    HWND name = FindWindowExA(combo, nullptr, "Edit", nullptr);
    ASSERT_NE(name, nullptr);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("\"d.jpg\" \"e.jpg\""));
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(open, IDOK)));
    EXPECT_TRUE(p.WaitUntil([&] { return ListEntries(dialog, 1006).size() == 3; }));
    EXPECT_EQ(ListEntries(dialog, 1006),
              (std::vector<std::string>{P("a.jpg"), P("d.jpg"), P("e.jpg")}));
    // One file typed as a full path: the dialog returns that path alone.
    Click(dialog, 1028);
    open = p.WaitDialog(0x47C);
    ASSERT_NE(open, nullptr);
    name = FindWindowExA(FindWindowExA(GetDlgItem(open, 0x47C), nullptr, "ComboBox", nullptr),
                         nullptr, "Edit", nullptr);
    ASSERT_NE(name, nullptr);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(P("c.bmp").c_str()));
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(open, IDOK)));
    EXPECT_TRUE(p.WaitUntil([&] { return ListEntries(dialog, 1006).size() == 4; }));
    EXPECT_EQ(ListEntries(dialog, 1006).back(), P("c.bmp"));

    Click(dialog, 1019);
    EXPECT_TRUE(p.WaitUntil([&] { return ListEntries(dialog, 1006).empty(); }));
    Click(dialog, 1011);
    EXPECT_EQ(p.Wait(), 0u);
    std::vector<std::string> lines = LogLines(Log());
    EXPECT_EQ(LinesStarting(lines, "MAPISendMail").size(), 1u);
    EXPECT_TRUE(LinesStarting(lines, " file ").empty());
    EXPECT_EQ(LinesStarting(lines, " note="), std::vector<std::string>{" note=\"\""});
}

// Enter in a one-line field and CANCEL close the dialog without sending;
// Enter in the message text is a new line.
TEST_F(ComposeDialog, EnterAndCancelCloseWithoutSending) {
    for (int field : {1000, 1003, IDCANCEL}) {
        DeleteFileA(Log().c_str());
        SenderProcess p(SenderFolder("send"), "-x a.jpg", root_, Log());
        HWND dialog = p.WaitDialog();
        ASSERT_NE(dialog, nullptr);
        HWND message = GetDlgItem(dialog, 1004);
        PostMessageW(message, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(message, WM_KEYUP, VK_RETURN, 0xC01C0001);
        EXPECT_TRUE(p.WaitUntil([&] {
            return ControlText(dialog, 1004).find("\r\n") != std::string::npos;
        })) << field;
        EXPECT_TRUE(IsWindow(dialog));
        if (field == IDCANCEL) {
            Click(dialog, IDCANCEL);
        } else {
            PostMessageW(GetDlgItem(dialog, field), WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageW(GetDlgItem(dialog, field), WM_KEYUP, VK_RETURN, 0xC01C0001);
        }
        EXPECT_EQ(p.Wait(), 0u) << field;
        EXPECT_TRUE(Calls().empty()) << field;
        EXPECT_EQ(ReadTimes(), 0);
    }
}

} // namespace
