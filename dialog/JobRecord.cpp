/*
 * Builds one JSON line for a job and appends it with AppendRecordLine, passing the start time
 * along; the file's hash and size are read when the line is built.
 */
#include "dialog/JobRecord.h"

#include "record/UpgradeRecord.h"

const char* JobEndName(JOB_END end)
{
    switch (end) {
    case JOB_END_NONE: return "none";
    case JOB_END_SUCCEEDED: return "succeeded";
    case JOB_END_IDENTIFY_REFUSED: return "identify-refused";
    case JOB_END_READ_CHECK_FAILED: return "read-check-failed";
    case JOB_END_FILE_REFUSED: return "file-refused";
    case JOB_END_BLOCK_REFUSED_TOO_OFTEN: return "block-refused-too-often";
    case JOB_END_FRAME_REFUSED: return "frame-refused";
    case JOB_END_LINK_LOST: return "link-lost";
    case JOB_END_ABORTED: return "aborted";
    case JOB_END_TIMED_OUT: return "timed-out";
    case JOB_END_STOPPED: return "stopped";
    }
    // This is reached only for a value outside the listed cases, which then prints as none.
    return "none";
}

std::string JobRecordLine(const JOB_RECORD& record)
{
    const FILE_FACTS facts = ReadFileFacts(record.strFile);
    // An empty string becomes JSON null: a job with no port gives "port":null.
    const auto optional = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
    // A closed window replaces the end reason with closed; size_bytes is null when ReadFileFacts
    // could not read the file.
    return "{\"job\":" + JsonString(record.nJob == JOB_REMOTE ? "remote" : "host") +
           ",\"file\":" + optional(record.strFile) + ",\"sha256\":" + optional(facts.strSha256) +
           ",\"size_bytes\":" + (facts.bRead ? std::to_string(facts.nSize) : std::string("null")) +
           ",\"started\":" + JsonString(UtcIsoTime(record.started)) + ",\"result\":" +
           JsonString(record.bClosed ? "closed" : JobEndName(record.end)) + ",\"port\":" + optional(record.strPort) +
           ",\"simulated\":" + (record.bSimulated ? "true" : "false") + "}";
}

bool AppendJobRecord(const std::string& dir, const JOB_RECORD& record, std::string& error)
{
    return AppendRecordLine(dir, record.started, JobRecordLine(record), error);
}
