// The job watchdog: a job, or an accepted start, that the device does not
// move on for the job time-out ends, so that a silent device, or one that
// babbles without answering, cannot keep a front end waiting for ever. Off
// unless the timing sets a time-out.
#include "engine/EngineClock.h"
#include "engine/UpgradeEngine.h"

BOOL CUpgradeEngine::IsWaitingForReply() const
{
    if (m_timing.nJobTimeoutMs <= 0) return FALSE;
    switch (m_nState) {
    case STATE_IDENTIFY:
    case STATE_READ_CHECK:
    case STATE_WRITE:
        return TRUE;
    case STATE_PROBE:
        return m_bStartRequest;
    default:
        return FALSE;
    }
}

// Supervisor, every cycle: the cheap look; the decision is the front end's
// thread's, where the replies are handled.
void CUpgradeEngine::WatchJob()
{
    if (!IsWaitingForReply() || SteadyMs() - m_llLastProgressMs < m_timing.nJobTimeoutMs) return;
    m_front.RunOnFrontThread([this] { EndSilentJob(); });
}

void CUpgradeEngine::EndSilentJob()
{
    // A reply may have come while the supervisor asked.
    if (!IsWaitingForReply() || SteadyMs() - m_llLastProgressMs < m_timing.nJobTimeoutMs) return;
    ENGINE_NOTE note;
    note.event = ENGINE_JOB_ENDED;
    note.end = JOB_END_TIMED_OUT;
    note.nState = m_nState;
    note.nJob = note.nState == STATE_PROBE ? JOB_NONE : m_bUpgradeRemote ? JOB_REMOTE : JOB_HOST;
    note.nPartialReplyLen = m_serialPort.PartialReplyLen();
    note.nExpectedReplyLen = m_serialPort.ExpectedReplyLen();
    m_bStartRequest = FALSE;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    EnterProbeState();
    Notify(note);
}
