/*
 * Thin wrappers that keep <windows.h> to this one file. The events they make are manual-reset,
 * start unset and have no name.
 */
#include "platform/WinSync.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void* Win32CreateEvent()
{
    return ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void Win32SetEvent(void* hEvent)
{
    ::SetEvent(hEvent);
}

void Win32ResetEvent(void* hEvent)
{
    ::ResetEvent(hEvent);
}

void Win32CloseHandle(void* handle)
{
    // CreateEventW gives nullptr on failure, so both nullptr and INVALID_HANDLE_VALUE are skipped.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

unsigned long Win32WaitForAny(void* const* handles, unsigned count, unsigned long timeoutMs)
{
    return ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}
