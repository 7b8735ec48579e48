/*
 * Drives one serial port opened for overlapped I/O. Open checks that the port is RS-232 and makes
 * a manual-reset event for the read record and one for the write record. SetupControlLink or
 * SetupTransferLink then set the line and its timeouts. Write, ReadExact and ReadAvailable each
 * start an overlapped operation on their record and wait for it before returning. Long waits serve
 * the calling thread's window messages, and failed calls leave the platform error in lastError_.
 */
#include "device/Comm.h"

#include "engine/Image.h"

// Waits for the handles or for a message to the calling thread, also one
// that was already in the queue before the wait began.
static DWORD WaitOrMessage(DWORD count, const HANDLE* handles, DWORD ms) {
    // A result of WAIT_OBJECT_0 + count means a message is ready, which the one-handle callers
    // test as WAIT_OBJECT_0 + 1.
    return MsgWaitForMultipleObjectsEx(count, handles, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void ProcessPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit request for the thread's own message loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool WaitHandlePumping(HANDLE handle, DWORD ms) {
    // The time left is worked out again on each turn, so serving messages uses up ms rather than
    // restarting it: with ms at 100 and 30 ms passed, the next wait is 70 ms.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD passed = GetTickCount() - start;
        const DWORD left = passed >= ms ? 0 : ms - passed;
        const DWORD r = WaitOrMessage(1, &handle, left);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false; // timed out or failed
        ProcessPendingMessages();
        // When the time ran out while messages were being served, a last zero-time test of the
        // handle decides the result.
        if (left == 0)
            return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    }
}

void WaitPumping(DWORD ms) { WaitWithMessages(ms); }

CComm::CComm() = default;

CComm::~CComm() {
    if (readEvent_)
        CloseHandle(readEvent_);
    if (writeEvent_)
        CloseHandle(writeEvent_);
}

// The number is checked before Close, so a refused number leaves the current port open.
bool CComm::Open(int n) {
    if (n < 1 || n > 8)
        return false;
    Close();
    const char name[] = {'C', 'O', 'M', static_cast<char>('0' + n), 0};
    // The port is opened for exclusive access, and overlapped because every read, write and event
    // wait passes an OVERLAPPED record.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        lastError_ = static_cast<int>(GetLastError());
        return false;
    }
    handle_ = h;

    bool accepted = true;
    // wPacketLength tells GetCommProperties the buffer's 64 bytes. If the buffer cannot be
    // allocated or the call fails, the port is kept without the RS-232 test.
    void* scratch = VirtualAlloc(nullptr, 64, MEM_COMMIT, PAGE_READWRITE);
    if (scratch) {
        auto* prop = static_cast<COMMPROP*>(scratch);
        prop->wPacketLength = 64;
        if (GetCommProperties(h, prop) && prop->dwProvSubType != PST_RS232)
            accepted = false;
        VirtualFree(scratch, 0, MEM_RELEASE);
    }
    if (accepted && !SetCommMask(h, ReadEventMask))
        accepted = false;
    if (accepted) {
        readEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        writeEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        accepted = readEvent_ && writeEvent_;
    }
    if (!accepted) {
        AbortPending();
        CloseHandle(h);
        handle_ = nullptr;
        if (readEvent_)
            CloseHandle(readEvent_);
        if (writeEvent_)
            CloseHandle(writeEvent_);
        readEvent_ = writeEvent_ = nullptr;
        portNumber_ = 0;
        return false;
    }
    portNumber_ = n;
    readRecord_ = OVERLAPPED{};
    readRecord_.hEvent = readEvent_;
    writeRecord_ = OVERLAPPED{};
    writeRecord_.hEvent = writeEvent_;
    return true;
}

// Mask 0 ends a pending WaitCommEvent and AbortPending cancels the rest before the handle is
// closed.
void CComm::Close() {
    if (handle_) {
        SetCommMask(handle_, 0);
        AbortPending();
        Sleep(5);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (readEvent_) {
        CloseHandle(readEvent_);
        readEvent_ = nullptr;
    }
    if (writeEvent_) {
        CloseHandle(writeEvent_);
        writeEvent_ = nullptr;
    }
    portNumber_ = 0;
}

void CComm::AbortPending() {
    // Nothing of ours is left pending between operations (each one finishes
    // what it starts); this ends what another thread may have under way on
    // the port, the way the abort purges do on Windows.
    if (handle_)
        CancelIoEx(handle_, nullptr);
}

bool CComm::Failed() {
    // Must follow the failed call directly, before any other call replaces the thread's last
    // error.
    lastError_ = static_cast<int>(GetLastError());
    return false;
}

void CComm::CancelAndWait(OVERLAPPED& ov) {
    DWORD n = 0;
    CancelIoEx(handle_, &ov);
    // Blocking until the operation ends frees the record for reuse; its result and byte count are
    // dropped.
    GetOverlappedResult(handle_, &ov, &n, TRUE);
}

bool CComm::SetupLink(BYTE parity, int readConstant) {
    if (!handle_)
        return false;
    AbortPending();
    dcb_.DCBlength = sizeof dcb_;
    if (!GetCommState(handle_, &dcb_))
        return Failed();
    dcb_.BaudRate = 9600;
    dcb_.fBinary = TRUE;
    // With fParity FALSE, received parity is not checked; the Parity field below still sets the
    // parity bit the port sends, which is odd for the control link.
    dcb_.fParity = FALSE;
    dcb_.fOutxCtsFlow = FALSE;
    dcb_.fOutxDsrFlow = FALSE;
    dcb_.fDtrControl = DTR_CONTROL_ENABLE;
    dcb_.fDsrSensitivity = FALSE;
    dcb_.fTXContinueOnXoff = TRUE;
    dcb_.fOutX = FALSE;
    dcb_.fInX = FALSE;
    dcb_.fErrorChar = FALSE;
    dcb_.fNull = FALSE;
    dcb_.fRtsControl = RTS_CONTROL_ENABLE;
    dcb_.fAbortOnError = FALSE;
    dcb_.ByteSize = 8;
    dcb_.Parity = parity;
    dcb_.StopBits = ONESTOPBIT;
    // Flow control is off, but the system refuses equal XON and XOFF
    // characters, which a port left in raw mode may report.
    dcb_.XonChar = 0x11;
    dcb_.XoffChar = 0x13;
    // The first of these three calls to fail stops the rest and leaves its error in lastError_.
    if (!SetCommState(handle_, &dcb_) || !SetTimeouts(readConstant) ||
        !SetupComm(handle_, InQueue, OutQueue))
        return Failed();
    return true;
}

bool CComm::SetupControlLink() {
    return SetupLink(ODDPARITY, ControlReadConstant);
}

bool CComm::SetupTransferLink() {
    return SetupLink(NOPARITY, TransferReadConstant);
}

bool CComm::SetBaudRate(int rate) {
    if (!handle_)
        return false;
    dcb_.DCBlength = sizeof dcb_;
    if (!GetCommState(handle_, &dcb_))
        return Failed();
    dcb_.BaudRate = static_cast<DWORD>(rate);
    return SetCommState(handle_, &dcb_) ? true : Failed();
}

bool CComm::SetTimeouts(int readConstant) {
    if (!handle_)
        return false;
    AbortPending();
    COMMTIMEOUTS t;
    if (!GetCommTimeouts(handle_, &t))
        return Failed();
    // With the control link's 80 ms, an 11-byte read may take 5 x 11 + 80 = 135 ms in all, and
    // 2055 ms with the transfer link's 2000. A write of n bytes gets 5 x n + 50 ms.
    t.ReadTotalTimeoutMultiplier = MsPerByte;
    t.ReadTotalTimeoutConstant = static_cast<DWORD>(readConstant);
    t.WriteTotalTimeoutMultiplier = MsPerByte;
    t.WriteTotalTimeoutConstant = WriteConstant;
    if (!SetCommTimeouts(handle_, &t))
        return Failed();
    readConstant_ = readConstant;
    return true;
}

bool CComm::Write(const void* bytes, int count) {
    if (!handle_ || !bytes || count <= 0)
        return false;
    SetCommMask(handle_, WriteEventMask);
    AbortPending();
    ResetEvent(writeEvent_);
    DWORD written = 0;
    BOOL ok = WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, &writeRecord_);
    DWORD err = ok ? 0 : GetLastError();
    if (!ok && err == ERROR_IO_PENDING) {
        // The port's write timeouts end the write; the extra second only
        // guards against a driver that ignores them.
        const DWORD limit = MsPerByte * static_cast<DWORD>(count) + WriteConstant + 1000;
        // For an 11-byte write the limit is 5 x 11 + 50 + 1000 = 1105 ms; past it the write is
        // cancelled, awaited and reported as ERROR_TIMEOUT.
        if (WaitForSingleObject(writeEvent_, limit) != WAIT_OBJECT_0) {
            CancelAndWait(writeRecord_);
            lastError_ = ERROR_TIMEOUT;
            return false;
        }
        ok = GetOverlappedResult(handle_, &writeRecord_, &written, FALSE);
        err = ok ? 0 : GetLastError();
    }
    if (!ok) {
        lastError_ = static_cast<int>(err);
        return false;
    }
    // A write that the timeouts ended early counts as failed and is reported as ERROR_WRITE_FAULT.
    if (written != static_cast<DWORD>(count)) {
        lastError_ = ERROR_WRITE_FAULT;
        return false;
    }
    lastError_ = 0;
    return true;
}

// Both phases use readRecord_, so the receive-event wait must be over before the read starts.
bool CComm::ReadExact(void* buffer, int count) {
    if (!handle_ || !buffer || count <= 0)
        return false;

    // Wait for the first receive event; setting the mask again ends a wait
    // that is still pending.
    SetCommMask(handle_, ReadEventMask);
    ResetEvent(readEvent_);
    DWORD mask = 0;
    const BOOL waited = WaitCommEvent(handle_, &mask, &readRecord_);
    const DWORD waitErr = waited ? 0 : GetLastError();
    SetCommMask(handle_, ReadEventMask);
    // A wait that went pending gets 15 ms and then up to ReceiveEventWait (50 ms) to finish. If it
    // does not finish, it is cancelled and awaited so that readRecord_ is free, and false is
    // returned with lastError_ untouched.
    if (!waited && waitErr == ERROR_IO_PENDING) {
        Sleep(15);
        if (WaitForSingleObject(readEvent_, ReceiveEventWait) != WAIT_OBJECT_0) {
            CancelAndWait(readRecord_);
            ResetEvent(readEvent_);
            return false;
        }
        DWORD n = 0;
        GetOverlappedResult(handle_, &readRecord_, &n, FALSE);
    }

    ResetEvent(readEvent_);
    DWORD got = 0;
    BOOL ok = ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, &readRecord_);
    if (!ok) {
        const DWORD err = GetLastError();
        if (err != ERROR_IO_PENDING) {
            lastError_ = static_cast<int>(err);
            ResetEvent(readEvent_);
            return false;
        }
        const DWORD start = GetTickCount();
        for (;;) {
            ok = GetOverlappedResult(handle_, &readRecord_, &got, FALSE);
            if (ok)
                break;
            const DWORD e = GetLastError();
            const DWORD passed = GetTickCount() - start;
            // Gives up on any other error, or when the read is still incomplete after ReadLimit
            // (500 ms); only that case has a read to cancel and await, and it leaves lastError_ as
            // it was.
            if (e != ERROR_IO_INCOMPLETE || passed > ReadLimit) {
                if (e == ERROR_IO_INCOMPLETE)
                    CancelAndWait(readRecord_);
                else
                    lastError_ = static_cast<int>(e);
                ResetEvent(readEvent_);
                return false;
            }
            // Sleep until the read ends or a message comes, then look again.
            const DWORD left = ReadLimit + 1 - passed;
            if (WaitOrMessage(1, &readEvent_, left) == WAIT_OBJECT_0 + 1)
                ProcessPendingMessages();
        }
    }
    ResetEvent(readEvent_);
    bytesRead_ = static_cast<int>(got);
    // bytesRead_ keeps a short count too: asked for 11 bytes and given 7 before the timeouts ended
    // the read, it returns false with BytesRead 7.
    return got == static_cast<DWORD>(count);
}

int CComm::ReadAvailable(void* buffer, int capacity) {
    bytesRead_ = 0;
    bufferFull_ = false;
    if (!handle_ || !buffer || capacity < 0)
        return -1;
    DWORD errors = 0;
    COMSTAT stat{};
    // ClearCommError gives the queued byte count; if it fails, 0 is returned as well, not -1.
    if (!ClearCommError(handle_, &errors, &stat) || stat.cbInQue == 0)
        return 0;
    DWORD want = stat.cbInQue;
    // With 300 bytes waiting and capacity 256, 256 bytes are read and BufferFull is true; with
    // capacity 0, nothing is read, 0 is returned and BufferFull is true.
    if (want > static_cast<DWORD>(capacity)) {
        want = static_cast<DWORD>(capacity);
        bufferFull_ = true;
    }
    if (want == 0)
        return 0;

    SetCommMask(handle_, ReadEventMask);
    ResetEvent(readEvent_);
    DWORD got = 0;
    BOOL ok = ReadFile(handle_, buffer, want, &got, &readRecord_);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        Sleep(10);
        for (;;) {
            ok = GetOverlappedResult(handle_, &readRecord_, &got, FALSE);
            if (ok || GetLastError() != ERROR_IO_INCOMPLETE)
                break;
            // The read timeouts end the read; wait for it, serving messages.
            if (WaitOrMessage(1, &readEvent_, INFINITE) == WAIT_OBJECT_0 + 1)
                ProcessPendingMessages();
        }
    }
    ResetEvent(readEvent_);
    if (!ok) {
        lastError_ = static_cast<int>(GetLastError());
        PurgeComm(handle_, PURGE_RXCLEAR);
        bytesRead_ = -1;
        return -1;
    }
    bytesRead_ = static_cast<int>(got);
    return bytesRead_;
}

int CComm::Purge() {
    // Received input is dropped before output, and the result is 1 even when no port is open.
    if (handle_) {
        PurgeComm(handle_, PURGE_RXCLEAR);
        PurgeComm(handle_, PURGE_TXCLEAR);
    }
    return 1;
}
