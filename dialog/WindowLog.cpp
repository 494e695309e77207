/*
 * Holds the lines the window's log shows and tracks the lowest row changed since the last
 * TakeChange, so the window repaints only from that row down. Every change reports its first
 * touched row through Changed, and TakeChange hands that row over and resets it. While the search
 * view shows, search lines sit above the kept story, and m_nSearchRows counts them.
 */
#include "dialog/WindowLog.h"

#include <algorithm>

void CWindowLog::Changed(size_t nRow)
{
    // Only the lowest row is kept: changes at rows 5 and then 2 leave 2.
    m_nFirstChanged = std::min(m_nFirstChanged, nRow);
}

void CWindowLog::Append(const CString& text)
{
    Changed(m_lines.size());
    m_lines.push_back(text);
}

void CWindowLog::AppendSearchLine(const CString& text)
{
    if (!m_bSearchView) {
        Append(text);
        return;
    }
    Changed(m_nSearchRows);
    // The line goes in just above the kept story: with 2 search rows, it becomes row 2 and the
    // story moves down one row.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(m_nSearchRows), text);
    ++m_nSearchRows;
}

void CWindowLog::ResetForSearch(std::vector<CString> searchLines)
{
    m_bSearchView = true;
    m_nSearchRows = searchLines.size();
    std::vector<CString> wanted = std::move(searchLines);
    wanted.insert(wanted.end(), m_kept.begin(), m_kept.end());
    // The search runs every cycle; a log that shows this already stays
    // untouched, so nothing repaints.
    if (wanted == m_lines) return;
    // When one vector is a prefix of the other, mismatch stops at the shorter end: 3 old lines
    // followed by 4 new ones that share them give row 3.
    const auto mismatch = std::mismatch(m_lines.begin(), m_lines.end(), wanted.begin(), wanted.end());
    Changed(static_cast<size_t>(mismatch.first - m_lines.begin()));
    m_lines = std::move(wanted);
}

void CWindowLog::Clear()
{
    if (!m_lines.empty()) Changed(0);
    m_lines.clear();
    m_kept.clear();
    m_bSearchView = false;
    m_nSearchRows = 0;
}

void CWindowLog::DropLastIf(const CString& text)
{
    if (m_lines.empty() || m_lines.back() != text) return;
    m_lines.pop_back();
    // After the pop, size() is the index of the removed row.
    Changed(m_lines.size());
}

void CWindowLog::KeepLastLine()
{
    m_kept.clear();
    if (!m_lines.empty()) m_kept.push_back(m_lines.back());
}

void CWindowLog::KeepAllEndingWith(const CString& tail)
{
    // The search lines above a story already kept are not part of it.
    const size_t nFrom = m_bSearchView ? m_nSearchRows : 0;
    // The clamp keeps the start inside the log when the search rows outnumber its lines.
    m_kept.assign(m_lines.begin() + static_cast<std::ptrdiff_t>(std::min(nFrom, m_lines.size())), m_lines.end());
    if (m_kept.empty() || m_kept.back() != tail) m_kept.push_back(tail);
}

bool CWindowLog::TakeChange(size_t& nUnchanged)
{
    if (m_nFirstChanged == static_cast<size_t>(-1)) return false;
    // Clamped because the log may have shrunk since: a change at row 5 in a log now of 3 rows
    // reports 3.
    nUnchanged = std::min(m_nFirstChanged, m_lines.size());
    m_nFirstChanged = static_cast<size_t>(-1);
    return true;
}
