#pragma once
// The window's record: one line per job and its result, appended to the
// day's file in the record's folder (WindowRecordDir()). A line that cannot
// be written does not stop the upgrade; the window core says so once.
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
    bool bClosed = false;      // the operator closed the window while it ran
    bool bSimulated = false;   // the device was the built-in simulated one
};

// The record's name for how a job ended ("succeeded", "link-lost", ...).
const char* JobEndName(JOB_END end);
// One JSON object on one line, with the file's SHA-256 and size read now.
std::string JobRecordLine(const JOB_RECORD& record);
// Appends the line to the record in dir; false, with why in error, when it could not.
bool AppendJobRecord(const std::string& dir, const JOB_RECORD& record, std::string& error);
