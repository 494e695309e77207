// The window's side of the settings file: saved at every start command,
// restored once when the window initialises. Read from where the paths
// were last kept (the old c:\plr_bl.sav while it is the only file), always
// written to the user's application data.
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "win/PelorunDlg.h"

void CPelorunDlg::SaveSettings()
{
    // A file that cannot be written does not stop the start command.
    WriteSettingsFile(m_settings.strWritePath,
                      SETTINGS_PATHS{BoxText(IDC_EDIT_REMOTE_FILE), BoxText(IDC_EDIT_HOST_FILE)});
}

void CPelorunDlg::LoadSettings()
{
    SETTINGS_PATHS paths;
    if (!ReadSettingsFile(m_settings.strReadPath, paths)) return;
    RestoreFile(paths.remoteFile, s_remoteFileCommand);
    RestoreFile(paths.hostFile, s_hostFileCommand);
}

void CPelorunDlg::RestoreFile(const CString& path, const FILE_COMMAND& command)
{
    if (path.IsEmpty()) return;
    Win32SetItemText(m_hDlg, command.nBoxId, path.Units());
    if ((this->*command.pLoader)(path) == FILE_LOADED) {
        AddLogLine(command.pszReadyText);
        return;
    }
    // Emptied, so the next save forgets a file that no longer loads.
    Win32SetItemText(m_hDlg, command.nBoxId, std::u16string());
    AddLogLine(command.pszFailureText);
}
