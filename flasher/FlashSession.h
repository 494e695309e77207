#pragma once
// The flasher's front end: the engine pumped on the main thread, the start
// command once the device is connected and idle, the wait for the device
// (--wait), and the report made from the engine's events.
#include "engine/QueuedEngine.h"
#include "flasher/FlashOptions.h"
#include "flasher/FlashOutput.h"

#include "record/JobRecorder.h"
#include "serial/NamedPort.h"

#include <chrono>
#include <string>

struct FLASH_JOB_REPORT {
    const char* pszName = "";
    std::string strFile;
    bool bRequested = false;
    const char* pszOutcome = "not-run";   // "succeeded", "failed", "interrupted", "not-run"
    int nBlocksSent = 0;
    int nBlocksResent = 0;
    double dDurationS = 0;
    FILE_DIGEST digest;   // the size and SHA-256 of the bytes loaded (bWhole false: none)
};

struct FLASH_REPORT {
    // "success", "failed", "link-lost", "no-device", "timeout", "file-refused", "interrupted"
    const char* pszResult = "failed";
    int nExitStatus = FLASH_EXIT_FAILED;
    std::string strPort;
    bool bSimulated = false;
    double dDurationS = 0;
    FLASH_JOB_REPORT remote;
    FLASH_JOB_REPORT host;
    std::string strFailureLine;   // the engine's log line that ended the run
    std::string strError;         // the English advice
    std::string strStation;       // the station's name (empty: a lone, unnamed run)
    std::string strStarted;       // when the run began, UTC, ISO 8601

    // nJob: JOB_REMOTE or JOB_HOST.
    FLASH_JOB_REPORT& Job(int nJob) { return nJob == JOB_REMOTE ? remote : host; }
    const FLASH_JOB_REPORT& Job(int nJob) const { return nJob == JOB_REMOTE ? remote : host; }
};

// Threads: constructed, run and destroyed on one thread (the main thread, or
// a station's own); the files may be shared with other sessions (see
// CUpgradeEngine), loaded before any of them runs.
class CFlashSession : public CQueuedEngine {
public:
    // recorder: the station's record, told of every engine event.
    CFlashSession(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                  std::shared_ptr<CFileManage> files, const FLASH_OPTIONS& options, CFlashOutput& output,
                  FLASH_REPORT& report, CJobRecorder& recorder);

    // The line was named (--port, --station): why it could not be opened
    // is the reporter's, in the words of the system it runs on.
    void SetNamedPort(std::shared_ptr<CPortAccessReporter> named) { m_named = std::move(named); }

    // Connects, runs the chosen jobs and fills the report; the link and the
    // supervisor are ended when it returns.
    void Run();

protected:
    void FrontAppendLog(const CString& text) override;
    void FrontClearLog() override;
    void FrontSetProgress(int nPos) override;
    void OnEngineEvent(const ENGINE_NOTE& note) override;

private:
    void OnFlashEvent(const ENGINE_NOTE& note);
    using Clock = std::chrono::steady_clock;
    enum PHASE { PHASE_CONNECTING, PHASE_RUNNING, PHASE_FINISHING, PHASE_DONE };

    void RequestStart();
    void BeginStop(int nSignal);
    void EndStopped(const ENGINE_NOTE* pNote);
    void SearchAgain();
    bool NothingHalfWritten() const;
    bool JobSucceeded(int nJob) const;
    void WatchConnecting();
    void EndUnopened(const std::string& wait);
    void OnJobEnded(const ENGINE_NOTE& note);
    void OnLinkLost();
    void OnAdapterLost();
    void End(const char* pszResult, int nExitStatus, const std::string& advice);
    // Logs a line of the flasher's own that ends the run, as its failure line.
    void LogFailureLine(const char* pszLine);
    FLASH_JOB_REPORT* JobReport(int nJob);
    std::string PortText(bool bWords = true) const;
    std::string FoundPort() const;
    static double SecondsSince(Clock::time_point since);

    const FLASH_OPTIONS& m_options;
    std::shared_ptr<CPortAccessReporter> m_named;
    CFlashOutput& m_output;
    FLASH_REPORT& m_report;
    CJobRecorder& m_recorder;
    PHASE m_phase = PHASE_CONNECTING;
    Clock::time_point m_start;
    Clock::time_point m_searchStart;   // --wait counts from here
    Clock::time_point m_finishSent;
    Clock::time_point m_jobStart;
    int m_nRunningJob = JOB_NONE;
    int m_nSucceededAtSearch = 0;
    bool m_bJobWroteBlock = false;   // the running job has sent a block
    bool m_bPortOpened = false;
    int m_nStopSignal = 0;   // the operator's stop, once seen (STOP_*)
    std::string m_strLastLine;
};
