/*
 * Keeps several stations' output apart on shared streams. Each station writes through its own
 * ostreams, and their CLineSink buffers gather characters until a newline arrives. WriteLine then
 * takes the lock, erases the summary board from standard error, writes the prefixed line and draws
 * the board again beneath it, so log lines scroll above the board. Repaint only erases and
 * redraws; Locked lets the owner write under the same lock.
 */
#include "flasher/StationConsole.h"

#include "flasher/TerminalText.h"

#include <cstdio>
#include <streambuf>

// Gathers one station's characters until a line is whole, then hands the
// line with its prefix to the console, which writes it under the lock.
class CStationConsole::CLineSink : public std::streambuf {
public:
    CLineSink(CStationConsole& console, std::ostream& target, std::string prefix)
        : m_console(console), m_target(target), m_strPrefix(std::move(prefix))
    {
    }

protected:
    // No put area is ever set, so each character arrives here one at a time; a line is handed on
    // only when its newline arrives.
    int overflow(int c) override
    {
        // eof is a flush request, not a character; returning 0, which is not eof, reports success.
        if (c == traits_type::eof()) return 0;
        if (c == '\n') {
            m_console.WriteLine(m_target, m_strPrefix + m_strLine);
            m_strLine.clear();
        } else {
            m_strLine += static_cast<char>(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Cast through unsigned char so that a byte above 0x7F, as in UTF-8, is not passed as a
        // negative int that could equal eof.
        for (std::streamsize i = 0; i < n; ++i) overflow(static_cast<unsigned char>(s[i]));
        return n;
    }

private:
    CStationConsole& m_console;
    std::ostream& m_target;
    const std::string m_strPrefix;
    std::string m_strLine;
};

CStationConsole::CStationConsole(std::ostream& logOut, std::ostream& err, bool bBoard,
                                 const std::vector<std::string>& names)
    : m_err(err), m_bBoard(bBoard)
{
    for (const std::string& name : names) {
        auto station = std::make_unique<STATION>();
        station->strName = name;
        // Appended step by step: gcc 12 warns falsely (-Wrestrict) on "[" + a temporary.
        std::string prefix = "[";
        prefix += TerminalText(name);
        prefix += "] ";
        // The ostreams are built on these sinks. log and err are declared after the sinks in
        // STATION, so they are destroyed first.
        station->logSink = std::make_unique<CLineSink>(*this, logOut, prefix);
        station->errSink = std::make_unique<CLineSink>(*this, err, prefix);
        station->log = std::make_unique<std::ostream>(station->logSink.get());
        station->err = std::make_unique<std::ostream>(station->errSink.get());
        m_stations.push_back(std::move(station));
    }
}

CStationConsole::~CStationConsole() = default;

void CStationConsole::Repaint()
{
    std::lock_guard<std::mutex> hold(m_lock);
    EraseBoard();
    DrawBoard();
}

void CStationConsole::Locked(const std::function<void()>& fn)
{
    std::lock_guard<std::mutex> hold(m_lock);
    fn();
}

// The order is erase, write, redraw, so the board always stays the last lines on standard error,
// even when target is that same stream.
void CStationConsole::WriteLine(std::ostream& target, const std::string& line)
{
    std::lock_guard<std::mutex> hold(m_lock);
    EraseBoard();
    target << line << '\n';
    target.flush();
    DrawBoard();
}

void CStationConsole::EraseBoard()
{
    if (!m_bBoardShown) return;
    // Up to the board's first line, then clear to the end of the screen.
    m_err << "\033[" << m_stations.size() << "A\r\033[J";
    m_bBoardShown = false;
}

void CStationConsole::DrawBoard()
{
    // With no board, m_bBoardShown stays false, so EraseBoard also does nothing.
    if (!m_bBoard) return;
    for (const auto& station : m_stations) {
        char percent[16] = "";
        // A negative percent leaves the column empty; 7 prints as "  7%".
        if (const int n = station->live.nPercent; n >= 0) std::snprintf(percent, sizeof percent, "%3d%%", n);
        m_err << TerminalText(station->strName) << "  " << station->live.pszState.load() << "  " << station->live.pszJob.load()
              << "  " << percent << "\033[K\n";
    }
    m_err.flush();
    m_bBoardShown = true;
}
