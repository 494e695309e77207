/*
 * Runs the flasher through /bin/sh, either to its end with std::system or by fork and exec for a
 * test that acts on it meanwhile. Both forms share one command line that sends its outputs to
 * out.txt and err.txt in the work folder, which are read back once it ends. NoteStatus turns the
 * wait status into FLASH_RUN, and CFlasherProcess holds the pid until Wait or its destructor reaps
 * it.
 */
#include "tests/support/FlasherRunner.h"

#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ShellLine(const std::string& workDir, const std::string& args)
{
    return std::string(PELORUN_FLASH_PATH) + " " + args + " >" + workDir + "/out.txt 2>" + workDir +
           "/err.txt </dev/null";
}

void NoteStatus(int status, FLASH_RUN& run)
{
    // An exit with code 3 gives nExit 3 and nSignal 0; a process ended by SIGKILL gives nExit -1
    // and nSignal 9.
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.nSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

} // namespace

FLASH_RUN RunFlasher(const std::string& workDir, const std::string& args)
{
    const int status = std::system(ShellLine(workDir, args).c_str());
    FLASH_RUN run;
    NoteStatus(status, run);
    run.out = ReadWholeFile(workDir + "/out.txt");
    run.err = ReadWholeFile(workDir + "/err.txt");
    return run;
}

CFlasherProcess::CFlasherProcess(const std::string& workDir, const std::string& args)
    : m_strOut(workDir + "/out.txt"), m_strErr(workDir + "/err.txt")
{
    // exec makes the shell become the flasher, so m_pid and every signal sent to it reach the
    // flasher itself rather than sh.
    const std::string line = "exec " + ShellLine(workDir, args);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

CFlasherProcess::~CFlasherProcess()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

void CFlasherProcess::Signal(int nSignal) const
{
    if (m_pid > 0) ::kill(m_pid, nSignal);
}

std::string CFlasherProcess::ErrSoFar() const
{
    return ReadWholeFile(m_strErr);
}

bool CFlasherProcess::WaitForErr(const std::string& text, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ErrSoFar().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // A file has no event to wait on; it is looked at again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

FLASH_RUN CFlasherProcess::Wait()
{
    FLASH_RUN run;
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) NoteStatus(status, run);
    // Cleared so that the destructor neither kills nor waits again.
    m_pid = -1;
    run.out = ReadWholeFile(m_strOut);
    run.err = ReadWholeFile(m_strErr);
    return run;
}
