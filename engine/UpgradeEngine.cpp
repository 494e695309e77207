// Life of the engine, the commands of its front ends and the operator output.
#include "engine/UpgradeEngine.h"

#include "engine/EngineClock.h"

void CEngineFront::FrontResetLog(const CString& text)
{
    FrontClearLog();
    FrontAppendLog(text);
}

void CEngineFront::OnEngineEvent(const ENGINE_NOTE& note)
{
    (void)note;
}

CUpgradeEngine::CUpgradeEngine(CEngineFront& front, std::unique_ptr<CSerialLink> port,
                               std::function<CString()> portFinder, std::shared_ptr<CFileManage> files)
    : m_front(front), m_serialPort(*port), m_pFiles(files ? std::move(files) : std::make_shared<CFileManage>()),
      m_fileManage(*m_pFiles), m_ownedPort(std::move(port)), m_portFinder(std::move(portFinder))
{
}

CUpgradeEngine::~CUpgradeEngine()
{
    // The front end outlives its engine, so its thread is still there to
    // release a supervisor that waits on it.
    EndSupervisor();
}

void CUpgradeEngine::StartSupervisor()
{
    if (m_pSupervisorThread) return;  // started once per run
    m_hStopEvent.ResetEvent();
    m_nState = STATE_FIND_PORT;
    m_bUpgradeRemote = FALSE;
    m_bUpgradeHost = FALSE;
    m_bHostConnected = FALSE;
    m_bStartRequest = FALSE;
    m_bStopAfterBlock = false;
    // Running before the thread starts, so that a front end that exits at
    // once still finds the supervisor to stop.
    m_bSupervisorRunning = TRUE;
    m_pSupervisorThread = AfxBeginThread(&CUpgradeEngine::SupervisorThreadProc, this);
    if (!m_pSupervisorThread) m_bSupervisorRunning = FALSE;
}

void CUpgradeEngine::RequestExit()
{
    // A supervisor that has ended leaves the state as it stands.
    if (!m_bSupervisorRunning) return;
    m_nState = STATE_EXIT;
    m_bStopForGood = true;
    m_hStopEvent.SetEvent();
}

void CUpgradeEngine::EndSupervisor()
{
    if (m_bEnding.exchange(true)) return;
    m_bStopForGood = true;
    m_hStopEvent.SetEvent();
    // A supervisor waiting for a log call on this very thread is released
    // here, so the join below cannot wait for us.
    m_front.CloseFrontThreadCalls();
    if (m_pSupervisorThread) m_pSupervisorThread->Join();
    m_serialPort.StopReader();
}

// Output from the supervisor waits for the front-end thread; from that
// thread itself it goes out at once.
void CUpgradeEngine::RunOnFront(const std::function<void()>& fn)
{
    if (IsSupervisorThread()) {
        m_front.RunOnFrontThread(fn);
        return;
    }
    fn();
}

void CUpgradeEngine::AddLogLine(const CString& text)
{
    RunOnFront([this, &text] { m_front.FrontAppendLog(text); });
}

void CUpgradeEngine::ClearLog()
{
    RunOnFront([this] { m_front.FrontClearLog(); });
}

void CUpgradeEngine::ResetLog(const CString& text)
{
    RunOnFront([this, &text] { m_front.FrontResetLog(text); });
}

void CUpgradeEngine::SetProgress(int nPos)
{
    RunOnFront([this, nPos] { m_front.FrontSetProgress(nPos); });
}

BOOL CUpgradeEngine::IsJobRunning() const
{
    const BYTE nState = m_nState;
    return nState != STATE_FIND_PORT && nState != STATE_PROBE;
}

BOOL CUpgradeEngine::IsImageInUse() const
{
    if (IsJobRunning()) return TRUE;
    // An accepted start begins at the device's next ready answer, from the
    // image as it stands then.
    return m_bStartRequest && (m_bUpgradeRemote || m_bUpgradeHost);
}

START_REFUSAL CUpgradeEngine::RequestUpgrade(BOOL bRemote, BOOL bHost, BOOL bVerify)
{
    // While a job runs its flags stay as they are; the checks still run in
    // order, and the request is refused as busy.
    const BOOL bMayChooseJobs = !IsJobRunning();
    if (bMayChooseJobs) {
        m_bUpgradeRemote = FALSE;
        m_bUpgradeHost = FALSE;
    }
    m_bStartRequest = FALSE;
    int nChosen = 0;
    if (bRemote) {
        if (bMayChooseJobs) m_bUpgradeRemote = TRUE;
        nChosen = 1;
        if (!m_fileManage.m_bRemoteFileReady) return START_REFUSED_REMOTE_FILE;
    }
    if (bHost) {
        ++nChosen;
        if (bMayChooseJobs) m_bUpgradeHost = TRUE;
        if (!m_fileManage.m_bHostFileReady) return START_REFUSED_HOST_FILE;
    }
    if (bVerify) ++nChosen;
    if (nChosen == 0) return START_REFUSED_CHOOSE_ITEMS;
    if (!m_bHostConnected) return START_REFUSED_NOT_CONNECTED;
    if (m_nState != STATE_PROBE) return START_REFUSED_BUSY;
    SetProgress(0);
    m_llLastProgressMs = SteadyMs();  // the watchdog waits for the ready answer from now
    m_bStopAfterBlock = false;
    m_bChainRunning = true;
    m_nChainJob = JOB_NONE;
    // Last: the job starts from this flag at the next ready answer, which
    // the supervisor asks for at once instead of at its next cycle.
    m_bStartRequest = TRUE;
    WakeSupervisor();
    return START_ACCEPTED;
}

BOOL CUpgradeEngine::RequestStopAfterBlock()
{
    m_bStopAfterBlock = true;
    if (!m_bUpgradeRemote && !m_bUpgradeHost) {
        m_bStartRequest = FALSE;
        return FALSE;
    }
    // Not begun yet: nothing is on the line, so the start is taken back now.
    if (m_bStartRequest && m_nState == STATE_PROBE) StopsHere(JOB_NONE);
    return TRUE;
}

FILE_LOAD CUpgradeEngine::LoadRemoteFile(const CString& path)
{
    return LoadFile(&CFileManage::LoadRemoteFile, path);
}

FILE_LOAD CUpgradeEngine::LoadHostFile(const CString& path)
{
    return LoadFile(&CFileManage::LoadHostFile, path);
}

// A load refills the image in place: never while a job may be sending it.
FILE_LOAD CUpgradeEngine::LoadFile(BOOL (CFileManage::*pLoader)(const CString&), const CString& path)
{
    if (IsImageInUse()) return FILE_LOAD_BUSY;
    return (m_fileManage.*pLoader)(path) ? FILE_LOADED : FILE_LOAD_FAILED;
}

CString CUpgradeEngine::PortInUse() const
{
    std::lock_guard lock(m_csPortFound);
    return m_strPortFound;
}

void CUpgradeEngine::NoteFoundPort(const CString& found)
{
    std::lock_guard lock(m_csPortFound);
    m_strPortFound = found;
}

void CUpgradeEngine::Notify(const ENGINE_NOTE& note)
{
    RunOnFront([this, &note] { Deliver(note); });
}

// The chain's end is the engine's to say, after the note that ends it, so
// that no front end has to work it out from the jobs' ends and the link.
void CUpgradeEngine::Deliver(const ENGINE_NOTE& note)
{
    m_front.OnEngineEvent(note);
    if (!m_bChainRunning) return;
    switch (note.event) {
    case ENGINE_JOB_ENDED:
        // A job that succeeded with another chosen after it goes on.
        if (note.end == JOB_END_SUCCEEDED && HasJobsLeft()) return;
        EndChain(note.nJob, note.end);
        return;
    case ENGINE_LINK_LOST:
    case ENGINE_ADAPTER_LOST:
        EndChain(m_nChainJob, JOB_END_LINK_LOST);
        return;
    case ENGINE_JOB_STARTED:
        m_nChainJob = note.nJob;
        return;
    default:
        return;
    }
}

void CUpgradeEngine::EndChain(int nJob, JOB_END end)
{
    m_bChainRunning = false;
    ENGINE_NOTE note;
    note.event = ENGINE_CHAIN_ENDED;
    note.nJob = nJob;
    note.end = end;
    note.nState = m_nState;
    m_front.OnEngineEvent(note);
}

void CUpgradeEngine::Notify(ENGINE_EVENT event, int nJob)
{
    ENGINE_NOTE note;
    note.event = event;
    note.nJob = nJob;
    note.nState = m_nState;
    Notify(note);
}
