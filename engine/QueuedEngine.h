#pragma once
// A front end whose thread pumps a message queue: the command line, the
// benchmarks and the tests. The port posts its notifications into the queue
// and the supervisor's calls to the front end wait in it, so a derived class
// sees every output hook and event on the pumping thread.
//
// The engine is a member declared after the queue: it ends (supervisor and
// reader) before the queue goes, and a derived class has nothing to end.
// Its output hooks run only while this thread pumps or calls the engine,
// never from the engine's end. The engine's threads reach this front end
// through a member of its own, never through this object, whose virtual
// table a derived class's destructor changes while they still run.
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

    BOOL RunOnFrontThread(const std::function<void()>& fn) final { return m_relay.RunOnFrontThread(fn); }
    void CloseFrontThreadCalls() final { m_relay.CloseFrontThreadCalls(); }
    CMessageTarget* MessageTarget() final { return m_relay.MessageTarget(); }

private:
    // The front end the engine holds: the queue's calls itself, the output
    // hooks handed on to the owner (on the pumping thread only).
    class CRelay final : public CEngineFront {
    public:
        CRelay(CEngineFront& owner, CMessageQueue& queue) : m_owner(owner), m_queue(queue) {}
        void FrontAppendLog(const CString& text) override { m_owner.FrontAppendLog(text); }
        void FrontClearLog() override { m_owner.FrontClearLog(); }
        void FrontResetLog(const CString& text) override { m_owner.FrontResetLog(text); }
        void FrontSetProgress(int nPos) override { m_owner.FrontSetProgress(nPos); }
        void OnEngineEvent(const ENGINE_NOTE& note) override { m_owner.OnEngineEvent(note); }
        BOOL RunOnFrontThread(const std::function<void()>& fn) override;
        void CloseFrontThreadCalls() override { m_queue.Close(); }
        CMessageTarget* MessageTarget() override { return &m_queue; }

    private:
        CEngineFront& m_owner;
        CMessageQueue& m_queue;
        const std::thread::id m_pumpThread = std::this_thread::get_id();
    };

    CMessageQueue m_queue;
    CRelay m_relay{*this, m_queue};
    CUpgradeEngine m_engine;
};
