// The stop signals are blocked in every thread and read from a signalfd by
// one watching thread: no handler interrupts a read or a poll anywhere, and
// the watcher may do what a handler may not.
#include "flasher/StopSignal.h"

#include "platform/Sync.h"
#include "platform/Thread.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

std::atomic<int> g_nStopSignal{0};

const char* SignalName(int nSignal)
{
    switch (nSignal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
    }
}

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The second stop: nothing more is written, the process ends by the signal
// itself, as an unprepared program would.
[[noreturn]] void EndAtOnce(int nSignal)
{
    const std::string text = std::string("\npelorun-flash: a second ") + SignalName(nSignal) +
                             ": ended at once; nothing more is reported or recorded\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    std::signal(nSignal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, nSignal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(nSignal);
    ::_exit(128 + nSignal);
}

} // namespace

struct CStopSignals::WATCH {
    int nFd = -1;
    CEvent quit;
    std::unique_ptr<CWinThread> thread;

    static UINT Run(void* pParam)
    {
        auto* self = static_cast<WATCH*>(pParam);
        const OS_HANDLE handles[2] = {self->quit.Fd(), self->nFd};
        while (WaitForFirst(handles, 2, INFINITE_WAIT) == WAIT_OBJECT_0 + 1) {
            signalfd_siginfo info{};
            if (::read(self->nFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
            const int nSignal = static_cast<int>(info.ssi_signo);
            int expected = 0;
            if (!g_nStopSignal.compare_exchange_strong(expected, nSignal)) EndAtOnce(nSignal);
        }
        return 0;
    }
};

CStopSignals::CStopSignals() : m_pWatch(std::make_unique<WATCH>())
{
    // Blocked before any other thread starts, so that every thread inherits it.
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_pWatch->nFd = ::signalfd(-1, &set, SFD_CLOEXEC);
    if (m_pWatch->nFd >= 0) m_pWatch->thread = AfxBeginThread(&WATCH::Run, m_pWatch.get());
    if (!m_pWatch->thread) {
        // No watcher: the signals keep their usual, immediate effect.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

CStopSignals::~CStopSignals()
{
    m_pWatch->quit.SetEvent();
    m_pWatch->thread.reset();  // joins
    if (m_pWatch->nFd >= 0) ::close(m_pWatch->nFd);
}

int StopSignalReceived()
{
    return g_nStopSignal.load();
}

const char* StopSignalName()
{
    return SignalName(g_nStopSignal.load());
}

const char* StopExitStatusHelp()
{
    return "  129  stopped by SIGHUP\n"
           "  130  stopped by SIGINT (Ctrl+C)\n"
           "  143  stopped by SIGTERM\n"
           "\n"
           "A signal stops each station once the block on its line is answered; the station says what\n"
           "the device is missing and is reported as interrupted. A second signal ends at once.\n";
}
