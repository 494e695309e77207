#pragma once
// What the window's log shows. While the supervisor searches for the
// device it empties the log every cycle; the log then keeps, below the
// search lines, the story the operator must still read (the last job's
// outcome, a refusal, a file that did not load, a job the lost link cut
// off) until the operator's next start or clear.
//
// Threads: the window's thread only.
#include "platform/CString.h"

#include <cstddef>
#include <vector>

class CWindowLog {
public:
    const std::vector<CString>& Lines() const { return m_lines; }
    const std::vector<CString>& Kept() const { return m_kept; }

    // A line at the end.
    void Append(const CString& text);
    // A line of the search, above the kept story while the search shows it.
    void AppendSearchLine(const CString& text);
    // The search's reset: its lines, then the kept story.
    void ResetForSearch(std::vector<CString> searchLines);
    // Empties the log and forgets the kept story.
    void Clear();
    // Takes back the last line when it is text.
    void DropLastIf(const CString& text);

    // What the search keeps from now on.
    void Keep(std::vector<CString> lines) { m_kept = std::move(lines); }
    // The last line alone (nothing when the log is empty).
    void KeepLastLine();
    // Every line the log shows, ending with tail.
    void KeepAllEndingWith(const CString& tail);

    // The rows before the first change since the last call; FALSE when
    // nothing changed.
    bool TakeChange(size_t& nUnchanged);

private:
    void Changed(size_t nRow);

    std::vector<CString> m_lines;
    std::vector<CString> m_kept;
    // Rows above the kept story while the search shows it (0: it does not).
    size_t m_nSearchRows = 0;
    bool m_bSearchView = false;
    // The first row that changed since TakeChange (SIZE_MAX: none).
    size_t m_nFirstChanged = static_cast<size_t>(-1);
};
