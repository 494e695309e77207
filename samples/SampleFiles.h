#pragma once
// Writers of upgrade files for tests, the demo, the fuzzers and the
// benchmarks: valid samples and the pieces to build malformed ones from a
// few lines of intent. Deliberately free of the loaders' own constants, so
// that a wrong constant there cannot hide behind the same one here.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// ---- Host firmware file (Intel HEX) ---------------------------------------

constexpr std::uint32_t SAMPLE_HOST_LAST_ADDRESS = 0x157FE;  // last even program address
constexpr int SAMPLE_HOST_GROUPS = 0x157FE / 2 + 1;          // 44,032 four-byte groups

// One record, upper-case digits, correct checksum, no line end:
// HexRecord(0x04, 0, {0x00, 0x01}) == ":020000040001F9".
std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data);
std::string HexDataRecord(std::uint16_t address, const std::vector<std::uint8_t>& data);
std::string HexExtendedLinear(std::uint16_t upper);
std::string HexEndOfFile();
// The four bytes of a slot value, lowest first, as a data record holds them.
std::vector<std::uint8_t> SlotBytes(std::uint32_t slot);
// The lines joined, each followed by lineEnd.
std::string HexText(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n");

// The value the full-size sample puts at an even program address; slot 0
// is a jump whose low 16 bits (0x3200) pass the reset-target test.
std::uint32_t SampleHostSlot(std::uint32_t programAddress);
// The full-size sample as a toolchain writes it: extended linear address
// records, 16-byte data records over the whole program range, end record.
std::vector<std::string> SampleHostRecords();
std::string BuildSampleHostText(const std::string& lineEnd = "\r\n");
bool WriteSampleHostFile(const std::string& path);
// The full-size sample cut after its first lines lines, each with its line
// end, as a copy that stopped early leaves it: no end-of-file record.
std::string BuildCutSampleHostText(size_t lines, const std::string& lineEnd = "\r\n");

// ---- Remote data file (.dat) ------------------------------------------------

constexpr int SAMPLE_RAW_BYTES = 34816;
constexpr int SAMPLE_RECORD_FIELDS = 10;

// Appends the file's pieces in order; every integer 32-bit little-endian,
// every text a counted UTF-16 string.
class CDataFileBytes {
public:
    CDataFileBytes& Int32(std::int32_t value);
    CDataFileBytes& Text(const std::string& utf8);
    // A count stated apart from the units that follow (for lying counts).
    CDataFileBytes& Units(std::int32_t count, const std::u16string& units);
    CDataFileBytes& Bytes(const std::vector<std::uint8_t>& bytes);
    CDataFileBytes& Header(const std::string& text = "FOR JV UPDATE FILES");
    // The field count (fields.size()) and the fields.
    CDataFileBytes& Record(const std::vector<std::string>& fields);
    // Name, raw size and rawBytes bytes of the block's sample raw area.
    CDataFileBytes& Block(const std::string& name, int block, std::int32_t rawSize = SAMPLE_RAW_BYTES,
                          int rawBytes = SAMPLE_RAW_BYTES);

    const std::vector<std::uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

std::string SampleBlockName(int block);
// Entry k (32 bits) of a block's sample raw area.
std::uint32_t SampleRawEntry(int block, int k);
// The ten fields of a sample record; its name is that of block record % blocks.
std::vector<std::string> SampleRecordFields(int record, int blocks);
// Header, records records, the block count and blocks blocks.
std::vector<std::uint8_t> BuildSampleRemoteBytes(int records = 3, int blocks = 6);
bool WriteSampleRemoteFile(const std::string& path, int records = 3, int blocks = 6);
// Every text textUnits long, field 8 naming block record % blocks, whose
// names differ in their last character: with the most records, blocks and
// the longest texts the loader takes, the largest file it can accept.
std::vector<std::uint8_t> BuildLongTextRemoteBytes(int records, int blocks, int textUnits);

// ---- Plain writers -------------------------------------------------------------

// A path given in UTF-8 (as every path here is), in the system's spelling.
std::filesystem::path PathFromUtf8(const std::string& utf8);

bool WriteBytesFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool WriteTextFile(const std::string& path, const std::string& text);
