#pragma once
// The operator's stop: Ctrl+C, a kill, a terminal that closes. The first
// asks every station to stop at its next safe point (no new block goes
// out; the one on the line is answered or times out); a second ends the
// process at once.
//
// Threads: one CStopSignals, made by the main thread before any other
// thread starts, lives as long as the run; StopSignalReceived may be
// asked from any thread.
#include <memory>

// The stops by their POSIX numbers; the exit status of a run they stop
// is 128 + the number.
constexpr int STOP_HANGUP = 1;      // SIGHUP; the console closing on Windows
constexpr int STOP_INTERRUPT = 2;   // SIGINT; Ctrl+C or Ctrl+Break on Windows
constexpr int STOP_TERMINATE = 15;  // SIGTERM

class CStopSignals {
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    struct WATCH;
    std::unique_ptr<WATCH> m_pWatch;
};

// 0 until the first stop; then its number (STOP_*).
int StopSignalReceived();
// The first stop as the operator knows it on this system ("SIGINT",
// "Ctrl+C"); empty before it came.
const char* StopSignalName();
// The exit statuses of a stopped run, for --help, in this system's words:
// lines of "  NNN  meaning".
const char* StopExitStatusHelp();
