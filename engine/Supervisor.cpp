// The link supervisor: its 50 ms cycle, the opening of the link, the start
// of a job and the abort.
#include "engine/EngineTexts.h"
#include "engine/UpgradeEngine.h"

namespace {

// The engine whose supervisor runs on this thread: its log calls must be
// carried over to the front-end thread.
thread_local const CUpgradeEngine* t_pSupervisedEngine = nullptr;

constexpr BYTE PROBE_REQUEST[1] = {CMD_PROBE};
constexpr BYTE IDENTIFY_REQUEST[1] = {CMD_IDENTIFY};
// Where the bar starts when a job begins at a ready answer.
constexpr int REMOTE_PROGRESS_AT_START = 10;
constexpr int HOST_PROGRESS_AT_START = 0;

} // namespace

BOOL CUpgradeEngine::IsSupervisorThread() const
{
    return t_pSupervisedEngine == this;
}

UINT CUpgradeEngine::SupervisorThreadProc(void* pParam)
{
    static_cast<CUpgradeEngine*>(pParam)->RunSupervisor();
    return 0;
}

BOOL CUpgradeEngine::WaitForStop(int nMs)
{
    if (m_bStopForGood) return TRUE;
    const BOOL bSignalled = m_hStopEvent.Wait(nMs) == WAIT_OBJECT_0;
    return bSignalled || m_bStopForGood;
}

// The cycle's wait, which a wake-up ends early; the stop ends it for good.
BOOL CUpgradeEngine::WaitForNextCycle()
{
    if (m_bStopForGood) return TRUE;
    decltype(m_hStopEvent.Fd()) handles[2] = {m_hStopEvent.Fd(), m_hWakeEvent.Fd()};
    const DWORD slot = WaitForFirst(handles, 2, m_timing.nCycleMs);
    if (slot == WAIT_OBJECT_0 + 1) m_hWakeEvent.ResetEvent();
    return slot == WAIT_OBJECT_0 || m_bStopForGood;
}

void CUpgradeEngine::WakeSupervisor()
{
    m_hWakeEvent.SetEvent();
}

void CUpgradeEngine::RunSupervisor()
{
    t_pSupervisedEngine = this;
    CString lastTried;
    m_bSupervisorRunning = TRUE;
    m_hWakeEvent.ResetEvent();
    if (!WaitForStop(m_timing.nCycleMs)) {
        for (;;) {
            const CString found = m_portFinder ? m_portFinder() : CString();
            NoteFoundPort(found);
            // A vanished adapter, or one that came back under another name,
            // ends whatever ran on the old link; the job flags stay.
            if (found.IsEmpty() || found != lastTried) {
                m_bHostConnected = FALSE;
                const BYTE lost = m_nState.exchange(STATE_FIND_PORT);
                if (lost != STATE_FIND_PORT && lost != STATE_EXIT) Notify(ENGINE_ADAPTER_LOST, JOB_NONE);
            }
            const BYTE before = m_nState;
            ActOnState(found, lastTried);
            if (m_nState == STATE_EXIT) break;
            WatchJob();
            // A link just opened is probed at once.
            if (before == STATE_FIND_PORT && m_nState == STATE_PROBE) WakeSupervisor();
            if (WaitForNextCycle()) break;
        }
    }
    m_bSupervisorRunning = FALSE;
    t_pSupervisedEngine = nullptr;
}

void CUpgradeEngine::ActOnState(const CString& found, CString& lastTried)
{
    switch (m_nState) {
    case STATE_FIND_PORT:
        if (m_bStopForGood) return;  // aborted: nothing searches any more
        // Every cycle without a link: the log shows the search line alone.
        ResetLog(TEXT_SEARCHING_PORT);
        if (found.IsEmpty()) return;
        lastTried = found;
        if (OpenLink(found)) {
            m_nState = STATE_PROBE;
            Notify(ENGINE_PORT_OPENED, JOB_NONE);
            AddLogLine(TEXT_SEARCHING_HOST);
        }
        return;
    case STATE_PROBE: {
        // A job the front-end thread began since the switch owns the line.
        std::lock_guard lock(m_firstRequestLock);
        if (m_nState != STATE_PROBE) return;
        if (m_serialPort.IsReaderRunning()) {
            SendRequest(PROBE_REQUEST, sizeof PROBE_REQUEST, 1);
        } else {
            m_nState = STATE_FIND_PORT;
        }
        return;
    }
    case STATE_JOB_DONE:
        if (m_bUpgradeRemote) {
            StartRemoteJob();
        } else if (m_bUpgradeHost) {
            StartHostJob();
        } else {
            FinishLastJob();
        }
        return;
    default:
        return;
    }
}

void CUpgradeEngine::FinishLastJob()
{
    EnterProbeState();
    SendRequest(CMD_FINISH, sizeof CMD_FINISH, 1);
    Notify(ENGINE_FINISH_SENT, JOB_NONE);
    // The device restarts after the finish command; a stop still ends the pause.
    WaitForStop(m_timing.nFinishPauseMs);
}

BOOL CUpgradeEngine::RequestFinish()
{
    if (m_bUpgradeRemote || m_bUpgradeHost || m_bStartRequest || !m_bHostConnected) return FALSE;
    // Only from probing: a supervisor that lost the link meanwhile keeps its search.
    BYTE expected = STATE_PROBE;
    if (!m_nState.compare_exchange_strong(expected, STATE_JOB_DONE)) return FALSE;
    WakeSupervisor();
    return TRUE;
}

BOOL CUpgradeEngine::OpenLink(const CString& portName)
{
    if (!m_serialPort.OpenPort(m_front.MessageTarget(), portName, LINK_BAUD, LINK_PARITY, LINK_DATA_BITS, LINK_STOP_BITS,
                               EV_RXCHAR)) {
        return FALSE;
    }
    if (!m_serialPort.IsReaderRunning() && !m_serialPort.StartReader()) {
        AddLogLine(TEXT_READER_FAILED);
        m_serialPort.ClosePort();
        return FALSE;
    }
    m_nState = STATE_PROBE;
    m_hStopEvent.ResetEvent();
    m_nWritePos = 0;
    return TRUE;
}

void CUpgradeEngine::StartRemoteJob()
{
    BeginJob(JOB_REMOTE, FALSE);
}

void CUpgradeEngine::StartHostJob()
{
    BeginJob(JOB_HOST, FALSE);
}

// A job starts at a ready answer (front-end thread, progress reset) or when
// the supervisor finds a second job after the first (bar keeps its 100).
void CUpgradeEngine::BeginJob(int nJob, BOOL bFromReadyAnswer)
{
    // A job left after a stop is not begun.
    if (StopsHere(JOB_NONE)) return;
    AddLogLine(nJob == JOB_REMOTE ? TEXT_REMOTE_STARTED : TEXT_HOST_STARTED);
    if (bFromReadyAnswer) SetProgress(nJob == JOB_REMOTE ? REMOTE_PROGRESS_AT_START : HOST_PROGRESS_AT_START);
    Notify(ENGINE_JOB_STARTED, nJob);
    // Everything the job starts from is set before its first request: the
    // replies are handled on the front-end thread, and a device that answers
    // at once may have the job writing before this thread runs on.
    m_nWritePos = 0;
    if (m_serialPort.IsReaderRunning()) {
        std::lock_guard lock(m_firstRequestLock);
        m_nState = STATE_IDENTIFY;
        SendRequest(IDENTIFY_REQUEST, sizeof IDENTIFY_REQUEST, IDENTIFY_REPLY_LEN);
    }
}

void CUpgradeEngine::AbortLink()
{
    // Stopped for good before the state says "search": a supervisor waking
    // in between must not reopen the link it is about to lose.
    m_bStopForGood = true;
    m_nState = STATE_FIND_PORT;
    m_serialPort.StopReader();
    m_hStopEvent.SetEvent();
}
