#pragma once
// Events, the wait for the first of several handles, a lock and sleeps.
// An event is an eventfd, so that it can be waited on together with a
// device's file descriptor in one poll.
//
// Threads: every call may come from any thread.
#include "platform/Types.h"

#include <mutex>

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

    bool IsValid() const { return m_fd >= 0; }
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // WAIT_OBJECT_0 when set, WAIT_TIMEOUT after timeoutMs (INFINITE_WAIT: none).
    DWORD Wait(int timeoutMs) const;
    // Readable while the event is set.
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Waits until one of the descriptors is readable or reports an error or a
// hang-up; returns WAIT_OBJECT_0 + the lowest such slot, WAIT_TIMEOUT or
// WAIT_FAILED. Interrupted waits resume with the time that is left. A
// negative descriptor is skipped. pRevents, when given, receives the poll
// events of the reported slot, so a device's hang-up can be told from its
// input.
DWORD WaitForFirst(const int* fds, int count, int timeoutMs, short* pRevents = nullptr);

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
