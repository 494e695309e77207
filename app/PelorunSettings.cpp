// The window's side of the settings file: saved at every start command,
// restored once when the window initialises.
#include "app/PelorunDlg.h"
#include "dialog/Settings.h"

void CPelorunDlg::SaveSettings()
{
    // A file that cannot be written does not stop the start command.
    WriteSettingsFile(m_settingsPath, SETTINGS_PATHS{m_editRemoteFile.GetWindowText(), m_editHostFile.GetWindowText()});
}

void CPelorunDlg::LoadSettings()
{
    SETTINGS_PATHS paths;
    if (!ReadSettingsFile(m_settingsPath, paths)) return;
    RestoreFile(paths.remoteFile, s_remoteFileCommand);
    RestoreFile(paths.hostFile, s_hostFileCommand);
}

void CPelorunDlg::RestoreFile(const CString& path, const FILE_COMMAND& command)
{
    if (path.IsEmpty()) return;
    CEdit& box = this->*command.pBox;
    box.SetWindowText(path);
    if ((this->*command.pLoader)(path) == FILE_LOADED) {
        AddLogLine(command.pszReadyText);
        return;
    }
    // Emptied, so the next save forgets a file that no longer loads.
    box.SetWindowText(CString());
    AddLogLine(command.pszFailureText);
}
