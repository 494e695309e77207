#pragma once
// Where a port posts its notifications, and a queue that a front end (the
// command line, the tests) pumps on its own thread. The window maps the
// same interface onto its own event loop instead.
//
// Threads: PostMessage and SendCall from any thread; GetMessage only from
// the one pumping thread; Close from the pumping thread.
#include "platform/Types.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct MSG {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    // Queues the message and returns at once; never waits for the owner.
    virtual void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class CMessageQueue : public CMessageTarget {
public:
    explicit CMessageQueue(size_t capacity = 1024);

    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Runs fn on the pumping thread and waits until it has run. FALSE, with
    // fn not run, once the queue is closed: a thread that waits here must
    // never keep the pumping thread from shutting down.
    BOOL SendCall(const std::function<void()>& fn);

    // Runs waiting calls, then takes the oldest message. FALSE when none
    // came within timeoutMs (negative: wait without limit) or the queue is closed.
    BOOL GetMessage(MSG& msg, int timeoutMs);

    // Runs the calls that wait, without taking messages.
    void RunPendingCalls();
    // Calls waiting for the pumping thread to take them.
    int WaitingCalls() const;

    // Called (on the posting thread) whenever a message or a call arrives,
    // for a pump that waits in another loop than GetMessage (a window's).
    // Set it before any other thread uses the queue.
    void SetWakeCall(std::function<void()> wake) { m_wakeCall = std::move(wake); }

    // Refuses further calls, releases every caller waiting in SendCall and
    // wakes the pump. Posted messages that are left are dropped.
    void Close();
    bool IsClosed() const;

private:
    struct PendingCall {
        const std::function<void()>* fn;
        bool taken;
        bool done;
    };

    bool RunOneCallLocked(std::unique_lock<std::mutex>& lock);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;      // the pump: a message or a call came
    std::condition_variable m_callDone;  // callers in SendCall
    // A fixed ring: posting allocates nothing unless the ring is full.
    std::vector<MSG> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    std::vector<PendingCall*> m_calls;
    bool m_closed = false;
    std::function<void()> m_wakeCall;
};
