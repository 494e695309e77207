#pragma once
// The window's record: one line per job and its result, appended to the
// day's file in WindowRecordDir() ($XDG_STATE_HOME/pelorun, else
// ~/.local/state/pelorun). The window shows nothing of it, and a line that
// cannot be written is lost without a word: the window's operator has no
// use for an English error, and the upgrade itself is not at stake.
//
// Threads: the window's thread only.
#include "engine/UpgradeEngine.h"

#include <chrono>
#include <string>

struct JOB_RECORD {
    int nJob = JOB_NONE;                           // JOB_REMOTE or JOB_HOST
    std::string strFile;                           // the file the job writes
    std::chrono::system_clock::time_point started;
    std::string strPort;
    JOB_END end = JOB_END_NONE;
};

// The record's name for how a job ended ("succeeded", "link-lost", ...).
const char* JobEndName(JOB_END end);
// One JSON object on one line, with the file's SHA-256 and size read now.
std::string JobRecordLine(const JOB_RECORD& record);
// Appends the line to the window's record; false when it could not.
bool AppendJobRecord(const JOB_RECORD& record);
