/*
 * Builds sample upgrade files in memory and writes them to disk. The host sample is a list of
 * Intel HEX lines: HexRecord frames each line with length, address, type and checksum,
 * SampleHostRecords walks the whole byte range and adds an extended linear address record whenever
 * the upper 16 bits change, and HexText joins the lines. The remote sample is a byte stream grown
 * by chained CDataFileBytes calls, fed by SampleRecordFields and SampleRawEntry. WriteBytesFile
 * and WriteTextFile replace any file at a UTF-8 path.
 */
#include "samples/SampleFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Four slots per data record; the host byte range is a multiple of 16, so no record comes out
// short.
constexpr int SAMPLE_RECORD_BYTES = 16;        // what toolchains write per data record
constexpr std::uint32_t SAMPLE_RESET_SLOT = 0x00043200;

// Two upper-case digits, high nibble first: 0x3C appends "3C".
void AppendHexByte(std::string& out, std::uint8_t value)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    out.push_back(DIGITS[value >> 4]);
    out.push_back(DIGITS[value & 0x0F]);
}

} // namespace

std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    // Length, address high byte, address low byte, type, then the data; the length byte is
    // data.size() taken as one byte.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    // The checksum makes all bytes sum to zero modulo 256: for the end record the other bytes sum
    // to 1, so 0x100 - 1 gives 0xFF and the line is ":00000001FF"; a sum of 0 gives 0x100, which
    // the cast turns into 0x00.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum));
    std::string line = ":";
    for (std::uint8_t b : bytes) AppendHexByte(line, b);
    return line;
}

std::string HexDataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    return HexRecord(0x00, address, data);
}

std::string HexExtendedLinear(std::uint16_t upper)
{
    // Type 4 carries the upper 16 bits of the byte addresses of the data records that follow, high
    // byte first.
    return HexRecord(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper & 0xFF)});
}

std::string HexEndOfFile()
{
    return HexRecord(0x01, 0, {});
}

std::vector<std::uint8_t> SlotBytes(std::uint32_t slot)
{
    // Lowest byte first: 0x00043200 gives {0x00, 0x32, 0x04, 0x00}.
    return {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(slot >> 8),
            static_cast<std::uint8_t>(slot >> 16), static_cast<std::uint8_t>(slot >> 24)};
}

std::string HexText(const std::vector<std::string>& lines, const std::string& lineEnd)
{
    std::string text;
    // Every line, the last included, gets lineEnd; no lines give an empty text.
    for (const auto& line : lines) text += line + lineEnd;
    return text;
}

std::uint32_t SampleHostSlot(std::uint32_t programAddress)
{
    // Address 0 holds the fixed reset slot; every other address gets a value spread from its
    // address, top byte zero.
    if (programAddress == 0) return SAMPLE_RESET_SLOT;
    // 24-bit program words with the phantom top byte at zero.
    return (programAddress * 0x9E3779B1u >> 8) & 0x00FFFFFFu;
}

std::vector<std::string> SampleHostRecords()
{
    std::vector<std::string> records;
    // 0x157FE * 2 + 4 = 0x2B000: each two program addresses take four bytes, so the range holds
    // 0xAC00 slots in 0x2B00 data records.
    const std::uint32_t lastByte = SAMPLE_HOST_LAST_ADDRESS * 2 + 4;  // one past the last byte
    // No upper value matches at the start, so the first pass emits the type 4 record for 0; three
    // are emitted in all (0, 1 and 2), giving 11,012 lines with the end record.
    std::uint32_t upper = 0xFFFFFFFF;
    for (std::uint32_t byteAddress = 0; byteAddress < lastByte; byteAddress += SAMPLE_RECORD_BYTES) {
        if (byteAddress >> 16 != upper) {
            upper = byteAddress >> 16;
            records.push_back(HexExtendedLinear(static_cast<std::uint16_t>(upper)));
        }
        std::vector<std::uint8_t> data;
        // Byte address b is program address b / 2, so the record at 0x10 holds the slots of
        // program addresses 8, 10, 12 and 14.
        for (std::uint32_t b = byteAddress; b < byteAddress + SAMPLE_RECORD_BYTES && b < lastByte; b += 4) {
            const auto slot = SlotBytes(SampleHostSlot(b / 2));
            data.insert(data.end(), slot.begin(), slot.end());
        }
        // Only the low 16 bits go in the record; the type 4 record before it supplies the rest.
        records.push_back(HexDataRecord(static_cast<std::uint16_t>(byteAddress & 0xFFFF), data));
    }
    records.push_back(HexEndOfFile());
    return records;
}

std::string BuildSampleHostText(const std::string& lineEnd)
{
    return HexText(SampleHostRecords(), lineEnd);
}

bool WriteSampleHostFile(const std::string& path)
{
    return WriteTextFile(path, BuildSampleHostText());
}

std::string BuildCutSampleHostText(size_t lines, const std::string& lineEnd)
{
    std::vector<std::string> records = SampleHostRecords();
    // A count at or past the number of records leaves the sample whole, end record included.
    if (lines < records.size()) records.resize(lines);
    return HexText(records, lineEnd);
}

CDataFileBytes& CDataFileBytes::Int32(std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    // Little-endian two's complement: -1 appends FF FF FF FF, 0x01020304 appends 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<std::uint8_t>(u >> shift));
    return *this;
}

CDataFileBytes& CDataFileBytes::Units(std::int32_t count, const std::u16string& units)
{
    // The count is written as given, so it may disagree with units.size(); each unit follows low
    // byte first.
    Int32(count);
    for (char16_t unit : units) {
        m_bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
}

CDataFileBytes& CDataFileBytes::Text(const std::string& utf8)
{
    std::u16string units;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = lead;
        int extra = 0;
        // The lead byte decides how many continuation bytes follow; a byte below 0xC0 stands for
        // itself.
        if (lead >= 0xF0) { cp = lead & 0x07; extra = 3; }
        else if (lead >= 0xE0) { cp = lead & 0x0F; extra = 2; }
        else if (lead >= 0xC0) { cp = lead & 0x1F; extra = 1; }
        // Continuation bytes past the end of the string are not read, yet i still moves past the
        // whole sequence, which ends the loop.
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    // The count is of UTF-16 units, not of bytes or characters.
    return Units(static_cast<std::int32_t>(units.size()), units);
}

CDataFileBytes& CDataFileBytes::Bytes(const std::vector<std::uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CDataFileBytes& CDataFileBytes::Header(const std::string& text)
{
    return Text(text);
}

CDataFileBytes& CDataFileBytes::Record(const std::vector<std::string>& fields)
{
    // The field count comes first, then each field as a counted text.
    Int32(static_cast<std::int32_t>(fields.size()));
    for (const auto& field : fields) Text(field);
    return *this;
}

// rawSize is written as stated and rawBytes bytes follow it, so the two may differ; with the
// defaults 34,816 bytes come from 8,704 entries.
CDataFileBytes& CDataFileBytes::Block(const std::string& name, int block, std::int32_t rawSize, int rawBytes)
{
    Text(name);
    Int32(rawSize);
    for (int offset = 0; offset < rawBytes; ++offset) {
        const std::uint32_t entry = SampleRawEntry(block, offset / 4);
        // Each entry gives four bytes, lowest first; a rawBytes that is not a multiple of 4 stops
        // partway through an entry.
        m_bytes.push_back(static_cast<std::uint8_t>(entry >> (8 * (offset % 4))));
    }
    return *this;
}

std::string SampleBlockName(int block)
{
    char name[32];
    // Two digits at least: block 3 gives "REMOTE_SET_03", block 123 gives "REMOTE_SET_123".
    std::snprintf(name, sizeof name, "REMOTE_SET_%02d", block);
    return name;
}

std::uint32_t SampleRawEntry(int block, int k)
{
    // A value in the low bits and a marker above them that the image drops.
    const auto b = static_cast<std::uint32_t>(block);
    const auto i = static_cast<std::uint32_t>(k);
    // Block 2, entry 5: 0x5A000000 | 0x020000 | (155 + 14) gives 0x5A0200A9.
    return 0x5A000000u | (b & 0xFF) << 16 | ((i * 31u + b * 7u) & 0xFFFFu);
}

std::vector<std::string> SampleRecordFields(int record, int blocks)
{
    static const char* CODE_TYPES[] = {"滚动码", "固定码", "HCS101"};
    static const char* KINDS[] = {"汽车遥控", "车库门"};
    std::string data;
    // Eight bytes as sixteen hex digits; record 0 gives "00254A6F94B9DE03".
    for (int i = 0; i < 8; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", (record * 8 + i) * 37 & 0xFF);
        data += pair;
    }
    // The choice fields cycle with the record number and the eighth field names a block; with no
    // blocks it still names block 0.
    return {
        "No." + std::to_string(record + 1),
        "遥控器",
        "MZ40",
        CODE_TYPES[record % 3],
        KINDS[record % 2],
        data,
        std::to_string(record % 16),
        SampleBlockName(blocks > 0 ? record % blocks : 0),
        record % 2 == 0 ? "普通模式" : "简单模式",
        record % 3 == 0 ? "无" : "有",
    };
}

std::vector<std::uint8_t> BuildSampleRemoteBytes(int records, int blocks)
{
    CDataFileBytes file;
    // Header text, record count, the records, block count, then the blocks, in that order.
    file.Header().Int32(records);
    for (int r = 0; r < records; ++r) file.Record(SampleRecordFields(r, blocks));
    file.Int32(blocks);
    for (int b = 0; b < blocks; ++b) file.Block(SampleBlockName(b), b);
    return file.Data();
}

std::vector<std::uint8_t> BuildLongTextRemoteBytes(int records, int blocks, int textUnits)
{
    const auto length = static_cast<size_t>(textUnits);
    // textUnits must be at least 1: a name is textUnits - 1 'N's and the letter 'A' + b % 26, so
    // with 4 units block 27 is "NNNB" and names repeat every 26 blocks.
    const auto blockName = [&](int b) { return std::string(length - 1, 'N') + static_cast<char>('A' + b % 26); };
    CDataFileBytes file;
    file.Header().Int32(records);
    for (int r = 0; r < records; ++r) {
        // Every field is textUnits ASCII 'x's, one UTF-16 unit each, except the block name put in
        // the eighth.
        std::vector<std::string> fields(SAMPLE_RECORD_FIELDS, std::string(length, 'x'));
        fields[7] = blockName(blocks > 0 ? r % blocks : 0);
        file.Record(fields);
    }
    file.Int32(blocks);
    for (int b = 0; b < blocks; ++b) file.Block(blockName(b), b);
    return file.Data();
}

bool WriteSampleRemoteFile(const std::string& path, int records, int blocks)
{
    return WriteBytesFile(path, BuildSampleRemoteBytes(records, blocks));
}

// A UTF-8 path as the system spells it: the same bytes on Linux, UTF-16 on
// Windows, where a narrow path would go through the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    // Each byte becomes one char8_t, so the path is read as UTF-8 rather than in the narrow
    // encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool WriteBytesFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // An existing file is truncated; the result is the stream state after the flush, false when
    // the open or the write failed.
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Binary mode, so the line ends in text reach the file unchanged.
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}
