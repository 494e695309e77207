/*
 * Computes a file's SHA-256 and size in one pass, formats UTC times and day file names through
 * strftime, appends a line to the day's file under a folder, and escapes text as a JSON string.
 * AppendRecordLine makes the folder, opens the day's file for appending and writes the line with
 * its newline in one write. RecordFileName ties each line to the UTC day of when. No state is kept
 * between calls.
 */
#include "record/UpgradeRecord.h"

#include "platform/CFile.h"
#include "platform/LongPath.h"
#include "platform/Sha256.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

// gmtime_s and gmtime_r are the platforms' reentrant UTC conversions, each filling the caller's
// tm, with their arguments in opposite orders.
std::tm UtcParts(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &t);
#else
    gmtime_r(&t, &parts);
#endif
    return parts;
}

std::string FormatUtc(std::chrono::system_clock::time_point when, const char* format)
{
    const std::tm parts = UtcParts(when);
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes, which gives an empty string; the
    // formats here need at most 24 characters.
    const size_t n = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, n);
}

} // namespace

// Reads in 64 KiB chunks, feeding each to the hash and adding its length to the size; a file that
// cannot be opened yields a default FILE_FACTS.
FILE_FACTS ReadFileFacts(const std::string& path)
{
    FILE_FACTS facts;
    CFile file;
    if (!file.Open(CString::FromPathBytes(path), CFile::modeRead)) return facts;
    CSha256 sha;
    std::vector<BYTE> chunk(READ_CHUNK);
    for (;;) {
        const UINT n = file.Read(chunk.data(), static_cast<UINT>(chunk.size()));
        if (n == 0) break;
        sha.Update(chunk.data(), n);
        facts.nSize += n;
    }
    // A total that differs from the file's length means a read stopped early, so the partial hash
    // and size are dropped.
    if (static_cast<std::uint64_t>(facts.nSize) != file.GetLength()) return FILE_FACTS{};  // a read failed
    facts.strSha256 = sha.FinishHex();
    facts.bRead = true;
    return facts;
}

std::string UtcIsoTime(std::chrono::system_clock::time_point when)
{
    return FormatUtc(when, "%Y-%m-%dT%H:%M:%SZ");
}

std::string RecordFileName(std::chrono::system_clock::time_point when)
{
    return FormatUtc(when, "pelorun-%Y-%m-%d.jsonl");
}

bool AppendRecordLine(const std::string& dir, std::chrono::system_clock::time_point when, const std::string& line,
                      std::string& error)
{
    std::error_code ec;
    // create_directories makes every missing parent and reports no error when the folder already
    // exists; this form reports failure through ec instead of throwing.
    std::filesystem::create_directories(FileSystemPath(CString::FromPathBytes(dir)), ec);
    if (ec) {
        error = "cannot make the record folder " + dir + " (" + ec.message() + ")";
        return false;
    }
    // The name comes from when's UTC day, so a line at 23:59:59 and one at 00:00:00 go to
    // different files.
    const std::string file = dir + "/" + RecordFileName(when);
    CFile record;
    if (!record.Open(CString::FromPathBytes(file), CFile::modeAppend)) {
        error = "cannot open the record " + file + " (" + record.LastErrorText() + ")";
        return false;
    }
    // The whole line goes out in one write, after the file's end as it is
    // then, so a line from another station stays whole.
    const std::string whole = line + "\n";
    if (!record.Write(whole.data(), static_cast<UINT>(whole.size()))) {
        error = "cannot append to the record " + file + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::string WindowRecordDir()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/pelorun";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/pelorun";
    return "";
}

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
