// The console's control events stand for the signals: Ctrl+C and
// Ctrl+Break for SIGINT, the console closing (or the session ending) for
// SIGHUP. The system runs the handler on a thread of its own.
#include "flasher/StopSignal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

namespace {

std::atomic<int> g_nStopSignal{0};
std::atomic<const char*> g_pszStopName{""};

BOOL WINAPI OnConsoleControl(DWORD dwType)
{
    const bool bKey = dwType == CTRL_C_EVENT || dwType == CTRL_BREAK_EVENT;
    int expected = 0;
    // A second: the system's own handler ends the process at once.
    if (!g_nStopSignal.compare_exchange_strong(expected, bKey ? STOP_INTERRUPT : STOP_HANGUP)) return FALSE;
    g_pszStopName = dwType == CTRL_C_EVENT ? "Ctrl+C" : dwType == CTRL_BREAK_EVENT ? "Ctrl+Break" : "the console closing";
    if (bKey) return TRUE;
    // The system ends the process as soon as this returns: waiting here lets
    // the stations stop first, within the time the system allows.
    for (;;) ::Sleep(INFINITE);
}

} // namespace

struct CStopSignals::WATCH {};

CStopSignals::CStopSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CStopSignals::~CStopSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

int StopSignalReceived()
{
    return g_nStopSignal.load();
}

const char* StopSignalName()
{
    return g_pszStopName.load();
}

const char* StopExitStatusHelp()
{
    return "  129  stopped by the console closing\n"
           "  130  stopped by Ctrl+C or Ctrl+Break\n"
           "\n"
           "Ctrl+C stops each station once the block on its line is answered; the station says what\n"
           "the device is missing and is reported as interrupted. Pressing it again ends at once.\n";
}
