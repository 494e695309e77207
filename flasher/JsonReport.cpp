/*
 * Builds the --json output as text by hand, one object per station holding both jobs in a fixed
 * array. A report is written either alone on its own line or inside a stations document that
 * carries the overall exit status. Quoting, booleans, seconds and the file and digest fields come
 * from the record's JSON helpers.
 */
#include "flasher/JsonReport.h"

#include "record/RecordJson.h"

#include <ostream>
#include <sstream>

namespace {

// The file and digest helpers each add several key and value pairs, so part of this object's key
// list is defined in RecordJson.
void WriteJob(std::ostream& out, const FLASH_JOB_REPORT& job)
{
    out << "{\"job\":" << JsonString(job.pszName) << ",\"requested\":" << JsonBool(job.bRequested) << ","
        << JsonFileFields(CString::FromPathBytes(job.strFile)) << ",\"outcome\":" << JsonString(job.pszOutcome)
        << ",\"blocks_sent\":" << job.nBlocksSent << ",\"blocks_resent\":" << job.nBlocksResent
        << ",\"duration_s\":" << JsonSeconds(job.dDurationS) << "," << JsonDigestFields(job.digest) << "}";
}

} // namespace

std::string JsonReportObject(const FLASH_REPORT& report)
{
    std::ostringstream out;
    out << "{\"version\":" << FLASH_JSON_VERSION << ",\"result\":" << JsonString(report.pszResult)
        << ",\"exit_status\":" << report.nExitStatus << ",\"port\":" << JsonOptionalString(report.strPort)
        << ",\"simulated\":" << JsonBool(report.bSimulated)
        << ",\"duration_s\":" << JsonSeconds(report.dDurationS) << ",\"jobs\":[";
    // The order in which the engine runs them.
    WriteJob(out, report.remote);
    // Remote always comes first and host second, even when only one was requested; each object's
    // "requested" field tells them apart.
    out << ",";
    WriteJob(out, report.host);
    out << "],\"failure_line\":" << JsonOptionalString(report.strFailureLine)
        << ",\"error\":" << JsonOptionalString(report.strError)
        << ",\"station\":" << JsonOptionalString(report.strStation)
        << ",\"started\":" << JsonOptionalString(report.strStarted) << "}";
    return out.str();
}

void WriteJsonReport(std::ostream& out, const FLASH_REPORT& report)
{
    out << JsonReportObject(report) << "\n";
    // Flushed here so the whole line reaches the reader as soon as the report is written.
    out.flush();
}

void WriteJsonStations(std::ostream& out, const std::vector<FLASH_REPORT>& reports, int nExitStatus)
{
    out << "{\"version\":" << FLASH_JSON_VERSION << ",\"exit_status\":" << nExitStatus << ",\"stations\":[";
    // A comma goes before every object except the first, so three reports give {...},{...},{...}.
    for (size_t i = 0; i < reports.size(); ++i) out << (i ? "," : "") << JsonReportObject(reports[i]);
    out << "]}\n";
    out.flush();
}
