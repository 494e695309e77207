#pragma once
// Worker threads in the manner of a procedure plus one argument. The caller
// keeps the thread object; it is the thread's owner and joins it. The
// destructor joins too, so a forgotten join costs a wait, never a crash.
#include "platform/Types.h"

#include <atomic>
#include <memory>
#include <thread>

using AFX_THREADPROC = UINT (*)(void* param);

class CWinThread {
public:
    CWinThread(AFX_THREADPROC proc, void* param);
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Waits for the procedure to return. Must not be called by the thread itself.
    void Join();
    bool IsFinished() const { return m_finished.load(); }
    UINT ExitCode() const { return m_exitCode.load(); }
    bool IsCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    std::atomic<bool> m_finished{false};
    std::atomic<UINT> m_exitCode{0};
    std::thread m_thread;
};

// Starts the procedure at once on a new thread; empty when it cannot start.
std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, void* param);
