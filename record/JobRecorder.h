#pragma once
// The record of one front end's jobs, taken from the engine's events: a
// line for every job that began, whatever ended it, written when it ends.
// The engine's own end of a job (success, refusal, failed check, time-out,
// lost link) comes as an event; an end the engine never sees (the window
// closed, a signal) the front end gives with EndOpenJob.
//
// Threads: the front-end thread only (the engine's events come there).
#include "engine/UpgradeEngine.h"
#include "record/RecordLine.h"
#include "record/RecordWriter.h"

#include <functional>
#include <string>

// The record's name for the engine's end of a job.
const char* RecordOutcomeOf(JOB_END end);

// What every line of one front end shares.
struct RECORD_SOURCE {
    const char* pszProgram = RECORD_PROGRAM_WINDOW;
    std::string strStation;
    bool bSimulated = false;
};

class CJobRecorder {
public:
    // pWriter: where the lines go (null: nowhere); it outlives the recorder.
    // onLoss: told why, once, when the writer first loses a line.
    CJobRecorder(RECORD_SOURCE source, CRecordWriter* pWriter, std::function<void(const std::string&)> onLoss);

    void SetSimulated(bool bSimulated) { m_source.bSimulated = bSimulated; }

    // Every engine event, as it comes, with the engine's loaded files and
    // the port it uses now.
    void OnEngineEvent(const ENGINE_NOTE& note, const CFileManage& files, const CString& port);
    // Ends the job that runs, if one does, with pszOutcome (RECORD_CLOSED,
    // RECORD_INTERRUPTED); nothing otherwise.
    void EndOpenJob(const char* pszOutcome);
    // Records a job that was asked for and never began (the flasher's).
    void RecordNotBegun(int nJob, const char* pszOutcome, std::chrono::system_clock::time_point when,
                        const CString& file, const FILE_DIGEST& digest, const CString& port);

    bool IsJobOpen() const { return m_bOpen; }
    // nJob began at least once since the recorder was made.
    bool HasBegun(int nJob) const { return nJob == JOB_REMOTE ? m_bRemoteBegan : m_bHostBegan; }

private:
    using Clock = std::chrono::steady_clock;

    void Begin(int nJob, const CFileManage& files, const CString& port);
    void Write(const JOB_RECORD& record);

    RECORD_SOURCE m_source;
    CRecordWriter* m_pWriter;
    std::function<void(const std::string&)> m_onLoss;
    JOB_RECORD m_job;
    Clock::time_point m_jobStart;
    bool m_bOpen = false;
    bool m_bRemoteBegan = false;
    bool m_bHostBegan = false;
};
