#pragma once
// Events, the wait for the first of several handles, a lock and sleeps.
// On Linux an event is an eventfd, so that it can be waited on together
// with a device's file descriptor in one poll; on Windows it is a Win32
// event, waited on with a device's overlapped-I/O event.
//
// Threads: every call may come from any thread.
#include "platform/Types.h"

#include <mutex>

// What the system waits on: a file descriptor on Linux, a HANDLE on Windows
// (an opaque pointer here, so that <windows.h> stays out of this header).
#ifdef _WIN32
using OS_HANDLE = void*;
inline constexpr OS_HANDLE NO_OS_HANDLE = nullptr;
#else
using OS_HANDLE = int;
inline constexpr OS_HANDLE NO_OS_HANDLE = -1;
#endif

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr int INFINITE_WAIT = -1;

// Manual-reset event: once set it stays set until Reset.
class CEvent {
public:
    CEvent();
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool IsValid() const { return m_handle != NO_OS_HANDLE; }
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // WAIT_OBJECT_0 when set, WAIT_TIMEOUT after timeoutMs (INFINITE_WAIT: none).
    DWORD Wait(int timeoutMs) const;
    // What WaitForFirst takes; on Linux readable while the event is set.
    OS_HANDLE Handle() const { return m_handle; }
    OS_HANDLE Fd() const { return m_handle; }

private:
    OS_HANDLE m_handle = NO_OS_HANDLE;
};

// Waits until one of the handles is signalled (on Linux: a descriptor is
// readable or reports an error or a hang-up); returns WAIT_OBJECT_0 + the
// lowest such slot, WAIT_TIMEOUT or WAIT_FAILED. Interrupted waits resume
// with the time that is left. On Linux a negative descriptor is skipped,
// and pRevents, when given, receives the poll events of the reported slot,
// so a device's hang-up can be told from its input; on Windows it is 0.
DWORD WaitForFirst(const OS_HANDLE* handles, int count, int timeoutMs, short* pRevents = nullptr);

// The port lock. Never taken twice by one thread.
class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::mutex m_mutex;
};

void Sleep(DWORD milliseconds);
