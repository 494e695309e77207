#include "record/RecordJson.h"

#include "record/RecordFile.h"

#include <cstdio>

namespace {

// Valid UTF-8 with U+FFFD for every byte that is not: a file name on
// Linux is any bytes, and a path or a text built from one carries them.
std::string ValidUtf8(const std::string& text)
{
    return CString::FromPathBytes(text).ToUtf8();
}

std::string Hex(const std::string& bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += DIGITS[u >> 4];
        out += DIGITS[u & 0xF];
    }
    return out;
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : ValidUtf8(text)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonOptionalString(const std::string& text)
{
    return text.empty() ? std::string("null") : JsonString(text);
}

std::string JsonSeconds(double dSeconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", dSeconds);
    return text;
}

const char* JsonBool(bool b)
{
    return b ? "true" : "false";
}

std::string JsonFileFields(const CString& path)
{
    if (path.IsEmpty()) return "\"file\":null,\"file_bytes_hex\":null";
    const std::string text = path.ToUtf8();
    // Text that reads back as the same name is the name; else it lost something.
    const bool bText = CString::FromUtf8(text) == path;
    std::string fields = "\"file\":" + JsonString(text) + ",\"file_bytes_hex\":";
    if (bText) return fields + "null";
    fields += '"';
    fields += Hex(SystemNameBytes(path));
    fields += '"';
    return fields;
}

std::string JsonDigestFields(const FILE_DIGEST& digest)
{
    if (!digest.bWhole) return "\"sha256\":null,\"size_bytes\":null";
    return "\"sha256\":" + JsonString(digest.strSha256) + ",\"size_bytes\":" + std::to_string(digest.nSize);
}
