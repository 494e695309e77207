#pragma once
// What the operator asked the flasher for, as parsed from the command line.
#include <string>
#include <vector>

constexpr int FLASH_EXIT_OK = 0;
constexpr int FLASH_EXIT_FAILED = 1;   // a job failed, the link was lost, no device, no reply
constexpr int FLASH_EXIT_USAGE = 2;    // bad options, or a file that does not load
constexpr int FLASH_EXIT_STOPPED = 128; // + the stop signal's number: stopped by the operator

constexpr double FLASH_DEFAULT_WAIT_S = 30;
constexpr double FLASH_DEFAULT_TIMEOUT_S = 60;
constexpr int FLASH_DEFAULT_MAX_RESENDS = 20;

// Knobs of the built-in simulated device (--simulate).
struct FLASH_SIM_OPTIONS {
    std::vector<int> refuseFrames;   // block frames, counted from 1, answered 0x00
    bool bShortFrames = false;       // the device asks for frames without checksum
    bool bLineRate = false;          // pace the line at 56000 baud
    int nHangUpAfter = -1;           // hang up when this many block frames have been answered
    int nSilentAfter = -1;           // answer nothing after this many block frames
    int nDelayMs = 0;                // pause before every answer
    int nReadReplyLen = 1536;        // length of the answer to the read request
    int nStrayFrom = -1;             // stray bytes after each block answer from block frame K on
    bool bHangUpAtFinish = false;    // hang the line up when the finish command comes
    int nStation = 0;                // the station the faults apply to (0: every one)
};

struct FLASH_OPTIONS {
    std::string strHostFile;
    std::string strRemoteFile;
    std::string strPort;             // empty: find the adapter
    bool bSimulate = false;
    int nSimulated = 1;              // --simulate N: simulated devices, one station each
    FLASH_SIM_OPTIONS sim;
    std::vector<std::string> stations;   // --station PATH, one per station
    bool bAllAdapters = false;       // a station on every adapter port
    bool bUnpaced = false;           // the device on a pseudo-terminal answers at once
    std::string strRecordDir;        // --record DIR (empty: no record)
    double dWaitS = FLASH_DEFAULT_WAIT_S;
    double dTimeoutS = FLASH_DEFAULT_TIMEOUT_S;
    int nMaxResends = FLASH_DEFAULT_MAX_RESENDS;   // 0: no limit
    bool bJson = false;
    bool bQuiet = false;
};
