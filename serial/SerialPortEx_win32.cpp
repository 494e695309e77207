// The serial line on Windows: the same port as on Linux (SerialPortEx.h),
// on a COM device opened for overlapped I/O. The reader waits for its quit
// event, its overlapped I/O and the send event in that order of precedence.
//
// Bytes are awaited with an overlapped read of one byte rather than with
// WaitCommEvent: the read ends on the same time-outs, and it is what works
// on every driver, wine's included (its comm events miss characters on a
// pseudo-terminal and refuse EV_CTS there).
#include "serial/SerialPortEx.h"

#include "serial/WinComm.h"

#include <algorithm>
#include <chrono>
#include <cstring>

struct CSerialPortEx::PLATFORM_PORT {
    CWinComm comm;
};

namespace {

constexpr int SERIAL_PURGE_INPUT = 1;
constexpr int SERIAL_PURGE_ALL = 3;
constexpr unsigned long SERIAL_QUEUE_BYTES = 5000;

} // namespace

CSerialPortEx::CSerialPortEx(const COMMTIMEOUTS& timeouts, DWORD dwRequestWaitMs)
    : CReaderLink(dwRequestWaitMs), m_timeouts(timeouts), m_pPlatform(std::make_shared<PLATFORM_PORT>())
{
}

BOOL CSerialPortEx::OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity,
                             int nDataBits, int nStopBits, DWORD dwEventMask)
{
    BeginOpen(pOwner, dwEventMask);

    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
    m_dcbLine = DCB{};
    CWinComm& comm = m_pPlatform->comm;
    if (!comm.Open(WinDevicePath(portName.Units()))) {
        NoteOpenFailure(CString(CWinComm::ErrorText(comm.LastError())).ToUtf8());
        return FALSE;
    }
    NoteOpenFailure("");
    m_hPort = comm.Handle();
    m_ahWait[0] = m_hQuitEvent.Handle();
    m_ahWait[1] = comm.IoEvent();
    m_ahWait[2] = m_hSendEvent.Handle();

    ConfigureLine(nBaud, cParity, nDataBits, nStopBits);
    comm.SetQueues(SERIAL_QUEUE_BYTES, SERIAL_QUEUE_BYTES);
    Purge(SERIAL_PURGE_ALL);
    SetLineTime(!m_bAnswersAtOnce, nBaud, cParity, nDataBits, nStopBits);
    return TRUE;
}

// The time-outs, then the line from its definition string; a failed step
// ends the chain and leaves the device as it was. The settings are read
// back either way.
BOOL CSerialPortEx::ConfigureLine(int nBaud, char cParity, int nDataBits, int nStopBits)
{
    CWinComm& comm = m_pPlatform->comm;
    const unsigned long timeouts[5] = {m_timeouts.ReadIntervalTimeout, m_timeouts.ReadTotalTimeoutMultiplier,
                                       m_timeouts.ReadTotalTimeoutConstant, m_timeouts.WriteTotalTimeoutMultiplier,
                                       m_timeouts.WriteTotalTimeoutConstant};
    const CString definition =
        CString::Format("baud=%d parity=%c data=%d stop=%d", nBaud, cParity, nDataBits, nStopBits);
    const bool bSet = comm.SetTimeouts(timeouts) && comm.SetLine(definition.Units());

    COMM_LINE_STATE state;
    if (comm.ReadLine(state)) {
        m_dcbLine.BaudRate = static_cast<DWORD>(state.ulBaudRate);
        m_dcbLine.Parity = state.cParity;
        m_dcbLine.ByteSize = state.nByteSize;
        m_dcbLine.StopBits = state.nStopBits;
        m_dcbLine.fRtsCts = state.bRtsCts ? TRUE : FALSE;
        m_dcbLine.fXonXoff = state.bXonXoff ? TRUE : FALSE;
    }
    return bSet ? TRUE : FALSE;
}

void CSerialPortEx::CloseDeviceLocked()
{
    m_pPlatform->comm.Close();
    m_hPort = NO_OS_HANDLE;
    m_ahWait[1] = NO_OS_HANDLE;
}

UINT CSerialPortEx::RunReader()
{
    m_bReaderRunning = TRUE;
    m_nExpectedLen = 1;  // what comes before the first request is taken a byte at a time
    CWinComm& comm = m_pPlatform->comm;
    if (m_hPort != NO_OS_HANDLE) {
        std::lock_guard lock(m_csPort);
        Purge(SERIAL_PURGE_ALL);
    }
    m_hReaderStarted.SetEvent();
    for (;;) {
        unsigned long got = 0;
        COMM_IO_RESULT result = COMM_IO_FAILED;
        {
            std::lock_guard lock(m_csPort);
            result = comm.StartRead(m_abReadBuf, 1, got);
        }
        if (result == COMM_IO_PENDING) {
            const DWORD slot = WaitForFirst(m_ahWait, 3, INFINITE_WAIT);
            std::unique_lock lock(m_csPort);
            if (slot == WAIT_OBJECT_0 + 1) {
                result = comm.Finish(got);
            } else {
                // A byte the cancelled read may have taken came before the
                // request: a late reply, which the request's purge drops too.
                comm.Cancel();
                if (slot == WAIT_OBJECT_0) break;
                if (slot != WAIT_OBJECT_0 + 2) {
                    PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);  // the wait itself failed
                    break;
                }
                lock.unlock();
                if (!WriteRequest()) {
                    PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
                    break;
                }
                continue;
            }
        }
        // A failed read is the device gone (unplugged, or hung up: error 109).
        if (result == COMM_IO_FAILED) {
            PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
            break;
        }
        if (got == 0) continue;  // the read's time-out: nothing came
        if (DropStaleBytes(static_cast<int>(got))) continue;
        if (m_dwEventMask & EV_RXCHAR) {
            ReadReply();
        } else {
            std::lock_guard lock(m_csPort);
            Purge(SERIAL_PURGE_INPUT);  // input nobody asked for
        }
    }
    EndReader();
    return 0;
}

// The first byte of the reply is in m_abReadBuf already.
void CSerialPortEx::ReadReply()
{
    HandOverReply(ReadExpected());
}

// A byte that came while it was still too early for the last request's
// answer is stale: the request's last bit cannot have reached the device.
BOOL CSerialPortEx::DropStaleBytes(int nWaiting)
{
    if (!IsTooEarlyForAnAnswer()) return FALSE;
    m_nStaleBytesDropped.fetch_add(static_cast<unsigned long>(nWaiting));
    return TRUE;
}

// Reads the rest of the reply the last request asked for (the first is
// in) within the read time-outs, which the driver keeps, and gives the
// count. The quit event ends the wait (SERIAL_READ_STOPPED), so that
// StopReader never waits out a reply that will not come, and so does a new
// request (SERIAL_READ_SUPERSEDED): the bytes were a late reply.
int CSerialPortEx::ReadExpected()
{
    const int want = std::clamp(m_nExpectedLen.load(), 0, SERIAL_BUFFER_SIZE);
    if (want <= 1) return want;  // nothing asked for: the byte is dropped
    CWinComm& comm = m_pPlatform->comm;
    std::lock_guard lock(m_csPort);
    unsigned long got = 0;
    COMM_IO_RESULT result = comm.StartRead(m_abReadBuf + 1, static_cast<unsigned long>(want - 1), got);
    if (result == COMM_IO_PENDING) {
        m_nPartialReplyLen = 1;  // a front end can tell a short answer from none
        const DWORD slot = WaitForFirst(m_ahWait, 3, INFINITE_WAIT);
        m_nPartialReplyLen = 0;
        if (slot != WAIT_OBJECT_0 + 1) {
            comm.Cancel();
            if (slot == WAIT_OBJECT_0) return SERIAL_READ_STOPPED;
            if (slot == WAIT_OBJECT_0 + 2) return SERIAL_READ_SUPERSEDED;
            return 1;  // the wait failed: what came is all there is
        }
        comm.Finish(got);  // a failed read still reports what it got
    }
    return 1 + static_cast<int>(got);
}

BOOL CSerialPortEx::WriteRequest()
{
    const int len = TakeRequest();
    CWinComm& comm = m_pPlatform->comm;
    std::lock_guard lock(m_csPort);
    // A late reply to an earlier request is stale now. Output is left alone,
    // as on Linux: the last request may still be on its way out of the
    // adapter (the last remote frame, when the host job follows at once).
    Purge(SERIAL_PURGE_INPUT);
    NoteRequestLeaving(len);
    unsigned long written = 0;
    COMM_IO_RESULT result = comm.StartWrite(m_abWriteBuf, static_cast<unsigned long>(len), written);
    if (result == COMM_IO_PENDING) {
        const OS_HANDLE handles[2] = {m_hQuitEvent.Handle(), comm.IoEvent()};
        const DWORD slot = WaitForFirst(handles, 2, INFINITE_WAIT);
        if (slot != WAIT_OBJECT_0 + 1) {
            comm.Cancel();
            // Being stopped is no device failure: the reader's next wait sees
            // the quit and ends without a notification.
            return slot == WAIT_OBJECT_0 ? TRUE : FALSE;
        }
        result = comm.Finish(written);
    }
    return result == COMM_IO_DONE && written >= static_cast<unsigned long>(len) ? TRUE : FALSE;
}

void CSerialPortEx::PurgeInput()
{
    Purge(SERIAL_PURGE_INPUT);
}

void CSerialPortEx::Purge(int nQueues)
{
    if (m_hPort == NO_OS_HANDLE) return;
    if (nQueues == SERIAL_PURGE_ALL) {
        m_pPlatform->comm.PurgeAll();
    } else {
        m_pPlatform->comm.PurgeInput();
    }
}

