// The commands behind the window's buttons: the two file commands and the
// start of an upgrade.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "win/PelorunDlg.h"

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_remoteFileCommand = {
    FILTER_REMOTE_FILE, IDC_EDIT_REMOTE_FILE, &CFileManage::LoadRemoteFile,
    TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED,
};

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_hostFileCommand = {
    FILTER_HOST_FILE, IDC_EDIT_HOST_FILE, &CFileManage::LoadHostFile,
    TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED,
};

namespace {

// The folder of a path as the file dialog gives it, or empty.
CString FolderOf(const CString& path)
{
    const std::u16string& units = path.Units();
    const size_t nSlash = units.find_last_of(u"\\/");
    return nSlash == std::u16string::npos ? CString() : CString(units.substr(0, nSlash));
}

} // namespace

BOOL CPelorunDlg::IsJobRunning() const
{
    const BYTE nState = m_nState;
    return nState != STATE_FIND_PORT && nState != STATE_PROBE;
}

BOOL CPelorunDlg::IsImageInUse() const
{
    if (IsJobRunning()) return TRUE;
    // An accepted start begins at the device's next ready answer, from the
    // image as it stands then: a load now could leave it half-written.
    return m_bStartRequest && (m_bUpgradeRemote || m_bUpgradeHost);
}

void CPelorunDlg::OnBnClickedOpenRemoteFile()
{
    OpenFileCommand(s_remoteFileCommand);
}

void CPelorunDlg::OnBnClickedOpenHostFile()
{
    OpenFileCommand(s_hostFileCommand);
}

void CPelorunDlg::OpenFileCommand(const FILE_COMMAND& command)
{
    // A load refills the image in place: never while a job may be sending it.
    if (IsImageInUse()) {
        AddLogLine(TEXT_UPGRADE_BUSY);
        return;
    }
    CString path;
    // Where the operator last found this box's file: the next one is
    // usually beside it.
    if (!m_chooseFile(command.pszFilter, FolderOf(BoxText(command.nBoxId)), path)) return;
    // A job may have been asked for or begun while the dialog was open.
    if (IsImageInUse()) {
        AddLogLine(TEXT_UPGRADE_BUSY);
        return;
    }
    Win32SetItemText(m_hDlg, command.nBoxId, path.Units());
    if (!(m_fileManage.*command.pLoader)(path)) {
        AfxMessageBox(command.pszFailureText, MB_OK | MB_ICONWARNING);
        AddLogLine(command.pszFailureText);
        return;
    }
    AddLogLine(command.pszReadyText);
}

void CPelorunDlg::OnBnClickedStartUpgrade()
{
    ClearLog();
    // While a job runs its flags stay as they are; the checks still run in
    // order and give their texts, and the request is refused as busy.
    const BOOL bMayChooseJobs = !IsJobRunning();
    if (bMayChooseJobs) {
        m_bUpgradeRemote = FALSE;
        m_bUpgradeHost = FALSE;
    }
    m_bStartRequest = FALSE;
    int nChosen = 0;
    SaveSettings();

    if (IsTicked(IDC_CHECK_UPGRADE_REMOTE)) {
        if (bMayChooseJobs) m_bUpgradeRemote = TRUE;
        nChosen = 1;
        if (!m_fileManage.m_bRemoteFileReady) {
            AddLogLine(TEXT_SELECT_REMOTE_FILE);
            return;
        }
    }
    if (IsTicked(IDC_CHECK_UPGRADE_HOST)) {
        ++nChosen;
        if (bMayChooseJobs) m_bUpgradeHost = TRUE;
        if (!m_fileManage.m_bHostFileReady) {
            AddLogLine(TEXT_SELECT_HOST_FILE);
            return;
        }
    }
    if (IsTicked(IDC_CHECK_VERIFY)) ++nChosen;
    if (nChosen == 0) {
        AddLogLine(TEXT_CHOOSE_ITEMS);
        return;
    }
    if (!m_bHostConnected) {
        AddLogLine(TEXT_CONNECT_HOST_FIRST);
        return;
    }
    if (m_nState != STATE_PROBE) {
        AddLogLine(TEXT_UPGRADE_BUSY);
        return;
    }
    SetProgress(0);
    // Last: the engine starts the job from this flag at the next ready answer.
    SetStartRequest();
}
