#include "serial/PortWatch.h"

#include "serial/PortList.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// A tty node is made in the device folder once its driver has bound and
// removed when it goes, so any change that can change the answer shows
// there first.
struct CAdapterPortWatch::WATCH {
    int fd = -1;
};

namespace {

constexpr uint32_t NODE_CHANGES = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

} // namespace

CAdapterPortWatch::CAdapterPortWatch(std::string sysfsRoot, std::string devRoot)
    : m_strSysfsRoot(std::move(sysfsRoot)), m_pWatch(std::make_unique<WATCH>())
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    if (::inotify_add_watch(fd, devRoot.c_str(), NODE_CHANGES) < 0) {
        ::close(fd);
        return;
    }
    m_pWatch->fd = fd;
}

CAdapterPortWatch::~CAdapterPortWatch()
{
    if (m_pWatch->fd >= 0) ::close(m_pWatch->fd);
}

// Drains the queued events; without a watch every cycle counts as a change.
bool CAdapterPortWatch::ChangedSinceLastScan()
{
    if (m_pWatch->fd < 0) return true;
    alignas(inotify_event) char events[4096];
    bool bChanged = false;
    for (;;) {
        const ssize_t n = ::read(m_pWatch->fd, events, sizeof events);
        if (n > 0) {
            bChanged = true;  // an overflow is a change too: read everything again
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return bChanged;
    }
}

CString CAdapterPortWatch::FindAdapterPort()
{
    const bool bChanged = ChangedSinceLastScan();
    if (m_bScanned && !bChanged) return m_strLast;
    m_strLast = ::FindAdapterPort(m_strSysfsRoot);
    m_bScanned = true;
    ++m_nScans;
    return m_strLast;
}
