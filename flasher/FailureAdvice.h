#pragma once
// The English line that tells the person at the flasher what the device did
// when a job failed or went quiet, and what to check: the operator's log
// line says that it failed, this says why.
#include "engine/UpgradeEngine.h"

#include <string>

// A job ended on a failure; reply is the last one the engine was handed,
// pszJob "remote" or "host".
std::string JobFailureAdvice(const REPLY_SEEN& reply, const char* pszJob);

// A running job went quiet for the watchdog's time; nPartialLen bytes of an
// answer had come (0: none), nExpectedLen were announced, in state nState;
// bEarlyBytesDropped: bytes came that were too early to be an answer (only
// where the line's pace was kept, so --unpaced is named only where it helps).
std::string SilenceAdvice(BYTE nState, int nPartialLen, int nExpectedLen, const std::string& port,
                          const std::string& waited, const char* pszJob, bool bEarlyBytesDropped = false);

// The running job's last reply answers nothing: a block answer that is
// neither accepted nor refused. Since the block went out only such bytes
// came, as from a device that keeps restarting.
bool IsNoiseReply(const REPLY_SEEN& reply);
// A running job heard only noise (the last of it: reply) for the watchdog's time.
std::string NoiseAdvice(const REPLY_SEEN& reply, const std::string& port, const std::string& waited,
                        const char* pszJob);

// Where a stop by the operator's signal left the device.
struct STOP_POINT {
    std::string strSignal;           // as the operator knows it ("SIGINT")
    bool bRemoteAsked = false;       // the jobs of the run
    bool bHostAsked = false;
    bool bRemoteDone = false;        // the jobs that succeeded before it stopped
    bool bHostDone = false;
    int nCutJob = JOB_NONE;          // the job stopped while writing its blocks
    DWORD dwNextWrite = 0;           // where it would have written next (see ENGINE_NOTE)
};
std::string StopAdvice(const STOP_POINT& stop);

// The host job ended because one block was refused nMaxResends + 1 times in a row.
std::string ResendAdvice(int nMaxResends);
