/*
 * Builds one record line as a single JSON object with its fields in a fixed order; each value goes
 * through the JSON helpers, so strings stay valid UTF-8.
 */
#include "record/RecordLine.h"

#include "record/RecordFile.h"
#include "record/RecordJson.h"

std::string RecordLine(const JOB_RECORD& record)
{
    // An empty port or station becomes null through JsonOptionalString; file and digest each
    // expand to two fields, and a digest not loaded whole gives "sha256":null,"size_bytes":null.
    return "{\"version\":" + std::to_string(RECORD_VERSION) + ",\"program\":" + JsonString(record.pszProgram) +
           ",\"job\":" + JsonString(record.pszJob) + ",\"outcome\":" + JsonString(record.pszOutcome) +
           ",\"began\":" + JsonBool(record.bBegan) + ",\"simulated\":" + JsonBool(record.bSimulated) +
           ",\"started\":" + JsonString(UtcIsoTime(record.started)) +
           ",\"duration_s\":" + JsonSeconds(record.dDurationS) + "," + JsonFileFields(record.strFile) +
           "," + JsonDigestFields(record.digest) +
           ",\"blocks_sent\":" + std::to_string(record.nBlocksSent) +
           ",\"blocks_resent\":" + std::to_string(record.nBlocksResent) +
           ",\"port\":" + JsonOptionalString(record.strPort.ToUtf8()) +
           ",\"station\":" + JsonOptionalString(record.strStation) + "}";
}
