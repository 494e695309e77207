/*
 * Escapes outside text byte by byte so it can be echoed on a terminal. Printable ASCII and each
 * well-formed UTF-8 sequence that is not a C1 control are copied as they are. Every other byte
 * becomes \xNN, and scanning resumes at the very next byte.
 */
#include "flasher/TerminalText.h"

#include <cstdio>

namespace {

// Bytes of the valid UTF-8 sequence starting at text[at] (0: none).
size_t Utf8Length(const std::string& text, size_t at)
{
    // Only reached for bytes that are not printable ASCII, so ASCII controls and DEL fall to the
    // final else and are escaped; leads 0x80-0xC1 and 0xF5-0xFF are refused the same way.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool bSurrogate = code >= 0xD800 && code <= 0xDFFF;
    // Example: C2 85 decodes to U+0085, so both bytes are escaped one at a time.
    const bool bC1 = code >= 0x80 && code <= 0x9F;  // controls too, to a terminal
    if (code < lowest || code > 0x10FFFF || bSurrogate || bC1) return 0;
    return length;
}

} // namespace

std::string TerminalText(const std::string& text)
{
    std::string safe;
    safe.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte >= 0x20 && byte < 0x7F ? 1 : Utf8Length(text, at);
        if (length > 0) {
            safe.append(text, at, length);
            at += length;
            continue;
        }
        char escaped[8];
        // Example: ESC (0x1B) becomes the four characters \x1b. Only this byte is skipped, so the
        // bytes after a broken sequence are judged afresh.
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        safe += escaped;
        ++at;
    }
    return safe;
}
