// The commands behind the window's buttons: the two file commands and the
// start of an upgrade.
#include "dialog/AppTexts.h"
#include "dialog/StartRefusal.h"
#include "app/FileDialog.h"
#include "app/PelorunDlg.h"
#include "platform/MessageBox.h"

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_remoteFileCommand = {
    FILTER_REMOTE_FILE, &CPelorunDlg::m_editRemoteFile, &CUpgradeEngine::LoadRemoteFile,
    TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED,
};

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_hostFileCommand = {
    FILTER_HOST_FILE, &CPelorunDlg::m_editHostFile, &CUpgradeEngine::LoadHostFile,
    TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED,
};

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
    switch ((this->*command.pLoader)(path)) {
    case FILE_LOADED:
        AddLogLine(command.pszReadyText);
        return;
    case FILE_LOAD_BUSY:
        AddLogLine(TEXT_UPGRADE_BUSY);
        return;
    case FILE_LOAD_FAILED:
        AfxMessageBox(command.pszFailureText, MB_OK | MB_ICONWARNING);
        AddLogLine(command.pszFailureText);
        return;
    }
}

void CPelorunDlg::OnBnClickedStartUpgrade()
{
    ClearLog();
    SaveSettings();
    const START_REFUSAL refusal =
        RequestUpgrade(m_chkUpgradeRemote.GetCheck() == BST_CHECKED, m_chkUpgradeHost.GetCheck() == BST_CHECKED,
                       m_chkVerify.GetCheck() == BST_CHECKED);
    if (refusal != START_ACCEPTED) AddLogLine(StartRefusalText(refusal));
}
