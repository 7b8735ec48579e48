// The count of running mail senders, as the senders keep it and the album
// program reads it. Header only: the album program includes it without the
// rest of the mail sender.
#pragma once

#include <windows.h>

namespace mailsend {

// The registry key (under HKEY_LOCAL_MACHINE) and value that hold the count.
inline constexpr char kCountKey[] = "Software\\WYQ\\Kivu";
inline constexpr char kCountValue[] = "TIMES";
// Exists while at least one sender runs; only its existence is tested.
inline constexpr char kInstanceMutex[] = "MailSenderInstance";

// True while a sender runs (its instance mutex exists).
inline bool SenderRuns() {
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutex);
    if (!other)
        return false;
    CloseHandle(other);
    return true;
}

// The senders running by the stored count. With none running the stored
// count is what senders killed before they could count themselves out left
// behind, and stands for none.
inline DWORD RunningSenders(DWORD stored) {
    return SenderRuns() ? stored : 0;
}

} // namespace mailsend
