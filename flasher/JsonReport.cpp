#include "flasher/JsonReport.h"

#include <cstdio>
#include <ostream>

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
        << ",\"duration_s\":" << JsonNumber(job.dDurationS) << "}";
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void WriteJsonReport(std::ostream& out, const FLASH_REPORT& report)
{
    out << "{\"version\":" << FLASH_JSON_VERSION << ",\"result\":" << JsonString(report.pszResult)
        << ",\"exit_status\":" << report.nExitStatus << ",\"port\":" << JsonOptionalString(report.strPort)
        << ",\"simulated\":" << (report.bSimulated ? "true" : "false")
        << ",\"duration_s\":" << JsonNumber(report.dDurationS) << ",\"jobs\":[";
    // The order in which the engine runs them.
    WriteJob(out, report.remote);
    out << ",";
    WriteJob(out, report.host);
    out << "],\"failure_line\":" << JsonOptionalString(report.strFailureLine)
        << ",\"error\":" << JsonOptionalString(report.strError) << "}\n";
    out.flush();
}
