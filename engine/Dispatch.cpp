// The dispatch of replies, the lost link, and the rules both protocols share.
#include "engine/EngineClock.h"
#include "engine/EngineTexts.h"
#include "engine/UpgradeEngine.h"

#include <algorithm>

BOOL CUpgradeEngine::DispatchSerialMessage(const MSG& msg)
{
    if (msg.message == WM_SERIAL_RECEIVED) {
        OnSerialReceived(msg.wParam, msg.lParam);
        return TRUE;
    }
    if (msg.message == WM_SERIAL_CLOSED) {
        OnSerialClosed(msg.wParam, msg.lParam);
        return TRUE;
    }
    return FALSE;
}

long CUpgradeEngine::OnSerialReceived(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const int n = wParam > SERIAL_BUFFER_SIZE ? SERIAL_BUFFER_SIZE : static_cast<int>(wParam);
    // The only read of the port's reply: its bytes go to the step with it.
    const BYTE* pReply = m_serialPort.Reply();
    // Notifications still queued when the front end shuts down are dropped:
    // the reader is gone and nothing may be sent any more.
    if (!m_bEnding) {
        NoteReply(pReply, n);
        if (m_bUpgradeRemote) {
            RemoteUpgradeStep(pReply, n);
        } else if (m_bUpgradeHost) {
            HostUpgradeStep(pReply, n);
        } else {
            NoteReadyAnswer(pReply, n);
        }
    }
    // The reader fills the buffer again only from here on.
    m_serialPort.ReplyTaken();
    return 0;
}

void CUpgradeEngine::NoteReply(const BYTE* pReply, int n)
{
    m_lastReply.nState = m_nState;
    m_lastReply.nLen = n;
    m_lastReply.nExpectedLen = m_serialPort.ExpectedReplyLen();
    std::fill(std::begin(m_lastReply.abHead), std::end(m_lastReply.abHead), BYTE{0});
    std::copy_n(pReply, std::min(n, REPLY_HEAD_LEN), m_lastReply.abHead);
}

long CUpgradeEngine::OnSerialClosed(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (m_bEnding) return 0;
    m_serialPort.StopReader();
    m_nState = STATE_FIND_PORT;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    AddLogLine(TEXT_HOST_DISCONNECTED);
    Notify(ENGINE_LINK_LOST, JOB_NONE);
    return 0;
}

void CUpgradeEngine::NoteReadyAnswer(const BYTE* pReply, int n)
{
    if (n != 1 || pReply[0] != REPLY_READY) return;
    if (!m_bHostConnected) {
        AddLogLine(TEXT_HOST_CONNECTED);
        Notify(ENGINE_CONNECTED, JOB_NONE);
    }
    m_bHostConnected = TRUE;
}

// TRUE when the state is not one of the protocol's own and the reply has
// been dealt with here.
BOOL CUpgradeEngine::ApplySharedRules(const BYTE* pReply, int n)
{
    switch (m_nState) {
    case STATE_IDENTIFY:
    case STATE_READ_CHECK:
    case STATE_WRITE:
        return FALSE;
    case STATE_PROBE:
        NoteReadyAnswer(pReply, n);
        if (n == 1 && pReply[0] == REPLY_READY && m_bStartRequest) {
            m_bStartRequest = FALSE;
            BeginJob(m_bUpgradeRemote ? JOB_REMOTE : JOB_HOST, TRUE);
        }
        return TRUE;
    case STATE_JOB_DONE:
    case STATE_EXIT:
        return TRUE;
    default: {
        // A reply while no link stands (the adapter vanished mid-job): the
        // job cannot go on.
        m_nState = STATE_FIND_PORT;
        const BOOL bHadJob = m_bUpgradeRemote || m_bUpgradeHost;
        m_bUpgradeRemote = FALSE;
        m_bUpgradeHost = FALSE;
        if (bHadJob) EndJob(JOB_NONE, JOB_END_LINK_LOST);
        return TRUE;
    }
    }
}

void CUpgradeEngine::EnterProbeState()
{
    m_nState = STATE_PROBE;
}

// The failure return: the job is over, the link stays and probing resumes.
// A failure the operator's log has no line for (text null) leaves it as it is.
void CUpgradeEngine::FailJob(const char* text, JOB_END end)
{
    const int nJob = m_bUpgradeRemote ? JOB_REMOTE : JOB_HOST;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    EnterProbeState();
    if (text) AddLogLine(text);
    EndJob(nJob, end);
}

// Where a job would send its next request, the answer to the last one dealt
// with: a stop asked for ends the job here, with nothing of it on the line.
BOOL CUpgradeEngine::StopsHere(int nJob)
{
    if (!m_bStopAfterBlock) return FALSE;
    ENGINE_NOTE note;
    note.event = ENGINE_JOB_ENDED;
    note.nJob = nJob;
    note.end = JOB_END_STOPPED;
    note.nState = m_nState;
    note.dwNextWrite = m_nWritePos;
    m_bStartRequest = FALSE;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    EnterProbeState();
    Notify(note);
    return TRUE;
}

void CUpgradeEngine::EndJob(int nJob, JOB_END end)
{
    ENGINE_NOTE note;
    note.event = ENGINE_JOB_ENDED;
    note.nJob = nJob;
    note.end = end;
    note.nState = m_nState;
    Notify(note);
}

void CUpgradeEngine::SendRequest(const BYTE* pData, int nLen, int nReplyLen)
{
    // A job's request goes out only as it begins or when an answer moved it
    // on, so the watchdog counts from here. Probes go out every cycle,
    // whatever the device says: they restart nothing.
    if (m_nState != STATE_PROBE) m_llLastProgressMs = SteadyMs();
    m_serialPort.SendRequest(pData, nLen, nReplyLen);
}

// The device's id 0x0407, low byte first, at byte 0 or at byte 1: a late
// answer byte to the previous request may still lead the reply.
BOOL CUpgradeEngine::IsIdentifyReply(const BYTE* pReply)
{
    const BYTE* b = pReply;
    constexpr BYTE lo = DEVICE_ID & 0xFF;
    constexpr BYTE hi = DEVICE_ID >> 8;
    return (b[0] == lo && b[1] == hi) || (b[1] == lo && b[2] == hi);
}

CUpgradeEngine::READ_CHECK CUpgradeEngine::CheckReadReply(const BYTE* pReply)
{
    const BYTE* b = pReply;
    if (b[0] == 0x04 && b[1] == 0x04 && b[2] == 0x00) return READ_CHECK_SHORT;
    // Byte 1 is the high byte here.
    if (b[1] * 256 + b[2] >= 0x3000) return READ_CHECK_LONG;
    return READ_CHECK_FAILED;
}
