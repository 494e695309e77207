/*
 * Runs the procedure on a std::thread, storing its exit code before the finished flag. The
 * destructor joins unless it runs on that same thread.
 */
#include "platform/Thread.h"

#include <system_error>

CWinThread::CWinThread(AFX_THREADPROC proc, void* param)
    : m_thread([this, proc, param] {
          m_exitCode.store(proc(param));
          m_finished.store(true);
      })
{
}

CWinThread::~CWinThread()
{
    if (m_thread.joinable() && IsCurrentThread()) {
        m_thread.detach();  // a thread that drops its own object cannot join itself
        return;
    }
    Join();
}

void CWinThread::Join()
{
    if (m_thread.joinable() && !IsCurrentThread()) m_thread.join();
}

std::unique_ptr<CWinThread> AfxBeginThread(AFX_THREADPROC proc, void* param)
{
    // std::thread throws std::system_error when no thread can start; that becomes an empty
    // pointer.
    try {
        return std::make_unique<CWinThread>(proc, param);
    } catch (const std::system_error&) {
        return nullptr;
    }
}
