/*
 * Runs functions from worker threads on the window's thread: a caller queues a pointer to its
 * stack record, wakes the window, and sleeps on m_done until RunPending marks the record done or
 * Close releases it. All shared state is behind m_lock. A record lives in the caller's frame, so
 * it must leave m_pending before Call returns.
 */
#include "win/FrontCalls.h"

#include <algorithm>

CFrontCalls::CFrontCalls(std::function<bool()> wake) : m_wake(std::move(wake)), m_owner(std::this_thread::get_id())
{
}

BOOL CFrontCalls::Call(const std::function<void()>& fn)
{
    if (std::this_thread::get_id() == m_owner) {
        // On the owner thread nothing is queued, but a closed object still refuses.
        if (IsClosed()) return FALSE;
        fn();  // waiting for our own thread would wait forever
        return TRUE;
    }
    PENDING call{&fn, false};
    std::unique_lock lock(m_lock);
    if (m_bClosed) return FALSE;
    // Only a pointer is queued; call stays alive because this frame does not return until the
    // record has run or been removed.
    m_pending.push_back(&call);
    lock.unlock();
    const bool bWoken = m_wake();
    lock.lock();
    // The owner may already have run the call between unlock and wake returning, so a failed wake
    // refuses only a call still undone.
    if (!bWoken && !call.bDone) {
        // Nobody will run it: the window is gone or cannot be reached.
        std::erase(m_pending, &call);
        return FALSE;
    }
    m_done.wait(lock, [&] { return call.bDone || m_bClosed; });
    // Released by Close with the call unrun: the record is removed so nothing keeps a pointer into
    // this ending frame.
    if (!call.bDone) std::erase(m_pending, &call);
    return call.bDone ? TRUE : FALSE;
}

void CFrontCalls::RunPending()
{
    std::unique_lock lock(m_lock);
    while (!m_pending.empty() && !m_bClosed) {
        PENDING* pCall = m_pending.front();
        m_pending.erase(m_pending.begin());
        // fn runs without the lock, so other threads can queue meanwhile and fn itself may use
        // Call, which runs at once on this thread.
        lock.unlock();
        (*pCall->fn)();
        lock.lock();
        // Marked done under the lock only after fn returns, so the waiting caller cannot leave
        // while its function is still running.
        pCall->bDone = true;
        m_done.notify_all();
    }
}

void CFrontCalls::Close()
{
    std::lock_guard lock(m_lock);
    m_bClosed = true;
    m_done.notify_all();
}

bool CFrontCalls::IsClosed() const
{
    std::lock_guard lock(m_lock);
    return m_bClosed;
}

int CFrontCalls::Waiting() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_pending.size());
}
