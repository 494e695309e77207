#pragma once
// What the flasher shows: the operator's log lines as they are added, a
// progress bar with the time left on standard error when that is a
// terminal, and one English line that says what to do when it fails.
#include <atomic>
#include <chrono>
#include <iosfwd>
#include <string>

// Where a station's job and percent stand, for the live summary that
// another thread paints. Written by the station's own thread.
struct STATION_LIVE {
    std::atomic<const char*> pszState{"connecting"};   // then "writing", then the result
    std::atomic<const char*> pszJob{""};
    std::atomic<int> nPercent{-1};
};

class CFlashOutput {
public:
    // logOut receives the log lines (standard output, or standard error when
    // standard output is kept for JSON); bar: draw the progress bar on err.
    CFlashOutput(std::ostream& logOut, std::ostream& err, bool bQuiet, bool bBar);

    void LogLine(const std::string& line);
    // The log was emptied: the supervisor's search repeats its line every
    // cycle, and a terminal should not scroll with it.
    void LogCleared();
    // A job began; the bar keeps the position the engine gave it (a job that
    // follows another starts from the 100 of the one before).
    void JobStarted(const char* pszJob);
    void Progress(int nPercent);
    // A failure: the engine's line (shown even when quiet) and the advice.
    void Failure(const std::string& engineLine, const std::string& advice);
    // A word to the operator on standard error that ends nothing: what the
    // run does now, or a record it could not keep (shown even when quiet).
    void Notice(const std::string& text);
    // Ends the bar's line before the program's last words.
    void Finish();
    // A station's output also keeps live up to date (null: none).
    void SetLive(STATION_LIVE* live) { m_pLive = live; }

private:
    using Clock = std::chrono::steady_clock;

    void ClearBar();
    void DrawBar();

    std::ostream& m_log;
    std::ostream& m_err;
    bool m_bQuiet;
    bool m_bBar;
    bool m_bBarShown = false;
    bool m_bClearedSinceLine = false;
    std::string m_strLastLine;
    STATION_LIVE* m_pLive = nullptr;
    const char* m_pszJob = "";
    int m_nPercent = -1;
    int m_nStartPercent = 0;
    Clock::time_point m_jobStart = Clock::now();
};
