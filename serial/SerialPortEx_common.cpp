// The parts of the serial port that are the same on Linux and Windows: the
// reader's start and stop, a request's way to the reader, a reply's way to
// the owner, the earliest time an answer can come, the notifications.
#include "serial/SerialPortEx.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// A UART's clock may run a little fast (a USB chip makes 56074 for 56000,
// and receivers accept a few percent either way), and the time taken
// before the write only makes the wait shorter; the 2 % and the fixed
// millisecond put the earliest answer safely before the real one.
constexpr double LINE_TIME_SHARE = 0.98;
constexpr long long LINE_TIME_SLACK_US = 1000;

long long NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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

CSerialPortEx::~CSerialPortEx()
{
    StopReader();
    // Unlike the reader's own failures, the end of the object releases the
    // device: its lock would otherwise keep the next program out.
    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
}

// What every open does before the device is touched: the old reader
// ended, its events fresh, no request left over.
void CSerialPortEx::BeginOpen(CMessageTarget* pOwner, DWORD dwEventMask)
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

// A device that answers at once has no earliest answer.
void CSerialPortEx::SetLineTime(BOOL bLineTimed, int nBaud, char cParity, int nDataBits, int nStopBits)
{
    // The faster of the asked and the reported rate gives the shorter time.
    const double baud = std::max<double>(nBaud, m_dcbLine.BaudRate);
    const int bitsPerByte = 1 + nDataBits + (cParity == 'N' || cParity == 'n' ? 0 : 1) + (nStopBits == 2 ? 2 : 1);
    m_dLineUsPerByte = bLineTimed && baud > 0 ? bitsPerByte * 1e6 / baud : 0;
}

void CSerialPortEx::EndReader()
{
    {
        // A request nobody will write is dropped; its sender must not wait for it.
        std::lock_guard lock(m_csSend);
        m_bReaderRunning = FALSE;
        m_bRequestPending = false;
    }
    m_cvRequestTaken.notify_all();
}

// The reader's copy of the waiting request, whose sender may go on; the
// reply length it announced applies from now. Gives the request's length.
int CSerialPortEx::TakeRequest()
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

// Called before the request's first byte goes out, so the earliest answer
// is never late.
void CSerialPortEx::NoteRequestLeaving(int nLength)
{
    const long long lineUs = static_cast<long long>(m_dLineUsPerByte * LINE_TIME_SHARE * nLength);
    m_llEarliestAnswerUs = lineUs > LINE_TIME_SLACK_US ? NowUs() + lineUs - LINE_TIME_SLACK_US : 0;
}

BOOL CSerialPortEx::IsTooEarlyForAnAnswer() const
{
    return NowUs() < m_llEarliestAnswerUs ? TRUE : FALSE;
}

BOOL CSerialPortEx::StartReader()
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

void CSerialPortEx::ClosePort()
{
    StopReader();
    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
}

void CSerialPortEx::SendRequest(const BYTE* pData, int nLen, int nReplyLen)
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

// A reply read whole (or a read cut short) goes to the owner once the owner
// is done with the last one, unless it can no longer be an answer. TRUE when
// it was posted.
BOOL CSerialPortEx::HandOverReply(int nCount)
{
    if (nCount == SERIAL_READ_SUPERSEDED) {
        // The owner has moved on: what came was a late reply, which the
        // new request's purge would have dropped had it come a moment later.
        std::lock_guard lock(m_csPort);
        PurgeInput();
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
    std::lock_guard lock(m_csPort);
    PurgeInput();
    return TRUE;
}
