#include "flasher/FlashSession.h"

#include "engine/EngineTexts.h"
#include "flasher/FailureAdvice.h"
#include "flasher/StopSignal.h"
#include "flasher/FlashTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int PUMP_SLICE_MS = 20;

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

} // namespace

CFlashSession::CFlashSession(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                             std::shared_ptr<CFileManage> files, const FLASH_OPTIONS& options, CFlashOutput& output,
                             FLASH_REPORT& report, CJobRecorder& recorder)
    : CQueuedEngine(std::move(port), std::move(portFinder), std::move(files)),
      m_options(options),
      m_output(output),
      m_report(report),
      m_recorder(recorder)
{
    ENGINE_TIMING timing = Engine().Timing();
    // Never 0, which would turn the watchdog off.
    timing.nJobTimeoutMs = std::max(1, static_cast<int>(std::ceil(options.dTimeoutS * 1000)));
    timing.nMaxResends = options.nMaxResends;
    Engine().SetTiming(timing);
}

double CFlashSession::SecondsSince(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void CFlashSession::Run()
{
    m_start = Clock::now();
    m_searchStart = m_start;
    Engine().StartSupervisor();
    while (m_phase != PHASE_DONE) {
        PumpOne(PUMP_SLICE_MS);
        if (m_nStopSignal == 0 && StopSignalReceived() != 0) BeginStop(StopSignalReceived());
        if (m_phase == PHASE_CONNECTING) {
            WatchConnecting();
        } else if (m_phase == PHASE_FINISHING && SecondsSince(m_finishSent) * 1000 >= Engine().Timing().nFinishPauseMs) {
            // The device has had the finish pause to take the command.
            End("success", FLASH_EXIT_OK, "");
        }
    }
    Engine().EndSupervisor();
    // A job the engine never ended: the run ended while it ran.
    m_recorder.EndOpenJob(RECORD_INTERRUPTED);
    m_output.Finish();
    m_report.strPort = PortText(false);
    m_report.dDurationS = SecondsSince(m_start);
}

void CFlashSession::WatchConnecting()
{
    if (Engine().IsHostConnected() && Engine().State() == STATE_PROBE) {
        RequestStart();
        return;
    }
    if (SecondsSince(m_searchStart) < m_options.dWaitS) return;
    const std::string wait = Seconds(m_options.dWaitS);
    if (!m_bPortOpened && (m_named || !FoundPort().empty())) {
        EndUnopened(wait);
    } else if (FoundPort().empty()) {
        End("no-device", FLASH_EXIT_FAILED,
            "no USB-to-serial adapter was found within " + wait + "; plug it in, or name the device with --port");
    } else {
        End("no-device", FLASH_EXIT_FAILED,
            "no answer from the device on " + FoundPort() + " within " + wait +
                "; check the cable, and that the device is powered and waiting for an upgrade");
    }
}

// The line never opened within --wait: why, in the words of the system it
// runs on. A named line's reason is the one its search found last.
void CFlashSession::EndUnopened(const std::string& wait)
{
    const std::string port = m_named ? m_named->Path() : FoundPort();
    const std::string head = "could not open " + port + " within " + wait;
    const PORT_ACCESS_CHECK check = m_named ? m_named->LastCheck() : CheckPortAccess(port);
    if (check.access != PORT_ACCESS_OK) {
        End("no-device", FLASH_EXIT_FAILED, head + ": " + PortAccessReason(check));
        return;
    }
    const std::string reason = Engine().LinkOpenFailure();
    End("no-device", FLASH_EXIT_FAILED,
        head + (reason.empty() ? "" : " (" + reason + ")") + "; check that no other program holds it");
}

bool CFlashSession::JobSucceeded(int nJob) const
{
    return std::string(m_report.Job(nJob).pszOutcome) == "succeeded";
}

// The start command with the boxes of the chosen files ticked; the files are
// loaded, the device connected and idle. After a lost line a job that
// succeeded is not written again; with none left, only the finish command
// is still owed to the device.
void CFlashSession::RequestStart()
{
    m_phase = PHASE_RUNNING;
    const bool bRemote = m_report.remote.bRequested && !JobSucceeded(JOB_REMOTE);
    const bool bHost = m_report.host.bRequested && !JobSucceeded(JOB_HOST);
    if (!bRemote && !bHost) {
        if (!Engine().RequestFinish()) m_phase = PHASE_CONNECTING;  // the line went again: wait for it
        return;
    }
    FrontClearLog();
    if (Engine().RequestUpgrade(bRemote, bHost, FALSE) != START_ACCEPTED) m_phase = PHASE_CONNECTING;
}

// The operator's stop: every station stops at its next safe point. A job
// on the line stops once the device has answered its request (or the
// time-out ends it); after the finish command the device restarts as it
// should, and the run ends as it was going to.
void CFlashSession::BeginStop(int nSignal)
{
    m_nStopSignal = nSignal;
    if (m_phase == PHASE_CONNECTING) return EndStopped(nullptr);
    if (m_phase != PHASE_RUNNING) return;
    if (Engine().RequestStopAfterBlock()) {
        if (m_phase == PHASE_DONE) return;  // a start not yet begun was taken back
        m_output.Notice(std::string("stopping once the device has answered the request on the line (within ") +
                        Seconds(m_options.dTimeoutS) + "); a second " + StopSignalName() + " ends at once");
        return;
    }
    // With every job done the finish command is on its way.
    const bool bRemoteLeft = m_report.remote.bRequested && !JobSucceeded(JOB_REMOTE);
    const bool bHostLeft = m_report.host.bRequested && !JobSucceeded(JOB_HOST);
    if (bRemoteLeft || bHostLeft) EndStopped(nullptr);
}

// pNote: the stopped job's end (null: no job was on the line).
void CFlashSession::EndStopped(const ENGINE_NOTE* pNote)
{
    STOP_POINT stop;
    stop.strSignal = StopSignalName();
    stop.bRemoteAsked = m_report.remote.bRequested;
    stop.bHostAsked = m_report.host.bRequested;
    stop.bRemoteDone = JobSucceeded(JOB_REMOTE);
    stop.bHostDone = JobSucceeded(JOB_HOST);
    if (pNote && pNote->nState == STATE_WRITE) {
        stop.nCutJob = pNote->nJob;
        stop.dwNextWrite = pNote->dwNextWrite;
    }
    End("interrupted", FLASH_EXIT_STOPPED + m_nStopSignal, StopAdvice(stop));
}

// No job runs, or the running one is still at its identification or read
// check: the device holds nothing of this run that a lost line could leave
// half-written.
bool CFlashSession::NothingHalfWritten() const
{
    return m_nRunningJob == JOB_NONE || !m_bJobWroteBlock;
}

// The line went while nothing was half-written, so the device is searched
// for again, and the jobs not yet done are asked for again. --wait starts
// afresh only when a job has succeeded since the last search, so a line that
// keeps dropping still ends the run.
void CFlashSession::SearchAgain()
{
    m_phase = PHASE_CONNECTING;
    m_bPortOpened = false;
    m_nRunningJob = JOB_NONE;
    const int nSucceeded = (JobSucceeded(JOB_REMOTE) ? 1 : 0) + (JobSucceeded(JOB_HOST) ? 1 : 0);
    if (nSucceeded > m_nSucceededAtSearch) {
        m_nSucceededAtSearch = nSucceeded;
        m_searchStart = Clock::now();
    }
}

void CFlashSession::End(const char* pszResult, int nExitStatus, const std::string& advice)
{
    if (m_phase == PHASE_DONE) return;
    m_phase = PHASE_DONE;
    m_report.pszResult = pszResult;
    m_report.nExitStatus = nExitStatus;
    if (m_nRunningJob != JOB_NONE) {
        FLASH_JOB_REPORT& job = m_report.Job(m_nRunningJob);
        if (std::string(job.pszOutcome) == "not-run") job.pszOutcome = "interrupted";
        job.dDurationS = SecondsSince(m_jobStart);
    }
    if (nExitStatus == FLASH_EXIT_OK) return;
    m_report.strError = advice;
    m_output.Failure(m_report.strFailureLine, advice);
}

std::string CFlashSession::FoundPort() const
{
    return Engine().PortInUse().ToUtf8();
}

// The port found, else the one named even while it is not there; bWords:
// words for a line with neither.
std::string CFlashSession::PortText(bool bWords) const
{
    const std::string port = FoundPort();
    if (!port.empty()) return port;
    if (m_named) return m_named->Path();
    return bWords ? std::string("the adapter's port") : std::string();
}

FLASH_JOB_REPORT* CFlashSession::JobReport(int nJob)
{
    if (nJob != JOB_NONE) return &m_report.Job(nJob);
    return m_nRunningJob != JOB_NONE ? &m_report.Job(m_nRunningJob) : nullptr;
}

void CFlashSession::FrontAppendLog(const CString& text)
{
    m_strLastLine = text.ToUtf8();
    m_output.LogLine(m_strLastLine);
}

void CFlashSession::FrontClearLog()
{
    m_output.LogCleared();
}

void CFlashSession::FrontSetProgress(int nPos)
{
    m_output.Progress(nPos);
}

// The engine has no line for these failures; the flasher's log gets its own
// (the engine's events come on this thread).
void CFlashSession::LogFailureLine(const char* pszLine)
{
    FrontAppendLog(pszLine);
    m_report.strFailureLine = pszLine;
}

void CFlashSession::OnEngineEvent(const ENGINE_NOTE& note)
{
    OnFlashEvent(note);
    // After the flasher's own handling, which may log the failure's line.
    m_recorder.OnEngineEvent(note, Engine().Files(), Engine().PortInUse());
}

void CFlashSession::OnFlashEvent(const ENGINE_NOTE& note)
{
    FLASH_JOB_REPORT* job = JobReport(note.nJob);
    switch (note.event) {
    case ENGINE_PORT_OPENED:
        m_bPortOpened = true;
        return;
    case ENGINE_JOB_STARTED:
        m_nRunningJob = note.nJob;
        m_bJobWroteBlock = false;
        m_jobStart = Clock::now();
        m_output.JobStarted(job->pszName);
        return;
    case ENGINE_BLOCK_SENT:
        m_bJobWroteBlock = true;
        if (job) ++job->nBlocksSent;
        return;
    case ENGINE_BLOCK_RESENT:
        m_bJobWroteBlock = true;
        if (job) {
            ++job->nBlocksSent;
            ++job->nBlocksResent;
        }
        return;
    case ENGINE_JOB_ENDED:
        OnJobEnded(note);
        return;
    case ENGINE_LINK_LOST:
        OnLinkLost();
        return;
    case ENGINE_ADAPTER_LOST:
        OnAdapterLost();
        return;
    case ENGINE_FINISH_SENT:
        if (m_phase == PHASE_RUNNING) {
            m_phase = PHASE_FINISHING;
            m_finishSent = Clock::now();
        }
        return;
    case ENGINE_CONNECTED:
    case ENGINE_CHAIN_ENDED:   // the run ends on the finish command or the job's own end
        return;
    }
}

void CFlashSession::OnJobEnded(const ENGINE_NOTE& note)
{
    FLASH_JOB_REPORT* job = JobReport(note.nJob);
    switch (note.end) {
    case JOB_END_SUCCEEDED:
        if (job) {
            job->pszOutcome = "succeeded";
            job->dDurationS = SecondsSince(m_jobStart);
        }
        m_nRunningJob = JOB_NONE;
        return;
    case JOB_END_TIMED_OUT: {
        LogFailureLine(FLASH_TEXT_TIMED_OUT);
        const char* pszJob = note.nJob == JOB_NONE ? "start" : note.nJob == JOB_REMOTE ? "remote data" : "host firmware";
        const std::string waited = Seconds(m_options.dTimeoutS);
        End("timeout", FLASH_EXIT_FAILED,
            IsNoiseReply(Engine().LastReply())
                ? NoiseAdvice(Engine().LastReply(), PortText(), waited, pszJob)
                : SilenceAdvice(note.nState, note.nPartialReplyLen, note.nExpectedReplyLen, PortText(), waited,
                                pszJob, Engine().StaleBytesDropped() > 0));
        return;
    }
    case JOB_END_STOPPED:
        EndStopped(&note);
        return;
    case JOB_END_BLOCK_REFUSED_TOO_OFTEN:
        if (job) job->pszOutcome = "failed";
        // The engine's log has no line for it: the last was the job's start.
        LogFailureLine(FLASH_TEXT_REFUSED_TOO_OFTEN);
        End("failed", FLASH_EXIT_FAILED, ResendAdvice(m_options.nMaxResends));
        return;
    default:
        if (job) job->pszOutcome = "failed";
        m_report.strFailureLine = m_strLastLine;
        End("failed", FLASH_EXIT_FAILED, JobFailureAdvice(Engine().LastReply(), job ? job->pszName : "running"));
        return;
    }
}

void CFlashSession::OnLinkLost()
{
    // Before any job began nothing was written: the supervisor searches
    // again, the start is asked for again once the device answers, and
    // --wait decides when to give up.
    if (m_phase == PHASE_CONNECTING) return;
    if (m_phase == PHASE_FINISHING) {
        // Every job succeeded and the finish went out: the device restarts
        // now, and a line that drops with it is its expected end.
        End("success", FLASH_EXIT_OK, "");
        return;
    }
    if (m_phase == PHASE_RUNNING && NothingHalfWritten()) {
        if (m_nStopSignal != 0) return EndStopped(nullptr);
        SearchAgain();
        return;
    }
    m_report.strFailureLine = m_strLastLine;
    End("link-lost", FLASH_EXIT_FAILED,
        "the line to the device on " + PortText() + " was lost; check the cable, then run the upgrade again");
}

void CFlashSession::OnAdapterLost()
{
    if (m_phase != PHASE_RUNNING) return;
    if (NothingHalfWritten()) {
        if (m_nStopSignal != 0) return EndStopped(nullptr);
        SearchAgain();
        return;
    }
    // The supervisor lost the adapter: the job cannot resume. The window
    // shows the same line for a job cut off so.
    LogFailureLine(TEXT_HOST_DISCONNECTED);
    End("link-lost", FLASH_EXIT_FAILED,
        "the adapter disappeared from " + PortText() + " during the upgrade; plug it in and run the upgrade again");
}
