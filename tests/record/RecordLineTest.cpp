// One line of the record: its fields, its strings always valid UTF-8, a
// file name kept exactly, the names of a job's ends.
#include "record/JobRecorder.h"
#include "record/RecordFile.h"
#include "record/RecordJson.h"
#include "record/RecordLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#ifndef _WIN32
#include "tests/support/StrictJson.h"
#endif

namespace {

using std::chrono::system_clock;

// 2026-12-15T14:03:07Z
const system_clock::time_point WHEN = system_clock::from_time_t(1797343387);

// UtcIsoTime renders a time point in UTC to the whole second, and RecordFileName names one file
// per UTC calendar day.
TEST(RecordTime, IsUtcIsoAndNamesTheDaysFile)
{
    EXPECT_EQ(UtcIsoTime(WHEN), "2026-12-15T14:03:07Z");
    // Adding 999 ms must not change the text, because fractions of a second are dropped, not
    // rounded up to :08.
    EXPECT_EQ(UtcIsoTime(WHEN + std::chrono::milliseconds(999)), "2026-12-15T14:03:07Z");
    EXPECT_EQ(RecordFileName(WHEN), "pelorun-2026-12-15.jsonl");
    // Ten hours past 14:03 UTC is 00:03 on the next day, so the name moves to the 16th; the day
    // boundary is the UTC one.
    EXPECT_EQ(RecordFileName(WHEN + std::chrono::hours(10)), "pelorun-2026-12-16.jsonl");
    // The epoch itself must still format, so a zero time point is not treated as unset.
    EXPECT_EQ(UtcIsoTime(system_clock::from_time_t(0)), "1970-01-01T00:00:00Z");
}

// With every field set, the keys come out in a fixed order. The duration is printed with three
// decimals (1.5 gives 1.500), and file_bytes_hex stays null because the file name is plain text.
TEST(RecordLine, EveryFieldInItsPlace)
{
    JOB_RECORD record;
    record.pszProgram = RECORD_PROGRAM_FLASHER;
    record.pszJob = "host";
    record.pszOutcome = RECORD_SUCCEEDED;
    record.bSimulated = true;
    record.started = WHEN;
    record.dDurationS = 1.5;
    record.strFile = CString("sample.JV");
    record.digest = FILE_DIGEST{true, 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};
    record.nBlocksSent = 76;
    record.nBlocksResent = 2;
    record.strPort = CString("/dev/ttyUSB0");
    record.strStation = "sim2";
    EXPECT_EQ(RecordLine(record),
              R"({"version":2,"program":"pelorun-flash","job":"host","outcome":"succeeded","began":true,)"
              R"("simulated":true,"started":"2026-12-15T14:03:07Z","duration_s":1.500,"file":"sample.JV",)"
              R"("file_bytes_hex":null,"sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",)"
              R"("size_bytes":3,"blocks_sent":76,"blocks_resent":2,"port":"/dev/ttyUSB0","station":"sim2"})");
}

// Only the job and outcome are set. The program defaults to "pelorun" and the block counts to 0,
// while the unknown file, digest, size, port and station come out as null rather than as empty
// strings.
TEST(RecordLine, NullsForWhatIsNotKnown)
{
    JOB_RECORD record;
    record.pszJob = "remote";
    record.pszOutcome = RECORD_NOT_RUN;
    // began has to be cleared here; the previous test never set it and still wrote began:true.
    record.bBegan = false;
    record.started = WHEN;
    EXPECT_EQ(RecordLine(record),
              R"({"version":2,"program":"pelorun","job":"remote","outcome":"not-run","began":false,)"
              R"("simulated":false,"started":"2026-12-15T14:03:07Z","duration_s":0.000,"file":null,)"
              R"("file_bytes_hex":null,"sha256":null,"size_bytes":null,"blocks_sent":0,"blocks_resent":0,)"
              R"("port":null,"station":null})");
}

TEST(RecordJson, StringsEscapeQuotesBackslashesAndControlsAndKeepUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c\nd\x01\x1b[2J"), "\"a\\\"b\\\\c\\u000ad\\u0001\\u001b[2J\"");
    EXPECT_EQ(JsonString("主机升级成功."), "\"主机升级成功.\"");
}

// Bytes that are not UTF-8 (a file name on Linux, a path in an error
// text) would make a strict reader refuse the whole day's file.
TEST(RecordJson, BytesThatAreNotUtf8BecomeTheReplacementCharacter)
{
    struct ROW {
        const char* bytes;
        const char* json;
    };
    // Each malformed byte becomes its own replacement character, as the counts show. The cut-short
    // character gives two, the encoded surrogate three and the overlong pair two.
    const ROW rows[] = {
        {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
        {"\xe4\xb8", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                            // a character cut short
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},             // an encoded surrogate
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                             // an overlong '/'
    };
    // Streaming row.bytes names the row that failed in the test output.
    for (const ROW& row : rows) EXPECT_EQ(JsonString(row.bytes), row.json) << row.bytes;
}

TEST(RecordJson, AFileNameThatIsTextHasNoBytes)
{
    // A path that converts cleanly to UTF-8 leaves file_bytes_hex null; an empty CString makes
    // both fields null.
    EXPECT_EQ(JsonFileFields(CString(u"/数据/主机.JV")), "\"file\":\"/数据/主机.JV\",\"file_bytes_hex\":null");
    EXPECT_EQ(JsonFileFields(CString()), "\"file\":null,\"file_bytes_hex\":null");
}

#ifndef _WIN32
TEST(RecordJson, AFileNameThatIsNotTextKeepsItsBytesInHex)
{
    // FromPathBytes keeps the raw bytes. "file" shows each invalid byte as a replacement
    // character, while file_bytes_hex holds every byte of the path as two lowercase hex digits, so
    // the exact name can be rebuilt.
    const CString name = CString::FromPathBytes("/tmp/s\xff\xfe.JV");
    EXPECT_EQ(JsonFileFields(name),
              "\"file\":\"/tmp/s\xef\xbf\xbd\xef\xbf\xbd.JV\",\"file_bytes_hex\":\"2f746d702f73fffe2e4a56\"");
}

// What a strict reader makes of a line with every kind of text in it: the
// name back from its hex, the rest as text.
TEST(RecordJson, AStrictReaderReadsEveryLineAndGetsTheNameBack)
{
    // The name mixes a control sequence, an invalid byte, a quote, a backslash and a complete
    // three-byte UTF-8 character, so a single line exercises every escaping rule.
    const std::string bytes = "/tmp/\x1b[2J\xff\"\\\xe4\xb8\xbb.JV";
    JOB_RECORD record;
    record.pszJob = "host";
    record.pszOutcome = RECORD_LINK_LOST;
    record.strFile = CString::FromPathBytes(bytes);
    // The port and station also hold invalid bytes, but only the file name has a hex field, so
    // they come back only as text with replacement characters.
    record.strPort = CString::FromPathBytes("/dev/\xfe");
    record.strStation = "st\x80";
    std::string why;
    // ParseStrictJson fills why when the line is rejected. The ASSERT stops the test there, so the
    // dereferences below never see an empty result.
    const auto line = ParseStrictJson(RecordLine(record), &why);
    ASSERT_TRUE(line) << why << ": " << RecordLine(record);
    std::string back;
    const std::string hex = (*line)["file_bytes_hex"].get<std::string>();
    // Decodes two hex digits at a time; the i + 1 bound skips a trailing odd digit instead of
    // reading past the end.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) back += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(back, bytes);
    // After unescaping, ESC, the quote and the backslash come back as raw bytes, and only the 0xff
    // byte was replaced.
    EXPECT_EQ((*line)["file"], "/tmp/\x1b[2J\xef\xbf\xbd\"\\\xe4\xb8\xbb.JV");
    EXPECT_EQ((*line)["version"], RECORD_VERSION);
    EXPECT_EQ((*line)["port"], "/dev/\xef\xbf\xbd");
}
#else
TEST(RecordJson, AFileNameThatIsNotTextKeepsItsUtf16UnitsInHex)
{
    // On Windows a name is UTF-16, so a lone high surrogate is what cannot become text. The hex
    // field lists each 16-bit unit as two bytes, low byte first, so 0xD800 appears as 00d8.
    const CString name(std::u16string(u"s") + char16_t(0xD800) + u".JV");
    EXPECT_EQ(JsonFileFields(name), "\"file\":\"s\xef\xbf\xbd.JV\",\"file_bytes_hex\":\"730000d82e004a005600\"");
}
#endif

TEST(RecordOutcome, EachEndOfAJobHasItsName)
{
    // Pairs each JOB_END value with the outcome text written to the record.
    const std::pair<JOB_END, const char*> rows[] = {
        {JOB_END_SUCCEEDED, "succeeded"},
        {JOB_END_IDENTIFY_REFUSED, "identify-refused"},
        {JOB_END_READ_CHECK_FAILED, "read-check-failed"},
        {JOB_END_FILE_REFUSED, "file-refused"},
        {JOB_END_BLOCK_REFUSED_TOO_OFTEN, "block-refused-too-often"},
        {JOB_END_FRAME_REFUSED, "frame-refused"},
        {JOB_END_LINK_LOST, "link-lost"},
        {JOB_END_ABORTED, "aborted"},
        {JOB_END_TIMED_OUT, "timed-out"},
    };
    // EXPECT_STREQ compares the text, so RecordOutcomeOf must return exactly these spellings;
    // streaming end prints the enum value that failed.
    for (const auto& [end, name] : rows) EXPECT_STREQ(RecordOutcomeOf(end), name) << end;
}

} // namespace
