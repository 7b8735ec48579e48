// Resource numbers of the mail sender.
#pragma once

#define IDI_MAILSEND 128
#define IDD_MAILSEND 129

// The To, Cc and Bcc ids are read together by HoldsTypedText and by the picker's field table.
#define IDC_TO 1000
#define IDC_CC 1001
#define IDC_BCC 1002
#define IDC_SUBJECT 1003
#define IDC_MESSAGE 1004
#define IDC_FILES 1006
#define IDC_SEND 1011
#define IDC_PICK_TO 1013
#define IDC_PICK_CC 1014
#define IDC_PICK_BCC 1015
#define IDC_CLEAR 1019
#define IDC_FILE 1028

// Texts of the string table shown through ShowStringMessage.
#define IDS_NO_MAIL_SYSTEM 61840
#define IDS_BAD_MAIL_DLL 61841
#define IDS_SEND_FAILED 61842
