#pragma once
// An engine the test's thread pumps, against a live simulated device: it
// keeps the log lines and the events, and runs until a condition holds or
// its deadline passes.
#include "engine/QueuedEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLiveEngine : public CQueuedEngine {
public:
    CLiveEngine(std::unique_ptr<CSerialLink> port, const CString& portName, int nDeadlineMs)
        : CQueuedEngine(std::move(port), [portName] { return portName; }), m_nDeadlineMs(nDeadlineMs)
    {
        // The device's own cycle: the answer to the last remote frame is not
        // awaited, and must be handled within one cycle, before the
        // supervisor starts the host job; a shorter cycle would make that a
        // race the device never runs.
        ENGINE_TIMING timing;
        timing.nCycleMs = 50;
        timing.nFinishPauseMs = 20;
        timing.nRemoteFramePauseMs = 1;
        Engine().SetTiming(timing);
    }

    bool Run(const std::function<bool()>& done) { return PumpUntil(done, m_nDeadlineMs); }
    const int m_nDeadlineMs;
    int Count(ENGINE_EVENT event) const
    {
        int n = 0;
        for (ENGINE_EVENT e : m_events) n += e == event ? 1 : 0;
        return n;
    }
    int CountLines(const char* text) const
    {
        int n = 0;
        for (const auto& line : m_lines) n += line == text ? 1 : 0;
        return n;
    }
    int CountSuccesses() const { return m_nSuccesses; }
    BOOL IsReaderRunning() const { return Engine().IsLinkUp(); }
    // Both files are loaded and the device answers; then the chosen jobs start.
    void Start(BOOL bRemote, BOOL bHost) { ASSERT_EQ(Engine().RequestUpgrade(bRemote, bHost, FALSE), START_ACCEPTED); }
    // Starts the supervisor and waits until the device answers and is idle.
    bool Connect()
    {
        Engine().StartSupervisor();
        return Run([&] { return Engine().IsHostConnected() && Engine().State() == STATE_PROBE; });
    }

    std::vector<std::string> m_lines;
    std::vector<ENGINE_EVENT> m_events;
    int m_nSuccesses = 0;
    JOB_END m_lastEnd = JOB_END_NONE;

protected:
    void FrontAppendLog(const CString& text) override { m_lines.push_back(text.ToUtf8()); }
    void FrontClearLog() override {}
    void FrontSetProgress(int) override {}
    void OnEngineEvent(const ENGINE_NOTE& note) override
    {
        m_events.push_back(note.event);
        if (note.event == ENGINE_JOB_ENDED) m_lastEnd = note.end;
        if (note.event == ENGINE_JOB_ENDED && note.end == JOB_END_SUCCEEDED) ++m_nSuccesses;
    }
};
