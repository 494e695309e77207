/*
 * Notifications and cross-thread calls go into two queues, and each queue calls WakeOnce when
 * something arrives; the owner's thread then runs Pump, which serves waiting calls first and again
 * after each notification it dispatches.
 */
#include "dialog/FrontPump.h"

CFrontPump::CFrontPump(std::function<void()> wake, std::function<void(const MSG&)> dispatch)
    : m_wake(std::move(wake)), m_dispatch(std::move(dispatch)), m_owner(std::this_thread::get_id())
{
    m_messages.SetWakeCall([this] { WakeOnce(); });
    m_calls.SetWakeCall([this] { WakeOnce(); });
}

CFrontPump::~CFrontPump()
{
    CloseCalls();
    CloseMessages();
}

void CFrontPump::WakeOnce()
{
    // exchange returns the previous flag, so only the first arrival since Pump cleared it calls
    // m_wake; later arrivals add no further wake-up.
    if (!m_bWakePending.exchange(true)) m_wake();
}

void CFrontPump::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_messages.PostMessage(message, wParam, lParam);
}

BOOL CFrontPump::Call(const std::function<void()>& fn)
{
    if (std::this_thread::get_id() != m_owner) return m_calls.SendCall(fn);
    if (m_calls.IsClosed()) return FALSE;
    fn();  // waiting for our own thread would wait forever
    return TRUE;
}

void CFrontPump::CloseCalls()
{
    m_calls.Close();
}

void CFrontPump::CloseMessages()
{
    m_messages.Close();
}

int CFrontPump::WaitingCalls() const
{
    return m_calls.WaitingCalls();
}

void CFrontPump::Pump()
{
    // Cleared before draining: an arrival after the drain wakes again, so
    // nothing is left behind.
    m_bWakePending = false;
    m_calls.RunPendingCalls();
    MSG msg;
    while (m_messages.GetMessage(msg, 0)) {
        m_dispatch(msg);
        // Calls are served between notifications too, so a waiting caller is not held behind a
        // long run of them.
        m_calls.RunPendingCalls();
    }
}
