// The window core's life, the engine's output and events, and the ways out.
// The commands and the settings are in WindowCommands.cpp.
#include "dialog/WindowCore.h"

#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "engine/EngineTexts.h"
#include "platform/Sync.h"

#include <cstdio>

CWindowCore::CWindowCore(CWindowFace& face, std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                         WINDOW_SETUP setup)
    : m_face(face),
      m_setup(std::move(setup)),
      m_recordWriter(m_setup.recordDir, FOLDER_PRIVATE),
      m_recorder(RECORD_SOURCE{RECORD_PROGRAM_WINDOW, "", m_setup.bSimulated},
                 m_setup.recordDir.IsEmpty() ? nullptr : &m_recordWriter,
                 [this](const std::string& why) { TellRecordLoss(why); }),
      m_pump([this] { m_face.WakeWindowThread(); }, [this](const MSG& msg) { m_engine.DispatchSerialMessage(msg); }),
      m_engine(*this, std::move(port), std::move(portFinder))
{
    m_engine.SetTiming(m_setup.timing);
    // The loaders' boxes too appear over this window.
    m_previousSink = SetMessageBoxSink([this](const CString& text, UINT type) { return m_face.ShowMessageBox(text, type); });
}

CWindowCore::~CWindowCore()
{
    OnDialogEnding();
    SetMessageBoxSink(std::move(m_previousSink));
}

void CWindowCore::OnInitDialog()
{
    if (m_bInitialised) return;
    m_bInitialised = true;
    SetProgress(0);
    m_face.SetTicked(IDC_CHECK_UPGRADE_REMOTE, TRUE);
    m_face.SetTicked(IDC_CHECK_UPGRADE_HOST, FALSE);
    m_face.SetTicked(IDC_CHECK_VERIFY, TRUE);
    m_engine.StartSupervisor();
    // After the supervisor has started, as the restore's log lines expect.
    LoadSettings();
}

void CWindowCore::OnWake()
{
    m_pump.Pump();
}

void CWindowCore::OnDialogEnding()
{
    if (m_bEnded) return;
    m_bEnded = true;
    // The operator left while a job ran: it is on record as closed.
    m_recorder.EndOpenJob(RECORD_CLOSED);
    // The supervisor may be waiting on this thread; it is released first.
    m_engine.EndSupervisor();
    m_pump.CloseMessages();
}

BOOL CWindowCore::MayLeave()
{
    if (!m_bWriting) return TRUE;
    return m_face.ShowMessageBox(TEXT_CONFIRM_LEAVE, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void CWindowCore::Leave(int nResult)
{
    OnDialogEnding();
    m_face.EndDialog(nResult);
}

void CWindowCore::OnBnClickedExit()
{
    if (m_bEnded || !MayLeave()) return;
    // A supervisor that has already ended leaves the state as it stands.
    m_engine.RequestExit();
    Sleep(static_cast<DWORD>(m_setup.nExitPauseMs));
    Leave(IDOK);
}

// Escape and the close box: no exit state, the supervisor is ended all the
// same before the dialog lets go.
void CWindowCore::OnCloseRequest()
{
    if (m_bEnded || !MayLeave()) return;
    Leave(IDCANCEL);
}

const CString& CWindowCore::BoxText(int nId) const
{
    return nId == IDC_EDIT_REMOTE_FILE ? m_remoteBox : m_hostBox;
}

void CWindowCore::SetBox(int nId, const CString& text)
{
    (nId == IDC_EDIT_REMOTE_FILE ? m_remoteBox : m_hostBox) = text;
    m_face.SetBoxText(nId, text);
}

void CWindowCore::Log(const CString& text)
{
    m_log.Append(text);
    ShowLog();
}

void CWindowCore::ShowLog()
{
    size_t nUnchanged = 0;
    if (m_log.TakeChange(nUnchanged)) m_face.ShowLogLines(m_log.Lines(), nUnchanged);
}

void CWindowCore::SetProgress(int nPos)
{
    m_nProgress = nPos;
    m_face.SetProgressPos(nPos);
}

void CWindowCore::FrontAppendLog(const CString& text)
{
    if (m_bInSupervisorCall) {
        m_log.AppendSearchLine(text);
    } else {
        m_log.Append(text);
    }
    ShowLog();
}

void CWindowCore::FrontClearLog()
{
    m_log.Clear();
    ShowLog();
}

// The search's line, and under it why a named port cannot be used: the
// operator who named it learns why the search goes on.
void CWindowCore::FrontResetLog(const CString& text)
{
    std::vector<CString> search{text};
    if (m_setup.portProblem) {
        const std::string problem = m_setup.portProblem();
        if (!problem.empty()) search.push_back(CString(TEXT_PORT_PROBLEM) + CString::FromUtf8(problem));
    }
    m_log.ResetForSearch(std::move(search));
    ShowLog();
}

void CWindowCore::FrontSetProgress(int nPos)
{
    SetProgress(nPos);
}

BOOL CWindowCore::RunOnFrontThread(const std::function<void()>& fn)
{
    // Only the supervisor's calls come this way.
    return m_pump.Call([this, &fn] {
        m_bInSupervisorCall = true;
        fn();
        m_bInSupervisorCall = false;
    });
}

void CWindowCore::CloseFrontThreadCalls()
{
    m_pump.CloseCalls();
}

void CWindowCore::OnEngineEvent(const ENGINE_NOTE& note)
{
    m_recorder.OnEngineEvent(note, m_engine.Files(), m_engine.PortInUse());
    switch (note.event) {
    case ENGINE_JOB_STARTED:
        m_bWriting = false;
        return;
    case ENGINE_BLOCK_SENT:
    case ENGINE_BLOCK_RESENT:
        m_bWriting = true;
        return;
    case ENGINE_JOB_ENDED:
        OnJobEnded(note);
        return;
    case ENGINE_CHAIN_ENDED:
        OnChainEnded(note);
        return;
    default:
        return;
    }
}

void CWindowCore::OnJobEnded(const ENGINE_NOTE& note)
{
    m_bWriting = false;
    if (note.end == JOB_END_TIMED_OUT) {
        // The engine has no line for a device that went silent; the bar
        // must not stand at a share the device never finished.
        Log(TEXT_JOB_TIMED_OUT);
        SetProgress(0);
    }
}

// A chain the lost link cut off keeps its whole story in view through the
// search, which would otherwise wipe it and leave a bar that reads like
// success; any other end keeps its own last line, the outcome.
void CWindowCore::OnChainEnded(const ENGINE_NOTE& note)
{
    m_bWriting = false;
    if (note.end != JOB_END_LINK_LOST) {
        m_log.KeepLastLine();
        return;
    }
    SetProgress(0);
    m_log.KeepAllEndingWith(TEXT_HOST_DISCONNECTED);
}

// Once: the upgrade goes on without its record.
void CWindowCore::TellRecordLoss(const std::string& why)
{
    if (m_setup.bRecordFailureInLog && !m_bEnded) {
        Log(CString(TEXT_RECORD_FAILED) + CString::FromUtf8(why));
    } else {
        std::fprintf(stderr, "pelorun: %s\n", why.c_str());
    }
}
