// The image engine's unit: the program-wide waits and small file helpers.
// The waits are also used by the device layer, on its worker threads too.
#pragma once

#include <windows.h>

#include <string>

// Processes the calling thread's pending window messages (through the
// application object) and sleeps in 10 ms steps until at least ms have passed
// on the program's clock; returns the milliseconds that passed.
DWORD WaitWithMessages(DWORD ms);

// How long WaitForFile and WaitForFileGone keep trying (10 s).
extern DWORD g_FileWaitLimitMs;
// True as soon as the path exists; false once the limit has passed. Tries
// every 20 ms, processing window messages meanwhile.
bool WaitForFile(const std::string& path);
// True as soon as the path no longer exists; false once the limit has passed.
bool WaitForFileGone(const std::string& path);

// The path when it names an existing folder, else the empty text.
std::string ExistingFolder(const std::string& path);

// The file's last-write time. False when the file cannot be opened (time left
// as it was) or its information cannot be read (time zeroed).
bool GetFileWriteTime(const std::string& path, FILETIME& time);
