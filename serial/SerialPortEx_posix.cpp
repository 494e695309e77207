#include "serial/SerialPortEx.h"

// termios2 (custom rates through BOTHER) lives in the kernel's header, which
// cannot share a file with <termios.h>; this file uses ioctl only.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr short DEVICE_GONE = POLLHUP | POLLERR | POLLNVAL;

// Milliseconds left to a deadline, 0 when it has passed; -1 without one.
int MsLeft(bool bHasDeadline, Clock::time_point deadline)
{
    if (!bHasDeadline) return INFINITE_WAIT;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int EarlierWait(int a, int b)
{
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

tcflag_t DataBitsFlag(int nDataBits)
{
    switch (nDataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

CSerialPortEx::CSerialPortEx(const COMMTIMEOUTS& timeouts, DWORD dwRequestWaitMs)
    : CReaderLink(dwRequestWaitMs), m_timeouts(timeouts)
{
}

BOOL CSerialPortEx::OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity,
                             int nDataBits, int nStopBits, DWORD dwEventMask)
{
    BeginOpen(pOwner, dwEventMask);

    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
    m_dcbLine = DCB{};
    const int fd = ::open(portName.ToUtf8().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NoteOpenFailure(std::strerror(errno));
        return FALSE;
    }
    if (!::isatty(fd)) {
        NoteOpenFailure("not a terminal");
        ::close(fd);
        return FALSE;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        NoteOpenFailure("held by another program");
        ::close(fd);
        return FALSE;
    }
    NoteOpenFailure("");
    ::ioctl(fd, TIOCEXCL);
    m_hPort = fd;
    m_ahWait[0] = m_hQuitEvent.Fd();
    m_ahWait[1] = fd;
    m_ahWait[2] = m_hSendEvent.Fd();

    ConfigureLine(nBaud, cParity, nDataBits, nStopBits);
    Purge(TCIOFLUSH);
    SetLineTime(!m_bAnswersAtOnce, nBaud, cParity, nDataBits, nStopBits);
    return TRUE;
}

BOOL CSerialPortEx::ConfigureLine(int nBaud, char cParity, int nDataBits, int nStopBits)
{
    termios2 tio{};
    if (::ioctl(m_hPort, TCGETS2, &tio) != 0) return FALSE;
    // Raw bytes: no line editing, no translation, no signals, no echo.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= DataBitsFlag(nDataBits) | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    switch (cParity) {
    case 'E': case 'e': tio.c_cflag |= PARENB; break;
    case 'O': case 'o': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': case 'm': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': case 's': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (nStopBits == 2) tio.c_cflag |= CSTOPB;
    tio.c_ispeed = static_cast<speed_t>(nBaud);
    tio.c_ospeed = static_cast<speed_t>(nBaud);
    // With O_NONBLOCK and VMIN 0 an empty read returns 0, not EAGAIN: the
    // reads below take 0 as "nothing yet" and learn of a hang-up from poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(m_hPort, TCSETS2, &tio) != 0) return FALSE;

    termios2 back{};
    if (::ioctl(m_hPort, TCGETS2, &back) != 0) return FALSE;
    m_dcbLine.BaudRate = back.c_ospeed;
    m_dcbLine.Parity = (back.c_cflag & PARENB) ? ((back.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    m_dcbLine.ByteSize = (back.c_cflag & CSIZE) == CS8 ? 8 : (back.c_cflag & CSIZE) == CS7 ? 7 : (back.c_cflag & CSIZE) == CS6 ? 6 : 5;
    m_dcbLine.StopBits = (back.c_cflag & CSTOPB) ? 2 : 1;
    m_dcbLine.fRtsCts = (back.c_cflag & CRTSCTS) ? TRUE : FALSE;
    m_dcbLine.fXonXoff = (back.c_iflag & (IXON | IXOFF)) ? TRUE : FALSE;
    return TRUE;
}

void CSerialPortEx::CloseDeviceLocked()
{
    const int fd = m_hPort.exchange(-1);
    if (fd < 0) return;
    // The exclusive flag outlives our descriptor when someone else keeps the
    // tty open; clear it so that the next open is not refused.
    ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    m_ahWait[1] = -1;
}

UINT CSerialPortEx::RunReader()
{
    m_bReaderRunning = TRUE;
    m_nExpectedLen = 1;  // what comes before the first request is taken a byte at a time
    if (m_hPort >= 0) {
        std::lock_guard lock(m_csPort);
        Purge(TCIOFLUSH);
    }
    m_hReaderStarted.SetEvent();
    for (;;) {
        short revents = 0;
        const DWORD slot = WaitForFirst(m_ahWait, 3, INFINITE_WAIT, &revents);
        if (slot == WAIT_OBJECT_0) break;
        if (slot == WAIT_OBJECT_0 + 1) {
            if (m_dwEventMask & EV_RXCHAR) {
                ReadReply();
            } else {
                std::lock_guard lock(m_csPort);
                Purge(TCIFLUSH);  // input nobody asked for; leaving it would wake us forever
            }
            // Poll keeps reporting a hang-up: the reader ends once the last
            // bytes before it have been delivered.
            if ((revents & DEVICE_GONE) && BytesWaiting() <= 0) {
                PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
                break;
            }
            continue;
        }
        if (slot == WAIT_OBJECT_0 + 2) {
            if (!WriteRequest()) {
                PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
                break;
            }
            continue;
        }
        // The wait itself failed: the descriptor is no longer a device.
        PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
        break;
    }
    EndReader();
    return 0;
}

void CSerialPortEx::ReadReply()
{
    for (;;) {
        int waiting = 0;
        {
            std::lock_guard lock(m_csPort);
            waiting = BytesWaiting();
        }
        if (waiting <= 0) return;
        if (DropStaleBytes(waiting)) continue;
        int count = 0;
        {
            std::lock_guard lock(m_csPort);
            count = ReadExpected();
        }
        // Read at once with the length announced now; only the hand-over to
        // m_rxBuf waits for an owner still busy with the last reply.
        if (!HandOverReply(count)) return;
    }
}

// Bytes counted before the clock is read arrived before that moment; when
// it is still too early for the last request's answer they are stale, and
// reading exactly that many takes nothing that comes later.
BOOL CSerialPortEx::DropStaleBytes(int nWaiting)
{
    if (!IsTooEarlyForAnAnswer()) return FALSE;
    std::lock_guard lock(m_csPort);
    int left = nWaiting;
    while (left > 0) {
        const ssize_t n = ::read(m_hPort, m_abReadBuf, static_cast<size_t>(std::min(left, SERIAL_BUFFER_SIZE)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        left -= static_cast<int>(n);
    }
    m_nStaleBytesDropped.fetch_add(static_cast<unsigned long>(nWaiting - left));
    return TRUE;
}

// Reads the reply length the last request asked for into m_abReadBuf within the read time-outs and
// gives the count. While it waits for missing bytes, the quit event ends it
// (SERIAL_READ_STOPPED), so that StopReader never waits out a reply that will
// not come, and so does a new request (SERIAL_READ_SUPERSEDED): the bytes
// were a late reply, and the request must not wait 30 s behind them.
int CSerialPortEx::ReadExpected()
{
    const int want = std::clamp(m_nExpectedLen.load(), 0, SERIAL_BUFFER_SIZE);
    const COMMTIMEOUTS& t = m_timeouts;
    const long long totalMs = static_cast<long long>(t.ReadTotalTimeoutMultiplier) * want + t.ReadTotalTimeoutConstant;
    const bool bHasTotal = totalMs > 0;
    const auto totalDeadline = Clock::now() + std::chrono::milliseconds(totalMs);
    const bool bHasInterval = t.ReadIntervalTimeout > 0;
    auto intervalDeadline = Clock::now();

    int got = 0;
    bool bGone = false;
    while (got < want) {
        const ssize_t n = ::read(m_hPort, m_abReadBuf + got, static_cast<size_t>(want - got));
        if (n > 0) {
            got += static_cast<int>(n);
            if (got < want) m_nPartialReplyLen = got;
            intervalDeadline = Clock::now() + std::chrono::milliseconds(t.ReadIntervalTimeout);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;  // a failed read still reports what it got
        if (bGone) break;  // hung up and drained: poll would report it forever
        // "More than" the interval: the wait ends one millisecond past it.
        const int wait = EarlierWait(MsLeft(bHasTotal, totalDeadline),
                                     got > 0 && bHasInterval ? MsLeft(true, intervalDeadline) + 1 : INFINITE_WAIT);
        if (wait == 0) break;
        // The reader's own wait set: bytes still coming win over a request.
        short revents = 0;
        const DWORD slot = WaitForFirst(m_ahWait, 3, wait, &revents);
        if (slot == WAIT_OBJECT_0 || slot == WAIT_OBJECT_0 + 2) {
            m_nPartialReplyLen = 0;
            return slot == WAIT_OBJECT_0 ? SERIAL_READ_STOPPED : SERIAL_READ_SUPERSEDED;
        }
        if (slot != WAIT_OBJECT_0 + 1) break;  // time-out or a failed wait
        bGone = (revents & DEVICE_GONE) != 0;
    }
    m_nPartialReplyLen = 0;
    return got;
}

BOOL CSerialPortEx::WriteRequest()
{
    const int len = TakeRequest();
    std::lock_guard lock(m_csPort);
    // A late reply to an earlier request is stale now. Output is left alone:
    // write() returns once the kernel holds the bytes, long before a 56000
    // baud line has sent them, so a purge here would cut the tail off the
    // request before (the last remote frame, when the host job follows at
    // once). On a pty it would even take bytes the device has not read yet.
    Purge(TCIFLUSH);
    NoteRequestLeaving(len);
    const COMMTIMEOUTS& t = m_timeouts;
    const long long totalMs = static_cast<long long>(t.WriteTotalTimeoutMultiplier) * len + t.WriteTotalTimeoutConstant;
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    int written = 0;
    while (written < len) {
        const ssize_t n = ::write(m_hPort, m_abWriteBuf + written, static_cast<size_t>(len - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        const int wait = MsLeft(totalMs > 0, deadline);
        if (wait == 0) break;
        pollfd set[2] = {{m_hQuitEvent.Fd(), POLLIN, 0}, {m_hPort, POLLOUT, 0}};
        const int ready = ::poll(set, 2, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // Being stopped is no device failure: the reader's next wait sees
        // the quit and ends without a notification.
        if (set[0].revents != 0) return TRUE;
        if (set[1].revents & DEVICE_GONE) break;
    }
    return written >= len ? TRUE : FALSE;
}

int CSerialPortEx::BytesWaiting()
{
    int waiting = 0;
    if (m_hPort < 0 || ::ioctl(m_hPort, FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

void CSerialPortEx::PurgeInput()
{
    Purge(TCIFLUSH);
}

void CSerialPortEx::Purge(int nQueues)
{
    if (m_hPort >= 0) ::ioctl(m_hPort, TCFLSH, nQueues);
}

