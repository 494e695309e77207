// The window itself: dialog 102 run by the system, its commands forwarded
// to the core, and the face the core draws and asks through. The Win32
// calls sit behind WinUi.h.
#include "win/PelorunDlg.h"

#include "dialog/AppTexts.h"
#include "dialog/FileFilter.h"
#include "dialog/Resource.h"
#include "record/RecordFile.h"
#include "win/SettingsLocation.h"

namespace {

constexpr int BN_CLICKED = 0;
// Message boxes are captioned with the program's name.
constexpr const char* APP_CAPTION = "pelorun";
// The message box types MessageBoxW is given; the platform's values are the system's.
constexpr UINT MB_TYPES_SHOWN = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;

// "name|pattern|..." as OPENFILENAMEW takes it: each part ended by a zero.
std::u16string SystemFilter(const char* pszFilter)
{
    std::u16string filter;
    for (const FILE_FILTER& pair : ParseFileFilter(CString(pszFilter))) {
        filter += pair.shownName.Units();
        filter.push_back(u'\0');
        filter += pair.patterns.Units();
        filter.push_back(u'\0');
    }
    return filter;
}

} // namespace

CPelorunDlg::CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder, WINDOW_SETUP setup)
    : m_core(*this, std::move(port), std::move(portFinder), std::move(setup))
{
}

CPelorunDlg::~CPelorunDlg()
{
    // Before the window goes: the supervisor may be waiting on this thread.
    m_core.OnDialogEnding();
    if (m_bModeless && Win32IsWindow(m_hDlg)) Win32DestroyWindow(m_hDlg);
}

int CPelorunDlg::DoModal()
{
    Win32InitControls();
    const std::intptr_t nResult = Win32RunDialog(IDD_PELORUN_DIALOG, this);
    // A dialog that could not be made has started nothing; one that ran
    // has ended everything on its way out.
    m_core.OnDialogEnding();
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
    Win32SetDialogIcon(hDlg, IDR_MAINFRAME);
    Win32SetProgressRange(hDlg, IDC_PROGRESS, 0, 100);
    m_core.OnInitDialog();
}

bool CPelorunDlg::OnDialogCommand(int nId, int nCode)
{
    // The edits and the list tell of focus and changes the same way.
    if (nCode != BN_CLICKED) return false;
    return m_core.OnCommand(nId) != FALSE;
}

bool CPelorunDlg::OnDialogMessage(unsigned message, std::uintptr_t, std::intptr_t)
{
    if (message != WM_WAKE_CORE) return false;
    m_core.OnWake();
    if (m_bSessionEndBlocked && !m_core.IsWriting()) {
        Win32UnblockSessionEnd(m_hDlg);
        m_bSessionEndBlocked = false;
    }
    return true;
}

bool CPelorunDlg::MaySessionEnd()
{
    // A logoff mid-write would leave the device half-written, as closing
    // would: the system is asked to wait and shows the operator why.
    if (!m_core.IsWriting()) return true;
    Win32BlockSessionEnd(m_hDlg, CString(TEXT_SESSION_END_WAITS).Units());
    m_bSessionEndBlocked = true;
    return false;
}

void CPelorunDlg::OnSessionEnd()
{
    // The process will not see WM_DESTROY: the job goes on record now.
    m_core.OnDialogEnding();
}

void CPelorunDlg::OnDialogDestroy()
{
    // Whatever ends the dialog, the engine's threads end with it.
    m_core.OnDialogEnding();
    m_hDlg = nullptr;
}

void CPelorunDlg::EndDialog(int nResult)
{
    m_nResult = nResult;
    if (m_bModeless) return;  // its owner destroys it
    Win32EndDialog(m_hDlg, nResult);
}

void CPelorunDlg::ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged)
{
    // Rows that stay are left alone: an idle search repaints nothing.
    const int nKeep = static_cast<int>(nUnchanged);
    for (int nRow = Win32ListCount(m_hDlg, IDC_LIST_LOG) - 1; nRow >= nKeep; --nRow) {
        Win32ListDelete(m_hDlg, IDC_LIST_LOG, nRow);
    }
    for (size_t i = nUnchanged; i < lines.size(); ++i) Win32ListAdd(m_hDlg, IDC_LIST_LOG, lines[i].Units());
    Win32ListShowLast(m_hDlg, IDC_LIST_LOG);
}

void CPelorunDlg::SetProgressPos(int nPos)
{
    Win32SetProgressPos(m_hDlg, IDC_PROGRESS, nPos);
}

void CPelorunDlg::SetBoxText(int nId, const CString& text)
{
    Win32SetItemText(m_hDlg, nId, text.Units());
}

BOOL CPelorunDlg::IsTicked(int nId) const
{
    return Win32IsChecked(m_hDlg, nId) ? TRUE : FALSE;
}

void CPelorunDlg::SetTicked(int nId, BOOL bTicked)
{
    Win32SetCheck(m_hDlg, nId, bTicked != FALSE);
}

BOOL CPelorunDlg::ChooseFile(const char* pszFilter, const CString& folder, CString& path)
{
    std::u16string chosen;
    if (!Win32OpenFileDialog(m_hDlg, SystemFilter(pszFilter), folder.Units(), chosen)) return FALSE;
    path = CString(chosen);
    return TRUE;
}

int CPelorunDlg::ShowMessageBox(const CString& text, UINT type)
{
    // Modal to the dialog: every box comes on its thread (the loaders' too).
    return Win32MessageBox(m_hDlg, text.Units(), CString(APP_CAPTION).Units(), type & MB_TYPES_SHOWN);
}

void CPelorunDlg::WakeWindowThread()
{
    // A dialog that has gone has nothing left to serve.
    if (HDIALOG hDlg = m_hDlg.load()) Win32PostToDialog(hDlg, WM_WAKE_CORE, 0, 0);
}

WINDOW_SETUP UserWindowSetup(bool bSimulated)
{
    const SETTINGS_LOCATION settings = UserSettingsLocation();
    WINDOW_SETUP setup;
    setup.settingsReadPath = settings.strReadPath;
    setup.settingsWritePath = settings.strWritePath;
    setup.recordDir = WindowRecordDir();
    setup.bRecordFailureInLog = true;
    setup.bSimulated = bSimulated;
    return setup;
}
