/*
 * Carries the engine's port notifications and its calls to the front end through one message
 * queue, which the constructing thread drains with PumpOne or PumpUntil. The relay remembers that
 * thread and runs calls made on it at once.
 */
#include "engine/QueuedEngine.h"

#include <chrono>

CQueuedEngine::CQueuedEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                             std::shared_ptr<CFileManage> files)
    : m_engine(m_relay, std::move(port), std::move(portFinder), std::move(files))
{
}

BOOL CQueuedEngine::CRelay::RunOnFrontThread(const std::function<void()>& fn)
{
    if (std::this_thread::get_id() == m_pumpThread) {
        fn();  // waiting in our own queue would wait forever
        return TRUE;
    }
    return m_queue.SendCall(fn);
}

BOOL CQueuedEngine::PumpOne(int timeoutMs)
{
    MSG msg;
    // A timeout or a closed queue returns FALSE without dispatching.
    if (!m_queue.GetMessage(msg, timeoutMs)) return FALSE;
    m_engine.DispatchSerialMessage(msg);
    return TRUE;
}

bool CQueuedEngine::PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Short slices, so that a condition set by another thread is seen soon.
        PumpOne(static_cast<int>(left < 20 ? left : 20));
        // A closed queue delivers nothing more, so waiting out the deadline would only spin.
        if (m_queue.IsClosed() && !done()) return false;
    }
    return true;
}
