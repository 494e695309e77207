/*
 * Maps events onto Win32 events through the WinSync wrappers, and waits on up to eight handles at
 * once.
 */
#include "platform/Sync.h"

#include "platform/WinSync.h"

#include <chrono>
#include <thread>

namespace {

constexpr int MAX_WAIT_HANDLES = 8;

} // namespace

CEvent::CEvent() : m_handle(Win32CreateEvent()) {}

CEvent::~CEvent()
{
    Win32CloseHandle(m_handle);
}

void CEvent::SetEvent()
{
    Win32SetEvent(m_handle);
}

void CEvent::ResetEvent()
{
    Win32ResetEvent(m_handle);
}

bool CEvent::IsSet() const
{
    return Wait(0) == WAIT_OBJECT_0;
}

DWORD CEvent::Wait(int timeoutMs) const
{
    return WaitForFirst(&m_handle, 1, timeoutMs);
}

DWORD WaitForFirst(const OS_HANDLE* handles, int count, int timeoutMs, short* pRevents)
{
    if (pRevents) *pRevents = 0;
    if (count <= 0 || count > MAX_WAIT_HANDLES) return WAIT_FAILED;
    // Missing handles are skipped, as closed descriptors are on Linux; the
    // slot reported is the caller's, not the compacted one.
    void* present[MAX_WAIT_HANDLES];
    int slotOf[MAX_WAIT_HANDLES];
    unsigned n = 0;
    for (int i = 0; i < count; ++i) {
        // For example, with handles {A, null, C}, present holds A and C and slotOf holds 0 and 2,
        // so a signalled C returns WAIT_OBJECT_0 + 2.
        if (handles[i] == NO_OS_HANDLE) continue;
        present[n] = handles[i];
        slotOf[n] = i;
        ++n;
    }
    // With every handle missing there is nothing to wait on, so the wait fails rather than
    // sleeping.
    if (n == 0) return WAIT_FAILED;
    // A negative timeout waits without limit, and 0 returns at once.
    const unsigned long wait = timeoutMs < 0 ? WIN32_WAIT_FOREVER : static_cast<unsigned long>(timeoutMs);
    const unsigned long result = Win32WaitForAny(present, n, wait);
    // Both sides use 258, so the Win32 result compares directly against WAIT_TIMEOUT.
    if (result == WAIT_TIMEOUT) return WAIT_TIMEOUT;
    if (result >= n) return WAIT_FAILED;  // abandoned or failed
    return WAIT_OBJECT_0 + static_cast<DWORD>(slotOf[result]);
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
