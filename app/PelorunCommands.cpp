// The commands behind the window's buttons: the two file commands and the
// start of an upgrade.
#include "dialog/AppTexts.h"
#include "app/FileDialog.h"
#include "app/PelorunDlg.h"
#include "platform/MessageBox.h"

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_remoteFileCommand = {
    FILTER_REMOTE_FILE, &CPelorunDlg::m_editRemoteFile, &CFileManage::LoadRemoteFile,
    TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED,
};

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_hostFileCommand = {
    FILTER_HOST_FILE, &CPelorunDlg::m_editHostFile, &CFileManage::LoadHostFile,
    TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED,
};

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
    CFileDialog dialog(TRUE, CString(), CString(), 0, command.pszFilter, this);
    // Where the operator last found this box's file: the next one is
    // usually beside it.
    dialog.SetInitialFolder(FolderOfFile((this->*command.pBox).GetWindowText()));
    if (dialog.DoModal() != IDOK) return;
    // A job may have been asked for or begun while the dialog was open.
    if (IsImageInUse()) {
        AddLogLine(TEXT_UPGRADE_BUSY);
        return;
    }
    const CString path = dialog.GetPathName();
    (this->*command.pBox).SetWindowText(path);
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

    if (m_chkUpgradeRemote.GetCheck() == BST_CHECKED) {
        if (bMayChooseJobs) m_bUpgradeRemote = TRUE;
        nChosen = 1;
        if (!m_fileManage.m_bRemoteFileReady) {
            AddLogLine(TEXT_SELECT_REMOTE_FILE);
            return;
        }
    }
    if (m_chkUpgradeHost.GetCheck() == BST_CHECKED) {
        ++nChosen;
        if (bMayChooseJobs) m_bUpgradeHost = TRUE;
        if (!m_fileManage.m_bHostFileReady) {
            AddLogLine(TEXT_SELECT_HOST_FILE);
            return;
        }
    }
    if (m_chkVerify.GetCheck() == BST_CHECKED) ++nChosen;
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
