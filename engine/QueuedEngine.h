#pragma once
// A front end whose thread pumps a message queue: the command line and the
// tests. The port posts its notifications into the queue, the supervisor's
// log calls wait in it, and engine events that happen on the supervisor are
// carried over, so a derived class sees everything on the pumping thread.
//
// Threads: construct, pump and destroy on one thread (the pumping thread);
// the Front* hooks and OnFrontEvent run there. A derived class still calls
// EndSupervisor() first in its own destructor.
#include "engine/UpgradeEngine.h"

#include <thread>

// Carries an engine event over from the supervisor: wParam event, lParam job.
constexpr UINT WM_ENGINE_EVENT = WM_USER + 20;

// The last reply handed to the engine, kept so that a front end can tell a
// person what the device said when a job fails on it.
constexpr int REPLY_HEAD_LEN = 8;
struct REPLY_SEEN {
    BYTE nState = STATE_FIND_PORT;   // the upgrade state the reply arrived in
    int nLen = 0;                    // bytes in the reply
    int nExpectedLen = 0;            // bytes announced for it
    BYTE abHead[REPLY_HEAD_LEN] = {};
};

class CQueuedEngine : public CUpgradeEngine {
public:
    CQueuedEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder);
    ~CQueuedEngine() override;

    // Runs waiting calls, then takes one message within timeoutMs and
    // handles it. FALSE when none came or the queue is closed.
    BOOL PumpOne(int timeoutMs);
    // Pumps until done() holds or timeoutMs has passed; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

    CMessageQueue& Queue() { return m_queue; }
    // Replies handed to the engine so far: a front end's watchdog counts them.
    unsigned long RepliesHandled() const { return m_nReplies; }
    const REPLY_SEEN& LastReply() const { return m_lastReply; }

protected:
    // Engine events, always on the pumping thread. Default: nothing.
    virtual void OnFrontEvent(ENGINE_EVENT event, int nJob) { (void)event; (void)nJob; }

    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_queue; }
    void OnEngineEvent(ENGINE_EVENT event, int nJob) override;

private:
    CMessageQueue m_queue;
    const std::thread::id m_pumpThread;
    unsigned long m_nReplies = 0;  // pumping thread only
    REPLY_SEEN m_lastReply;        // pumping thread only

    void NoteReply(WPARAM wParam);
};
