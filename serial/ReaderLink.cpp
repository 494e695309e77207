#include "serial/ReaderLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

CReaderLink::CReaderLink(DWORD dwRequestWaitMs) : m_dwRequestWaitMs(dwRequestWaitMs)
{
}

CReaderLink::~CReaderLink()
{
    // The derived link has stopped its reader already; this only joins an
    // ended thread.
    StopReader();
}

void CReaderLink::BeginOpen(CMessageTarget* pOwner, DWORD dwEventMask)
{
    StopReader();
    {
        // The reader has ended: nothing waits on these now, so fresh means reset.
        std::lock_guard lock(m_csThread);
        m_hSendEvent.ResetEvent();
        m_hQuitEvent.ResetEvent();
    }
    {
        std::lock_guard lock(m_csSend);
        m_bRequestPending = false;
    }
    m_hOwner = pOwner;
    m_dwEventMask = dwEventMask;
}

void CReaderLink::EndReader()
{
    {
        // A request nobody will write is dropped; its sender must not wait for it.
        std::lock_guard lock(m_csSend);
        m_bReaderRunning = FALSE;
        m_bRequestPending = false;
    }
    m_cvRequestTaken.notify_all();
}

int CReaderLink::TakeRequest()
{
    m_hSendEvent.ResetEvent();
    int len = 0;
    {
        std::lock_guard lock(m_csSend);
        len = m_nSendLen;
        std::memcpy(m_abWriteBuf, m_txBuf, static_cast<size_t>(len));
        m_nExpectedLen = m_nSendReplyLen;
        m_bRequestPending = false;
    }
    m_cvRequestTaken.notify_all();
    return len;
}

BOOL CReaderLink::StartReader()
{
    if (!IsOpen()) return FALSE;
    std::lock_guard lock(m_csThread);
    if (m_pReaderThread && !m_pReaderThread->IsFinished()) return TRUE;  // one reader at a time
    m_pReaderThread.reset();  // an ended reader: joins at once
    m_hReaderStarted.ResetEvent();
    m_pReaderThread = AfxBeginThread(ReaderThreadProc, this);
    if (!m_pReaderThread) return FALSE;
    // Returns with the reader running, not merely scheduled: the owner probes
    // the line at once, and a reader it took for stopped would make it close
    // and reopen the line it has just opened.
    m_hReaderStarted.Wait(INFINITE_WAIT);
    return TRUE;
}

void CReaderLink::SendRequest(const BYTE* pData, int nLen, int nReplyLen)
{
    if (!IsOpen()) return;
    const int len = std::clamp(nLen, 0, SERIAL_BUFFER_SIZE);
    {
        std::unique_lock lock(m_csSend);
        // A request the reader has not taken yet is never replaced: it would
        // be lost without a trace, and its sender would wait for a reply
        // that cannot come. A stalled reader costs one bounded wait.
        m_cvRequestTaken.wait_for(lock, std::chrono::milliseconds(m_dwRequestWaitMs),
                                  [this] { return !m_bRequestPending || !m_bReaderRunning; });
        std::memset(m_txBuf, 0, sizeof m_txBuf);
        if (len > 0) std::memcpy(m_txBuf, pData, static_cast<size_t>(len));
        m_nSendLen = len;
        m_nSendReplyLen = std::clamp(nReplyLen, 0, SERIAL_BUFFER_SIZE);
        m_bRequestPending = true;
    }
    m_hSendEvent.SetEvent();
}

void CReaderLink::StopReader()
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

UINT CReaderLink::ReaderThreadProc(void* pParam)
{
    return static_cast<CReaderLink*>(pParam)->RunReader();
}

BOOL CReaderLink::IsRequestWaiting()
{
    std::lock_guard lock(m_csSend);
    return m_bRequestPending ? TRUE : FALSE;
}

void CReaderLink::ReplyTaken()
{
    CSerialLink::ReplyTaken();
    m_hTakenEvent.SetEvent();
}

// Before m_rxBuf is filled again: the owner may still be reading the last
// reply. FALSE when the reader is told to quit meanwhile, as it is when the
// owner goes without handing back.
BOOL CReaderLink::WaitForHandBack()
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

void CReaderLink::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hOwner) m_hOwner->PostMessage(message, wParam, lParam);
}

BOOL CReaderLink::HandOverReply(int nCount)
{
    if (nCount == SERIAL_READ_SUPERSEDED) {
        // The owner has moved on: what came was a late reply, which the
        // new request's purge would have dropped had it come a moment later.
        DropUnreadInput();
        return FALSE;
    }
    if (nCount == SERIAL_READ_STOPPED || !WaitForHandBack()) return FALSE;  // StopReader posts nothing
    if (IsRequestWaiting()) {
        // The owner answered the last reply with a new request while these
        // bytes waited: they came before it was written, so they cannot
        // answer it (surplus after the last reply, stray bytes). They are
        // not counted as stale: a device that answers at once sends them too.
        return FALSE;
    }
    std::memcpy(m_rxBuf, m_abReadBuf, static_cast<size_t>(nCount));
    ++m_nRepliesPosted;
    PostToOwner(WM_SERIAL_RECEIVED, static_cast<WPARAM>(nCount), SERIAL_RECEIVED_LPARAM);
    // Whatever came beyond the announced length is not a reply.
    DropUnreadInput();
    return TRUE;
}
