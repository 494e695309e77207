#pragma once
// The Win32 calls behind the Windows twin of Sync.h, in plain C++ types.
// <windows.h> cannot share a file with the project's headers (DWORD, TRUE,
// MSG and Sleep mean other things there), so only WinSync_win32.cpp
// includes it. Windows builds only.

// A manual-reset event, not signalled; nullptr when it cannot be made.
void* Win32CreateEvent();
void Win32SetEvent(void* hEvent);
void Win32ResetEvent(void* hEvent);
void Win32CloseHandle(void* handle);

inline constexpr unsigned long WIN32_WAIT_FOREVER = 0xFFFFFFFFUL;

// WaitForMultipleObjects for the first of count handles (at most 64): its
// own result, WAIT_OBJECT_0 + the lowest signalled slot, WAIT_TIMEOUT (258)
// or WAIT_FAILED.
unsigned long Win32WaitForAny(void* const* handles, unsigned count, unsigned long timeoutMs);
