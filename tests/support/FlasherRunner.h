#pragma once
// pelorun-flash as a separate process, as a script runs it: its exit status
// and both outputs, with standard input closed.
#include <string>
#include <sys/types.h>

struct FLASH_RUN {
    int nExit = -1;    // -1: it did not exit by itself (a signal ended it)
    int nSignal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs the flasher built beside the tests with args (a shell command line);
// its outputs go through files in workDir.
FLASH_RUN RunFlasher(const std::string& workDir, const std::string& args);

// The flasher started and left running, for a test that acts on it
// meanwhile (a signal, as an operator or a factory line sends one).
class CFlasherProcess {
public:
    CFlasherProcess(const std::string& workDir, const std::string& args);
    // Ends a process still running (SIGKILL) and reaps it.
    ~CFlasherProcess();
    CFlasherProcess(const CFlasherProcess&) = delete;
    CFlasherProcess& operator=(const CFlasherProcess&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    void Signal(int nSignal) const;
    // Standard error as far as it has been written.
    std::string ErrSoFar() const;
    // True once standard error holds text, within timeoutMs.
    bool WaitForErr(const std::string& text, int timeoutMs) const;
    // Waits for its end.
    FLASH_RUN Wait();

private:
    std::string m_strOut;
    std::string m_strErr;
    pid_t m_pid = -1;
};
