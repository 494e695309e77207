#pragma once
// The upgrade engine: the upgrade state, the link supervisor, the dispatch of
// replies, the operator log and progress, and the two block protocols. It is
// free of any GUI toolkit. A front end (a window, the command line, a test)
// implements CEngineFront and owns the engine; the engine ends its
// supervisor and its port's reader when it is destroyed, so the front end
// only has to outlive it (an engine that is a member of its front end,
// declared after what the front end's hooks use, does).
//
// Threads (each call below names its own):
//  - the front-end thread makes the calls, handles the port's notifications
//    and runs every CEngineFront output hook and OnEngineEvent;
//  - the supervisor thread (owned here) runs the 50 ms cycle; its log calls
//    reach the front-end thread through RunOnFrontThread while it waits;
//  - the port's reader thread (owned by the port) only posts notifications
//    to MessageTarget().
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
#include <mutex>
#include <string>

// Pauses and limits of the engine; tests shorten the pauses, the defaults
// are the device's and the window's.
struct ENGINE_TIMING {
    int nCycleMs = 50;              // supervisor cycle
    int nFinishPauseMs = 1000;      // after the finish command
    int nRemoteFramePauseMs = 10;   // before each later remote frame
    // A job (or an accepted start) that has not moved on for this long ends
    // with JOB_END_TIMED_OUT (0: it waits for ever). Only an answer that
    // moves it on counts (the ready answer, the identification, the read
    // reply, an accepted or refused block): a device stuck restarting may
    // babble for ever.
    int nJobTimeoutMs = 0;
    // Refusals of one host block in a row after which the job ends with
    // JOB_END_BLOCK_REFUSED_TOO_OFTEN (0: the block goes out again for ever).
    int nMaxResends = 0;
};

constexpr int JOB_NONE = 0;
constexpr int JOB_REMOTE = 1;
constexpr int JOB_HOST = 2;

// What happened, for a front end that wants more than the log lines.
enum ENGINE_EVENT {
    ENGINE_PORT_OPENED,      // the supervisor opened the adapter's port
    ENGINE_CONNECTED,        // first ready answer since the adapter was found
    ENGINE_JOB_STARTED,      // nJob began
    ENGINE_BLOCK_SENT,       // a new block or frame of nJob went out
    ENGINE_BLOCK_RESENT,     // a refused host block went out again
    ENGINE_JOB_ENDED,        // nJob (JOB_NONE: none had begun) ended; end says how
    ENGINE_LINK_LOST,        // the port failed or hung up (the reader ended)
    ENGINE_ADAPTER_LOST,     // a standing link's adapter vanished or changed its name
    ENGINE_FINISH_SENT,      // the finish command went out after the last job
    // The chain of jobs an accepted start began is over: every chosen job
    // succeeded (end JOB_END_SUCCEEDED), or one ended it (that job's end; a
    // lost link or adapter: JOB_END_LINK_LOST). nJob: the last job that ran
    // (JOB_NONE: none had begun). Comes after the last job's own events.
    ENGINE_CHAIN_ENDED,
};

// How a job ended.
enum JOB_END {
    JOB_END_NONE,
    JOB_END_SUCCEEDED,
    JOB_END_IDENTIFY_REFUSED,        // a wrong or torn identification
    JOB_END_READ_CHECK_FAILED,       // a wrong or torn answer to the read
    JOB_END_FILE_REFUSED,            // the loaded data counts too few or too many words
    JOB_END_BLOCK_REFUSED_TOO_OFTEN, // one host block refused nMaxResends times in a row
    JOB_END_FRAME_REFUSED,           // a remote frame refused (the remote job sends none again)
    JOB_END_LINK_LOST,               // the reader ended, or a reply came with no link
    JOB_END_ABORTED,                 // the engine stopped the job on itself
    JOB_END_TIMED_OUT,               // no reply within nJobTimeoutMs
    JOB_END_STOPPED,                 // stopped as asked, before its next request (RequestStopAfterBlock)
};

struct ENGINE_NOTE {
    ENGINE_EVENT event = ENGINE_CONNECTED;
    int nJob = JOB_NONE;
    JOB_END end = JOB_END_NONE;
    BYTE nState = STATE_FIND_PORT;   // the state the job was in when it ended
    int nPartialReplyLen = 0;        // JOB_END_TIMED_OUT: bytes of an answer that had come
    int nExpectedReplyLen = 0;       // JOB_END_TIMED_OUT: bytes the last request asked for
    // JOB_END_STOPPED in STATE_WRITE: where the job would have written next
    // (host: program address; remote: word index).
    DWORD dwNextWrite = 0;
};

// Why the start command was refused, in the order the checks run.
enum START_REFUSAL {
    START_ACCEPTED,
    START_REFUSED_REMOTE_FILE,     // the remote job is chosen, its file is not loaded
    START_REFUSED_HOST_FILE,       // the host job is chosen, its file is not loaded
    START_REFUSED_CHOOSE_ITEMS,    // nothing chosen
    START_REFUSED_NOT_CONNECTED,   // no device answers yet
    START_REFUSED_BUSY,            // a job runs, or the device is not idle
};

enum FILE_LOAD { FILE_LOADED, FILE_LOAD_FAILED, FILE_LOAD_BUSY };

// The last reply handed to the engine, kept so that a front end can tell a
// person what the device said when a job fails on it.
constexpr int REPLY_HEAD_LEN = 8;
struct REPLY_SEEN {
    BYTE nState = STATE_FIND_PORT;   // the upgrade state the reply arrived in
    int nLen = 0;                    // bytes in the reply
    int nExpectedLen = 0;            // bytes asked for it
    BYTE abHead[REPLY_HEAD_LEN] = {};
};

// What a front end supplies to the engine: the operator's output and its
// own thread. The engine holds it for its whole life.
class CEngineFront {
public:
    // Operator output, always called on the front-end thread.
    virtual void FrontAppendLog(const CString& text) = 0;
    virtual void FrontClearLog() = 0;
    // The supervisor's search empties the log and writes its line in one
    // step, so a front end that already shows exactly that may leave it
    // alone. Default: FrontClearLog, then FrontAppendLog(text).
    virtual void FrontResetLog(const CString& text);
    virtual void FrontSetProgress(int nPos) = 0;
    // What happened beyond the log, always on the front-end thread, in the
    // order it happened. Default: nothing.
    virtual void OnEngineEvent(const ENGINE_NOTE& note);

    // Runs fn on the front-end thread while the caller waits. Once
    // CloseFrontThreadCalls has run it returns FALSE at once, fn not run,
    // and a caller already waiting is released the same way.
    virtual BOOL RunOnFrontThread(const std::function<void()>& fn) = 0;
    virtual void CloseFrontThreadCalls() = 0;
    // Where the port posts WM_SERIAL_RECEIVED and WM_SERIAL_CLOSED.
    virtual CMessageTarget* MessageTarget() = 0;

protected:
    ~CEngineFront() = default;
};

class CUpgradeEngine {
public:
    // The engine owns the port; portFinder is asked every cycle, on the
    // supervisor, for the device path of the adapter (empty: none present).
    // files: the loaded files, when several engines share one set (several
    // stations writing the same files); null: the engine keeps its own.
    // Shared files are loaded before any engine that shares them starts its
    // supervisor and never while one runs: the images are global, and every
    // sharing engine then only reads them and the flags, so no lock.
    CUpgradeEngine(CEngineFront& front, std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                   std::shared_ptr<CFileManage> files = nullptr);
    // Ends the supervisor and the reader (EndSupervisor).
    ~CUpgradeEngine();
    CUpgradeEngine(const CUpgradeEngine&) = delete;
    CUpgradeEngine& operator=(const CUpgradeEngine&) = delete;

    // Front-end thread, before StartSupervisor.
    void SetTiming(const ENGINE_TIMING& timing) { m_timing = timing; }
    // Any thread.
    const ENGINE_TIMING& Timing() const { return m_timing; }

    // Front-end thread: resets the upgrade state and starts the supervisor.
    void StartSupervisor();
    // Front-end thread: the exit command. STATE_EXIT and the stop event, only
    // while the supervisor runs; otherwise it changes nothing.
    void RequestExit();
    // Front-end thread: ends the supervisor and the reader on every way out,
    // without deadlock: a supervisor waiting on the front end is released
    // first (through CloseFrontThreadCalls), then joined. Final: replies that
    // arrive later are handed back unread. Idempotent.
    void EndSupervisor();

    // Front-end thread: the start command's checks, in the window's order,
    // for the chosen jobs (bVerify only counts as a choice). Accepted, the
    // bar goes to 0 and the job starts at the device's next ready answer;
    // refused, the job flags are as the checks left them. A running job
    // keeps its flags and is refused as busy.
    START_REFUSAL RequestUpgrade(BOOL bRemote, BOOL bHost, BOOL bVerify);
    // Front-end thread: with no job chosen and the device connected and
    // idle, the supervisor sends the finish command at once, as after a last
    // job (a run whose line was lost after its last job). FALSE when the
    // engine is not idle on a link.
    BOOL RequestFinish();
    // Front-end thread: the stop after the block on the line. The running
    // job sends no further request: the one on the line is answered (or the
    // watchdog ends the job) and the job ends with JOB_END_STOPPED, in the
    // state it stopped in; an accepted start not yet begun is taken back at
    // once (JOB_END_STOPPED, JOB_NONE), and no further job begins. A last
    // job that succeeded is still followed by the finish command. Holds
    // until the next accepted start. TRUE when a job was running or chosen:
    // its end (or ENGINE_LINK_LOST) is still to come, unless already told.
    BOOL RequestStopAfterBlock();

    // Front-end thread: loads a file into its image, unless a job or an
    // accepted start holds the images.
    FILE_LOAD LoadRemoteFile(const CString& path);
    FILE_LOAD LoadHostFile(const CString& path);
    // Front-end thread: the loaded files (ready flags, why a load failed).
    const CFileManage& Files() const { return m_fileManage; }

    // Front-end thread: the port's notifications. FALSE for any other message.
    BOOL DispatchSerialMessage(const MSG& msg);

    // Any thread: what the engine is doing.
    BOOL IsSupervisorRunning() const { return m_bSupervisorRunning; }
    BYTE State() const { return m_nState; }
    BOOL IsHostConnected() const { return m_bHostConnected; }
    // A job is past its start (identification, read check, writing, between jobs).
    BOOL IsJobRunning() const;
    // A job or an accepted start holds the images: a load now could leave
    // one half-written.
    BOOL IsImageInUse() const;
    // nJob (JOB_REMOTE or JOB_HOST) is chosen and not yet done.
    BOOL IsJobChosen(int nJob) const { return nJob == JOB_REMOTE ? m_bUpgradeRemote : m_bUpgradeHost; }
    // Front-end thread: an accepted start's chain of jobs has not ended yet
    // (ENGINE_CHAIN_ENDED has not come).
    BOOL IsChainRunning() const { return m_bChainRunning; }
    // The adapter's port as the supervisor last found it (empty: none).
    CString PortInUse() const;
    // Front-end thread: the last reply handed to the engine.
    const REPLY_SEEN& LastReply() const { return m_lastReply; }

    // The link, for a front end that explains a failure (any thread).
    // The port's reader runs: the link stands.
    BOOL IsLinkUp() const { return m_serialPort.IsReaderRunning(); }
    // Why the last open of the port failed, in English (empty: it did not).
    std::string LinkOpenFailure() const { return m_serialPort.LastOpenFailure(); }
    // Bytes dropped since the link opened as too early to be an answer.
    unsigned long StaleBytesDropped() const { return m_serialPort.StaleBytesDropped(); }

private:
    // The tests' way to the steps and the state (tests/engine/EngineTestAccess.h).
    friend class CEngineTestAccess;

    // Operator output; from the front-end thread or the supervisor.
    void AddLogLine(const CString& text);
    void ClearLog();
    void SetProgress(int nPos);

    // The supervisor was told to stop (exit, abort, end).
    BOOL IsStopSignalled() const { return m_hStopEvent.IsSet(); }
    // Jobs still chosen (after one succeeded: whether another follows).
    BOOL HasJobsLeft() const { return m_bUpgradeRemote || m_bUpgradeHost; }
    // The frames the device asked for at the last read check have no checksum.
    BOOL IsShortFrame() const { return m_bShortFrame; }

    long OnSerialReceived(WPARAM wParam, LPARAM lParam);
    long OnSerialClosed(WPARAM wParam, LPARAM lParam);
    BOOL OpenLink(const CString& portName);
    void AbortLink();
    void HostUpgradeStep(const BYTE* pReply, int n);
    void RemoteUpgradeStep(const BYTE* pReply, int n);

    enum READ_CHECK { READ_CHECK_SHORT, READ_CHECK_LONG, READ_CHECK_FAILED };

    // Supervisor (Supervisor.cpp).
    static UINT SupervisorThreadProc(void* pParam);
    void RunSupervisor();
    void ActOnState(const CString& found, CString& lastTried);
    void NoteFoundPort(const CString& found);
    void FinishLastJob();
    BOOL WaitForStop(int nMs);
    BOOL WaitForNextCycle();
    // Ends the supervisor's wait for its next cycle now: what it waits for
    // has happened (a job ended, the link opened, a start was asked for).
    void WakeSupervisor();
    BOOL IsSupervisorThread() const;
    void StartRemoteJob();
    void StartHostJob();
    void BeginJob(int nJob, BOOL bFromReadyAnswer);
    void ResetLog(const CString& text);
    // The job watchdog (Watchdog.cpp).
    BOOL IsWaitingForReply() const;
    void WatchJob();
    void EndSilentJob();

    // Rules both protocols share (Dispatch.cpp).
    BOOL ApplySharedRules(const BYTE* pReply, int n);
    void NoteReadyAnswer(const BYTE* pReply, int n);
    void NoteReply(const BYTE* pReply, int n);
    void EnterProbeState();
    void FailJob(const char* text, JOB_END end);
    BOOL StopsHere(int nJob);
    void EndJob(int nJob, JOB_END end);
    void Notify(const ENGINE_NOTE& note);
    void Notify(ENGINE_EVENT event, int nJob);
    // On the front-end thread: the note, then the end of the chain it ends.
    void Deliver(const ENGINE_NOTE& note);
    void EndChain(int nJob, JOB_END end);
    void RunOnFront(const std::function<void()>& fn);
    static BOOL IsIdentifyReply(const BYTE* pReply);
    static READ_CHECK CheckReadReply(const BYTE* pReply);
    FILE_LOAD LoadFile(BOOL (CFileManage::*pLoader)(const CString&), const CString& path);
    void SendRequest(const BYTE* pData, int nLen, int nReplyLen);

    // Frame builders (HostProtocol.cpp, RemoteProtocol.cpp).
    void SendHostBlock();
    void SendRemoteFrame();
    void HostIdentified(const BYTE* pReply, int n);
    void HostReadChecked(const BYTE* pReply, int n);
    void HostBlockAnswered(const BYTE* pReply, int n);
    void RemoteIdentified(const BYTE* pReply, int n);
    void RemoteReadChecked(const BYTE* pReply, int n);
    void RemoteBlockAnswered(const BYTE* pReply, int n);
    void RemoteSucceeded();
    BOOL IsRemoteCountValid() const;

    // The upgrade state. Written on the front-end thread (commands, replies)
    // and on the supervisor (the cycle, a job after a job), read by both.
    std::atomic<BYTE> m_nState{STATE_FIND_PORT};
    // Held while the state is looked at and a request goes out on it: the
    // supervisor's probe and a job's first request, from two threads, so
    // that a probe never follows the identification of a job just begun.
    std::mutex m_firstRequestLock;
    std::atomic<BOOL> m_bUpgradeRemote{FALSE};
    std::atomic<BOOL> m_bUpgradeHost{FALSE};
    std::atomic<BOOL> m_bHostConnected{FALSE};
    std::atomic<BOOL> m_bStartRequest{FALSE};
    std::atomic<BOOL> m_bShortFrame{FALSE};
    std::atomic<DWORD> m_nWritePos{0};
    std::atomic<int> m_nSentCount{0};
    std::atomic<DWORD> m_nBlockStart{0};
    // Refusals of the block at m_nBlockStart in a row (front-end thread).
    int m_nRefusalsInRow = 0;
    // When the job last moved on, or the wait for the start began (steady ms).
    std::atomic<long long> m_llLastProgressMs{0};
    std::atomic<bool> m_bStopAfterBlock{false};

    CEngineFront& m_front;
    CSerialLink& m_serialPort;
    // Front-end thread: an accepted start's jobs have not all ended.
    bool m_bChainRunning = false;
    int m_nChainJob = JOB_NONE;   // the chain's job that began last
    std::shared_ptr<CFileManage> m_pFiles;
    CFileManage& m_fileManage;   // *m_pFiles
    ENGINE_TIMING m_timing;
    REPLY_SEEN m_lastReply;   // front-end thread
    CEvent m_hStopEvent;
    std::unique_ptr<CWinThread> m_pSupervisorThread;
    std::atomic<BOOL> m_bSupervisorRunning{FALSE};
    std::unique_ptr<CSerialLink> m_ownedPort;
    std::function<CString()> m_portFinder;
    mutable std::mutex m_csPortFound;
    CString m_strPortFound;
    std::atomic<bool> m_bEnding{false};
    // Set by AbortLink, RequestExit and EndSupervisor: unlike the stop event,
    // a successful OpenLink cannot take it back.
    std::atomic<bool> m_bStopForGood{false};
    CEvent m_hWakeEvent;
    // Frames are built in place; nothing is allocated per block or reply.
    BYTE m_abHostFrame[HOST_FRAME_LEN] = {};
    BYTE m_abRemoteFrame[REMOTE_FRAME_LEN] = {};
};
