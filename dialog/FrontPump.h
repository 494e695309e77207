#pragma once
// Carries the port's notifications and the supervisor's waiting calls onto
// a window's thread. Both go into locked queues; the first arrival after a
// pump asks the window to pump once (wake), so a burst of replies costs one
// wake-up, and nested loops (a modal box, the file dialog) keep serving them.
//
// Threads: PostMessage and Call from any thread; Pump, Close* and the
// constructor/destructor on the owner's thread (the one that constructs it).
#include "platform/MessageQueue.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>
#include <thread>

class CFrontPump final : public CMessageTarget {
public:
    // wake: from any thread, asks the owner's thread to call Pump soon; it
    // must not wait for that thread. dispatch: handles one notification.
    CFrontPump(std::function<void()> wake, std::function<void(const MSG&)> dispatch);
    ~CFrontPump() override;
    CFrontPump(const CFrontPump&) = delete;
    CFrontPump& operator=(const CFrontPump&) = delete;

    // Queues a notification and returns at once.
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Runs fn on the owner's thread and waits until it has run; on that
    // thread itself fn runs at once. FALSE, fn not run, once CloseCalls has
    // run: a caller still waiting then is released the same way.
    BOOL Call(const std::function<void()>& fn);
    void CloseCalls();
    // Drops the queued notifications and refuses later ones: the window
    // that would handle them has ended.
    void CloseMessages();

    // Calls waiting for the owner's thread to take them.
    int WaitingCalls() const;

    // Serves waiting calls, then the queued notifications.
    void Pump();

private:
    void WakeOnce();

    std::function<void()> m_wake;
    std::function<void(const MSG&)> m_dispatch;
    const std::thread::id m_owner;
    // Set from the first arrival until the next pump begins.
    std::atomic<bool> m_bWakePending{false};
    // Two queues, so that calls and notifications close separately: the
    // supervisor is released before the window ends, notifications after.
    CMessageQueue m_messages;
    CMessageQueue m_calls;
};
