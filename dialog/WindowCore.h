#pragma once
// The window core: everything the window decides, written once for both
// windows and free of any toolkit. It owns the upgrade engine and carries
// the commands (the two file commands, start, clear, exit and the close
// request), the start refusals, the settings file, what the log and the
// bar show, and the record of every job. A window draws dialog 102, puts
// its controls behind CWindowFace and forwards its events here.
//
// Threads: the window's thread constructs it, makes every call and
// destroys it. The supervisor and the port's reader reach it only through
// its pump, which the window serves on its own thread (OnWake).
#include "dialog/FrontPump.h"
#include "dialog/WindowFace.h"
#include "dialog/WindowLog.h"
#include "engine/UpgradeEngine.h"
#include "platform/MessageBox.h"
#include "record/JobRecorder.h"
#include "record/RecordWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// How long a job may hear nothing from the device before it ends: the
// flasher's default too. The watchdog counts only answers that move the
// job on, so a slow but living device is never cut off by it.
constexpr int WINDOW_JOB_TIMEOUT_MS = 60000;

struct WINDOW_SETUP {
    CString settingsReadPath;    // where the two paths are restored from
    CString settingsWritePath;   // where every start saves them
    CString recordDir;           // the record's folder (empty: no record kept)
    bool bSimulated = false;     // the device is the built-in simulated one
    // A record that cannot be written is said in the log (TRUE) or on
    // standard error (FALSE: where a desktop keeps a program's messages).
    bool bRecordFailureInLog = false;
    int nExitPauseMs = 100;      // the exit command's pause before the end
    // Why the port the operator named cannot be used (empty: nothing known
    // against it); asked on the window's thread at every search.
    std::function<std::string()> portProblem;
    ENGINE_TIMING timing;        // the engine's pauses and the watchdog
    WINDOW_SETUP() { timing.nJobTimeoutMs = WINDOW_JOB_TIMEOUT_MS; }
};

class CWindowCore final : private CEngineFront {
public:
    CWindowCore(CWindowFace& face, std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                WINDOW_SETUP setup);
    ~CWindowCore();
    CWindowCore(const CWindowCore&) = delete;
    CWindowCore& operator=(const CWindowCore&) = delete;

    // Once the controls exist: the options, the bar, the supervisor, then
    // the paths restored from the settings file and their files loaded.
    void OnInitDialog();
    // The commands: the buttons, IDC_CLEAR_LOG and IDCANCEL (Escape, the
    // close box). FALSE for an id it does not know.
    BOOL OnCommand(int nId);
    // After WakeWindowThread: the supervisor's calls and the port's replies.
    void OnWake();
    // Every way out of the dialog passes here, the toolkit's own too: the
    // job is recorded and the engine's threads end. Idempotent.
    void OnDialogEnding();

    // What the window shows.
    const std::vector<CString>& LogLines() const { return m_log.Lines(); }
    int ProgressPos() const { return m_nProgress; }
    const CString& BoxText(int nId) const;
    // A job is writing blocks to the device: leaving now would leave it
    // half-written.
    BOOL IsWriting() const { return m_bWriting; }
    bool HasEnded() const { return m_bEnded; }

    // Read-only: what the engine is doing.
    const CUpgradeEngine& Engine() const { return m_engine; }

private:
    // What differs between the two file commands (and their restore).
    struct FILE_COMMAND {
        const char* pszFilter;
        int nBoxId;
        int nOtherBoxId;
        FILE_LOAD (CUpgradeEngine::*pLoader)(const CString&);
        const char* pszReadyText;
        const char* pszFailureText;
    };
    static const FILE_COMMAND s_remoteFile;
    static const FILE_COMMAND s_hostFile;

    // Commands.
    void OnBnClickedExit();
    void OnCloseRequest();
    void OnBnClickedOpenRemoteFile() { OpenFileCommand(s_remoteFile); }
    void OnBnClickedOpenHostFile() { OpenFileCommand(s_hostFile); }
    void OnBnClickedStartUpgrade();
    void OnClearLog();
    void OpenFileCommand(const FILE_COMMAND& command);
    void ShowLoadFailure(const FILE_COMMAND& command, std::vector<CString>& kept);
    // TRUE when the operator may leave now (asked while a job writes).
    BOOL MayLeave();
    void Leave(int nResult);

    // Settings.
    void SaveSettings();
    void LoadSettings();
    void RestoreFile(const CString& path, const FILE_COMMAND& command, std::vector<CString>& kept);

    // What the window shows.
    void Log(const CString& text);
    void ShowLog();
    void SetProgress(int nPos);
    void SetBox(int nId, const CString& text);

    // The engine's events.
    void OnJobEnded(const ENGINE_NOTE& note);
    void OnChainEnded(const ENGINE_NOTE& note);
    void TellRecordLoss(const std::string& why);

    // CEngineFront.
    void FrontAppendLog(const CString& text) override;
    void FrontClearLog() override;
    void FrontResetLog(const CString& text) override;
    void FrontSetProgress(int nPos) override;
    void OnEngineEvent(const ENGINE_NOTE& note) override;
    BOOL RunOnFrontThread(const std::function<void()>& fn) override;
    void CloseFrontThreadCalls() override;
    CMessageTarget* MessageTarget() override { return &m_pump; }

    CWindowFace& m_face;
    const WINDOW_SETUP m_setup;
    MessageBoxSink m_previousSink;
    CWindowLog m_log;
    int m_nProgress = 0;
    CString m_remoteBox;
    CString m_hostBox;
    // A supervisor's log call is running (the search's lines go above the
    // kept story).
    bool m_bInSupervisorCall = false;
    // The running job has sent a block and not yet ended.
    bool m_bWriting = false;
    // Every job on record, the one the window closes on too.
    CRecordWriter m_recordWriter;
    CJobRecorder m_recorder;
    bool m_bInitialised = false;
    bool m_bEnded = false;
    CFrontPump m_pump;
    // Last: it ends (supervisor and reader) before anything it calls goes.
    CUpgradeEngine m_engine;
};
