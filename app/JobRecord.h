#pragma once
// The window's record: a line for every job that began, whatever ended it,
// in the day's file of WindowRecordDir() (record/RecordFile.h), in the
// shape that docs/record.md gives. A line that cannot be written is told
// once on standard error, and the upgrade goes on.
//
// Threads: the window's thread only.
#include "record/JobRecorder.h"

class CWindowJobRecord {
public:
    CWindowJobRecord();

    // The window upgrades the simulated device (--simulate).
    void SetSimulated(bool bSimulated) { m_recorder.SetSimulated(bSimulated); }
    void OnEngineEvent(const ENGINE_NOTE& note, const CFileManage& files, const CString& port)
    {
        m_recorder.OnEngineEvent(note, files, port);
    }
    // The window closes: a job that runs ends here.
    void OnClosing() { m_recorder.EndOpenJob(RECORD_CLOSED); }

private:
    CRecordWriter m_writer;
    CJobRecorder m_recorder;
};
