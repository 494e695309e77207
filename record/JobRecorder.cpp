#include "record/JobRecorder.h"

namespace {

const char* JobName(int nJob)
{
    return nJob == JOB_REMOTE ? "remote" : "host";
}

} // namespace

const char* RecordOutcomeOf(JOB_END end)
{
    switch (end) {
    case JOB_END_SUCCEEDED: return RECORD_SUCCEEDED;
    case JOB_END_IDENTIFY_REFUSED: return "identify-refused";
    case JOB_END_READ_CHECK_FAILED: return "read-check-failed";
    case JOB_END_FILE_REFUSED: return "file-refused";
    case JOB_END_BLOCK_REFUSED_TOO_OFTEN: return "block-refused-too-often";
    case JOB_END_FRAME_REFUSED: return "frame-refused";
    case JOB_END_LINK_LOST: return RECORD_LINK_LOST;
    case JOB_END_TIMED_OUT: return RECORD_TIMED_OUT;
    case JOB_END_STOPPED: return RECORD_INTERRUPTED;
    case JOB_END_ABORTED:
    case JOB_END_NONE: break;
    }
    return "aborted";
}

CJobRecorder::CJobRecorder(RECORD_SOURCE source, CRecordWriter* pWriter, std::function<void(const std::string&)> onLoss)
    : m_source(std::move(source)), m_pWriter(pWriter), m_onLoss(std::move(onLoss))
{
}

void CJobRecorder::OnEngineEvent(const ENGINE_NOTE& note, const CFileManage& files, const CString& port)
{
    switch (note.event) {
    case ENGINE_JOB_STARTED:
        Begin(note.nJob, files, port);
        return;
    case ENGINE_BLOCK_SENT:
        if (m_bOpen) ++m_job.nBlocksSent;
        return;
    case ENGINE_BLOCK_RESENT:
        if (m_bOpen) {
            ++m_job.nBlocksSent;
            ++m_job.nBlocksResent;
        }
        return;
    case ENGINE_JOB_ENDED:
        // JOB_NONE ends whatever ran (a reply with no link, a silent start).
        EndOpenJob(RecordOutcomeOf(note.end));
        return;
    case ENGINE_LINK_LOST:
    case ENGINE_ADAPTER_LOST:
        // The engine ends no job for these: the job is cut off here.
        EndOpenJob(RECORD_LINK_LOST);
        return;
    default:
        return;
    }
}

// The file and its digest are the loader's: the engine refuses a load
// while a job holds the images, so they are the bytes this job writes.
void CJobRecorder::Begin(int nJob, const CFileManage& files, const CString& port)
{
    // The engine ends a job before it begins the next; one it did not end
    // is on record all the same.
    if (m_bOpen) EndOpenJob("aborted");
    const LOADED_FILE& loaded = nJob == JOB_REMOTE ? files.m_remoteLoaded : files.m_hostLoaded;
    m_job = JOB_RECORD{};
    m_job.pszProgram = m_source.pszProgram;
    m_job.pszJob = JobName(nJob);
    m_job.bSimulated = m_source.bSimulated;
    m_job.started = std::chrono::system_clock::now();
    m_job.strFile = loaded.strPath;
    m_job.digest = loaded.digest;
    m_job.strPort = port;
    m_job.strStation = m_source.strStation;
    m_jobStart = Clock::now();
    m_bOpen = true;
    (nJob == JOB_REMOTE ? m_bRemoteBegan : m_bHostBegan) = true;
}

void CJobRecorder::EndOpenJob(const char* pszOutcome)
{
    if (!m_bOpen) return;
    m_bOpen = false;
    m_job.pszOutcome = pszOutcome;
    m_job.dDurationS = std::chrono::duration<double>(Clock::now() - m_jobStart).count();
    Write(m_job);
}

void CJobRecorder::RecordNotBegun(int nJob, const char* pszOutcome, std::chrono::system_clock::time_point when,
                                  const CString& file, const FILE_DIGEST& digest, const CString& port)
{
    JOB_RECORD record;
    record.pszProgram = m_source.pszProgram;
    record.pszJob = JobName(nJob);
    record.pszOutcome = pszOutcome;
    record.bBegan = false;
    record.bSimulated = m_source.bSimulated;
    record.started = when;
    record.strFile = file;
    record.digest = digest;
    record.strPort = port;
    record.strStation = m_source.strStation;
    Write(record);
}

void CJobRecorder::Write(const JOB_RECORD& record)
{
    if (!m_pWriter) return;
    std::string firstLoss;
    if (!m_pWriter->Append(record.started, RecordLine(record), firstLoss) && !firstLoss.empty() && m_onLoss) {
        m_onLoss(firstLoss);
    }
}
