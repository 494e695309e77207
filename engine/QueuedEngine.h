#pragma once
// A front end whose thread pumps a message queue: the command line and the
// tests. The port posts its notifications into the queue and the
// supervisor's calls to the front end wait in it, so a derived class sees
// every hook and event on the pumping thread.
//
// Threads: construct, pump and destroy on one thread (the pumping thread).
// A derived class still calls EndSupervisor() first in its own destructor.
#include "engine/UpgradeEngine.h"

#include <thread>

class CQueuedEngine : public CUpgradeEngine {
public:
    CQueuedEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                  std::shared_ptr<CFileManage> files = nullptr);
    ~CQueuedEngine() override;

    // Runs waiting calls, then takes one message within timeoutMs and
    // handles it. FALSE when none came or the queue is closed.
    BOOL PumpOne(int timeoutMs);
    // Pumps until done() holds or timeoutMs has passed; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

    CMessageQueue& Queue() { return m_queue; }

protected:
    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_queue; }

private:
    CMessageQueue m_queue;
    const std::thread::id m_pumpThread;
};
