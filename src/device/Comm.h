// The serial port: one RS-232 port COM1..COM8 opened for overlapped I/O,
// carrying the control link (9600 8O1) and the picture-transfer link (8N1 at
// a selectable rate).
//
// Every operation finishes the I/O it starts before it returns: a read that
// gives up is cancelled and its completion awaited, so the read and write
// records are never reused while the system still owns them. The abort purges
// keep their Windows meaning on every platform: they cancel pending operations
// and keep the bytes already received.
#pragma once

#include <windows.h>

#include <cstdint>

class CComm {
public:
    // Event masks and purge flags of the recipes below.
    static constexpr DWORD ReadEventMask = EV_RXCHAR | EV_ERR;   // 0x81
    static constexpr DWORD WriteEventMask = EV_TXEMPTY | EV_ERR; // 0x84
    // Time limits of ReadExact: first receive event and the read itself.
    static constexpr DWORD ReceiveEventWait = 50;
    static constexpr DWORD ReadLimit = 500;
    // Read and write timeouts: per byte and the write constant.
    static constexpr DWORD MsPerByte = 5;
    static constexpr DWORD WriteConstant = 50;
    static constexpr int ControlReadConstant = 80;
    static constexpr int TransferReadConstant = 2000;
    static constexpr DWORD InQueue = 4096;
    static constexpr DWORD OutQueue = 256;

    CComm();
    virtual ~CComm();
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    // Opens "COM1".."COM8"; false for other numbers (the current port stays
    // as it is) and when the port cannot be opened or is not RS-232.
    bool Open(int n);
    // Releases the port; always safe.
    void Close();

    // 9600 baud, 8 data bits, odd parity, 1 stop bit; read constant 80 ms.
    bool SetupControlLink();
    // 9600 baud, 8 data bits, no parity, 1 stop bit; read constant 2000 ms.
    bool SetupTransferLink();
    // Changes only the baud rate of the current settings.
    bool SetBaudRate(int rate);
    // Read timeout 5 ms per byte plus the constant; write 5 ms per byte + 50.
    bool SetTimeouts(int readConstant);

    // Writes the bytes; true only when all of them were written.
    bool Write(const void* bytes, int count);
    // True only when exactly count bytes arrived (within the read timeouts and
    // at most 500 ms).
    bool ReadExact(void* buffer, int count);
    // Reads what the input queue holds, at most capacity bytes: the count, 0
    // when nothing waits, -1 on failure. BufferFull() tells whether more
    // waited than fitted.
    int ReadAvailable(void* buffer, int capacity);
    // Clears the input and then the output buffer; returns 1.
    int Purge();

    int PortNumber() const { return portNumber_; }
    bool IsOpen() const { return handle_ != nullptr; }
    int LastError() const { return lastError_; }
    int ReadTimeoutConstant() const { return readConstant_; }
    int BytesRead() const { return bytesRead_; }
    bool BufferFull() const { return bufferFull_; }

protected:
    // Cancels the port's pending operations and waits for them; received
    // bytes stay in the input queue.
    void AbortPending();
    bool SetupLink(BYTE parity, int readConstant);
    // Ends an overlapped operation on ov that did not finish in time: cancels
    // it and waits for the system to let go of the record.
    void CancelAndWait(OVERLAPPED& ov);
    // Keeps the platform's error of a failed call; returns false.
    bool Failed();

    int portNumber_ = 0;
    DCB dcb_{};
    int lastError_ = 0;
    int readConstant_ = 0;
    int bytesRead_ = 0;
    HANDLE handle_ = nullptr;
    HANDLE readEvent_ = nullptr;
    OVERLAPPED readRecord_{};
    OVERLAPPED writeRecord_{};
    HANDLE writeEvent_ = nullptr;
    bool bufferFull_ = false;
};

// Processes the pending window messages of the calling thread.
void ProcessPendingMessages();
// Waits ms milliseconds, processing the calling thread's window messages.
void WaitPumping(DWORD ms);
// Waits for handle up to ms milliseconds, processing window messages meanwhile;
// true when it was signalled (or, for a mutex, acquired).
bool WaitHandlePumping(HANDLE handle, DWORD ms);
