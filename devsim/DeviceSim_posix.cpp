/*
 * Runs the device model on a Linux pseudo-terminal. Start makes a master/slave pair, sets the
 * slave raw, may link a fixed path to it, then starts a thread that waits on the quit event, the
 * hang-up event and the master. What the tool writes is fed to Receive, and timeouts go to OnDue.
 * The model answers through Send, which writes the master under m_lineLock, and hangs up through
 * Close, which shuts both ends. Stop ends the thread, closes the pty and removes the link only
 * while it still points at this pty.
 */
#include "devsim/DeviceSim.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Room for what the tool sends in one read.
constexpr int SIM_READ_CHUNK = 2048;
constexpr int SIM_WRITE_STALL_MS = 1000;  // a tool that reads nothing: give up the reply

} // namespace

CDeviceSim::CDeviceSim(SIM_OPTIONS options) : CDeviceModel(std::move(options))
{
    // The object is its own line, so the model's Send and Close calls land in the overrides below.
    AttachLine(this);
}

CDeviceSim::~CDeviceSim()
{
    // The device thread is joined before the line is detached, so the thread never runs without
    // its line.
    Stop();
    AttachLine(nullptr);
}

bool CDeviceSim::Start()
{
    // A running device is stopped first, so Start restarts it on a new pty with a new path.
    Stop();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave can be opened; ptsname_r writes the
    // slave's path into name.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Held open for the device's lifetime: without it the master reads EIO
    // each time the tool closes the port to open it again.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Raw mode stops echo, line editing and byte translation, so bytes pass unchanged; if
    // tcgetattr fails, the slave keeps its defaults.
    termios raw{};
    if (::tcgetattr(slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    {
        // Both descriptors are set under m_lineLock because Send and Close read them under that
        // lock.
        std::lock_guard line(m_lineLock);
        m_nMaster = master;
        m_nSlaveHeld = slave;
    }
    m_strSlavePath = name;
    m_strLinkPath.clear();
    // Any file already at the link path is removed. If symlink fails, m_strLinkPath stays empty
    // and PortPath falls back to the slave path.
    const std::string link = Options().strLinkPath;
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) == 0) m_strLinkPath = link;
    }
    // The parser and events are reset before the thread starts, so no half-received request is
    // carried over from an earlier run.
    BeginLine();
    m_pThread = AfxBeginThread(DeviceThreadProc, this);
    if (!m_pThread) {
        // This closes the pty and removes the link made above.
        Stop();
        return false;
    }
    return true;
}

void CDeviceSim::Stop()
{
    // The quit event ends the device's pacing, its late answers and the thread's wait, so the join
    // below returns.
    QuitEvent().SetEvent();
    m_pThread.reset();  // joins
    {
        std::lock_guard line(m_lineLock);
        if (m_nMaster >= 0) ::close(m_nMaster);
        if (m_nSlaveHeld >= 0) ::close(m_nSlaveHeld);
        m_nMaster = -1;
        m_nSlaveHeld = -1;
    }
    if (!m_strLinkPath.empty()) {
        char target[128] = {};
        const ssize_t n = ::readlink(m_strLinkPath.c_str(), target, sizeof target - 1);
        // readlink does not terminate its output, so only n bytes are compared; the link is
        // removed only if it still names this slave.
        if (n > 0 && m_strSlavePath == std::string(target, static_cast<size_t>(n))) ::unlink(m_strLinkPath.c_str());
        m_strLinkPath.clear();
    }
}

bool CDeviceSim::IsRunning() const
{
    return m_pThread && !m_pThread->IsFinished();
}

std::string CDeviceSim::PortPath() const
{
    return m_strLinkPath.empty() ? m_strSlavePath : m_strLinkPath;
}

std::string CDeviceSim::SlavePath() const
{
    return m_strSlavePath;
}

UINT CDeviceSim::DeviceThreadProc(void* pParam)
{
    static_cast<CDeviceSim*>(pParam)->RunDevice();
    return 0;
}

void CDeviceSim::RunDevice()
{
    BYTE chunk[SIM_READ_CHUNK];
    for (;;) {
        // Only this thread closes the master, so reading it unlocked is safe here.
        const int fds[3] = {QuitEvent().Fd(), HangUpEvent().Fd(), m_nMaster};
        // The lowest slot wins: quit, then hang-up, then input. MsUntilDue bounds the wait, so a
        // gap or babble comes due on time.
        const DWORD slot = WaitForFirst(fds, 3, MsUntilDue());
        if (slot == WAIT_OBJECT_0) return;
        if (slot == WAIT_OBJECT_0 + 1) {
            TakeHangUp();
            continue;
        }
        if (slot == WAIT_TIMEOUT) {
            OnDue();
            continue;
        }
        // Any other result, such as a failed wait, ends the thread.
        if (slot != WAIT_OBJECT_0 + 2) return;
        const ssize_t n = ::read(m_nMaster, chunk, sizeof chunk);
        // The master is non-blocking, so a read with nothing to take reports EAGAIN and the loop
        // waits again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // A zero read or any other error means the line is gone.
        if (n <= 0) {
            // The line is gone under us; behave as a device that lost it.
            CloseLine();
            continue;
        }
        Receive(chunk, static_cast<int>(n));
    }
}

bool CDeviceSim::Send(const BYTE* pData, int nLen)
{
    std::lock_guard line(m_lineLock);
    int pos = 0;
    while (pos < nLen) {
        // This is checked on each pass, because Close may have run between writes.
        if (m_nMaster < 0) return false;
        const ssize_t n = ::write(m_nMaster, pData + pos, static_cast<size_t>(nLen - pos));
        if (n > 0) {
            pos += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The tool is not reading; wait a while for room, then drop the rest.
            pollfd out[2] = {{QuitEvent().Fd(), POLLIN, 0}, {m_nMaster, POLLOUT, 0}};
            // Up to SIM_WRITE_STALL_MS is spent waiting for room, with m_lineLock held. A timeout,
            // a poll error or a set quit event drops the rest of the reply.
            if (::poll(out, 2, SIM_WRITE_STALL_MS) <= 0 || out[0].revents != 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool CDeviceSim::Close()
{
    std::lock_guard line(m_lineLock);
    // A second Close finds the master gone and returns false; closing the held slave too makes the
    // tool see the hang-up.
    if (m_nMaster < 0) return false;
    ::close(m_nMaster);
    if (m_nSlaveHeld >= 0) ::close(m_nSlaveHeld);
    m_nMaster = -1;
    m_nSlaveHeld = -1;
    return true;
}
