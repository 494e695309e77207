/*
 * Wakes the owner's thread through one event watched by a socket notifier, and drains two queues
 * there: posted messages, which go to the dispatch function, and calls sent from other threads.
 * Call runs a function inline on the owner's thread and goes through the call queue from any other
 * thread.
 */
#include "app/WindowPump.h"

#include <QObject>
#include <QSocketNotifier>
#include <QThread>


CWindowPump::CWindowPump(QObject* owner, DISPATCH dispatch)
    : m_pOwner(owner),
      m_dispatch(std::move(dispatch)),
      m_notifier(std::make_unique<QSocketNotifier>(m_wake.Fd(), QSocketNotifier::Read))
{
    m_messages.SetWakeEvent(&m_wake);
    m_calls.SetWakeEvent(&m_wake);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Pump(); });
}

CWindowPump::~CWindowPump()
{
    CloseCalls();
    CloseMessages();
}

bool CWindowPump::OnOwnerThread() const
{
    return QThread::currentThread() == m_pOwner->thread();
}

void CWindowPump::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_messages.PostMessage(message, wParam, lParam);
}

BOOL CWindowPump::Call(const std::function<void()>& fn)
{
    if (!OnOwnerThread()) return m_calls.SendCall(fn);
    // On the owner's thread a closed queue refuses the call, as it does from elsewhere.
    if (m_calls.IsClosed()) return FALSE;
    fn();
    return TRUE;
}

void CWindowPump::CloseCalls()
{
    m_calls.Close();
}

int CWindowPump::WaitingCalls() const
{
    return m_calls.WaitingCalls();
}

void CWindowPump::CloseMessages()
{
    m_messages.Close();
}

void CWindowPump::Pump()
{
    // Reset before draining: a post that lands after the drain sets the
    // event again, so nothing is left behind.
    m_wake.ResetEvent();
    m_calls.RunPendingCalls();
    MSG msg;
    while (m_messages.GetMessage(msg, 0)) {
        m_dispatch(msg);
        // Calls run again after each message, so they are not held back behind a long run of
        // messages.
        m_calls.RunPendingCalls();
    }
}
