#pragma once
// One line of the record: one job, whatever ended it, in one shape for the
// two windows and the flasher. docs/record.md is its contract: fields are
// only ever added; RECORD_VERSION changes if a field's meaning ever must.
#include "platform/CFile.h"
#include "platform/CString.h"

#include <chrono>
#include <string>

constexpr int RECORD_VERSION = 2;

constexpr const char* RECORD_PROGRAM_WINDOW = "pelorun";
constexpr const char* RECORD_PROGRAM_FLASHER = "pelorun-flash";

// How a job ended. A job that began ends in one of these:
constexpr const char* RECORD_SUCCEEDED = "succeeded";
constexpr const char* RECORD_TIMED_OUT = "timed-out";        // no answer within the job time-out
constexpr const char* RECORD_LINK_LOST = "link-lost";        // the line or the adapter went
constexpr const char* RECORD_CLOSED = "closed";              // the operator closed the window
constexpr const char* RECORD_INTERRUPTED = "interrupted";    // a signal stopped the program
// ... or in a refusal by the device or a failed check (RecordOutcomeOf in
// JobRecorder.h): "identify-refused", "read-check-failed", "file-refused",
// "block-refused-too-often", "frame-refused", "aborted".
// A job the flasher was asked for that never began (began: false):
constexpr const char* RECORD_FILE_REFUSED = "file-refused";  // a file did not load
constexpr const char* RECORD_NO_DEVICE = "no-device";        // no device answered within --wait
constexpr const char* RECORD_NOT_RUN = "not-run";            // the run ended before it (an earlier job failed)

struct JOB_RECORD {
    const char* pszProgram = RECORD_PROGRAM_WINDOW;
    const char* pszJob = "";         // "remote" or "host"
    const char* pszOutcome = "";
    bool bBegan = true;              // false: asked for, never begun
    bool bSimulated = false;         // the simulated device, not a real one
    std::chrono::system_clock::time_point started;
    double dDurationS = 0;
    CString strFile;                 // the file as named (empty: none)
    FILE_DIGEST digest;              // of the bytes loaded (bWhole false: none loaded)
    int nBlocksSent = 0;             // blocks and frames, resends included
    int nBlocksResent = 0;
    CString strPort;                 // the device path (empty: none yet)
    std::string strStation;          // the flasher's station (empty: a lone run or a window)
};

// The line, one JSON object without its newline.
std::string RecordLine(const JOB_RECORD& record);
