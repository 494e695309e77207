#pragma once
// The native Windows window: dialog 102 from the program's resources, run
// with DialogBoxParamW, carrying the upgrade engine. It shows the two file
// paths, the upgrade options, the log and the progress, and runs the three
// commands behind its buttons; its settings file is the one
// SettingsLocation chooses.
//
// Threads: the window's own thread constructs, runs every command and
// handler and destroys it. The supervisor reaches the log and the progress
// only through RunOnFrontThread (a window message, then a wait); the port's
// reader only posts WM_SERIAL_RECEIVED / WM_SERIAL_CLOSED to the dialog.
// Every way out (退出, Enter, Escape, a close request, destruction) ends
// the supervisor and the reader before the window's data goes.
#include "engine/UpgradeEngine.h"
#include "platform/MessageBox.h"
#include "win/FrontCalls.h"
#include "win/SettingsLocation.h"
#include "win/WinUi.h"

#include <atomic>
#include <functional>

// Posted to the dialog when a supervisor's call waits for its thread.
constexpr UINT WM_FRONT_CALLS = 0x8000 + 1;  // WM_APP + 1

// Where the port posts: the dialog, while it lives.
class CDialogMessageTarget final : public CMessageTarget {
public:
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Attach(HDIALOG hDlg) { m_hDlg = hDlg; }
    void Detach() { m_hDlg = nullptr; }

private:
    std::atomic<HDIALOG> m_hDlg{nullptr};
};

class CPelorunDlg : public CUpgradeEngine, public CWin32DialogClient {
public:
    // Asked for a file to open: shown name and pattern of the one filter,
    // the folder to start in; TRUE with the chosen path.
    using FILE_CHOOSER = std::function<bool(const char* pszFilter, const CString& folder, CString& path)>;

    CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                const SETTINGS_LOCATION& settings);
    ~CPelorunDlg() override;

    // Runs the dialog modally until it ends: IDOK through 退出 or Enter,
    // IDCANCEL through Escape or a close request.
    int DoModal();
    // The same window without its own modal loop, for a caller that pumps
    // it (Win32PumpDialog); FALSE when it cannot be made.
    BOOL Create();
    // The dialog has ended, and with what (modeless windows too).
    bool HasEnded() const { return m_bEnded; }
    int Result() const { return m_nResult; }

    HDIALOG GetSafeHwnd() const { return m_hDlg; }

    void OnBnClickedExit();
    void OnBnClickedOpenRemoteFile();
    void OnBnClickedOpenHostFile();
    void OnBnClickedStartUpgrade();
    void OnClearLog();
    void SaveSettings();
    void LoadSettings();

    // The log's lines as the list shows them, for tests and the screenshot.
    std::vector<CString> LogLines() const;
    int ProgressPos() const;

    // Pause of the exit command before the dialog ends.
    int m_nExitPauseMs = 100;
    // The file-open dialog; tests put their own choice here.
    FILE_CHOOSER m_chooseFile;

protected:
    void OnInitDialog(HDIALOG hDlg) override;
    bool OnDialogCommand(int nId, int nCode) override;
    bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    void FrontAppendLog(const CString& text) override;
    void FrontClearLog() override;
    void FrontResetLog(const CString& text) override;
    void FrontSetProgress(int nPos) override;
    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_target; }
    void OnEngineEvent(const ENGINE_NOTE& note) override;

private:
    // What differs between the two file commands (and their restore).
    struct FILE_COMMAND {
        const char* pszFilter;
        int nBoxId;
        FILE_LOAD (CUpgradeEngine::*pLoader)(const CString&);
        const char* pszReadyText;
        const char* pszFailureText;
    };
    static const FILE_COMMAND s_remoteFileCommand;
    static const FILE_COMMAND s_hostFileCommand;

    void OpenFileCommand(const FILE_COMMAND& command);
    void RestoreFile(const CString& path, const FILE_COMMAND& command);
    BOOL IsTicked(int nId) const;
    CString BoxText(int nId) const;
    // Every way out ends here: the supervisor and the reader first.
    void End(int nResult);
    // A job cut off by a lost link or an adapter change stays in view
    // through the supervisor's search (PelorunDlg.cpp, FrontClearLog).
    void KeepInterruptedJobInView();

    HDIALOG m_hDlg = nullptr;
    SETTINGS_LOCATION m_settings;
    CDialogMessageTarget m_target;
    CFrontCalls m_calls;
    // Window's thread only. A job has begun and the engine has not yet given
    // its verdict on the whole chain.
    bool m_bJobRunning = false;
    // The interrupted job's line is kept at the supervisor's clears, in row
    // m_nKeptRow (-1: not in the list now), until the operator's start
    // command or clear empties the log.
    bool m_bKeepLinkLost = false;
    int m_nKeptRow = -1;
    // A supervisor's log call is running.
    bool m_bInSupervisorCall = false;
    bool m_bEnded = false;
    bool m_bModeless = false;
    int m_nResult = 0;
};

// Chooses through GetOpenFileNameW, owned by the dialog.
CPelorunDlg::FILE_CHOOSER WindowsFileChooser(const CPelorunDlg& owner);
// Message boxes of the loaders and commands as MessageBoxW over the dialog.
MessageBoxSink WindowsMessageBoxSink(const CPelorunDlg& owner);
