#include "engine/QueuedEngine.h"

#include <algorithm>
#include <chrono>

CQueuedEngine::CQueuedEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder)
    : CUpgradeEngine(std::move(port), std::move(portFinder)), m_pumpThread(std::this_thread::get_id())
{
}

CQueuedEngine::~CQueuedEngine()
{
    EndSupervisor();
}

BOOL CQueuedEngine::RunOnFrontThread(const std::function<void()>& fn)
{
    if (std::this_thread::get_id() == m_pumpThread) {
        fn();  // waiting in our own queue would wait forever
        return TRUE;
    }
    return m_queue.SendCall(fn);
}

void CQueuedEngine::CloseFrontThreadCalls()
{
    m_queue.Close();
}

void CQueuedEngine::OnEngineEvent(ENGINE_EVENT event, int nJob)
{
    if (std::this_thread::get_id() == m_pumpThread) {
        OnFrontEvent(event, nJob);
        return;
    }
    m_queue.PostMessage(WM_ENGINE_EVENT, static_cast<WPARAM>(event), nJob);
}

BOOL CQueuedEngine::PumpOne(int timeoutMs)
{
    MSG msg;
    if (!m_queue.GetMessage(msg, timeoutMs)) return FALSE;
    if (msg.message == WM_ENGINE_EVENT) {
        OnFrontEvent(static_cast<ENGINE_EVENT>(msg.wParam), static_cast<int>(msg.lParam));
    } else {
        if (msg.message == WM_SERIAL_RECEIVED) NoteReply(msg.wParam);
        DispatchSerialMessage(msg);
    }
    return TRUE;
}

// Before the dispatch: the reader does not touch m_rxBuf until it is handed back.
void CQueuedEngine::NoteReply(WPARAM wParam)
{
    ++m_nReplies;
    m_lastReply.nState = m_nState;
    m_lastReply.nLen = wParam > SERIAL_BUFFER_SIZE ? SERIAL_BUFFER_SIZE : static_cast<int>(wParam);
    m_lastReply.nExpectedLen = m_serialPort.m_nExpectedLen;
    std::copy_n(m_serialPort.m_rxBuf, REPLY_HEAD_LEN, m_lastReply.abHead);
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
        if (m_queue.IsClosed() && !done()) return false;
    }
    return true;
}
