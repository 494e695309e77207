#pragma once
// The main window: a modal dialog built from template 102 that carries the
// upgrade engine. It shows the two file paths, the upgrade options, the log
// and the progress, and runs the three commands behind its buttons.
//
// Threads: the window's own thread constructs, initialises, runs every
// command and handler and destroys it. The supervisor reaches the log and
// the progress only through RunOnFrontThread, which waits for the window's
// thread; the port's reader only posts into MessageTarget(). Every way out
// (退出, Escape, a close request, destruction) ends the supervisor and the
// reader before the window's data goes.
#include "app/Controls.h"
#include "app/JobRecord.h"
#include "app/WindowPump.h"
#include "engine/UpgradeEngine.h"

#include <QDialog>
#include <QHash>
#include <QIcon>

#include <vector>

class QCloseEvent;

class CPelorunDlg : public QDialog, public CUpgradeEngine {
    Q_OBJECT

public:
    // port: the line the engine drives; portFinder: asked every cycle for the
    // device path (empty: none); settingsPath: where the two file paths live.
    CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                const CString& settingsPath, QWidget* pParent = nullptr);
    ~CPelorunDlg() override;

    // Initialises once: options, progress range, supervisor, settings.
    BOOL OnInitDialog();
    // Initialises and runs the window until it ends: IDOK through 退出,
    // IDCANCEL through Escape or a close request.
    int DoModal();

    // The command map: the buttons and command 1001. FALSE for an id it
    // does not know.
    BOOL OnCommand(int nId);

    void OnBnClickedExit();
    void OnBnClickedOpenRemoteFile();
    void OnBnClickedOpenHostFile();
    void OnBnClickedStartUpgrade();
    void OnClearLog();

    void SaveSettings();
    void LoadSettings();

    // When the dialog with its frame does not fit the available area (a
    // high scale on a small screen), shrinks its font and with it the whole
    // layout until it does, and moves it inside. OnInitDialog fits it to
    // its screen.
    void FitToScreen(const QRect& available);

    // The control with this id, or none.
    QWidget* GetDlgItem(int nId) const;
    const CString& SettingsPath() const { return m_settingsPath; }
    // Pause of the exit command before the dialog ends.
    int m_nExitPauseMs = 100;
    // Every job on record, the one the window closes on too.
    CWindowJobRecord m_jobRecord;

    CListBox m_listLog;
    QIcon m_hIcon;
    CEdit m_editRemoteFile;
    CEdit m_editHostFile;
    CButton m_chkUpgradeRemote;
    CButton m_chkUpgradeHost;
    CButton m_chkVerify;
    CProgressCtrl m_ctrlProgress;

public slots:
    // Every way out of the dialog ends here.
    void done(int nResult) override;

protected:
    void FrontAppendLog(const CString& text) override;
    void FrontClearLog() override;
    void FrontResetLog(const CString& text) override;
    void FrontSetProgress(int nPos) override;
    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_pump; }
    void OnEngineEvent(const ENGINE_NOTE& note) override;

private:
    // What differs between the two file commands (and their restore).
    struct FILE_COMMAND {
        const char* pszFilter;
        CEdit CPelorunDlg::*pBox;
        FILE_LOAD (CUpgradeEngine::*pLoader)(const CString&);
        const char* pszReadyText;
        const char* pszFailureText;
    };
    static const FILE_COMMAND s_remoteFileCommand;
    static const FILE_COMMAND s_hostFileCommand;

    void CreateControls();
    // Lays the template out in its font, scaled by dScale (1: as designed).
    void LayOut(double dScale);
    // What the window manager adds around the dialog, or an estimate of it.
    QSize FrameAllowance() const;
    void DoDataExchange();
    void OpenFileCommand(const FILE_COMMAND& command);
    void RestoreFile(const CString& path, const FILE_COMMAND& command);

    // A job cut off by a lost link or an adapter change stays in view
    // through the supervisor's search (PelorunDlg.cpp, FrontClearLog).
    void KeepInterruptedJobInView();

    QHash<int, QWidget*> m_controls;
    // Every control, static ones included, in template order.
    std::vector<QWidget*> m_placed;
    QFont m_templateFont;
    // A job has begun and the engine has not yet given its verdict on the
    // whole chain (success of the last job, or a failure that keeps the
    // link). Written by the window's thread and the supervisor.
    std::atomic<bool> m_bJobRunning{false};
    // Window's thread only: the interrupted job's line is kept at the
    // supervisor's clears, in row m_nKeptRow (-1: not in the list now), until
    // the operator's start command or clear empties the log.
    bool m_bKeepLinkLost = false;
    int m_nKeptRow = -1;
    // Window's thread only: a supervisor's log call is running.
    bool m_bInSupervisorCall = false;
    CWindowPump m_pump;
    CString m_settingsPath;
    bool m_bInitialised = false;
};
