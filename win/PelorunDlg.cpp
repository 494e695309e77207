// The window itself: its initialisation, the engine's output and the ways
// out. The Win32 calls sit behind WinUi.h.
#include "win/PelorunDlg.h"

#include "dialog/Resource.h"
#include "engine/EngineTexts.h"
#include "platform/Sync.h"

namespace {

constexpr int BN_CLICKED = 0;
// Message boxes are captioned with the program's name.
constexpr const char* APP_CAPTION = "pelorun";

} // namespace

void CDialogMessageTarget::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A notification for a window that has gone is dropped; the supervisor
    // and the reader are ended before that.
    if (HDIALOG hDlg = m_hDlg.load()) Win32PostToDialog(hDlg, message, wParam, lParam);
}

CPelorunDlg::CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                         const SETTINGS_LOCATION& settings)
    : CUpgradeEngine(std::move(port), std::move(portFinder)),
      m_settings(settings),
      m_calls([this] { return m_hDlg && Win32PostToDialog(m_hDlg, WM_FRONT_CALLS, 0, 0); })
{
    m_chooseFile = WindowsFileChooser(*this);
}

CPelorunDlg::~CPelorunDlg()
{
    // Before any of the window's data goes: the supervisor may be waiting
    // on this thread, and the reader posts to the dialog.
    EndSupervisor();
    m_target.Detach();
    if (m_bModeless && Win32IsWindow(m_hDlg)) Win32DestroyWindow(m_hDlg);
}

int CPelorunDlg::DoModal()
{
    Win32InitControls();
    const std::intptr_t nResult = Win32RunDialog(IDD_PELORUN_DIALOG, this);
    // A dialog that could not be made has started nothing; one that ran
    // has ended everything through End.
    EndSupervisor();
    return static_cast<int>(nResult);
}

BOOL CPelorunDlg::Create()
{
    Win32InitControls();
    m_bModeless = true;
    if (!Win32CreateDialog(IDD_PELORUN_DIALOG, this)) return FALSE;
    // The template is not visible by itself: a modal run shows it, here we do.
    Win32ShowDialog(m_hDlg);
    return TRUE;
}

void CPelorunDlg::OnInitDialog(HDIALOG hDlg)
{
    m_hDlg = hDlg;
    m_target.Attach(hDlg);
    Win32SetDialogIcon(hDlg, IDR_MAINFRAME);
    Win32SetProgressRange(hDlg, IDC_PROGRESS, 0, 100);
    Win32SetProgressPos(hDlg, IDC_PROGRESS, 0);
    Win32SetCheck(hDlg, IDC_CHECK_UPGRADE_REMOTE, true);
    Win32SetCheck(hDlg, IDC_CHECK_UPGRADE_HOST, false);
    Win32SetCheck(hDlg, IDC_CHECK_VERIFY, true);
    StartSupervisor();
    // After the supervisor has started, as the restore's log lines expect.
    LoadSettings();
}

bool CPelorunDlg::OnDialogCommand(int nId, int nCode)
{
    if (nCode != BN_CLICKED) return false;
    switch (nId) {
    case IDC_EXIT: OnBnClickedExit(); return true;   // also Enter: it is the default button
    case IDCANCEL: End(IDCANCEL); return true;        // Escape and a close request
    case IDC_OPEN_REMOTE_FILE: OnBnClickedOpenRemoteFile(); return true;
    case IDC_OPEN_HOST_FILE: OnBnClickedOpenHostFile(); return true;
    case IDC_START_UPGRADE: OnBnClickedStartUpgrade(); return true;
    case IDC_CLEAR_LOG: OnClearLog(); return true;
    default: return false;
    }
}

bool CPelorunDlg::OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_FRONT_CALLS) {
        m_calls.RunPending();
        return true;
    }
    // After the end too: the engine hands a late reply back unread.
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return DispatchSerialMessage(msg) != FALSE;
}

void CPelorunDlg::OnBnClickedExit()
{
    // A supervisor that has already ended leaves the state as it stands.
    RequestExit();
    Sleep(static_cast<DWORD>(m_nExitPauseMs));
    End(IDOK);
}

void CPelorunDlg::End(int nResult)
{
    if (m_bEnded) return;
    // Escape and a close request come here without the exit state; the
    // supervisor is ended all the same, before the dialog lets go.
    EndSupervisor();
    m_bEnded = true;
    m_nResult = nResult;
    m_target.Detach();
    if (m_bModeless) return;  // its owner destroys it
    Win32EndDialog(m_hDlg, nResult);
}

void CPelorunDlg::OnClearLog()
{
    m_bKeepLinkLost = false;
    m_nKeptRow = -1;
    Win32ListReset(m_hDlg, IDC_LIST_LOG);
}

void CPelorunDlg::FrontAppendLog(const CString& text)
{
    // The supervisor's search lines go above a kept failure, so it stays
    // the last thing the search shows.
    if (m_bInSupervisorCall && m_nKeptRow >= 0) {
        Win32ListInsert(m_hDlg, IDC_LIST_LOG, m_nKeptRow++, text.Units());
    } else {
        Win32ListAdd(m_hDlg, IDC_LIST_LOG, text.Units());
    }
    Win32ListShowLast(m_hDlg, IDC_LIST_LOG);
}

void CPelorunDlg::FrontClearLog()
{
    Win32ListReset(m_hDlg, IDC_LIST_LOG);
    m_nKeptRow = -1;
    // The start command empties the log on this thread: the operator has
    // moved on from the failure.
    if (!m_bInSupervisorCall) {
        m_bKeepLinkLost = false;
        return;
    }
    KeepInterruptedJobInView();
}

// The search empties the log and writes its line every cycle; when the log
// already shows what that would leave, nothing changes and nothing repaints.
void CPelorunDlg::FrontResetLog(const CString& text)
{
    const int nCount = Win32ListCount(m_hDlg, IDC_LIST_LOG);
    const bool bSearchLineAlone = !m_bKeepLinkLost && nCount == 1;
    const bool bSearchLineAboveKept = m_bKeepLinkLost && nCount == 2 && m_nKeptRow == 1 &&
                                      Win32ListText(m_hDlg, IDC_LIST_LOG, 1) == CString(TEXT_HOST_DISCONNECTED).Units();
    if (m_bInSupervisorCall && !m_bJobRunning && (bSearchLineAlone || bSearchLineAboveKept) &&
        Win32ListText(m_hDlg, IDC_LIST_LOG, 0) == text.Units()) {
        return;
    }
    CUpgradeEngine::FrontResetLog(text);
}

// The supervisor empties the log only while it searches; a job still
// running then has lost its link (the reader's failure, another or no
// adapter, a reply with no link), which the search would otherwise wipe
// from view, leaving a bar that reads like success.
void CPelorunDlg::KeepInterruptedJobInView()
{
    if (m_bJobRunning) {
        m_bJobRunning = false;
        m_bKeepLinkLost = true;
        Win32SetProgressPos(m_hDlg, IDC_PROGRESS, 0);
    }
    if (m_bKeepLinkLost) m_nKeptRow = Win32ListAdd(m_hDlg, IDC_LIST_LOG, CString(TEXT_HOST_DISCONNECTED).Units());
}

void CPelorunDlg::OnEngineEvent(const ENGINE_NOTE& note)
{
    switch (note.event) {
    case ENGINE_JOB_STARTED:
        m_bJobRunning = true;
        return;
    case ENGINE_JOB_ENDED:
        if (note.end == JOB_END_SUCCEEDED) {
            m_bJobRunning = HasJobsLeft();  // a second job follows
            return;
        }
        // A failure with the link kept is the job's own verdict, already
        // logged; one without a link is the interruption kept above.
        if (State() != STATE_FIND_PORT) m_bJobRunning = false;
        return;
    case ENGINE_FINISH_SENT:
        m_bJobRunning = false;
        return;
    default:
        return;
    }
}

void CPelorunDlg::FrontSetProgress(int nPos)
{
    Win32SetProgressPos(m_hDlg, IDC_PROGRESS, nPos);
}

BOOL CPelorunDlg::RunOnFrontThread(const std::function<void()>& fn)
{
    // Only the supervisor's log calls come this way.
    return m_calls.Call([this, &fn] {
        m_bInSupervisorCall = true;
        fn();
        m_bInSupervisorCall = false;
    });
}

void CPelorunDlg::CloseFrontThreadCalls()
{
    m_calls.Close();
}

std::vector<CString> CPelorunDlg::LogLines() const
{
    const int nCount = Win32ListCount(m_hDlg, IDC_LIST_LOG);
    std::vector<CString> lines(static_cast<size_t>(nCount > 0 ? nCount : 0));
    for (int i = 0; i < nCount; ++i) lines[static_cast<size_t>(i)] = CString(Win32ListText(m_hDlg, IDC_LIST_LOG, i));
    return lines;
}

int CPelorunDlg::ProgressPos() const
{
    return Win32GetProgressPos(m_hDlg, IDC_PROGRESS);
}

BOOL CPelorunDlg::IsTicked(int nId) const
{
    return Win32IsChecked(m_hDlg, nId) ? TRUE : FALSE;
}

CString CPelorunDlg::BoxText(int nId) const
{
    return CString(Win32GetItemText(m_hDlg, nId));
}

CPelorunDlg::FILE_CHOOSER WindowsFileChooser(const CPelorunDlg& owner)
{
    return [&owner](const char* pszFilter, const CString& folder, CString& path) {
        // "name|pattern|": the one filter as the platform writes it.
        const std::u16string filter = CString(pszFilter).Units();
        const size_t nBar = filter.find(u'|');
        const size_t nEnd = filter.find(u'|', nBar + 1);
        std::u16string chosen;
        if (!Win32OpenFileDialog(owner.GetSafeHwnd(), filter.substr(0, nBar), filter.substr(nBar + 1, nEnd - nBar - 1),
                                 folder.Units(), chosen)) {
            return false;
        }
        path = CString(chosen);
        return true;
    };
}

MessageBoxSink WindowsMessageBoxSink(const CPelorunDlg& owner)
{
    return [&owner](const CString& text, UINT type) {
        // A box from another thread than the window's would not be modal
        // to it; none of the loaders' boxes comes from elsewhere.
        const bool bWarning = (type & MB_ICONWARNING) == MB_ICONWARNING;
        return Win32MessageBox(owner.GetSafeHwnd(), text.Units(), CString(APP_CAPTION).Units(), bWarning);
    };
}
