// A stand-in for the system's MAPI32.DLL. It records every Simple MAPI call
// with its arguments, one line each (the message's parts on indented lines
// below it), in the file named by FAKEMAPI_LOG, and answers as the
// environment scripts it:
//   FAKEMAPI_LOGON    result of MAPILogon (default 0, session 0x1234)
//   FAKEMAPI_SEND     result of MAPISendMail (default 0)
//   FAKEMAPI_LOGOFF   result of MAPILogoff (default 0)
//   FAKEMAPI_ADDRESS  result of MAPIAddress (default 0)
//   FAKEMAPI_RECIPS   recipients MAPIAddress returns: "class|address|name"
//                     joined by ";", "~" for a NULL text
//   FAKEMAPI_HOLD     name of an event MAPISendMail waits for (at most 60 s)
//                     after it has recorded the call, handling the calling
//                     thread's messages meanwhile as the mail client's
//                     compose window does
#include <windows.h>

#include <mapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Implements the Simple MAPI entry points with C linkage. Each one logs its arguments to a file
// and returns a result taken from the environment. Every call reads its scripted result through
// EnvNumber, formats its arguments with the Text, Num, Window and Recip helpers, and appends one
// record through Log. g_logLock, an unnamed mutex created at load, serialises these appends across
// the process's threads. MAPIAddress returns a single calloc'd block and remembers it in
// g_lastAddressBlock. MAPIFreeBuffer frees a pointer only while it is that remembered block, and
// logs any other pointer as foreign.
HANDLE g_logLock = CreateMutexA(nullptr, FALSE, nullptr);
void* g_lastAddressBlock = nullptr;

// GetEnvironmentVariableA returns 0 for an unset or empty variable, and returns the needed size
// when the value does not fit. Both cases give an empty string, so a value of 1024 characters or
// more reads as unset.
std::string Env(const char* name) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// strtoul with base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal, so "0x10" and "16"
// both give 16. Text that is not a number gives 0, and only an empty or unset variable gives the
// fallback.
ULONG EnvNumber(const char* name, ULONG fallback) {
    std::string v = Env(name);
    return v.empty() ? fallback : std::strtoul(v.c_str(), nullptr, 0);
}

// The log path is read again on each call, and the file is reopened in append mode for every
// record. Records therefore land in whatever file FAKEMAPI_LOG names at that moment, and nothing
// is written while it is unset.
void Log(const std::string& text) {
    std::string path = Env("FAKEMAPI_LOG");
    if (path.empty())
        return;
    WaitForSingleObject(g_logLock, INFINITE);
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ReleaseMutex(g_logLock);
}

// Quotes present strings so that a NULL pointer and an empty string are logged differently.
std::string Text(const char* s) {
    return s ? "\"" + std::string(s) + "\"" : "NULL";
}

std::string Num(unsigned long v) {
    return std::to_string(v);
}

// Logs only whether the handle is zero, a live window or neither, never the handle value itself.
std::string Window(ULONG_PTR h) {
    if (h == 0)
        return "0";
    return IsWindow(reinterpret_cast<HWND>(h)) ? "window" : "invalid";
}

std::string Recip(const char* prefix, const MapiRecipDesc* r) {
    if (!r)
        return std::string(prefix) + " NULL\r\n";
    return std::string(prefix) + " class=" + Num(r->ulRecipClass) + " name=" + Text(r->lpszName) +
           " address=" + Text(r->lpszAddress) + " eid=" + Num(r->ulEIDSize) + "\r\n";
}

// TIMES as the mail sender keeps it, or "none".
std::string Times() {
    // The value is read as a 4-byte DWORD; a missing key, a missing value or a larger value all
    // log as "none".
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\WYQ\\Kivu", 0, KEY_READ, &key) != 0)
        return "none";
    DWORD value = 0, size = sizeof value;
    LONG rc =
        RegQueryValueExA(key, "TIMES", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == 0 ? Num(value) : "none";
}

// Always returns at least one part: "" gives one empty part, "a;;b" gives "a", "" and "b", and
// "1|x|y" split on '|' gives "1", "x" and "y".
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t b = 0;
    for (;;) {
        std::size_t e = text.find(sep, b);
        parts.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            return parts;
        b = e + 1;
    }
}

} // namespace

extern "C" {

// A null reserved pointer on detach means an unload through FreeLibrary rather than process exit,
// so "unloaded" is logged only for that case.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && !reserved)
        Log("unloaded\r\n");
    return TRUE;
}

ULONG WINAPI MAPILogon(ULONG_PTR ui, LPSTR profile, LPSTR password, FLAGS flags, ULONG reserved,
                       LPLHANDLE session) {
    ULONG result = EnvNumber("FAKEMAPI_LOGON", 0);
    Log("MAPILogon ui=" + Window(ui) + " profile=" + Text(profile) + " password=" + Text(password) +
        " flags=" + Num(flags) + " reserved=" + Num(reserved) + " result=" + Num(result) + "\r\n");
    // A successful logon hands out the fixed session 0x1234; a failed one stores 0.
    if (session)
        *session = result == 0 ? 0x1234 : 0;
    return result;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR ui, FLAGS flags, ULONG reserved) {
    ULONG result = EnvNumber("FAKEMAPI_LOGOFF", 0);
    Log("MAPILogoff session=" + Num(session) + " ui=" + Window(ui) + " flags=" + Num(flags) +
        " reserved=" + Num(reserved) + " result=" + Num(result) + "\r\n");
    return result;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR ui, lpMapiMessage m, FLAGS flags,
                          ULONG reserved) {
    ULONG result = EnvNumber("FAKEMAPI_SEND", 0);
    std::string line = "MAPISendMail session=" + Num(session) + " ui=" + Window(ui);
    // Records whether the owner window is enabled while the send runs, which shows whether the
    // caller disabled it as for a modal dialog.
    if (ui && IsWindow(reinterpret_cast<HWND>(ui)))
        line +=
            std::string(" enabled=") + (IsWindowEnabled(reinterpret_cast<HWND>(ui)) ? "1" : "0");
    line += " flags=" + Num(flags) + " reserved=" + Num(reserved) + " times=" + Times() +
            " result=" + Num(result) + "\r\n";
    if (m) {
        line += " subject=" + Text(m->lpszSubject) + "\r\n";
        line += " note=" + Text(m->lpszNoteText) + "\r\n";
        line += " type=" + Text(m->lpszMessageType) + " date=" + Text(m->lpszDateReceived) +
                " conversation=" + Text(m->lpszConversationID) + " flags=" + Num(m->flFlags) +
                "\r\n";
        line += Recip(" originator", m->lpOriginator);
        // One line is logged per counted recipient; a null array logs each of them as NULL.
        for (ULONG i = 0; i < m->nRecipCount; ++i)
            line += Recip(" recip", m->lpRecips ? &m->lpRecips[i] : nullptr);
        for (ULONG i = 0; i < m->nFileCount; ++i) {
            const MapiFileDesc& f = m->lpFiles[i];
            line += " file position=" + Num(f.nPosition) + " flags=" + Num(f.flFlags) +
                    " path=" + Text(f.lpszPathName) + " name=" + Text(f.lpszFileName) +
                    " type=" + std::string(f.lpFileType ? "set" : "NULL") + "\r\n";
        }
    }
    Log(line);
    std::string hold = Env("FAKEMAPI_HOLD");
    if (!hold.empty()) {
        // CreateEventA makes a manual-reset event that starts unsignalled; if an event of that
        // name already exists, it is opened in its current state.
        HANDLE e = CreateEventA(nullptr, TRUE, FALSE, hold.c_str());
        if (e) {
            const DWORD start = GetTickCount();
            for (;;) {
                // The remaining wait shrinks as time passes, so after 25000 ms the next wait is at
                // most 35000 ms. Setting the event or timing out ends the loop; queued input is
                // pumped and the wait resumes.
                DWORD waited = GetTickCount() - start;
                if (waited >= 60000 || MsgWaitForMultipleObjects(1, &e, FALSE, 60000 - waited,
                                                                 QS_ALLINPUT) != WAIT_OBJECT_0 + 1)
                    break;
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            CloseHandle(e);
        }
    }
    return result;
}

ULONG WINAPI MAPIAddress(LHANDLE session, ULONG_PTR ui, LPSTR caption, ULONG editFields,
                         LPSTR labels, ULONG nRecips, lpMapiRecipDesc recips, FLAGS flags,
                         ULONG reserved, LPULONG newCount, lpMapiRecipDesc* newRecips) {
    ULONG result = EnvNumber("FAKEMAPI_ADDRESS", 0);
    std::string hex;
    // Each caption byte becomes two hex digits, so "Ab" logs as 4162; a NULL caption gives an
    // empty hex field.
    for (const char* p = caption; p && *p; ++p) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(*p));
        hex += b;
    }
    Log("MAPIAddress session=" + Num(session) + " ui=" + Window(ui) + " caption=" + Text(caption) +
        " hex=" + hex + " edit=" + Num(editFields) + " labels=" + Text(labels) +
        " recips=" + Num(nRecips) + (recips ? " set" : " NULL") + " flags=" + Num(flags) +
        " reserved=" + Num(reserved) + " result=" + Num(result) + "\r\n");
    if (result != 0)
        return result; // the outputs are left untouched, as a failing client may
    std::vector<std::vector<std::string>> list;
    std::string recipients = Env("FAKEMAPI_RECIPS");
    if (!recipients.empty())
        for (const std::string& r : Split(recipients, ';'))
            list.push_back(Split(r, '|'));
    // One block holds the array and its texts; MAPIFreeBuffer frees it.
    std::size_t size = list.size() * sizeof(MapiRecipDesc);
    // Space is reserved for every field after the class, including "~" and extra fields that are
    // never copied. For example, "1|a@b|Al" needs the array entry plus 4 and 3 bytes.
    for (auto& r : list)
        for (std::size_t k = 1; k < r.size(); ++k)
            size += r[k].size() + 1;
    // calloc leaves every address and name pointer null unless a text is copied in. The extra byte
    // keeps the size nonzero for an empty list.
    char* block = static_cast<char*>(std::calloc(1, size + 1));
    auto* out = reinterpret_cast<MapiRecipDesc*>(block);
    char* texts = block + list.size() * sizeof(MapiRecipDesc);
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto& r = list[i];
        out[i].ulRecipClass = std::strtoul(r[0].c_str(), nullptr, 0);
        // Field 1 of an entry becomes the address and field 2 the name, matching the
        // "class|address|name" order.
        char** fields[2] = {&out[i].lpszAddress, &out[i].lpszName};
        for (int k = 0; k < 2; ++k) {
            if (r.size() <= static_cast<std::size_t>(k + 1) || r[k + 1] == "~")
                continue;
            std::memcpy(texts, r[k + 1].c_str(), r[k + 1].size() + 1);
            *fields[k] = texts;
            texts += r[k + 1].size() + 1;
        }
    }
    *newCount = static_cast<ULONG>(list.size());
    *newRecips = out;
    g_lastAddressBlock = block;
    return 0;
}

ULONG WINAPI MAPIFreeBuffer(LPVOID pv) {
    // Only the block from the latest MAPIAddress counts as ours. The result is always 0, whether
    // the pointer is freed, foreign or NULL.
    bool ours = pv && pv == g_lastAddressBlock;
    Log(std::string("MAPIFreeBuffer ") + (pv ? (ours ? "returned" : "foreign") : "NULL") + "\r\n");
    if (ours) {
        std::free(pv);
        g_lastAddressBlock = nullptr;
    }
    return 0;
}

} // extern "C"
