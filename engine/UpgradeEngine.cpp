// Life of the engine and the operator output.
#include "engine/UpgradeEngine.h"

CUpgradeEngine::CUpgradeEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder)
    : m_serialPort(*port), m_ownedPort(std::move(port)), m_portFinder(std::move(portFinder))
{
}

CUpgradeEngine::~CUpgradeEngine()
{
    // The derived front end has already run EndSupervisor; this only covers
    // a front end that forgot, without touching its (gone) hooks.
    m_bStopForGood = true;
    m_hStopEvent.SetEvent();
    if (m_pSupervisorThread) m_pSupervisorThread->Join();
    m_serialPort.StopReader();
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
    CloseFrontThreadCalls();
    if (m_pSupervisorThread) m_pSupervisorThread->Join();
    m_serialPort.StopReader();
}

void CUpgradeEngine::AddLogLine(const CString& text)
{
    if (IsSupervisorThread()) {
        RunOnFrontThread([this, &text] { FrontAppendLog(text); });
        return;
    }
    FrontAppendLog(text);
}

void CUpgradeEngine::ClearLog()
{
    if (IsSupervisorThread()) {
        RunOnFrontThread([this] { FrontClearLog(); });
        return;
    }
    FrontClearLog();
}

void CUpgradeEngine::ResetLog(const CString& text)
{
    if (IsSupervisorThread()) {
        RunOnFrontThread([this, &text] { FrontResetLog(text); });
        return;
    }
    FrontResetLog(text);
}

void CUpgradeEngine::FrontResetLog(const CString& text)
{
    FrontClearLog();
    FrontAppendLog(text);
}

void CUpgradeEngine::SetProgress(int nPos)
{
    if (IsSupervisorThread()) {
        RunOnFrontThread([this, nPos] { FrontSetProgress(nPos); });
        return;
    }
    FrontSetProgress(nPos);
}
