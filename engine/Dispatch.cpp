// The dispatch of replies, the lost link, and the rules both protocols share.
#include "engine/EngineTexts.h"
#include "engine/UpgradeEngine.h"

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
    // Notifications still queued when the front end shuts down are dropped:
    // the reader is gone and nothing may be sent any more.
    if (!m_bEnding) {
        if (m_bUpgradeRemote) {
            RemoteUpgradeStep(n);
        } else if (m_bUpgradeHost) {
            HostUpgradeStep(n);
        } else {
            NoteReadyAnswer(n);
        }
    }
    // Done with m_rxBuf: the reader may fill it again. Probes do not wait for
    // the front end, so without this an answer could land while the last
    // one is still being read.
    m_serialPort.ReplyTaken();
    return 0;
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
    OnEngineEvent(ENGINE_LINK_LOST, JOB_NONE);
    return 0;
}

void CUpgradeEngine::NoteReadyAnswer(int n)
{
    if (n != 1 || m_serialPort.m_rxBuf[0] != REPLY_READY) return;
    if (!m_bHostConnected) {
        AddLogLine(TEXT_HOST_CONNECTED);
        OnEngineEvent(ENGINE_CONNECTED, JOB_NONE);
    }
    m_bHostConnected = TRUE;
}

// TRUE when the state is not one of the protocol's own and the reply has
// been dealt with here.
BOOL CUpgradeEngine::ApplySharedRules(int n)
{
    switch (m_nState) {
    case STATE_IDENTIFY:
    case STATE_READ_CHECK:
    case STATE_WRITE:
        return FALSE;
    case STATE_PROBE:
        NoteReadyAnswer(n);
        if (n == 1 && m_serialPort.m_rxBuf[0] == REPLY_READY && m_bStartRequest) {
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
        if (bHadJob) OnEngineEvent(ENGINE_JOB_FAILED, JOB_NONE);
        return TRUE;
    }
    }
}

void CUpgradeEngine::EnterProbeState()
{
    m_nState = STATE_PROBE;
    m_serialPort.m_nExpectedLen = 1;
}

// The failure return: the job is over, the link stays and probing resumes.
void CUpgradeEngine::FailJob(const char* text)
{
    const int nJob = m_bUpgradeRemote ? JOB_REMOTE : JOB_HOST;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    EnterProbeState();
    AddLogLine(text);
    OnEngineEvent(ENGINE_JOB_FAILED, nJob);
}

// The device's id 0x0407, low byte first, at byte 0 or at byte 1: a late
// answer byte to the previous request may still lead the reply.
BOOL CUpgradeEngine::IsIdentifyReply() const
{
    const BYTE* b = m_serialPort.m_rxBuf;
    constexpr BYTE lo = DEVICE_ID & 0xFF;
    constexpr BYTE hi = DEVICE_ID >> 8;
    return (b[0] == lo && b[1] == hi) || (b[1] == lo && b[2] == hi);
}

CUpgradeEngine::READ_CHECK CUpgradeEngine::CheckReadReply() const
{
    const BYTE* b = m_serialPort.m_rxBuf;
    if (b[0] == 0x04 && b[1] == 0x04 && b[2] == 0x00) return READ_CHECK_SHORT;
    // Byte 1 is the high byte here.
    if (b[1] * 256 + b[2] >= 0x3000) return READ_CHECK_LONG;
    return READ_CHECK_FAILED;
}
