/*
 * Builds Linux events on eventfd counters and waits on them, or on any descriptors, with one poll.
 * SetEvent adds to the counter and ResetEvent reads it back to zero. IsSet and Wait go through
 * WaitForFirst, which retries interrupted polls with the time left and reports the lowest ready
 * slot.
 */
#include "platform/Sync.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

CEvent::CEvent() : m_handle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CEvent::~CEvent()
{
    if (m_handle >= 0) ::close(m_handle);
}

void CEvent::SetEvent()
{
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) still reads as set, which is all that matters.
    while (::write(m_handle, &one, sizeof one) < 0 && errno == EINTR) {}
}

void CEvent::ResetEvent()
{
    std::uint64_t value = 0;
    // The descriptor is non-blocking, so resetting an event that is not set fails at once with
    // EAGAIN instead of waiting.
    while (::read(m_handle, &value, sizeof value) < 0 && errno == EINTR) {}
}

bool CEvent::IsSet() const
{
    return Wait(0) == WAIT_OBJECT_0;
}

DWORD CEvent::Wait(int timeoutMs) const
{
    return WaitForFirst(&m_handle, 1, timeoutMs);
}

DWORD WaitForFirst(const int* fds, int count, int timeoutMs, short* pRevents)
{
    if (pRevents) *pRevents = 0;
    constexpr int kMaxHandles = 8;
    if (count <= 0 || count > kMaxHandles) return WAIT_FAILED;
    pollfd set[kMaxHandles];
    for (int i = 0; i < count; ++i) set[i] = pollfd{fds[i], POLLIN, 0};

    // A negative timeout is passed to poll unchanged as -1, and the deadline is never read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int wait = timeoutMs;
    for (;;) {
        const int ready = ::poll(set, static_cast<nfds_t>(count), wait);
        if (ready > 0) break;
        if (ready == 0) return WAIT_TIMEOUT;
        if (errno != EINTR) return WAIT_FAILED;
        if (timeoutMs >= 0) wait = RemainingMs(deadline);
    }
    for (int i = 0; i < count; ++i) {
        if (pRevents) *pRevents = set[i].revents;
        // POLLNVAL marks a descriptor that is not open. poll ignores negative descriptors and
        // leaves their revents at 0, so those slots are passed over.
        if (set[i].revents & POLLNVAL) return WAIT_FAILED;
        if (set[i].revents != 0) return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    }
    return WAIT_FAILED;
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
