// The parts of the serial port that are the same on Linux and Windows: the
// stop of the reader, the hand-back of a reply, the owner's notifications.
#include "serial/SerialPortEx.h"

#include <mutex>
#include <thread>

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
    // A reader started without StartReader has no thread object to join.
    while (m_bReaderRunning) {
        m_hQuitEvent.SetEvent();
        std::this_thread::yield();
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
    m_bOwnerHandsBack = true;
    m_hTakenEvent.SetEvent();
}

void CSerialPortEx::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hOwner) m_hOwner->PostMessage(message, wParam, lParam);
}
