/*
 * Tests the readers of the remote data file: counted strings of UTF-16 units behind a 32-bit
 * count, the header text, a record count followed by records of ten such strings whose texts map
 * to code bytes, the small-number and hex-digit parsers, and data blocks of a name and 34816 raw
 * bytes. Readers work on an open CFile and leave its position after what they consumed, so
 * successive calls read in turn. Counts above 255 records or 1024 units are refused on the count
 * itself, with a check text in LOAD_FAILURE. The RemoteReaders fixture writes each built
 * CDataFileBytes to a new numbered file and keeps the last opened CFile alive.
 */
#include "tests/files/FilesTestSupport.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ten fields, all empty except those given (field numbers from 1).
std::vector<std::string> Fields(const std::map<int, std::string>& given)
{
    // Field numbers start from 1, so field 4 lands at index 3.
    std::vector<std::string> fields(SAMPLE_RECORD_FIELDS);
    for (const auto& [number, text] : given) fields[static_cast<size_t>(number - 1)] = text;
    return fields;
}

class RemoteReaders : public ::testing::Test {
protected:
    CFile& Open(const CDataFileBytes& bytes)
    {
        // Replacing m_file releases the previous CFile; the reference returned stays valid until
        // the next Open.
        m_file = std::make_unique<CFile>();
        // Each call writes under a new name: reader1.dat, reader2.dat and so on.
        const std::string path = m_folder.Bytes("reader" + std::to_string(++m_nFiles) + ".dat", bytes.Data());
        EXPECT_TRUE(m_file->Open(CString::FromUtf8(path), CFile::modeRead));
        return *m_file;
    }

    // Reads the records that follow a record count; the array and the answer.
    BOOL ReadRecords(const CDataFileBytes& bytes)
    {
        // Cleared first so the size afterwards counts only this read's records.
        m_arrRemote.RemoveAll();
        return ReadRemoteRecords(Open(bytes), m_arrRemote);
    }

    const REMOTE_MESSAGE& ReadOne(const std::map<int, std::string>& given)
    {
        EXPECT_TRUE(ReadRecords(CDataFileBytes().Int32(1).Record(Fields(given))));
        EXPECT_EQ(m_arrRemote.GetSize(), 1);
        // The reference points into m_arrRemote and is only good until the next read clears it.
        return m_arrRemote[0];
    }

    CFixtureFolder m_folder;
    CMessageRecorder m_messages;
    std::unique_ptr<CFile> m_file;
    CRemoteArray m_arrRemote;
    int m_nFiles = 0;
};

} // namespace

TEST_F(RemoteReaders, CountedStringsReadAsEmptyWhenTheirCountCannotBeMet)
{
    // A count of 0 or below gives "", and so does a count the units after it cannot meet: 3 over
    // two units, 2 over one unit and a lone byte, or too few bytes for the count itself.
    const std::pair<CDataFileBytes, std::string> cases[] = {
        {CDataFileBytes().Text("FOR"), "FOR"},
        {CDataFileBytes().Text("滚动码"), "滚动码"},
        {CDataFileBytes().Units(0, u"AB"), ""},
        {CDataFileBytes().Units(-5, u"AB"), ""},
        {CDataFileBytes().Units(3, u"AB"), ""},
        {CDataFileBytes().Units(2, u"A").Bytes({0x42}), ""},
        {CDataFileBytes().Bytes({2, 0, 0}), ""},
        // A hostile count: read as empty, costing no more than the bytes present.
        {CDataFileBytes().Units(0x7FFFFFFF, u"AB"), ""},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(ReadCountedString(Open(bytes)).ToUtf8(), expected) << expected;
}

TEST_F(RemoteReaders, CountedStringsFollowEachOther)
{
    CFile& file = Open(CDataFileBytes().Text("AB").Units(0, u"").Text("C"));
    EXPECT_EQ(ReadCountedString(file).ToUtf8(), "AB");
    EXPECT_EQ(ReadCountedString(file).ToUtf8(), "");
    EXPECT_EQ(ReadCountedString(file).ToUtf8(), "C");
    // At end of file there is no count to read, and the result is "".
    EXPECT_EQ(ReadCountedString(file).ToUtf8(), "");
}

TEST_F(RemoteReaders, TheHeaderIsComparedCaseBlind)
{
    // The text must match whole, in any case; one letter short, a trailing space or empty is
    // refused. The record count 0 after it lets an accepted header end the read.
    const std::pair<const char*, BOOL> cases[] = {
        {"FOR JV UPDATE FILES", TRUE}, {"for jv update files", TRUE}, {"For Jv Update Files", TRUE},
        {"FOR JV UPDATE FILE", FALSE}, {"FOR JV UPDATE FILES ", FALSE}, {"", FALSE},
    };
    for (const auto& [header, accepted] : cases) {
        CRemoteArray arr;
        EXPECT_EQ(ReadHeaderAndRecords(Open(CDataFileBytes().Header(header).Int32(0)), arr), accepted) << header;
    }
}

TEST_F(RemoteReaders, RecordCountsOfZeroOrLessGiveNoRecords)
{
    // A count of zero or less reads as no records and success, and the record after it is left
    // unread.
    for (int count : {0, -1, -2147483647 - 1}) {
        EXPECT_TRUE(ReadRecords(CDataFileBytes().Int32(count).Record(Fields({{4, "HCS101"}})))) << count;
        EXPECT_EQ(m_arrRemote.GetSize(), 0) << count;
    }
    // Two bytes cannot hold the 32-bit record count, so the read fails.
    EXPECT_FALSE(ReadRecords(CDataFileBytes().Bytes({1, 0})));
}

TEST_F(RemoteReaders, ARecordMustHoldTenFields)
{
    // Each record starts with its own field count, which must be exactly 10; the good first record
    // stays in the array when the second is refused.
    for (int fields : {9, 11, 0}) {
        std::vector<std::string> texts(static_cast<size_t>(fields), "x");
        EXPECT_FALSE(ReadRecords(CDataFileBytes().Int32(2).Record(Fields({})).Record(texts))) << fields;
        EXPECT_EQ(m_arrRemote.GetSize(), 1) << "the records before stay";
    }
    // A string cut off by the end of the file: the record still counts, the next one fails.
    EXPECT_FALSE(ReadRecords(CDataFileBytes().Int32(2).Int32(10).Text("a").Units(100, u"short")));
    EXPECT_EQ(m_arrRemote.GetSize(), 1);
}

TEST_F(RemoteReaders, TextFieldsMapToCodes)
{
    struct CASE {
        int nField;
        const char* text;
        // A member pointer lets one table check whichever byte each field sets.
        BYTE REMOTE_MESSAGE::*pTarget;
        BYTE expected;
    };
    // Texts must match exactly, so "hcs101" and a trailing space give 0; field 7 goes through
    // ParseSmallNumber, so "16" gives 0; field 10 sets 0x08 for one text only.
    const CASE cases[] = {
        {4, "滚动码", &REMOTE_MESSAGE::byCodeType, 1},
        {4, "固定码", &REMOTE_MESSAGE::byCodeType, 2},
        {4, "HCS101", &REMOTE_MESSAGE::byCodeType, 5},
        {4, "hcs101", &REMOTE_MESSAGE::byCodeType, 0},
        {4, "滚动码 ", &REMOTE_MESSAGE::byCodeType, 0},
        {5, "汽车遥控", &REMOTE_MESSAGE::byRemoteKind, 1},
        {5, "车库门", &REMOTE_MESSAGE::byRemoteKind, 2},
        {5, "车库", &REMOTE_MESSAGE::byRemoteKind, 0},
        {7, "0F", &REMOTE_MESSAGE::byValue, 15},
        {7, "15", &REMOTE_MESSAGE::byValue, 15},
        {7, "16", &REMOTE_MESSAGE::byValue, 0},
        {7, "f", &REMOTE_MESSAGE::byValue, 15},
        {7, "", &REMOTE_MESSAGE::byValue, 0},
        {9, "普通模式", &REMOTE_MESSAGE::byMode, 0x01},
        {9, "简单模式", &REMOTE_MESSAGE::byMode, 0x02},
        {9, "模式", &REMOTE_MESSAGE::byMode, 0x00},
        {10, "无", &REMOTE_MESSAGE::byMode, 0x08},
        {10, "有", &REMOTE_MESSAGE::byMode, 0x00},
    };
    for (const auto& c : cases) {
        const REMOTE_MESSAGE& rec = ReadOne({{c.nField, c.text}});
        EXPECT_EQ(rec.*c.pTarget, c.expected) << "field " << c.nField << " \"" << c.text << "\"";
    }
    // Field 9's mode and field 10's bit combine: 0x02 | 0x08 is 0x0A, and 0x01 | 0x08 is 0x09.
    const std::pair<std::map<int, std::string>, BYTE> modes[] = {
        {{{9, "简单模式"}, {10, "无"}}, 0x0A},
        {{{9, "普通模式"}, {10, "有"}}, 0x01},
        {{{9, "普通模式"}, {10, "无"}}, 0x09},
    };
    for (const auto& [given, mode] : modes) EXPECT_EQ(ReadOne(given).byMode, mode);
    // Field 8 is kept as it stands, mixed scripts and the space included.
    EXPECT_EQ(ReadOne({{8, "名字 Name"}}).strName.ToUtf8(), "名字 Name");
    // None of these texts shows a message, not even those mapped to 0.
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(RemoteReaders, DataBytesCarryOverFromTheRecordBefore)
{
    // Field 6 needs exactly 16 hex digits; other lengths leave the bytes as the record before had
    // them.
    ASSERT_TRUE(ReadRecords(CDataFileBytes()
                                .Int32(4)
                                .Record(Fields({{6, "0123456789ABCDE"}}))    // 15 characters: not set
                                .Record(Fields({{6, "0123456789abcdef"}}))
                                .Record(Fields({{6, "FFFFFFFFFFFFFFFFF"}}))  // 17 characters: not set
                                .Record(Fields({{6, "FEDCBA98G9ABCDEF"}}))));
    ASSERT_EQ(m_arrRemote.GetSize(), 4);
    const BYTE zero[8] = {};
    const BYTE digits[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The G at digit 9 stops the parse after four bytes, so bytes 4 to 7 keep 89 AB CD EF from the
    // record before.
    const BYTE stopped[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(m_arrRemote[0].abyData, zero, 8), 0) << "the first record starts at zero";
    EXPECT_EQ(std::memcmp(m_arrRemote[1].abyData, digits, 8), 0);
    EXPECT_EQ(std::memcmp(m_arrRemote[2].abyData, digits, 8), 0);
    EXPECT_EQ(std::memcmp(m_arrRemote[3].abyData, stopped, 8), 0);
    // Only the G shows a message; the wrong lengths show none.
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"无效的二进制字符"});
}

TEST(ParseSmallNumber, ReadsOneOrTwoDigitsUpTo15)
{
    // A single hex digit reads in either case; of two characters, 09, 0F, 10, 12 and 15 read as
    // shown, while 16, 1A, 123, a leading space and "" give 0.
    const std::pair<const char*, BYTE> cases[] = {
        {"7", 7}, {"12", 12}, {"B", 11}, {"0F", 15}, {"16", 0}, {"1A", 0}, {"123", 0},
        {"", 0},  {"f", 15},  {"G", 0},  {" 1", 0},  {"09", 9}, {"10", 10},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseSmallNumber(text), value) << text;
}

TEST(ParseHexDigits, ShiftsDigitsIntoTheBytesInPlace)
{
    CMessageRecorder messages;
    BYTE aby[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // Each digit shifts into the current byte, first digit high, two digits per byte.
    ParseHexDigits("0123456789ABCDEF", aby);
    const BYTE expected[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(aby, expected, 8), 0);
    // A bad digit in the middle of a byte leaves that byte half-shifted.
    BYTE half[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    ParseHexDigits("AAAAAAAAA-AAAAAA", half);
    // Eight A's fill bytes 0 to 3 with 0xAA; the ninth shifts into byte 4, 0x55 becoming 0x5A, and
    // the '-' stops the parse, leaving bytes 5 to 7 as they were.
    const BYTE halfExpected[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0x5A, 0x66, 0x77, 0x88};
    EXPECT_EQ(std::memcmp(half, halfExpected, 8), 0);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"无效的二进制字符"});
}

TEST_F(RemoteReaders, DataBlocksNeedANameAndExactly34816RawBytes)
{
    struct CASE {
        const char* what;
        CDataFileBytes bytes;
        BOOL accepted;
    };
    // The raw size must be exactly 34816 with all of it present; the last case ends halfway
    // through the raw size field itself.
    const CASE cases[] = {
        {"whole block", CDataFileBytes().Block("AB", 3), TRUE},
        {"raw size 34815", CDataFileBytes().Block("AB", 3, 34815), FALSE},
        {"raw size 34817", CDataFileBytes().Block("AB", 3, 34817), FALSE},
        {"raw size -1", CDataFileBytes().Block("AB", 3, -1), FALSE},
        {"ends inside the raw area", CDataFileBytes().Block("AB", 3, 34816, 34815), FALSE},
        {"ends before the raw size", CDataFileBytes().Text("AB").Bytes({0x00, 0x88}), FALSE},
    };
    // static keeps the 34816-byte buffer off the stack and shared by the cases.
    static BYTE abyRaw[REMOTE_BLOCK_RAW_BYTES];
    for (const auto& c : cases) {
        CString strName;
        EXPECT_EQ(ReadDataBlock(Open(c.bytes), strName, abyRaw), c.accepted) << c.what;
    }
    CString strName;
    ASSERT_TRUE(ReadDataBlock(Open(CDataFileBytes().Block("名字", 3)), strName, abyRaw));
    EXPECT_EQ(strName.ToUtf8(), "名字");
    // The last raw entry of block 3 sits in the last four bytes, copied as it was written.
    const std::uint32_t last = SampleRawEntry(3, REMOTE_BLOCK_RAW_ENTRIES - 1);
    EXPECT_EQ(std::memcmp(abyRaw + REMOTE_BLOCK_RAW_BYTES - 4, &last, 4), 0);
}

TEST_F(RemoteReaders, AnEmptyBlockNameStopsBeforeTheRawSize)
{
    static BYTE abyRaw[REMOTE_BLOCK_RAW_BYTES];
    // An empty name, then the raw size 34816 and a word 77.
    CFile& file = Open(CDataFileBytes().Text("").Int32(34816).Int32(77));
    CString strName = "old";
    EXPECT_FALSE(ReadDataBlock(file, strName, abyRaw));
    // The name is cleared, not left as "old".
    EXPECT_TRUE(strName.IsEmpty());
    int nNext = 0;
    ASSERT_EQ(file.Read(&nNext, 4), 4u);
    // The raw size is still the next thing in the file, so the reader stopped right after the
    // name.
    EXPECT_EQ(nNext, 34816);
}

// Counts that would make a reader allocate or loop in proportion to them are
// refused on the count alone, before a byte after it is read.
TEST_F(RemoteReaders, HostileCountsAreRefusedOnTheCountAlone)
{
    const std::u16string longest(REMOTE_TEXT_MAX_UNITS, u'x');
    struct CASE {
        const char* what;
        CDataFileBytes bytes;
        const char* check;   // nullptr: accepted
    };
    // 255 records and 1024 units per string are the limits; the last case sits exactly at the
    // field limit and must load.
    const CASE cases[] = {
        {"256 records", CDataFileBytes().Int32(256).Record(Fields({})), "256 remote records, more than the 255"},
        {"0x7FFFFFFF records", CDataFileBytes().Int32(0x7FFFFFFF).Record(Fields({})), "more than the 255"},
        {"a field one unit too long", CDataFileBytes().Int32(1).Int32(10).Units(REMOTE_TEXT_MAX_UNITS + 1, longest + u"x"),
         "record 1 of 1: field 1 holds 1025 characters, more than 1024"},
        {"a field of 0x7FFFFFFF units", CDataFileBytes().Int32(1).Int32(10).Text("a").Units(0x7FFFFFFF, u"AB"),
         "field 2 holds 2147483647 characters"},
        {"the longest field", CDataFileBytes().Int32(1).Record(Fields({{8, std::string(REMOTE_TEXT_MAX_UNITS, 'n')}})),
         nullptr},
    };
    for (const auto& c : cases) {
        m_arrRemote.RemoveAll();
        LOAD_FAILURE failure;
        const BOOL bRead = ReadRemoteRecords(Open(c.bytes), m_arrRemote, &failure);
        EXPECT_EQ(bRead, c.check == nullptr) << c.what;
        if (c.check == nullptr) continue;
        // On a refusal nothing is appended, so a count alone cannot grow the array.
        EXPECT_EQ(m_arrRemote.GetSize(), 0) << c.what << ": nothing is appended";
        EXPECT_NE(failure.strCheck.find(c.check), std::string::npos) << c.what << ": " << failure.strCheck;
    }
    // The accepted case comes last, so its record is what the array still holds after the loop.
    EXPECT_EQ(m_arrRemote[0].strName.GetLength(), REMOTE_TEXT_MAX_UNITS);

    // The count alone is consumed, so what follows it is still where it was.
    for (const std::int32_t count : {REMOTE_TEXT_MAX_UNITS + 1, 0x7FFFFFFF}) {
        // The count, then a counted "AB" right after it.
        CFile& file = Open(CDataFileBytes().Int32(count).Text("AB"));
        int nOverCount = 0;
        // Over the bound, the string reads as "" and nOverCount reports the count that was
        // refused.
        EXPECT_EQ(ReadCountedString(file, REMOTE_TEXT_MAX_UNITS, &nOverCount).ToUtf8(), "") << count;
        EXPECT_EQ(nOverCount, count);
        // Only the 4-byte count was consumed, so the next counted string is read whole.
        EXPECT_EQ(ReadCountedString(file, 2).ToUtf8(), "AB") << "a bound that the count meets";
    }
    static BYTE abyRaw[REMOTE_BLOCK_RAW_BYTES];
    CString strName;
    LOAD_FAILURE failure;
    // Block names share the 1024-unit bound: 1025 is refused with its check, and 1024 is accepted
    // below.
    EXPECT_FALSE(ReadDataBlock(Open(CDataFileBytes().Block(std::string(REMOTE_TEXT_MAX_UNITS + 1, 'N'), 0)), strName,
                               abyRaw, &failure));
    EXPECT_NE(failure.strCheck.find("name holds 1025 characters"), std::string::npos) << failure.strCheck;
    EXPECT_TRUE(ReadDataBlock(Open(CDataFileBytes().Block(std::string(REMOTE_TEXT_MAX_UNITS, 'N'), 0)), strName, abyRaw));
}
