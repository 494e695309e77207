#pragma once
// The supervisor's waiting calls, carried onto the window's thread by a
// window message: a caller queues its function, wakes the window (wake()
// posts the message) and waits until the window's thread has run it.
// Closing refuses new calls and releases a caller still waiting, so a
// window that ends never waits for a thread that waits for it.
//
// Threads: Call from any thread; RunPending and Close on the owner's
// thread, the one that constructed the object.
#include "platform/Types.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CFrontCalls {
public:
    // wake: asks the owner's thread to run RunPending soon; FALSE when it
    // cannot (the window is gone).
    explicit CFrontCalls(std::function<bool()> wake);

    // Runs fn on the owner's thread and waits until it has run; on that
    // thread itself fn runs at once. FALSE, fn not run, once closed.
    BOOL Call(const std::function<void()>& fn);
    void RunPending();
    void Close();
    bool IsClosed() const;
    int Waiting() const;

private:
    struct PENDING {
        const std::function<void()>* fn;
        bool bDone;
    };

    std::function<bool()> m_wake;
    const std::thread::id m_owner;
    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<PENDING*> m_pending;
    bool m_bClosed = false;
};
