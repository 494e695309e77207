// The commands behind the window's buttons: the two file commands and the
// start of an upgrade.
#include "dialog/AppTexts.h"
#include "dialog/StartRefusal.h"
#include "dialog/Resource.h"
#include "win/PelorunDlg.h"

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_remoteFileCommand = {
    FILTER_REMOTE_FILE, IDC_EDIT_REMOTE_FILE, &CUpgradeEngine::LoadRemoteFile,
    TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED,
};

const CPelorunDlg::FILE_COMMAND CPelorunDlg::s_hostFileCommand = {
    FILTER_HOST_FILE, IDC_EDIT_HOST_FILE, &CUpgradeEngine::LoadHostFile,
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
    const START_REFUSAL refusal = RequestUpgrade(IsTicked(IDC_CHECK_UPGRADE_REMOTE), IsTicked(IDC_CHECK_UPGRADE_HOST),
                                                 IsTicked(IDC_CHECK_VERIFY));
    if (refusal != START_ACCEPTED) AddLogLine(StartRefusalText(refusal));
}
