#include "app/WindowPump.h"

#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>

CWindowPump::CWindowPump(QObject* owner, DISPATCH dispatch)
    : m_pOwner(owner),
      m_dispatch(std::move(dispatch)),
      m_notifier(std::make_unique<QSocketNotifier>(m_wake.Fd(), QSocketNotifier::Read))
{
    m_calls.reserve(4);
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
    m_wake.SetEvent();
}

BOOL CWindowPump::Call(const std::function<void()>& fn)
{
    if (OnOwnerThread()) {
        {
            std::lock_guard lock(m_callLock);
            if (m_callsClosed) return FALSE;
        }
        fn();
        return TRUE;
    }
    std::unique_lock lock(m_callLock);
    if (m_callsClosed) return FALSE;
    PENDING_CALL call{&fn, false, false};
    m_calls.push_back(&call);
    m_wake.SetEvent();
    // A call the owner has taken is waited for even after CloseCalls: it uses fn.
    m_callDone.wait(lock, [&] { return call.done || (m_callsClosed && !call.taken); });
    if (!call.done) {
        std::erase(m_calls, &call);
        return FALSE;
    }
    return TRUE;
}

void CWindowPump::CloseCalls()
{
    {
        std::lock_guard lock(m_callLock);
        m_callsClosed = true;
    }
    m_callDone.notify_all();
}

int CWindowPump::WaitingCalls() const
{
    std::lock_guard lock(m_callLock);
    return static_cast<int>(m_calls.size());
}

void CWindowPump::CloseMessages()
{
    m_messages.Close();
}

bool CWindowPump::RunOneCall()
{
    std::unique_lock lock(m_callLock);
    if (m_calls.empty() || m_callsClosed) return false;
    PENDING_CALL* call = m_calls.front();
    m_calls.erase(m_calls.begin());
    call->taken = true;
    lock.unlock();
    (*call->fn)();
    lock.lock();
    call->done = true;
    m_callDone.notify_all();
    return true;
}

void CWindowPump::Pump()
{
    // Reset before draining: a post that lands after the drain sets the
    // event again, so nothing is left behind.
    m_wake.ResetEvent();
    while (RunOneCall()) {}
    MSG msg;
    while (m_messages.GetMessage(msg, 0)) {
        m_dispatch(msg);
        while (RunOneCall()) {}
    }
}
