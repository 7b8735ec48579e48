// The mail session inside this program, against the fake MAPI32.DLL beside
// it: what one send hands over, and that the next send starts empty.
#include "SenderProcess.h"
#include "mailsend/MailBox.h"
#include "mailsend/MailSession.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace mailtest;

namespace {

TEST(MailSession, EachSendHandsOverWhatWasAddedSinceTheLast) {
    testsupport::TempDir dir;
    std::string log = dir / "mapi.log";
    ScopedEnv env({{"FAKEMAPI_LOG", log}});
    {
        MailSession session;
        ASSERT_TRUE(session.Usable());
        EXPECT_TRUE(session.AddTo("a@x"));
        EXPECT_TRUE(session.AddCc("b@x"));
        EXPECT_TRUE(session.AddAttachment("c:\\one.jpg", nullptr));
        EXPECT_TRUE(session.AddAttachment("c:\\two.jpg", "Two.jpg"));
        session.SetSubject("S");
        session.SetNote("abc");
        session.SetOriginatorName("");
        EXPECT_TRUE(session.Send(0));
        EXPECT_EQ(session.Message().nFileCount, 0u);
        EXPECT_EQ(session.Message().nRecipCount, 0u);
        EXPECT_TRUE(session.Send(0));   // nothing added: an empty message
        EXPECT_FALSE(session.Logoff()); // no logon, no logoff
    }
    std::vector<std::string> lines = LogLines(log);
    for (std::string& l : lines) { // the count of senders is not this test's
        std::size_t t = l.find(" times=");
        if (t != std::string::npos)
            l.erase(t, l.find(' ', t + 1) - t);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "MAPISendMail session=0 ui=0 flags=8 reserved=0 result=0",
                         " subject=\"S\"",
                         " note=\"abc  \"",
                         " type=NULL date=NULL conversation=NULL flags=0",
                         " originator class=0 name=\"\" address=NULL eid=0",
                         " recip class=1 name=\"a@x\" address=NULL eid=0",
                         " recip class=2 name=\"b@x\" address=NULL eid=0",
                         " file position=3 flags=0 path=\"c:\\one.jpg\" name=NULL type=NULL",
                         " file position=4 flags=0 path=\"c:\\two.jpg\" name=\"Two.jpg\" type=NULL",
                         "MAPISendMail session=0 ui=0 flags=8 reserved=0 result=0",
                         " subject=\"S\"",
                         " note=\"abc\"",
                         " type=NULL date=NULL conversation=NULL flags=0",
                         " originator class=0 name=\"\" address=NULL eid=0",
                         "unloaded",
                     }));
}

// The system's texts for error codes, and the number where it has none.
TEST(MailSession, SystemMessageTexts) {
    EXPECT_FALSE(SystemMessageText(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_NE(SystemMessageText(ERROR_FILE_NOT_FOUND), L"Error 2");
    EXPECT_NE(SystemMessageText(ERROR_INVALID_PARAMETER), SystemMessageText(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SystemMessageText(0x2000ABCD), L"Error 536914893");
}

} // namespace
