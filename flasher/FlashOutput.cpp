/*
 * Shows one station's run: log lines go to the log stream (held back when quiet), and a one-line
 * progress bar with the time left is redrawn in place on the error stream. Each write to the error
 * stream first erases a shown bar, then draws it again, so text never lands inside the bar.
 * Failure and Finish turn the bar off for good, and JobStarted and Progress also update the live
 * summary when one is set.
 */
#include "flasher/FlashOutput.h"

#include <cstdio>
#include <ostream>

namespace {

constexpr int BAR_WIDTH = 30;

void FormatDuration(char* text, size_t size, long seconds)
{
    // Minutes and zero-padded seconds, e.g. 125 gives "2:05".
    std::snprintf(text, size, "%ld:%02ld", seconds / 60, seconds % 60);
}

} // namespace

CFlashOutput::CFlashOutput(std::ostream& logOut, std::ostream& err, bool bQuiet, bool bBar)
    : m_log(logOut), m_err(err), m_bQuiet(bQuiet), m_bBar(bBar && !bQuiet)
{
}

void CFlashOutput::LogLine(const std::string& line)
{
    // A line equal to the last one is dropped only if the log was cleared in between; the last
    // line is kept even when quiet so this still works.
    const bool bRepeat = m_bClearedSinceLine && line == m_strLastLine;
    m_bClearedSinceLine = false;
    if (bRepeat) return;
    m_strLastLine = line;
    if (m_bQuiet) return;
    ClearBar();
    m_log << line << '\n';
    m_log.flush();
    DrawBar();
}

void CFlashOutput::LogCleared()
{
    m_bClearedSinceLine = true;
}

void CFlashOutput::JobStarted(const char* pszJob)
{
    m_pszJob = pszJob;
    if (m_pLive) {
        m_pLive->pszJob = pszJob;
        m_pLive->pszState = "writing";
    }
    m_nStartPercent = m_nPercent;
    m_jobStart = Clock::now();
    DrawBar();
}

void CFlashOutput::Progress(int nPercent)
{
    if (nPercent == m_nPercent) return;
    m_nPercent = nPercent;
    if (m_pLive) m_pLive->nPercent = nPercent;
    // The remote job starts its bar at 10 and its first block shows 3: the
    // time left is reckoned from the lowest point of the job.
    if (nPercent < m_nStartPercent) m_nStartPercent = nPercent;
    DrawBar();
}

void CFlashOutput::Failure(const std::string& engineLine, const std::string& advice)
{
    ClearBar();
    // Nothing redraws the bar after the failure's advice.
    m_bBar = false;
    if (m_bQuiet && !engineLine.empty()) m_err << engineLine << '\n';
    m_err << "pelorun-flash: " << advice << '\n';
    m_err.flush();
}

void CFlashOutput::Warning(const std::string& advice)
{
    ClearBar();
    m_err << "pelorun-flash: " << advice << '\n';
    m_err.flush();
    DrawBar();
}

void CFlashOutput::Finish()
{
    ClearBar();
    m_bBar = false;
}

void CFlashOutput::ClearBar()
{
    if (!m_bBarShown) return;
    m_err << "\r\033[K";
    m_err.flush();
    m_bBarShown = false;
}

// Drawn from fixed buffers: it runs once per accepted block.
void CFlashOutput::DrawBar()
{
    // No bar before the first progress (-1) or before a job is named.
    if (!m_bBar || m_nPercent < 0 || *m_pszJob == '\0') return;
    char bar[BAR_WIDTH + 1];
    // Integer scaling, e.g. 50 percent fills 15 of 30 cells.
    const int nFilled = m_nPercent * BAR_WIDTH / 100;
    for (int i = 0; i < BAR_WIDTH; ++i) bar[i] = i < nFilled ? '#' : '-';
    bar[BAR_WIDTH] = '\0';
    char eta[32] = "--:--";
    const long elapsedMs =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_jobStart).count());
    const int nDone = m_nPercent - m_nStartPercent;
    if (m_nPercent >= 100) {
        FormatDuration(eta, sizeof eta, 0);
    } else if (nDone > 0) {
        // Elapsed 20000 ms, at 40 from a start of 10: 20000 * 60 / 30 / 1000 + 1 gives 41 s,
        // "0:41"; the added second keeps it from showing "0:00" before the job ends.
        FormatDuration(eta, sizeof eta, elapsedMs * (100 - m_nPercent) / nDone / 1000 + 1);
    }
    char text[128];
    std::snprintf(text, sizeof text, "\r%-6s [%s] %3d%%  %s left\033[K", m_pszJob, bar, m_nPercent, eta);
    m_err << text;
    m_err.flush();
    m_bBarShown = true;
}
