/*
 * Tests the host-file loader, which reads Intel HEX-style text records from a file whose extension
 * is JV in any case and stores each group of four data bytes, low byte first, in g_dwHostImage at
 * the byte address halved, so groups fill every other slot. A load succeeds only if slot 0 holds a
 * reset target whose low 16 bits reach 0x3000, no program address passes 0x157FF, the file is
 * within HOST_FILE_MAX_BYTES and an end-of-file record appears; m_bHostFileReady follows the
 * result. A refusal leaves a line number and a check text in LastFailure; unknown record types
 * also show a message box, while the other refusals here show none. The HostFile fixture writes
 * each text into a per-test folder and loads it through one loader.
 */
#include "tests/files/FilesTestSupport.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

// Only the low 16 bits are compared with 0x3000 (0x00042FFF is refused below), so the 0x0004 in
// the high half makes no difference.
constexpr DWORD RESET_SLOT = 0x00043000;  // low 16 bits exactly at the lowest accepted target

// Slot 0 gets bytes 00 30 04 00, read low byte first as RESET_SLOT; the next group lands at
// program address 2 (byte 4 halved), and the record at byte 0x0010 lands at slot 8, leaving slot 1
// and all others blank: three written slots in all.
std::vector<std::string> SmallFileLines()
{
    return {
        HexExtendedLinear(0),
        HexDataRecord(0x0000, {0x00, 0x30, 0x04, 0x00, 0x11, 0x22, 0x33, 0x00}),
        HexDataRecord(0x0010, {0xAA, 0xBB, 0xCC, 0x00}),
        HexEndOfFile(),
    };
}

void ExpectSmallFileImage()
{
    EXPECT_EQ(g_dwHostImage[0], RESET_SLOT);
    EXPECT_EQ(g_dwHostImage[1], IMAGE_BLANK_SLOT);
    EXPECT_EQ(g_dwHostImage[2], 0x00332211u);
    EXPECT_EQ(g_dwHostImage[8], 0x00CCBBAAu);
    EXPECT_EQ(CountSlotsNot(g_dwHostImage, IMAGE_BLANK_SLOT), 3);
}

std::string Lower(std::string text)
{
    // tolower gets the char as unsigned char, since passing a negative value other than EOF is
    // undefined.
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

class HostFile : public ::testing::Test {
protected:
    // The name defaults to host.JV so that only the tests of names need to pass one.
    BOOL LoadText(const std::string& text, const std::string& name = "host.JV")
    {
        return m_loader.LoadHostFile(CString::FromUtf8(m_folder.Text(name, text)));
    }
    // A whole file: the lines, then the end-of-file record.
    BOOL LoadLines(std::vector<std::string> lines)
    {
        // When a case already holds its own end record, the appended one follows it; records after
        // an end record are still parsed, which the malformed-record test relies on.
        lines.push_back(HexEndOfFile());
        return LoadText(HexText(lines));
    }

    CFixtureFolder m_folder;
    CMessageRecorder m_messages;
    CFileManage m_loader;
};

} // namespace

TEST(GetFileExt, TakesTheTextAfterTheLastDot)
{
    // The cases pin the result for a dot in a directory name, a leading or trailing dot, and names
    // with no dot at all, where "ab" gives "" but "abcd" gives itself.
    const std::pair<const char*, const char*> cases[] = {
        {"x.JV", "JV"}, {"dir/x.jv", "jv"}, {"a.b.Dat", "Dat"}, {".JV", ""},
        {"ab", ""},     {"abcd", "abcd"},   {"x.", ""},         {"/tmp/v1.2/x.hex", "hex"},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(GetFileExt(path).ToUtf8(), ext) << path;
}

TEST_F(HostFile, NamesAreCheckedCaseBlindBeforeTheFileIsOpened)
{
    const std::string text = HexText(SmallFileLines());
    for (const char* name : {"x.JV", "x.jv", "X.Jv"}) {
        EXPECT_TRUE(LoadText(text, name)) << name;
        EXPECT_TRUE(m_loader.m_bHostFileReady) << name;
    }
    // A refused name leaves the image untouched, so the file was never read.
    const std::string hexPath = m_folder.Text("x.hex", text);
    // Marked so any write to the image shows; missing.JV has an accepted name but cannot be
    // opened, and it too leaves the mark, so no blanking happens before a successful open.
    MarkImage(g_dwHostImage, 0x12345678);
    EXPECT_FALSE(m_loader.LoadHostFile(CString::FromUtf8(hexPath)));
    EXPECT_FALSE(m_loader.LoadHostFile(".JV"));
    EXPECT_FALSE(m_loader.LoadHostFile(""));
    EXPECT_FALSE(m_loader.LoadHostFile(CString::FromUtf8(m_folder.Path("missing.JV"))));
    EXPECT_EQ(CountSlotsNot(g_dwHostImage, 0x12345678), 0);
    EXPECT_FALSE(m_loader.m_bHostFileReady);
    // None of these refusals shows a message box.
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(HostFile, EveryKindOfLineEndReadsTheSameImage)
{
    const auto lines = SmallFileLines();
    // Each text holds the same records; the blank-lines case starts with an empty line and puts
    // extra line ends between records.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"CR LF", HexText(lines, "\r\n")},
        {"LF CR", HexText(lines, "\n\r")},
        {"LF", HexText(lines, "\n")},
        {"CR", HexText(lines, "\r")},
        {"blank lines", "\r\n" + HexText(lines, "\r\n\r\n\n")},
        {"no end on the last line", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3]},
        {"mixed", lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\r" + lines[3] + "\n\r"},
        {"lower-case digits", Lower(HexText(lines))},
    };
    for (const auto& [what, text] : cases) {
        EXPECT_TRUE(LoadText(text)) << what << ": " << m_loader.LastFailure().strCheck;
        ExpectSmallFileImage();
    }
}

TEST(ReadHexLine, CountsLinesAcrossEveryLineEnd)
{
    CFixtureFolder folder;
    CFile file;
    ASSERT_TRUE(file.Open(CString::FromUtf8(folder.Text("lines.JV", "A\r\n\r\nBB\nC\rD\n\r\n\rE")), CFile::modeRead));
    HEX_LINE line;
    const std::vector<std::pair<std::string, int>> expected = {{"A", 1}, {"BB", 3}, {"C", 4}, {"D", 5}, {"E", 7}};
    for (const auto& [text, number] : expected) {
        ASSERT_TRUE(ReadHexLine(file, line));
        EXPECT_EQ(std::string(line.achText, static_cast<size_t>(line.nLength)), text);
        EXPECT_EQ(line.nLineNumber, number) << text;
    }
    // After the last line the reader reports that there is nothing more.
    EXPECT_FALSE(ReadHexLine(file, line));
}

TEST(ReadHexLine, StopsAtALineTooLongForAnyRecord)
{
    CFixtureFolder folder;
    CFile file;
    // A line of 3 * HEX_READ_AHEAD_BYTES digits is longer than any record; the reader flags it
    // rather than reading it to its end.
    const std::string text = ":" + std::string(3 * HEX_READ_AHEAD_BYTES, 'F') + "\r\n" + HexEndOfFile() + "\r\n";
    ASSERT_TRUE(file.Open(CString::FromUtf8(folder.Text("long.JV", text)), CFile::modeRead));
    HEX_LINE line;
    ASSERT_TRUE(ReadHexLine(file, line));
    EXPECT_TRUE(line.bTooLong);
    EXPECT_EQ(line.nLineNumber, 1);
    // The rest of the line is still unread: a file of no line end is refused
    // without being read to its end.
    char ch = 0;
    EXPECT_EQ(file.Read(&ch, 1), 1u);
    EXPECT_EQ(ch, 'F');
}

TEST_F(HostFile, FilesThatNeverWriteAddressZeroAreRefusedWithoutAMessage)
{
    // The last case writes a valid reset target, but at byte 0x0100, program address 0x80, not 0;
    // every case fails on the missing write to address 0.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"blank lines only", "\r\n\n\r\r\n"},
        {"no data records", HexText({HexExtendedLinear(0), HexEndOfFile()})},
        {"data elsewhere only", HexText({HexDataRecord(0x0100, SlotBytes(RESET_SLOT)), HexEndOfFile()})},
    };
    for (const auto& [what, text] : cases) {
        EXPECT_FALSE(LoadText(text)) << what;
        EXPECT_FALSE(m_loader.m_bHostFileReady) << what;
        EXPECT_NE(m_loader.LastFailure().strCheck.find("program address 0"), std::string::npos) << what;
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(HostFile, MalformedRecordsAreRefusedWithLineAndCheck)
{
    // A record of four bytes at 0x0020; each case below spoils one part of a copy of it.
    const std::string good = HexDataRecord(0x0020, {1, 2, 3, 4});
    std::string badDigit = good;
    // Index 9 is column 10 counting from 1: the first data digit after the colon, count, address
    // and type.
    badDigit[9] = 'G';
    std::string badChecksum = good;
    // Flips the last checksum digit to another digit, whatever it was.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    struct CASE {
        const char* what;
        std::string line;
        const char* check;
    };
    // "no colon" adds a digit to keep the length odd so the colon check is the one that fails;
    // ":00000001" has 9 characters, fewer than the 11 of a colon and five fixed bytes; 521 is 1 +
    // 2 * (1 + 2 + 1 + 255 + 1), the longest record; the "calls for" cases add or remove one data
    // byte so the count disagrees with the length.
    const CASE cases[] = {
        {"no colon", good.substr(1) + "0", "start with ':'"},
        {"not a digit", badDigit, "column 10 is not a hexadecimal digit"},
        {"too short for the fixed fields", ":00000001", "fewer than"},
        {"even length", good + "0", "odd number"},
        {"two characters more than the count", good.substr(0, good.size() - 2) + "00" + good.substr(good.size() - 2), "calls for"},
        {"two characters fewer than the count", good.substr(0, 9) + good.substr(11), "calls for"},
        {"wrong checksum", badChecksum, "checksum"},
        {"count not a multiple of 4", HexDataRecord(0x0020, {1, 2, 3, 4, 5, 6}), "not a multiple of 4"},
        {"longer than any record", ":" + std::string(600, 'F'), "longer than 521"},
        {"address record of 4 bytes", HexRecord(0x04, 0, {0, 0, 0, 1}), "not 2"},
    };
    for (const auto& c : cases) {
        m_loader.m_bHostFileReady = TRUE;
        EXPECT_FALSE(LoadLines({HexDataRecord(0, SlotBytes(RESET_SLOT)), HexEndOfFile(), c.line, good})) << c.what;
        EXPECT_FALSE(m_loader.m_bHostFileReady) << c.what;
        EXPECT_EQ(m_loader.LastFailure().nLine, 3) << c.what;
        EXPECT_NE(m_loader.LastFailure().strCheck.find(c.check), std::string::npos)
            << c.what << ": " << m_loader.LastFailure().strCheck;
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(HostFile, RecordsOfUpTo255BytesAreRead)
{
    // 252 is the largest count of whole four-byte groups within 255; byte 1 is 0x40, so slot 0
    // holds 0x03024000, whose low half 0x4000 passes the reset check.
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 252; ++i) data.push_back(static_cast<std::uint8_t>(i == 1 ? 0x40 : i));
    ASSERT_TRUE(LoadLines({HexDataRecord(0, data)})) << m_loader.LastFailure().strCheck;
    EXPECT_EQ(g_dwHostImage[0], 0x03024000u);
    // Group 62 holds bytes 248 to 251 (0xF8 to 0xFB) at slot 124; slot 126, where a 64th group
    // would go, stays blank.
    EXPECT_EQ(g_dwHostImage[2 * 62], 0xFBFAF9F8u);
    EXPECT_EQ(g_dwHostImage[2 * 63], IMAGE_BLANK_SLOT);
}

TEST_F(HostFile, OtherRecordTypesShowTheirMessageAndFail)
{
    for (std::uint8_t type : std::vector<std::uint8_t>{0x02, 0x03, 0x05, 0x10}) {
        // A recorder made in each pass keeps each type's messages apart from the other passes.
        CMessageRecorder messages;
        EXPECT_FALSE(LoadLines({HexDataRecord(0, SlotBytes(RESET_SLOT)), HexRecord(type, 0, {0x12, 0x34})})) << int(type);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unknown hex record type\n"}) << int(type);
        EXPECT_EQ(messages.Types(), std::vector<UINT>{MB_OK});
        EXPECT_EQ(m_loader.LastFailure().nLine, 2);
    }
}

TEST_F(HostFile, TheResetTargetInSlotZeroMustReach0x3000)
{
    // Only the low 16 bits count: 0x00042FFF and 0xFFFF0000 fail although large, and 0xFFFFFFFF
    // passes.
    const std::pair<DWORD, BOOL> cases[] = {
        {0x00002F00, FALSE}, {0x00042FFF, FALSE}, {0xFFFF0000, FALSE},
        {0x00003000, TRUE},  {0x0004FFFF, TRUE},  {0xFFFFFFFF, TRUE},
    };
    for (const auto& [slot, accepted] : cases) {
        EXPECT_EQ(LoadLines({HexDataRecord(0, SlotBytes(slot))}), accepted) << std::hex << slot;
        // Slot 0 holds the file's value even when the load is refused.
        EXPECT_EQ(g_dwHostImage[0], slot);
        EXPECT_EQ(m_loader.m_bHostFileReady, accepted);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(HostFile, AddressesFollowTheExtendedLinearAddress)
{
    // The extended linear address 0x0001 becomes the top 16 bits of each byte address, so the
    // record at 0x0010 starts at byte 0x10010, program address 0x8008, and its second group goes
    // to 0x800A.
    ASSERT_TRUE(LoadLines({
        HexDataRecord(0, SlotBytes(RESET_SLOT)),
        ":020000040001F9",
        HexDataRecord(0x0010, {1, 2, 3, 4, 5, 6, 7, 8}),
        HexEndOfFile(),
        HexDataRecord(0x0020, {9, 9, 9, 9}),  // after the end record, still stored
    }));
    EXPECT_EQ(g_dwHostImage[0x8008], 0x04030201u);
    EXPECT_EQ(g_dwHostImage[0x8009], IMAGE_BLANK_SLOT);
    EXPECT_EQ(g_dwHostImage[0x800A], 0x08070605u);
    // The record after the end record keeps the segment: byte 0x10020 is program address 0x8010.
    EXPECT_EQ(g_dwHostImage[0x8010], 0x09090909u);
}

TEST_F(HostFile, SixteenBytesFillEveryOtherSlot)
{
    ASSERT_TRUE(LoadLines({HexDataRecord(0, SlotBytes(RESET_SLOT)),
                           HexDataRecord(0x0100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}));
    // Byte address 0x0100 halves to program address 0x80, and each four-byte group advances the
    // program address by 2.
    EXPECT_EQ(g_dwHostImage[0x80], 0x03020100u);
    EXPECT_EQ(g_dwHostImage[0x82], 0x07060504u);
    EXPECT_EQ(g_dwHostImage[0x84], 0x0B0A0908u);
    EXPECT_EQ(g_dwHostImage[0x86], 0x0F0E0D0Cu);
    for (DWORD odd : {0x81u, 0x83u, 0x85u, 0x87u}) EXPECT_EQ(g_dwHostImage[odd], IMAGE_BLANK_SLOT) << odd;
}

TEST_F(HostFile, TheHighestProgramAddressIs0x157FF)
{
    // Program address 0x157FE is byte address 0x2AFFC, in the segment 0x0002.
    const std::string reset = HexDataRecord(0, SlotBytes(RESET_SLOT));
    // Segment 2 plus 0xAFF8 is byte 0x2AFF8, program address 0x157FC; the second group lands at
    // 0x157FE, the last address.
    EXPECT_TRUE(LoadLines({reset, HexExtendedLinear(2), HexDataRecord(0xAFF8, {1, 1, 1, 1, 2, 2, 2, 2})}));
    EXPECT_EQ(g_dwHostImage[0x157FE], 0x02020202u);
    // Starting at 0xAFFC, the first group lands at 0x157FE and the second would be 0x15800, so the
    // file is refused after the first is stored.
    EXPECT_FALSE(LoadLines({reset, HexExtendedLinear(2), HexDataRecord(0xAFFC, {1, 1, 1, 1, 2, 2, 2, 2})}));
    EXPECT_EQ(g_dwHostImage[0x157FE], 0x01010101u);  // stored before the group that crossed
    EXPECT_EQ(m_loader.LastFailure().nLine, 3);
    EXPECT_NE(m_loader.LastFailure().strCheck.find("0x15800"), std::string::npos) << m_loader.LastFailure().strCheck;
    // The last four bytes of the 32-bit byte space are refused as well.
    EXPECT_FALSE(LoadLines({reset, HexExtendedLinear(0xFFFF), HexDataRecord(0xFFFC, {1, 1, 1, 1})}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(HostFile, TheFullSizeSampleFillsTheWholeProgramRange)
{
    const std::string path = m_folder.Path("sample.JV");
    ASSERT_TRUE(WriteSampleHostFile(path));
    ASSERT_TRUE(m_loader.LoadHostFile(CString::FromUtf8(path))) << m_loader.LastFailure().strCheck;
    // ASSERT stops at the first wrong slot instead of reporting every slot after it.
    for (DWORD p = 0; p < IMAGE_SLOTS; ++p) {
        const DWORD expected = (p % 2 == 0 && p <= SAMPLE_HOST_LAST_ADDRESS) ? SampleHostSlot(p) : IMAGE_BLANK_SLOT;
        ASSERT_EQ(g_dwHostImage[p], expected) << std::hex << p;
    }
    // Only the written even slots differ from blank.
    EXPECT_EQ(CountSlotsNot(g_dwHostImage, IMAGE_BLANK_SLOT), SAMPLE_HOST_GROUPS);
}

TEST_F(HostFile, EachLoadStartsFromABlankImage)
{
    ASSERT_TRUE(LoadLines({HexDataRecord(0, SlotBytes(RESET_SLOT)), HexDataRecord(0x40, {1, 2, 3, 4})}));
    ASSERT_TRUE(LoadLines({HexDataRecord(0, SlotBytes(RESET_SLOT))}));
    // The first load's group at byte 0x40, program address 0x20, is gone after the second load.
    EXPECT_EQ(g_dwHostImage[0x20], IMAGE_BLANK_SLOT);
    // A reset target of 0x1000 is below 0x3000, so this load fails and clears the ready flag.
    EXPECT_FALSE(LoadLines({HexDataRecord(0, SlotBytes(0x1000))}));
    EXPECT_FALSE(m_loader.m_bHostFileReady);
}

// A file larger than the largest host file is refused before a line is read;
// one of exactly that size still loads.
TEST_F(HostFile, AFileLargerThanTheLargestHostFileIsRefusedUnread)
{
    const std::string whole = BuildSampleHostText();
    // The padding below needs the sample shorter than the limit, or the size subtraction would
    // wrap.
    ASSERT_LT(whole.size(), static_cast<size_t>(HOST_FILE_MAX_BYTES));
    // Blank lines after the end record bring the file to the size wanted.
    const auto padded = [&](long long nBytes) {
        return whole + std::string(static_cast<size_t>(nBytes) - whole.size(), '\n');
    };
    // Exactly HOST_FILE_MAX_BYTES is accepted; one byte more is refused.
    EXPECT_TRUE(LoadText(padded(HOST_FILE_MAX_BYTES))) << m_loader.LastFailure().strCheck;
    MarkImage(g_dwHostImage, 0x12345678);
    EXPECT_FALSE(LoadText(padded(HOST_FILE_MAX_BYTES + 1)));
    EXPECT_FALSE(m_loader.m_bHostFileReady);
    EXPECT_EQ(m_loader.LastFailure().nLine, 0);
    EXPECT_NE(m_loader.LastFailure().strCheck.find("more than the 3698944 of the largest host file"), std::string::npos)
        << m_loader.LastFailure().strCheck;
    // Unlike a refused name, a refused size still blanks the marked image.
    EXPECT_EQ(CountSlotsNot(g_dwHostImage, IMAGE_BLANK_SLOT), 0) << "the image is blank, not half-filled";
}

// A copy that stopped at a line end leaves a file that reads like a shorter
// image; only the missing end-of-file record tells.
TEST_F(HostFile, AFileWithoutTheEndOfFileRecordIsRefused)
{
    // nLines counts the sample's records, one per line with the end record last, so nLines - 1
    // lines stop just before it.
    const size_t nLines = SampleHostRecords().size();
    struct CASE {
        const char* what;
        std::string text;
        int nLastLine;
    };
    // Each cut keeps the first lines, and the failure names the last line read; the "last line end
    // cut too" case also drops the final CR LF.
    const CASE cases[] = {
        {"first data record only", BuildCutSampleHostText(2), 2},
        {"a hundred lines", BuildCutSampleHostText(100), 100},
        {"half the lines", BuildCutSampleHostText(nLines / 2), static_cast<int>(nLines / 2)},
        {"all but the end record", BuildCutSampleHostText(nLines - 1), static_cast<int>(nLines - 1)},
        {"all but the end record, LF", BuildCutSampleHostText(nLines - 1, "\n"), static_cast<int>(nLines - 1)},
        {"the last line end cut too", BuildCutSampleHostText(nLines - 1).substr(0, BuildCutSampleHostText(nLines - 1).size() - 2),
         static_cast<int>(nLines - 1)},
        {"a small file without it", HexText({HexDataRecord(0, SlotBytes(RESET_SLOT))}), 1},
    };
    for (const auto& c : cases) {
        // Set TRUE first so the refusal must clear it.
        m_loader.m_bHostFileReady = TRUE;
        EXPECT_FALSE(LoadText(c.text)) << c.what;
        EXPECT_FALSE(m_loader.m_bHostFileReady) << c.what;
        EXPECT_EQ(m_loader.LastFailure().nLine, c.nLastLine) << c.what;
        EXPECT_NE(m_loader.LastFailure().strCheck.find("no end-of-file record"), std::string::npos)
            << c.what << ": " << m_loader.LastFailure().strCheck;
    }
    EXPECT_TRUE(m_messages.Texts().empty()) << "refused like any other bad file, without a box of its own";
    // The whole sample, with either line end, still loads after the refusals.
    EXPECT_TRUE(LoadText(BuildCutSampleHostText(nLines))) << m_loader.LastFailure().strCheck;
    EXPECT_TRUE(LoadText(BuildSampleHostText("\n"))) << m_loader.LastFailure().strCheck;
}
