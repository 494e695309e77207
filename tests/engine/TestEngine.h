#pragma once
// The engine with a recording front end and a recording link, pumped by the
// test's own thread. Timings are shortened so that supervisor cases run in
// milliseconds; nothing here sleeps.
#include "engine/EngineTexts.h"
#include "engine/QueuedEngine.h"
#include "tests/engine/EngineTestAccess.h"
#include "tests/engine/RecordingLink.h"

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

class CTestEngine : public CQueuedEngine {
public:
    explicit CTestEngine(std::function<CString()> finder = [] { return CString("/dev/fake0"); },
                         std::shared_ptr<CFileManage> files = nullptr)
        : CQueuedEngine(std::make_unique<CRecordingLink>(), std::move(finder), std::move(files))
    {
        ENGINE_TIMING timing;
        timing.nCycleMs = 2;
        timing.nFinishPauseMs = 2;
        timing.nRemoteFramePauseMs = 0;
        Engine().SetTiming(timing);
    }

    // The steps no front end reaches.
    CFileManage& FileManager() { return CEngineTestAccess::FileManager(Engine()); }
    BOOL OpenLink(const CString& portName) { return CEngineTestAccess::OpenLink(Engine(), portName); }
    void AbortLink() { CEngineTestAccess::AbortLink(Engine()); }
    long OnSerialClosed() { return CEngineTestAccess::OnSerialClosed(Engine()); }
    BOOL IsStopSignalled() const { return CEngineTestAccess::IsStopSignalled(Engine()); }
    BOOL HasJobsLeft() const { return CEngineTestAccess::HasJobsLeft(Engine()); }
    BOOL IsShortFrame() const { return CEngineTestAccess::IsShortFrame(Engine()); }

    // The chosen jobs asked for through the start command and begun at the
    // device's ready answer: the identification is out. What that took
    // (requests, lines, progress, events) is forgotten, so a test sees only
    // the job. The images are whatever the test put there.
    void BeginJobs(bool bRemote, bool bHost)
    {
        FileManager().m_bRemoteFileReady = TRUE;
        FileManager().m_bHostFileReady = TRUE;
        OpenLink(CString("/dev/fake0"));
        Reply({REPLY_READY});
        Engine().RequestUpgrade(bRemote ? TRUE : FALSE, bHost ? TRUE : FALSE, FALSE);
        Reply({REPLY_READY});
        Link().ClearRequests();
        m_log.clear();
        m_history.clear();
        m_progress.clear();
        m_events.clear();
        m_notes.clear();
    }

    CRecordingLink& Link() { return static_cast<CRecordingLink&>(CEngineTestAccess::Link(Engine())); }
    const CRecordingLink& Link() const
    {
        return static_cast<const CRecordingLink&>(CEngineTestAccess::Link(const_cast<CUpgradeEngine&>(Engine())));
    }

    // A reply as the reader would deliver it, handled at once.
    void Reply(const BYTES& bytes)
    {
        CEngineTestAccess::OnSerialReceived(Engine(), static_cast<WPARAM>(Link().Fill(bytes)));
    }

    // Pumps, delivering the responder's replies one at a time, until done().
    bool Run(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            BYTES reply;
            if (Link().TakePending(reply)) {
                Reply(reply);
            } else {
                PumpOne(1);
            }
        }
        return true;
    }

    std::vector<std::string> m_log;       // the lines shown now
    std::vector<std::string> m_history;   // every line ever added
    std::vector<int> m_progress;
    std::vector<std::pair<ENGINE_EVENT, int>> m_events;
    std::vector<ENGINE_NOTE> m_notes;
    int m_nClears = 0;

    int CountEvents(ENGINE_EVENT event) const
    {
        int n = 0;
        for (const auto& e : m_events) n += e.first == event ? 1 : 0;
        return n;
    }
    // Jobs that ended this way (JOB_END_NONE: any way but success).
    int CountEnds(JOB_END end) const
    {
        int n = 0;
        for (const ENGINE_NOTE& note : m_notes) {
            if (note.event != ENGINE_JOB_ENDED) continue;
            n += end == JOB_END_NONE ? note.end != JOB_END_SUCCEEDED : note.end == end;
        }
        return n;
    }
    // The last note of this event (a job's end is followed by its chain's).
    ENGINE_NOTE LastNote(ENGINE_EVENT event) const
    {
        for (auto it = m_notes.rbegin(); it != m_notes.rend(); ++it) {
            if (it->event == event) return *it;
        }
        return ENGINE_NOTE{};
    }
    int CountLines(const char* text) const
    {
        int n = 0;
        for (const auto& line : m_history) n += line == text ? 1 : 0;
        return n;
    }

protected:
    void FrontAppendLog(const CString& text) override
    {
        m_log.push_back(text.ToUtf8());
        m_history.push_back(text.ToUtf8());
    }
    void FrontClearLog() override
    {
        m_log.clear();
        ++m_nClears;
    }
    void FrontSetProgress(int nPos) override { m_progress.push_back(nPos); }
    void OnEngineEvent(const ENGINE_NOTE& note) override
    {
        m_events.emplace_back(note.event, note.nJob);
        m_notes.push_back(note);
    }
};
