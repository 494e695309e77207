#pragma once
// Where one program's record goes, and the one word when it cannot be
// written: a front end says so once, and the upgrade goes on.
//
// Threads: Append may come from any thread (the flasher's stations each
// append from their own); the lines of one program never interleave.
#include "platform/SafeFile.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

class CRecordWriter {
public:
    // folder: where the day files go, made with access when missing.
    CRecordWriter(CString folder, FOLDER_ACCESS access);

    // Appends one line to the day's file of when. false when it could not;
    // then, for the first loss only, firstLoss says why (else it is
    // emptied), so that the caller says it once.
    bool Append(std::chrono::system_clock::time_point when, const std::string& line, std::string& firstLoss);
    // A line was lost.
    bool HasLostLines() const { return m_bLost; }

private:
    const CString m_folder;
    const FOLDER_ACCESS m_access;
    std::mutex m_lock;
    std::atomic<bool> m_bLost{false};
};
