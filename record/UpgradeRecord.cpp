#include "record/UpgradeRecord.h"

#include "platform/Sha256.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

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
    const size_t n = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, n);
}

} // namespace

FILE_FACTS ReadFileFacts(const std::string& path)
{
    FILE_FACTS facts;
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) return facts;
    CSha256 sha;
    std::string chunk(READ_CHUNK, '\0');
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto n = file.gcount();
        if (n <= 0) break;
        sha.Update(chunk.data(), static_cast<size_t>(n));
        facts.nSize += n;
    }
    if (file.bad()) return FILE_FACTS{};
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
    const std::filesystem::path folder = std::filesystem::path(dir);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the record folder " + dir + " (" + ec.message() + ")";
        return false;
    }
    const std::filesystem::path file = folder / RecordFileName(when);
    std::FILE* f = std::fopen(file.string().c_str(), "ab");
    if (!f) {
        error = "cannot open the record " + file.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    // Unbuffered: the whole line goes out in one write, after the file's
    // end as it is then, so a line from another station stays whole.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string whole = line + "\n";
    const bool bWritten = std::fwrite(whole.data(), 1, whole.size(), f) == whole.size();
    const int saved = errno;
    const bool bClosed = std::fclose(f) == 0;
    if (!bWritten || !bClosed) {
        error = "cannot append to the record " + file.string() + " (" + std::strerror(bWritten ? errno : saved) + ")";
        return false;
    }
    return true;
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
