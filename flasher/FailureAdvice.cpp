/*
 * Turns what the flasher saw when an upgrade went wrong into one line of advice. The cases are the
 * step and reply of a failed job, silence or stray bytes in place of an answer, the point where a
 * signal stopped the run, and a block refused too often. Each function picks its case by testing
 * conditions in a fixed order. It builds the text from REPLY_SEEN or STOP_POINT fields, using
 * HexBytes and the step and job words.
 */
#include "flasher/FailureAdvice.h"

#include "flasher/SystemTexts.h"

#include <cstdio>
#include <vector>

namespace {

constexpr const char* RUN_AGAIN = "switch the device off and on and run the upgrade again";

// Prints bytes as two-digit hex with single spaces: {0x07, 0x04} gives "07 04", and nLen 0 gives
// an empty text.
std::string HexBytes(const BYTE* pBytes, int nLen)
{
    std::string text;
    for (int i = 0; i < nLen; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", pBytes[i]);
        text += hex;
    }
    return text;
}

// Probe answers still in flight when the identification went out: the
// device answers later than the probe cadence allows.
int LeadingReadyAnswers(const REPLY_SEEN& reply)
{
    int n = 0;
    while (n < reply.nLen && n < REPLY_HEAD_LEN && reply.abHead[n] == REPLY_READY) ++n;
    return n;
}

const char* StepName(BYTE nState)
{
    // Words for the step inside a sentence; any state other than the three named ones reads as
    // "request".
    switch (nState) {
    case STATE_IDENTIFY: return "identification";
    case STATE_READ_CHECK: return "memory read";
    case STATE_WRITE: return "block";
    default: return "request";
    }
}

std::string WrongLength(const REPLY_SEEN& reply)
{
    return "the device answered the " + std::string(StepName(reply.nState)) + " with " + std::to_string(reply.nLen) +
           " bytes where " + std::to_string(reply.nExpectedLen) + " were expected; check the cable and that the device is the model this tool upgrades; " + RUN_AGAIN;
}

std::string IdentifyAdvice(const REPLY_SEEN& reply)
{
    const int nLate = LeadingReadyAnswers(reply);
    if (nLate > 0) {
        return "the device answers late: its identification began with " + std::to_string(nLate) +
               " ready answer(s) 0x61 to earlier probes; check the cable and the adapter (a device that answers "
               "more than about 50 ms late cannot be upgraded); " + RUN_AGAIN;
    }
    return "the device did not identify as the model this tool upgrades (it answered " +
           HexBytes(reply.abHead, reply.nLen < REPLY_HEAD_LEN ? reply.nLen : REPLY_HEAD_LEN) +
           ", where 07 04 was expected); check that this is the right device";
}

} // namespace

std::string JobFailureAdvice(const REPLY_SEEN& reply, const char* pszJob)
{
    const std::string job(pszJob);
    // For identification and memory read, a wrong length is reported before the bytes themselves
    // are looked at.
    if (reply.nState == STATE_IDENTIFY || reply.nState == STATE_READ_CHECK) {
        if (reply.nLen != reply.nExpectedLen) return WrongLength(reply);
        if (reply.nState == STATE_IDENTIFY) return IdentifyAdvice(reply);
        return "the device's memory read began " + HexBytes(reply.abHead, 3) +
               ", which names no frame form this tool knows; check that the device is the model this tool upgrades";
    }
    // A single byte other than REPLY_ACK in answer to a block counts as the device's refusal;
    // anything else falls through to the general text.
    if (reply.nState == STATE_WRITE && reply.nLen == 1 && reply.abHead[0] != REPLY_ACK) {
        return "the device refused a " + job + " block (answered " + HexBytes(reply.abHead, 1) +
               "); check the " + job + " file and the device, then run the upgrade again";
    }
    return "the " + job + " upgrade failed (the line above says why); check the file and the device, then run the upgrade again";
}

std::string SilenceAdvice(BYTE nState, int nPartialLen, int nExpectedLen, const std::string& port,
                          const std::string& waited, const char* pszJob, bool bEarlyBytesDropped)
{
    const std::string during = std::string(" during the ") + pszJob + " upgrade";
    // The order matters: a partial answer is named before dropped early bytes, and plain silence
    // comes last.
    if (nPartialLen > 0) {
        return "the device on " + port + " answered the " + StepName(nState) + " with " + std::to_string(nPartialLen) +
               " bytes where " + std::to_string(nExpectedLen) + " were expected, then nothing for " + waited + during +
               "; check the cable and that the device is the model this tool upgrades; " + RUN_AGAIN;
    }
    if (bEarlyBytesDropped) {
        return "the device on " + port + " gave no reply for " + waited + during +
               "; bytes that came sooner than the line could carry the request were dropped as stray: " +
               FlashSystemTexts().pszAnswersAtOnce + " needs --unpaced; otherwise check the cable; " + RUN_AGAIN;
    }
    return "the device on " + port + " gave no reply for " + waited + during + "; " + RUN_AGAIN;
}

bool IsNoiseReply(const REPLY_SEEN& reply)
{
    // A stray byte is one byte, in answer to a block, that is neither REPLY_ACK nor REPLY_NAK.
    return reply.nState == STATE_WRITE && reply.nLen == 1 && reply.abHead[0] != REPLY_ACK &&
           reply.abHead[0] != REPLY_NAK;
}

std::string NoiseAdvice(const REPLY_SEEN& reply, const std::string& port, const std::string& waited,
                        const char* pszJob)
{
    return "the device on " + port + " gave no answer to the block for " + waited + " during the " + pszJob +
           " upgrade, only bytes that answer nothing (" + HexBytes(reply.abHead, 1) +
           "), as a device that keeps restarting does; check its power supply and the cable; " + RUN_AGAIN;
}

namespace {

const char* JobWords(int nJob)
{
    return nJob == JOB_REMOTE ? "remote data" : "host firmware";
}

// The part of the cut job that never reached the device.
std::string NeverWritten(int nJob, DWORD dwNextWrite)
{
    // Remote progress is a decimal word number and host progress a six-digit hex address, so
    // 0x012300 gives "from 0x012300 on". A value of 0 means only the block at 0x000000 is left.
    if (nJob == JOB_REMOTE) return "the remote data from word " + std::to_string(dwNextWrite) + " on was never written";
    char address[16];
    std::snprintf(address, sizeof address, "0x%06X", static_cast<unsigned>(dwNextWrite));
    if (dwNextWrite == 0) return "the host firmware block at 0x000000, which the device takes last, was never written";
    return std::string("the host firmware blocks from ") + address +
           " on and the block at 0x000000, which the device takes last, were never written";
}

// "a", "a and b"
std::string Both(const std::vector<std::string>& parts)
{
    // The loop over two jobs gives each list at most two entries: one entry gives "a", and two
    // give "a and b".
    return parts.size() == 2 ? parts[0] + " and " + parts[1] : parts.empty() ? std::string() : parts[0];
}

} // namespace

std::string StopAdvice(const STOP_POINT& stop)
{
    const std::string by = "stopped by " + stop.strSignal;
    std::vector<std::string> done;
    std::vector<std::string> untouched;
    std::vector<std::string> again;   // the options of a run that finishes the job
    const bool abAsked[] = {stop.bRemoteAsked, stop.bHostAsked};
    const bool abDone[] = {stop.bRemoteDone, stop.bHostDone};
    // Each asked job lands either in done or in again with its option. An unfinished job that is
    // not the cut one also lands in untouched.
    for (int nJob : {JOB_REMOTE, JOB_HOST}) {
        const int i = nJob == JOB_REMOTE ? 0 : 1;
        if (!abAsked[i]) continue;
        if (abDone[i]) {
            done.push_back(JobWords(nJob));
            continue;
        }
        again.push_back(nJob == JOB_REMOTE ? "--remote" : "--host");
        if (nJob != stop.nCutJob) untouched.push_back(JobWords(nJob));
    }
    if (stop.nCutJob == JOB_NONE && done.empty()) return by + " before any block was written; the device is as it was";
    // Every asked job is done, yet the run stopped, so only the finish command is missing.
    if (again.empty()) {
        return by + ": the " + Both(done) + (done.size() > 1 ? " were" : " was") +
               " written but the finish command did not go out; switch the device off and on";
    }
    std::string text = by + ": ";
    if (!done.empty()) text += "the " + Both(done) + (done.size() > 1 ? " were" : " was") + " written, ";
    if (stop.nCutJob != JOB_NONE) text += NeverWritten(stop.nCutJob, stop.dwNextWrite) + ", ";
    if (!untouched.empty()) text += "nothing of the " + Both(untouched) + " was written, ";
    // Each part above ends in ", ". Since again is not empty, at least one part was added (the cut
    // job or an untouched one), so this drops that last separator.
    text.resize(text.size() - 2);
    // For example, with the remote data done and the host cut at 0x004000, the text names the
    // remote data as written. It names the host blocks from 0x004000 and the block at 0x000000 as
    // never written, and asks for a run with --host.
    if (stop.nCutJob != JOB_NONE) {
        return text + "; the device holds part of the new " + JobWords(stop.nCutJob) +
               " and needs the upgrade run again with " + Both(again);
    }
    return text + "; run the upgrade again with " + Both(again) + " alone";
}

std::string ResendAdvice(int nMaxResends)
{
    // nMaxResends counts resends, so the block was refused one more time than that: 3 gives "4
    // times".
    return "the device refused the same host firmware block " + std::to_string(nMaxResends + 1) +
           " times in a row (--max-resends " + std::to_string(nMaxResends) +
           "); check that the host file is meant for this device, then " + RUN_AGAIN;
}
