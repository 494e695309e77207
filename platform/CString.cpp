/*
 * Converts between UTF-8, UTF-16 and raw path bytes, and implements CString's searches,
 * comparisons and slicing over its UTF-16 units. Text conversion writes U+FFFD for bytes that
 * cannot start or finish a sequence. FromPathBytes is strict and keeps each byte outside a
 * well-formed sequence as one unit in U+DC80..U+DCFF, so ToPathBytes can restore it exactly.
 * Positions and counts are in UTF-16 units, and slicing clamps out-of-range arguments instead of
 * failing.
 */
#include "platform/CString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

char16_t FoldAscii(char16_t unit)
{
    // Only a-z are folded, to A-Z by subtracting 32; every other unit compares by its value.
    return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
}

int ClampCount(int count, int limit)
{
    // Negative counts become 0 and counts past limit become limit. For example, Left(-3) is empty,
    // and Left(99) of a 5-unit string gives all 5 units.
    return std::clamp(count, 0, limit);
}

void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // Example: U+1F600 minus 0x10000 is 0xF600. Its upper 10 bits, 0x3D, give D83D, and its lower
    // 10 bits, 0x200, give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // Its only shown caller, Utf16ToUtf8, passes at most 0x10FFFF, so four bytes is the longest
    // form written.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr char16_t kByteEscapeFirst = 0xDC80;   // byte 0x80 of a name that is not UTF-8
constexpr char16_t kByteEscapeLast = 0xDCFF;    // byte 0xFF

// Length of the well-formed UTF-8 sequence at the start of bytes and its code
// point; 0 when there is none (overlong forms, surrogates and values above
// U+10FFFF are not well formed, so each of their bytes is escaped alone).
size_t StrictSequence(std::string_view bytes, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    size_t length = 0;
    char32_t lowest = 0;
    // ASCII always forms a one-byte sequence, so escapes only ever hold bytes 0x80-0xFF.
    if (lead < 0x80) { cp = lead; return 1; }
    // A lead of 0xE0-0xEF alone does not exclude overlong forms; the lowest check after decoding
    // does. Example: E0 80 80 decodes to 0, below 0x800, so it is refused.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1F; lowest = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; lowest = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; lowest = 0x10000; }
    else return 0;
    // A sequence cut off by the end returns 0, so its lead is escaped and the bytes after it are
    // judged one by one.
    if (bytes.size() < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto cont = static_cast<unsigned char>(bytes[k]);
        if ((cont & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cont & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) { cp = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
        else { out.push_back(kReplacement); ++i; continue; }
        // Example: "a" E2 82 has i=1 and extra=2, and 1+2 reaches the size 3. One U+FFFD then
        // stands for both remaining bytes, and conversion stops.
        if (i + static_cast<size_t>(extra) >= utf8.size()) {
            out.push_back(kReplacement);  // sequence cut off by the end of the text
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((cont & 0xC0) != 0x80) { valid = false; break; }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Only the lead is consumed, so the byte that broke the sequence is read again as a
        // possible lead.
        if (!valid || cp > 0x10FFFF) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

size_t Utf8CompleteLength(std::string_view text)
{
    // A sequence is at most four bytes: its lead is among the last three.
    const size_t nLook = std::min<size_t>(text.size(), 3);
    for (size_t back = 1; back <= nLook; ++back) {
        const auto unit = static_cast<unsigned char>(text[text.size() - back]);
        if ((unit & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        // Example: text ending E4 B8 has a continuation byte one back and the lead E4 two back. E4
        // needs 3 bytes, more than 2, so the returned length leaves out those two bytes.
        const size_t nNeeded = unit >= 0xF0 && unit <= 0xF4 ? 4 : (unit & 0xF0) == 0xE0 ? 3 : unit >= 0xC2 && unit <= 0xDF ? 2 : 1;
        return nNeeded > back ? text.size() - back : text.size();
    }
    // Three trailing continuation bytes either end a complete four-byte sequence or belong to
    // none, so nothing is held back.
    return text.size();
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;  // a lone surrogate cannot be written as UTF-8
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// A null pointer gives an empty string rather than being converted.
CString::CString(const char* utf8) : m_units(utf8 ? Utf8ToUtf16(utf8) : std::u16string()) {}
CString::CString(std::string_view utf8) : m_units(Utf8ToUtf16(utf8)) {}
CString::CString(const char16_t* units) : m_units(units ? units : u"") {}

CString CString::FromUtf8(std::string_view utf8)
{
    return CString(utf8);
}

CString CString::Format(const char* format, ...)
{
    char stackBuf[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes args, so a copy is kept for a second pass.
    va_copy(copy, args);
    // This call writes into the 256-byte stack buffer and learns the full length. Only when that
    // does not fit is the copy used, with a heap buffer of the length plus one for the terminator.
    const int needed = std::vsnprintf(stackBuf, sizeof stackBuf, format, args);
    va_end(args);
    // A formatting error gives an empty string.
    if (needed < 0) {
        va_end(copy);
        return {};
    }
    if (static_cast<size_t>(needed) < sizeof stackBuf) {
        va_end(copy);
        return CString(std::string_view(stackBuf, static_cast<size_t>(needed)));
    }
    std::vector<char> heapBuf(static_cast<size_t>(needed) + 1);
    std::vsnprintf(heapBuf.data(), heapBuf.size(), format, copy);
    va_end(copy);
    return CString(std::string_view(heapBuf.data(), static_cast<size_t>(needed)));
}

CString CString::FromPathBytes(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        const size_t length = StrictSequence(bytes, cp);
        if (length == 0) {
            // The byte is stored as 0xDC00 plus its value, which falls in 0xDC80..0xDCFF; for
            // example, a lone 0xE9 becomes U+DCE9.
            units.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        AppendCodePoint(units, cp);
        bytes.remove_prefix(length);
    }
    return CString(std::move(units));
}

std::string CString::ToPathBytes() const
{
    std::string out;
    out.reserve(m_units.size());
    size_t start = 0;
    for (size_t i = 0; i < m_units.size(); ++i) {
        const char16_t unit = m_units[i];
        // After a high surrogate it is the second half of a pair, as ToUtf8 reads it.
        const bool bPairedLow = i > 0 && m_units[i - 1] >= 0xD800 && m_units[i - 1] <= 0xDBFF;
        if (unit < kByteEscapeFirst || unit > kByteEscapeLast || bPairedLow) continue;
        out += Utf16ToUtf8(std::u16string_view(m_units).substr(start, i - start));
        // Text between escapes is converted in runs, and each escape unit is written back as its
        // single byte, so U+DCE9 becomes 0xE9 again.
        out.push_back(static_cast<char>(unit - 0xDC00));
        start = i + 1;
    }
    out += Utf16ToUtf8(std::u16string_view(m_units).substr(start));
    return out;
}

std::string CString::ToUtf8() const
{
    return Utf16ToUtf8(m_units);
}

int CString::Compare(const CString& other) const
{
    // Compares UTF-16 units by value, so supplementary characters (surrogates D800-DFFF) sort
    // below U+E000..U+FFFF.
    return m_units.compare(other.m_units);
}

int CString::CompareNoCase(const CString& other) const
{
    const size_t common = std::min(m_units.size(), other.m_units.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = FoldAscii(m_units[i]);
        const char16_t b = FoldAscii(other.m_units[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (m_units.size() == other.m_units.size()) return 0;
    // When one string is a prefix of the other, the shorter sorts first.
    return m_units.size() < other.m_units.size() ? -1 : 1;
}

int CString::Find(const CString& sub, int start) const
{
    // A start equal to the length is allowed, and an empty sub is found there; a start that is
    // negative or past the length gives -1 without searching.
    if (start < 0 || start > GetLength()) return -1;
    const size_t pos = m_units.find(sub.m_units, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(char16_t unit, int start) const
{
    if (start < 0 || start > GetLength()) return -1;
    const size_t pos = m_units.find(unit, static_cast<size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char16_t unit) const
{
    const size_t pos = m_units.rfind(unit);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const
{
    return CString(m_units.substr(0, static_cast<size_t>(ClampCount(count, GetLength()))));
}

CString CString::Mid(int first) const
{
    const int from = ClampCount(first, GetLength());
    return CString(m_units.substr(static_cast<size_t>(from)));
}

CString CString::Mid(int first, int count) const
{
    const int from = ClampCount(first, GetLength());
    // The count is clamped to what remains after from; for example, Mid(3, 10) of "abcde" gives
    // "de".
    const int take = ClampCount(count, GetLength() - from);
    return CString(m_units.substr(static_cast<size_t>(from), static_cast<size_t>(take)));
}

CString CString::Right(int count) const
{
    const int take = ClampCount(count, GetLength());
    // Example: Right(2) of "abcde" starts at 5 - 2 = 3 and gives "de".
    return CString(m_units.substr(static_cast<size_t>(GetLength() - take)));
}
