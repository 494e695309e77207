/*
 * Writes one program's lines one at a time behind a mutex and hands out only the first failure's
 * reason.
 */
#include "record/RecordWriter.h"

#include "record/RecordFile.h"

CRecordWriter::CRecordWriter(CString folder, FOLDER_ACCESS access) : m_folder(std::move(folder)), m_access(access) {}

bool CRecordWriter::Append(std::chrono::system_clock::time_point when, const std::string& line, std::string& firstLoss)
{
    // Cleared first, so the caller sees an empty reason on success and on every loss after the
    // first.
    firstLoss.clear();
    std::string error;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_folder.IsEmpty()) {
        error = "no folder is known for the record";
    } else if (AppendRecordLine(m_folder, when, line, m_access, error)) {
        return true;
    }
    // exchange returns the old flag, so only the call that flips it from false passes on the
    // error.
    if (!m_bLost.exchange(true)) firstLoss = error;
    return false;
}
