#pragma once
// The upgrade engine: the upgrade state, the link supervisor, the dispatch of
// replies, the operator log and progress, and the two block protocols. It is
// free of any GUI toolkit; a front end (the window, the command line, a test)
// derives from it and supplies the operator output and its own thread.
//
// Threads:
//  - the front-end thread calls StartSupervisor, EndSupervisor, RequestExit,
//    DispatchSerialMessage / OnSerialReceived / OnSerialClosed, the start
//    command's field writes, and runs every Front* hook;
//  - the supervisor thread (owned here) runs the 50 ms cycle; its log calls
//    reach the front-end thread through RunOnFrontThread while it waits;
//  - the port's reader thread (owned by the port) only posts notifications
//    to MessageTarget().
//  A derived class must call EndSupervisor() in its own destructor, before
//  the hooks it implements are gone.
#include "engine/Protocol.h"
#include "files/FileManage.h"
#include "platform/CString.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "serial/SerialLink.h"

#include <atomic>
#include <functional>
#include <memory>

// Pauses of the engine; tests shorten them, the defaults are the device's.
struct ENGINE_TIMING {
    int nCycleMs = 50;              // supervisor cycle
    int nFinishPauseMs = 1000;      // after the finish command
    int nRemoteFramePauseMs = 10;   // before each later remote frame
};

// What a front end may want to know beyond the log lines (counts, outcome).
enum ENGINE_EVENT {
    ENGINE_CONNECTED,        // first ready answer since the adapter was found
    ENGINE_JOB_STARTED,      // nJob: JOB_REMOTE or JOB_HOST
    ENGINE_BLOCK_SENT,       // a new block or frame went out
    ENGINE_BLOCK_RESENT,     // a refused host block went out again
    ENGINE_JOB_SUCCEEDED,
    ENGINE_JOB_FAILED,       // a failure return or an abort; the log line says why
    ENGINE_LINK_LOST,        // WM_SERIAL_CLOSED
    ENGINE_FINISH_SENT,      // the finish command went out after the last job
};
constexpr int JOB_NONE = 0;
constexpr int JOB_REMOTE = 1;
constexpr int JOB_HOST = 2;

class CUpgradeEngine {
public:
    // The engine owns the port; portFinder is asked every cycle for the
    // device path of the adapter (empty: none present).
    CUpgradeEngine(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder);
    virtual ~CUpgradeEngine();
    CUpgradeEngine(const CUpgradeEngine&) = delete;
    CUpgradeEngine& operator=(const CUpgradeEngine&) = delete;

    // Resets the upgrade state, creates the stop event, starts the supervisor.
    void StartSupervisor();
    // The exit command: STATE_EXIT and the stop event, only while the
    // supervisor runs; otherwise it changes nothing.
    void RequestExit();
    // Ends the supervisor and the reader on every way out, without deadlock:
    // a supervisor waiting on the front end is released first (through
    // CloseFrontThreadCalls), then joined. Final: replies that arrive later
    // are handed back unread. Idempotent.
    void EndSupervisor();

    // Front-end thread: the start command's last write. The job starts at
    // the device's next ready answer; the supervisor probes at once
    // instead of at its next cycle.
    void SetStartRequest();

    // Front-end thread: with no job chosen and the device connected and
    // idle, the supervisor sends the finish command at its next cycle, as
    // after a last job (a run whose line was lost after its last job).
    // FALSE when the engine is not idle on a link.
    BOOL RequestFinish();

    // Routes the port's notifications; FALSE for any other message.
    BOOL DispatchSerialMessage(const MSG& msg);
    long OnSerialReceived(WPARAM wParam, LPARAM lParam);
    long OnSerialClosed(WPARAM wParam, LPARAM lParam);

    // Operator output; from the front-end thread or the supervisor.
    void AddLogLine(const CString& text);
    void ClearLog();
    void SetProgress(int nPos);

    // Upgrade state (read and written by the window's commands and by tests).
    std::atomic<BYTE> m_nState{STATE_FIND_PORT};
    CEvent m_hStopEvent;
    std::unique_ptr<CWinThread> m_pSupervisorThread;
    std::atomic<BOOL> m_bSupervisorRunning{FALSE};
    std::atomic<BOOL> m_bUpgradeRemote{FALSE};
    std::atomic<BOOL> m_bUpgradeHost{FALSE};
    std::atomic<BOOL> m_bHostConnected{FALSE};
    std::atomic<BOOL> m_bStartRequest{FALSE};
    std::atomic<BOOL> m_bShortFrame{FALSE};
    std::atomic<DWORD> m_nWritePos{0};
    std::atomic<int> m_nSentCount{0};
    std::atomic<DWORD> m_nBlockStart{0};

    CFileManage m_fileManage;
    CSerialLink& m_serialPort;
    ENGINE_TIMING m_timing;

protected:
    // Operator output, always called on the front-end thread.
    virtual void FrontAppendLog(const CString& text) = 0;
    virtual void FrontClearLog() = 0;
    virtual void FrontSetProgress(int nPos) = 0;
    // Runs fn on the front-end thread while the caller waits. Once
    // CloseFrontThreadCalls has run it returns FALSE at once, fn not run,
    // and a caller already waiting is released the same way.
    virtual BOOL RunOnFrontThread(const std::function<void()>& fn) = 0;
    virtual void CloseFrontThreadCalls() = 0;
    // Where the port posts WM_SERIAL_RECEIVED and WM_SERIAL_CLOSED.
    virtual CMessageTarget* MessageTarget() = 0;
    // Progress of the upgrade beyond the log; called on the thread where it
    // happened (front-end thread, or the supervisor for job starts from
    // STATE_JOB_DONE and for the finish command). Default: nothing.
    virtual void OnEngineEvent(ENGINE_EVENT event, int nJob) { (void)event; (void)nJob; }

    // The supervisor's steps and the protocols (see the .cpp files).
    static UINT SupervisorThreadProc(void* pParam);
    BOOL OpenLink(const CString& portName);
    void StartRemoteJob();
    void StartHostJob();
    void AbortLink();
    void HostUpgradeStep(int n);
    void RemoteUpgradeStep(int n);

private:
    enum READ_CHECK { READ_CHECK_SHORT, READ_CHECK_LONG, READ_CHECK_FAILED };

    // Supervisor (Supervisor.cpp).
    void RunSupervisor();
    void ActOnState(const CString& found, CString& lastTried);
    void FinishLastJob();
    BOOL WaitForStop(int nMs);
    BOOL WaitForNextCycle();
    // Ends the supervisor's wait for its next cycle now: what it waits for
    // has happened (a job ended, the link opened, a start was asked for).
    void WakeSupervisor();
    BOOL IsSupervisorThread() const;
    void BeginJob(int nJob, BOOL bFromReadyAnswer);

    // Rules both protocols share (Dispatch.cpp).
    BOOL ApplySharedRules(int n);
    void NoteReadyAnswer(int n);
    void EnterProbeState();
    void FailJob(const char* text);
    BOOL IsIdentifyReply() const;
    READ_CHECK CheckReadReply() const;

    // Frame builders (HostProtocol.cpp, RemoteProtocol.cpp).
    void SendHostBlock();
    void SendRemoteFrame();
    void HostIdentified(int n);
    void HostReadChecked(int n);
    void HostBlockAnswered(int n);
    void RemoteIdentified(int n);
    void RemoteReadChecked(int n);
    void RemoteBlockAnswered(int n);
    void RemoteSucceeded();
    BOOL IsRemoteCountValid() const;

    std::unique_ptr<CSerialLink> m_ownedPort;
    std::function<CString()> m_portFinder;
    std::atomic<bool> m_bEnding{false};
    // Set by AbortLink, RequestExit and EndSupervisor: unlike the stop event,
    // a successful OpenLink cannot take it back.
    std::atomic<bool> m_bStopForGood{false};
    CEvent m_hWakeEvent;
    // Frames are built in place; nothing is allocated per block or reply.
    BYTE m_abHostFrame[HOST_FRAME_LEN] = {};
    BYTE m_abRemoteFrame[REMOTE_FRAME_LEN] = {};
};
