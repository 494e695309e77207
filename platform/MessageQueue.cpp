/*
 * Holds a mutex-guarded ring of posted messages and a list of synchronous calls, pumped by one
 * thread. PostMessage and SendCall append under the lock, then wake the pump through the condition
 * variable and the optional wake call. GetMessage runs every waiting call first and only then
 * hands out the oldest message. Each SendCall keeps its PendingCall on its own stack and blocks on
 * m_callDone until the pump marks it done or Close releases it untaken.
 */
#include "platform/MessageQueue.h"

#include <chrono>

// A capacity of zero becomes one, so the modulo over the ring size never divides by zero.
CMessageQueue::CMessageQueue(size_t capacity) : m_ring(capacity ? capacity : 1)
{
    m_calls.reserve(8);
}

void CMessageQueue::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard lock(m_lock);
        if (m_closed) return;
        if (m_count == m_ring.size()) {
            // Grow in place of dropping: a lost notification would stall a job.
            std::vector<MSG> bigger(m_ring.size() * 2);
            // The messages are copied oldest first to the front of the new ring. For example, with
            // size 4, head 3 and count 4, slots 3, 0, 1, 2 land in 0..3, so head can restart at 0.
            for (size_t i = 0; i < m_count; ++i) bigger[i] = m_ring[(m_head + i) % m_ring.size()];
            m_ring.swap(bigger);
            m_head = 0;
        }
        m_ring[(m_head + m_count) % m_ring.size()] = MSG{message, wParam, lParam};
        ++m_count;
    }
    // The notify comes after the lock is released, so the woken pump does not at once block on it.
    m_wake.notify_one();
    if (m_wakeCall) m_wakeCall();
}

BOOL CMessageQueue::SendCall(const std::function<void()>& fn)
{
    std::unique_lock lock(m_lock);
    if (m_closed) return FALSE;
    PendingCall call{&fn, false, false};
    m_calls.push_back(&call);
    m_wake.notify_one();
    if (m_wakeCall) m_wakeCall();
    // A call the pump has taken is waited for even after Close: it uses fn.
    m_callDone.wait(lock, [&] { return call.done || (m_closed && !call.taken); });
    if (!call.done) {
        // Closed before the pump took it: withdraw it so nothing runs it later.
        std::erase(m_calls, &call);
        return FALSE;
    }
    return TRUE;
}

bool CMessageQueue::RunOneCallLocked(std::unique_lock<std::mutex>& lock)
{
    // Once closed, nothing runs: the callers are being released instead.
    if (m_calls.empty() || m_closed) return false;
    PendingCall* call = m_calls.front();
    m_calls.erase(m_calls.begin());
    call->taken = true;
    // The lock is dropped while fn runs so fn may post messages. Because taken is already set,
    // SendCall keeps waiting for done even if Close comes meanwhile, and fn stays alive.
    lock.unlock();
    (*call->fn)();
    lock.lock();
    call->done = true;
    m_callDone.notify_all();
    return true;
}

void CMessageQueue::RunPendingCalls()
{
    std::unique_lock lock(m_lock);
    while (RunOneCallLocked(lock)) {}
}

BOOL CMessageQueue::GetMessage(MSG& msg, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        while (RunOneCallLocked(lock)) {}
        if (m_closed) return FALSE;
        if (m_count > 0) {
            msg = m_ring[m_head];
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
            return TRUE;
        }
        // A waiting call also ends the wait, so a SendCall that arrives while the pump sleeps runs
        // at the top of the next turn.
        auto ready = [&] { return m_closed || m_count > 0 || !m_calls.empty(); };
        if (timeoutMs < 0) {
            m_wake.wait(lock, ready);
        } else if (!m_wake.wait_until(lock, deadline, ready)) {
            return FALSE;
        }
    }
}

int CMessageQueue::WaitingCalls() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_calls.size());
}

void CMessageQueue::Close()
{
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
        m_count = 0;
    }
    m_callDone.notify_all();
    m_wake.notify_all();
}

bool CMessageQueue::IsClosed() const
{
    std::lock_guard lock(m_lock);
    return m_closed;
}
