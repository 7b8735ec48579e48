// The mail sender's entry: the text after the program name is its command
// line. The application object runs everything in InitInstance, which never
// asks for a message loop, and counts the sender out on the way out.
#include "mailsend/MailSendApp.h"

#include <windows.h>

MailSendApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    theApp.SetCommandLine(commandLine ? commandLine : "");
    theApp.InitInstance();
    return theApp.ExitInstance();
}
