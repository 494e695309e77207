#pragma once
// Carries the port's notifications and the supervisor's waiting calls onto
// the window's thread. Both go into locked queues and wake one event that
// the window's event loop watches, so a reply costs no toolkit event and no
// allocation, and nested loops (a modal box, the file dialog) keep serving
// them.
//
// Threads: PostMessage and Call from any thread; Pump, Close* and the
// constructor/destructor on the owner's thread (the window's).
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

class CWindowPump final : public CMessageTarget {
public:
    using DISPATCH = std::function<void(const MSG&)>;

    // owner: the object whose thread serves the queues.
    CWindowPump(QObject* owner, DISPATCH dispatch);
    ~CWindowPump() override;
    CWindowPump(const CWindowPump&) = delete;
    CWindowPump& operator=(const CWindowPump&) = delete;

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
    bool OnOwnerThread() const;

    QObject* m_pOwner;
    DISPATCH m_dispatch;
    CEvent m_wake;
    // Two queues, so that calls and notifications close separately: the
    // supervisor is released before the window ends, notifications after.
    CMessageQueue m_messages;
    CMessageQueue m_calls;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
