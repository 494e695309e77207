// The parts of the serial port that are the same on Linux and Windows: the
// stop of the reader, the hand-back of a reply, the owner's notifications.
#include "serial/SerialPortEx.h"

#include <mutex>

void CSerialPortEx::NoteOpenFailure(const std::string& reason)
{
    std::lock_guard lock(m_csOpenFailure);
    m_strOpenFailure = reason;
}

std::string CSerialPortEx::LastOpenFailure() const
{
    std::lock_guard lock(m_csOpenFailure);
    return m_strOpenFailure;
}

void CSerialPortEx::StopReader()
{
    {
        // Signal and join under one hold of the lock that OpenPort resets the
        // quit event under: a stopper can then never join a new reader that
        // missed its signal.
        std::lock_guard lock(m_csThread);
        if (m_pReaderThread && m_pReaderThread->IsCurrentThread()) return;  // cannot wait for itself
        m_hQuitEvent.SetEvent();
        if (m_pReaderThread) m_pReaderThread->Join();
    }
}

UINT CSerialPortEx::ReaderThreadProc(void* pParam)
{
    return static_cast<CSerialPortEx*>(pParam)->RunReader();
}

BOOL CSerialPortEx::IsRequestWaiting()
{
    std::lock_guard lock(m_csSend);
    return m_bRequestPending ? TRUE : FALSE;
}

void CSerialPortEx::ReplyTaken()
{
    CSerialLink::ReplyTaken();
    m_hTakenEvent.SetEvent();
}

// Before m_rxBuf is filled again: the owner may still be reading the last
// reply. FALSE when the reader is told to quit meanwhile, as it is when the
// owner goes without handing back.
BOOL CSerialPortEx::WaitForHandBack()
{
    for (;;) {
        const unsigned taken = m_nRepliesTaken.load(std::memory_order_acquire);
        if (static_cast<int>(taken - m_nRepliesPosted) >= 0) return TRUE;
        const OS_HANDLE handles[2] = {m_hQuitEvent.Handle(), m_hTakenEvent.Handle()};
        const DWORD slot = WaitForFirst(handles, 2, INFINITE_WAIT);
        if (slot != WAIT_OBJECT_0 + 1) return FALSE;
        m_hTakenEvent.ResetEvent();
    }
}

void CSerialPortEx::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hOwner) m_hOwner->PostMessage(message, wParam, lParam);
}
