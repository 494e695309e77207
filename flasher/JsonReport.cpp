#include "flasher/JsonReport.h"

#include <cstdio>
#include <ostream>
#include <sstream>

namespace {

std::string JsonNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string JsonOptionalString(const std::string& text)
{
    return text.empty() ? std::string("null") : JsonString(text);
}

void WriteJob(std::ostream& out, const FLASH_JOB_REPORT& job)
{
    out << "{\"job\":" << JsonString(job.pszName) << ",\"requested\":" << (job.bRequested ? "true" : "false")
        << ",\"file\":" << JsonOptionalString(job.strFile) << ",\"outcome\":" << JsonString(job.pszOutcome)
        << ",\"blocks_sent\":" << job.nBlocksSent << ",\"blocks_resent\":" << job.nBlocksResent
        << ",\"duration_s\":" << JsonNumber(job.dDurationS) << ",\"sha256\":" << JsonOptionalString(job.facts.strSha256)
        << ",\"size_bytes\":" << (job.facts.bRead ? std::to_string(job.facts.nSize) : std::string("null")) << "}";
}

} // namespace

std::string JsonReportObject(const FLASH_REPORT& report)
{
    std::ostringstream out;
    out << "{\"version\":" << FLASH_JSON_VERSION << ",\"result\":" << JsonString(report.pszResult)
        << ",\"exit_status\":" << report.nExitStatus << ",\"port\":" << JsonOptionalString(report.strPort)
        << ",\"simulated\":" << (report.bSimulated ? "true" : "false")
        << ",\"duration_s\":" << JsonNumber(report.dDurationS) << ",\"jobs\":[";
    // The order in which the engine runs them.
    WriteJob(out, report.remote);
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
    out.flush();
}

void WriteJsonStations(std::ostream& out, const std::vector<FLASH_REPORT>& reports, int nExitStatus)
{
    out << "{\"version\":" << FLASH_JSON_VERSION << ",\"exit_status\":" << nExitStatus << ",\"stations\":[";
    for (size_t i = 0; i < reports.size(); ++i) out << (i ? "," : "") << JsonReportObject(reports[i]);
    out << "]}\n";
    out.flush();
}
