#pragma once
// A front end whose thread pumps a message queue: the command line, the
// benchmarks and the tests. The port posts its notifications into the queue
// and the supervisor's calls to the front end wait in it, so a derived class
// sees every output hook and event on the pumping thread.
//
// The engine is a member declared after the queue: it ends (supervisor and
// reader) before the queue goes, and a derived class has nothing to end.
// Its output hooks run only while this thread pumps or calls the engine,
// never from the engine's end.
//
// Threads: construct, pump and destroy on one thread (the pumping thread).
#include "engine/UpgradeEngine.h"

#include <thread>

class CQueuedEngine : public CEngineFront {
public:
    CQueuedEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                  std::shared_ptr<CFileManage> files = nullptr);
    CQueuedEngine(const CQueuedEngine&) = delete;
    CQueuedEngine& operator=(const CQueuedEngine&) = delete;

    CUpgradeEngine& Engine() { return m_engine; }
    const CUpgradeEngine& Engine() const { return m_engine; }

    // Runs waiting calls, then takes one message within timeoutMs and
    // handles it. FALSE when none came or the queue is closed.
    BOOL PumpOne(int timeoutMs);
    // Pumps until done() holds or timeoutMs has passed; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

    CMessageQueue& Queue() { return m_queue; }

protected:
    ~CQueuedEngine() = default;

    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_queue; }

private:
    CMessageQueue m_queue;
    const std::thread::id m_pumpThread;
    CUpgradeEngine m_engine;
};
