// The window core's commands: the two file commands, the start of an
// upgrade, the clear and the ways out, and the settings file behind them.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "dialog/SettingsFolder.h"
#include "dialog/StartRefusal.h"
#include "dialog/WindowCore.h"

const CWindowCore::FILE_COMMAND CWindowCore::s_remoteFile = {
    FILTER_REMOTE_FILE, IDC_EDIT_REMOTE_FILE, IDC_EDIT_HOST_FILE, &CUpgradeEngine::LoadRemoteFile,
    TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED,
};

const CWindowCore::FILE_COMMAND CWindowCore::s_hostFile = {
    FILTER_HOST_FILE, IDC_EDIT_HOST_FILE, IDC_EDIT_REMOTE_FILE, &CUpgradeEngine::LoadHostFile,
    TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED,
};

BOOL CWindowCore::OnCommand(int nId)
{
    switch (nId) {
    case IDC_EXIT: OnBnClickedExit(); return TRUE;   // also Enter: it is the default button
    case IDCANCEL: OnCloseRequest(); return TRUE;     // Escape and the close box
    case IDC_OPEN_REMOTE_FILE: OnBnClickedOpenRemoteFile(); return TRUE;
    case IDC_OPEN_HOST_FILE: OnBnClickedOpenHostFile(); return TRUE;
    case IDC_START_UPGRADE: OnBnClickedStartUpgrade(); return TRUE;
    case IDC_CLEAR_LOG: OnClearLog(); return TRUE;
    default: return FALSE;
    }
}

void CWindowCore::OnClearLog()
{
    m_log.Clear();
    ShowLog();
}

void CWindowCore::OpenFileCommand(const FILE_COMMAND& command)
{
    // A load refills the image in place: never while a job may be sending it.
    if (m_engine.IsImageInUse()) {
        Log(TEXT_UPGRADE_BUSY);
        return;
    }
    // Where the operator last found this box's file, else the other one's:
    // the next file is usually beside it.
    CString folder = FolderOfFile(BoxText(command.nBoxId));
    if (folder.IsEmpty()) folder = FolderOfFile(BoxText(command.nOtherBoxId));
    CString path;
    if (!m_face.ChooseFile(command.pszFilter, folder, path)) return;
    // A job may have been asked for or begun while the dialog was open.
    if (m_engine.IsImageInUse()) {
        Log(TEXT_UPGRADE_BUSY);
        return;
    }
    SetBox(command.nBoxId, path);
    switch ((m_engine.*command.pLoader)(path)) {
    case FILE_LOADED:
        Log(command.pszReadyText);
        return;
    case FILE_LOAD_BUSY:
        Log(TEXT_UPGRADE_BUSY);
        return;
    case FILE_LOAD_FAILED: {
        AfxMessageBox(command.pszFailureText, MB_OK | MB_ICONWARNING);
        std::vector<CString> kept;
        ShowLoadFailure(command, kept);
        m_log.Keep(std::move(kept));
        return;
    }
    }
}

// The failure's line as the operator knows it, then the loader's reason,
// which names the line and the check that refused the file.
void CWindowCore::ShowLoadFailure(const FILE_COMMAND& command, std::vector<CString>& kept)
{
    std::vector<CString> lines{CString(command.pszFailureText)};
    const LOAD_FAILURE& failure = m_engine.Files().LastFailure();
    if (failure.IsSet()) {
        CString reason(TEXT_LOAD_REASON);
        if (failure.nLine > 0) reason += CString::Format(TEXT_LOAD_REASON_LINE, failure.nLine);
        lines.push_back(reason + CString::FromUtf8(failure.strCheck));
    }
    for (const CString& line : lines) {
        m_log.Append(line);
        kept.push_back(line);
    }
    ShowLog();
}

void CWindowCore::OnBnClickedStartUpgrade()
{
    // While a chain of jobs runs, its lines stay in view: the refusal
    // replaces the one an earlier press left at the end instead.
    const bool bChainRunning = m_engine.IsChainRunning();
    if (bChainRunning) {
        for (START_REFUSAL refusal : {START_REFUSED_REMOTE_FILE, START_REFUSED_HOST_FILE, START_REFUSED_CHOOSE_ITEMS,
                                      START_REFUSED_NOT_CONNECTED, START_REFUSED_BUSY}) {
            m_log.DropLastIf(StartRefusalText(refusal));
        }
    } else {
        m_log.Clear();
    }
    ShowLog();
    SaveSettings();
    const START_REFUSAL refusal =
        m_engine.RequestUpgrade(m_face.IsTicked(IDC_CHECK_UPGRADE_REMOTE), m_face.IsTicked(IDC_CHECK_UPGRADE_HOST),
                                m_face.IsTicked(IDC_CHECK_VERIFY));
    if (refusal == START_ACCEPTED) return;
    Log(StartRefusalText(refusal));
    if (!bChainRunning) m_log.KeepLastLine();
}

void CWindowCore::SaveSettings()
{
    // A file that cannot be written does not stop the start command.
    if (m_setup.settingsWritePath.IsEmpty()) return;
    WriteSettingsFile(m_setup.settingsWritePath, SETTINGS_PATHS{m_remoteBox, m_hostBox});
}

void CWindowCore::LoadSettings()
{
    SETTINGS_PATHS paths;
    if (m_setup.settingsReadPath.IsEmpty() || !ReadSettingsFile(m_setup.settingsReadPath, paths)) return;
    std::vector<CString> kept;
    RestoreFile(paths.remoteFile, s_remoteFile, kept);
    RestoreFile(paths.hostFile, s_hostFile, kept);
    if (!kept.empty()) m_log.Keep(std::move(kept));
}

void CWindowCore::RestoreFile(const CString& path, const FILE_COMMAND& command, std::vector<CString>& kept)
{
    if (path.IsEmpty()) return;
    SetBox(command.nBoxId, path);
    if ((m_engine.*command.pLoader)(path) == FILE_LOADED) {
        Log(command.pszReadyText);
        return;
    }
    // Emptied, so the next save forgets a file that no longer loads.
    SetBox(command.nBoxId, CString());
    ShowLoadFailure(command, kept);
}
