/*
 * Tests how remote data files are loaded into the global word image g_dwRemoteImage, and what the
 * loader's arrays, word count and ready flag hold afterwards. Each test writes file bytes into a
 * fixture folder, loads them through CFileManage::LoadRemoteFile and checks the image word by
 * word. The image starts with two count words and a six-word directory entry for each record.
 * After those come blocks of 2320 words: eight name words, then the block's raw entries rearranged
 * as SampleBlockWord describes. Refused files must clear the ready flag, show one message and
 * record a failure.
 */
#include "tests/files/FilesTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Words each block takes in the image; for 1 record and 5 blocks the count is 2 + 6 + 5 × 2320 =
// 11608.
constexpr int BLOCK_WORDS = 2320;

// Expected contents of block word w of a sample block, as the device reads it.
DWORD SampleBlockWord(int block, int w)
{
    // Words 8 to 2055 hold raw entries 0 to 2047 unchanged; word 8 holds entry 0.
    if (w >= 8 && w < 2056) return SampleRawEntry(block, w - 8);
    if (w >= 2056 && w < 2184) {
        const int k = w - 2056;
        // Words 2056 to 2183 pack two raw entries per word, low byte of entry 8448+2k below low
        // byte of entry 8449+2k; word 2056 pairs entries 8448 and 8449.
        return (SampleRawEntry(block, 8448 + 2 * k) & 0xFF) | (SampleRawEntry(block, 8449 + 2 * k) & 0xFF) << 8;
    }
    // Words 2184 to 2191 keep only the low 16 bits of raw entries 8192 to 8199.
    if (w >= 2184 && w < 2192) return SampleRawEntry(block, 8192 + (w - 2184)) & 0xFFFF;
    // The last 128 words, 2192 to 2319, hold raw entries 2184 to 2311; later entries of the raw
    // data have no place in the block.
    return SampleRawEntry(block, 2184 + (w - 2192));
}

// Builds a file with the given number of sample records, then a block count and one sample block
// per name; block b gets sample data b.
CDataFileBytes FileWithBlocks(int records, const std::vector<std::string>& blockNames)
{
    CDataFileBytes file;
    file.Header().Int32(records);
    for (int r = 0; r < records; ++r) file.Record(SampleRecordFields(r, static_cast<int>(blockNames.size())));
    file.Int32(static_cast<int>(blockNames.size()));
    for (size_t b = 0; b < blockNames.size(); ++b) file.Block(blockNames[b], static_cast<int>(b));
    return file;
}

std::vector<std::string> SampleNames(int blocks)
{
    std::vector<std::string> names;
    for (int b = 0; b < blocks; ++b) names.push_back(SampleBlockName(b));
    return names;
}

// Each test gets its own fixture folder, message recorder and loader.
class RemoteImage : public ::testing::Test {
protected:
    // Writes the bytes as a file named name in the fixture folder and loads that path; the name
    // decides whether the extension check passes.
    BOOL Load(const std::vector<std::uint8_t>& bytes, const std::string& name = "remote.dat")
    {
        return m_loader.LoadRemoteFile(CString::FromUtf8(m_folder.Bytes(name, bytes)));
    }

    CFixtureFolder m_folder;
    CMessageRecorder m_messages;
    CFileManage m_loader;
};

} // namespace

TEST_F(RemoteImage, OneRecordAndFiveBlocks)
{
    ASSERT_TRUE(Load(BuildSampleRemoteBytes(1, 5))) << m_loader.LastFailure().strCheck;
    EXPECT_TRUE(m_loader.m_bRemoteFileReady);
    // Two count words, one six-word entry, five 2320-word blocks: 2 + 6 + 11600.
    EXPECT_EQ(m_loader.m_nRemoteWords, 11608);
    // The record count sits in both bytes of word 0, the block count in both bytes of word 1.
    EXPECT_EQ(g_dwRemoteImage[0], 0x0101u);
    EXPECT_EQ(g_dwRemoteImage[1], 0x0505u);
    for (int b = 0; b < 5; ++b) {
        // Blocks follow the directory: 2 count words plus 6 words for the single record puts block
        // 0 at word 8.
        const int first = 8 + BLOCK_WORDS * b;
        EXPECT_EQ(g_dwRemoteImage[first], 0x4552u) << b;  // "RE" of the block's name
        for (int w = 8; w < BLOCK_WORDS; ++w)
            ASSERT_EQ(g_dwRemoteImage[first + w], SampleBlockWord(b, w)) << "block " << b << " word " << w;
    }
    ASSERT_EQ(m_loader.m_arrFile.GetSize(), 5);
    EXPECT_EQ(m_loader.m_arrFile[4].byIndex, 4);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// The loader copies the last block's remaining raw entries, 2312 to 8703, into the slots right
// after the counted words, without counting them.
TEST_F(RemoteImage, TheLastBlocksRawTailStaysBehindTheCount)
{
    ASSERT_TRUE(Load(BuildSampleRemoteBytes(3, 6)));
    // 2 + 3 × 6 + 6 × 2320 = 13940.
    EXPECT_EQ(m_loader.m_nRemoteWords, 13940);
    EXPECT_EQ(g_dwRemoteImage[0], 0x0303u);
    EXPECT_EQ(g_dwRemoteImage[1], 0x0606u);
    const int end = m_loader.m_nRemoteWords;
    for (int k = 2312; k < 8704; ++k) ASSERT_EQ(g_dwRemoteImage[end + k - 2312], SampleRawEntry(5, k)) << k;
    EXPECT_EQ(g_dwRemoteImage[end + 8704 - 2312], IMAGE_BLANK_SLOT);
    // Nothing past the tail is written: the non-blank slots are the counted words plus 8704 − 2312
    // = 6392 tail entries.
    EXPECT_EQ(CountSlotsNot(g_dwRemoteImage, IMAGE_BLANK_SLOT), end + 8704 - 2312);
}

TEST_F(RemoteImage, DirectoryEntriesPackTheRecord)
{
    CDataFileBytes file;
    file.Header().Int32(3);
    file.Record({"", "", "", "滚动码", "车库门", "0123456789ABCDEF", "3", "SECOND", "简单模式", "无"});
    file.Record({"", "", "", "", "", "", "", "NOBODY", "", ""});
    file.Record({"", "", "", "", "", "", "", "TWICE", "", ""});
    file.Int32(5);
    const char* names[] = {"FIRST", "SECOND", "TWICE", "X", "TWICE"};
    for (int b = 0; b < 5; ++b) file.Block(names[b], b);
    ASSERT_TRUE(Load(file.Data()));
    // The first entry holds code type and kind, then the block index 1 of "SECOND" in the high
    // byte of word 1, then the sixteen hex digits as bytes, two per word with the lower byte
    // first.
    const DWORD first[] = {0x0201, 0x013A, 0x2301, 0x6745, 0xAB89, 0xEFCD};
    for (int h = 0; h < 6; ++h) EXPECT_EQ(g_dwRemoteImage[2 + h], first[h]) << h;
    // No block bears the name: 0xFF, and the data bytes carried over.
    EXPECT_EQ(g_dwRemoteImage[2 + 6 + 1], 0xFF00u);
    // The empty data field of the second record takes the first record's bytes.
    EXPECT_EQ(g_dwRemoteImage[2 + 6 + 2], 0x2301u);
    // Two blocks bear it: the first of them.
    EXPECT_EQ(g_dwRemoteImage[2 + 12 + 1], 0x0200u);
}

// Only the first sixteen characters of a name reach the image, one byte each, two per word with
// the first character low; the block array keeps the whole name.
TEST_F(RemoteImage, BlockNamesKeepSixteenCharactersInTheImage)
{
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    ASSERT_TRUE(Load(FileWithBlocks(1, {"AB", "ABC", twenty, "名", "Z"}).Data()));
    const int first = 8;
    const std::vector<std::vector<DWORD>> expected = {
        {0x4241, 0, 0, 0, 0, 0, 0, 0},
        {0x4241, 0x0043, 0, 0, 0, 0, 0, 0},
        {0x4241, 0x4443, 0x4645, 0x4847, 0x4A49, 0x4C4B, 0x4E4D, 0x504F},
        {0x000D, 0, 0, 0, 0, 0, 0, 0},  // low 8 bits of U+540D
    };
    for (size_t b = 0; b < expected.size(); ++b)
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(g_dwRemoteImage[first + BLOCK_WORDS * static_cast<int>(b) + w], expected[b][static_cast<size_t>(w)])
                << "block " << b << " word " << w;
    EXPECT_EQ(m_loader.m_arrFile[2].strName.ToUtf8(), twenty);
}

// A record name is matched against whole block names: the first record matches block 3 rather than
// block 1, which shares only its first sixteen characters, and the second record, named with those
// sixteen characters, matches no block.
TEST_F(RemoteImage, ARecordNamedWithTwentyCharactersMatchesTheWholeName)
{
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    CDataFileBytes file;
    file.Header().Int32(2);
    file.Record({"", "", "", "", "", "", "", twenty, "", ""});
    file.Record({"", "", "", "", "", "", "", twenty.substr(0, 16), "", ""});
    file.Int32(5);
    const std::string names[] = {"A", twenty.substr(0, 16) + "XXXX", "B", twenty, "C"};
    for (int b = 0; b < 5; ++b) file.Block(names[b], b);
    ASSERT_TRUE(Load(file.Data()));
    EXPECT_EQ(g_dwRemoteImage[2 + 1], 0x0300u);
    EXPECT_EQ(g_dwRemoteImage[2 + 6 + 1], 0xFF00u);
}

TEST_F(RemoteImage, RefusedFilesShowTheirMessage)
{
    struct CASE {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
        bool imageBlank;  // all ones after the refusal
    };
    // A file with five blocks, one more than the "4 blocks" case, so it must load.
    auto lowerCount = FileWithBlocks(1, SampleNames(5));
    // Cases refused before any block is read leave the image blank; the two refused inside a block
    // keep the blocks stored before it.
    const CASE cases[] = {
        {"wrong header", CDataFileBytes().Header("FOR JV UPDATE FILE").Int32(1).Record(SampleRecordFields(0, 5)).Data(),
         "文件格式错误", true},
        {"field count 11", CDataFileBytes().Header().Int32(1).Record(std::vector<std::string>(11, "x")).Data(),
         "文件格式错误", true},
        {"256 records", BuildSampleRemoteBytes(256, 5), "文件格式错误", true},
        {"no records", BuildSampleRemoteBytes(0, 5), "没有遥控器数据", true},
        {"4 blocks", BuildSampleRemoteBytes(1, 4), "V2.0版本不再支持旧版本遥控器升级文件。请重新选择。", true},
        {"no block count", CDataFileBytes().Header().Int32(1).Record(SampleRecordFields(0, 5)).Data(),
         "V2.0版本不再支持旧版本遥控器升级文件。请重新选择。", true},
        {"17 blocks", BuildSampleRemoteBytes(1, 17), "文件超过6个.请重新选择", true},
        {"a block ends early",
         CDataFileBytes().Header().Int32(1).Record(SampleRecordFields(0, 5)).Int32(5).Block("A", 0).Block("B", 1, 34816, 100).Data(),
         "V2.0版本不再支持旧版本遥控器升级文件。请重新选择。", false},
        {"a block with raw size 34817",
         CDataFileBytes().Header().Int32(1).Record(SampleRecordFields(0, 5)).Int32(5).Block("A", 0).Block("B", 1, 34817).Data(),
         "V2.0版本不再支持旧版本遥控器升级文件。请重新选择。", false},
    };
    for (const auto& c : cases) {
        CMessageRecorder messages;
        // Set before each load so the check below shows the refusal itself clears the flag.
        m_loader.m_bRemoteFileReady = TRUE;
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_FALSE(m_loader.m_bRemoteFileReady) << c.what;
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_TRUE(m_loader.LastFailure().IsSet()) << c.what;
        // Each load blanks the image before reading, so the count of slots that are not blank is
        // zero exactly for the early refusals.
        EXPECT_EQ(CountSlotsNot(g_dwRemoteImage, IMAGE_BLANK_SLOT) == 0, c.imageBlank) << c.what;
    }
    // The blocks before the refused one are in the image and the array.
    EXPECT_EQ(m_loader.m_arrFile.GetSize(), 1);
    // Block A of the last case sits at word 8, after the two count words and one entry, and its
    // name gives 0x0041.
    EXPECT_EQ(g_dwRemoteImage[8], 0x0041u);
}

// 255 records and 16 blocks are the largest counts taken; 256 and 17 are refused above.
TEST_F(RemoteImage, TheBoundsThemselvesAreAccepted)
{
    ASSERT_TRUE(Load(BuildSampleRemoteBytes(255, 16))) << m_loader.LastFailure().strCheck;
    EXPECT_EQ(m_loader.m_nRemoteWords, 6 * 255 + 2 + 2320 * 16);
    // 255 is 0xFF, so the record count word reads 0xFFFF.
    EXPECT_EQ(g_dwRemoteImage[0], 0xFFFFu);
    EXPECT_EQ(g_dwRemoteImage[1], 0x1010u);
    EXPECT_EQ(m_loader.m_arrRemote.GetSize(), 255);
}

// Loading the same file with and without trailing bytes must leave the same whole image, so the
// tail is never read.
TEST_F(RemoteImage, BytesAfterTheLastBlockAreNotRead)
{
    auto bytes = BuildSampleRemoteBytes(1, 5);
    const auto clean = bytes;
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    ASSERT_TRUE(Load(bytes));
    std::vector<DWORD> withTail(g_dwRemoteImage, g_dwRemoteImage + IMAGE_SLOTS);
    ASSERT_TRUE(Load(clean));
    EXPECT_TRUE(std::equal(withTail.begin(), withTail.end(), g_dwRemoteImage));
}

TEST_F(RemoteImage, NamesAreCheckedBeforeTheFileIsOpened)
{
    const auto bytes = BuildSampleRemoteBytes(1, 5);
    // The extension check takes ".dat" in any letter case.
    for (const char* name : {"a.DAT", "a.dat", "a.Dat"}) EXPECT_TRUE(Load(bytes, name)) << name;
    const int nWords = m_loader.m_nRemoteWords;
    const std::string jvPath = m_folder.Bytes("a.JV", bytes);
    // Marking the whole image shows the refusals below write no slot at all.
    MarkImage(g_dwRemoteImage, 0x12345678);
    // A ".JV" name, an empty name and a missing file are each refused without a message.
    EXPECT_FALSE(m_loader.LoadRemoteFile(CString::FromUtf8(jvPath)));
    EXPECT_FALSE(m_loader.LoadRemoteFile(""));
    EXPECT_FALSE(m_loader.LoadRemoteFile(CString::FromUtf8(m_folder.Path("missing.dat"))));
    EXPECT_EQ(CountSlotsNot(g_dwRemoteImage, 0x12345678), 0);
    // The single record of the last accepted load is still there.
    EXPECT_EQ(m_loader.m_arrRemote.GetSize(), 1) << "the arrays stay as they were";
    EXPECT_EQ(m_loader.m_nRemoteWords, nWords);
    EXPECT_FALSE(m_loader.m_bRemoteFileReady);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(RemoteImage, ABadDigitShowsItsMessageButTheFileLoads)
{
    auto fields = SampleRecordFields(0, 5);
    // Digit 8 is not hex; the message is shown, yet the file loads.
    fields[5] = "01234567G9ABCDEF";
    CDataFileBytes file;
    file.Header().Int32(1).Record(fields).Int32(5);
    for (int b = 0; b < 5; ++b) file.Block(SampleBlockName(b), b);
    EXPECT_TRUE(Load(file.Data()));
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"无效的二进制字符"});
    // Directory entry at word 2: word 4 holds the first two data bytes.
    EXPECT_EQ(g_dwRemoteImage[4], 0x2301u);
    // Word 6 holds bytes 4 and 5, the first pair at or after the bad digit, and with no record
    // before to carry over they are zero.
    EXPECT_EQ(g_dwRemoteImage[6], 0x0000u) << "the first record's bytes start at zero";
}

TEST_F(RemoteImage, EachLoadReplacesTheArrays)
{
    ASSERT_TRUE(Load(BuildSampleRemoteBytes(3, 6)));
    ASSERT_TRUE(Load(BuildSampleRemoteBytes(1, 5)));
    EXPECT_EQ(m_loader.m_arrRemote.GetSize(), 1);
    EXPECT_EQ(m_loader.m_arrFile.GetSize(), 5);
    // The earlier larger load leaves nothing behind: 11608 counted words plus the 6392-entry raw
    // tail of the last block.
    EXPECT_EQ(CountSlotsNot(g_dwRemoteImage, IMAGE_BLANK_SLOT), 11608 + 8704 - 2312);
}

// With no records BuildDirectory shows its message and leaves word 0 unwritten.
TEST_F(RemoteImage, ADirectoryWithoutRecordsIsNotWritten)
{
    g_dwRemoteImage[0] = 0x1234;
    EXPECT_FALSE(m_loader.BuildDirectory());
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"无遥控器数据"});
    EXPECT_EQ(g_dwRemoteImage[0], 0x1234u);
}

TEST_F(RemoteImage, ABlockAtTheImagesEndWritesNothingPastIt)
{
    static BYTE abyRaw[REMOTE_BLOCK_RAW_BYTES];
    for (UINT i = 0; i < REMOTE_BLOCK_RAW_BYTES; ++i) abyRaw[i] = static_cast<BYTE>(i);
    MarkImage(g_dwRemoteImage, IMAGE_BLANK_SLOT);
    const int first = IMAGE_SLOTS - 100;
    // Stores a block whose 2320 words would run 2220 slots past the image end.
    m_loader.StoreDataBlock(first, 7, "END", abyRaw);
    EXPECT_EQ(g_dwRemoteImage[first], 0x4E45u);
    // The last slot is block word 99, raw entry 91, bytes 364 to 367, which as BYTE are 0x6C to
    // 0x6F packed lower byte first.
    EXPECT_EQ(g_dwRemoteImage[IMAGE_SLOTS - 1], 0x6F6E6D6Cu);
    ASSERT_EQ(m_loader.m_arrFile.GetSize(), 1);
    EXPECT_EQ(m_loader.m_arrFile[0].byIndex, 7);
}

TEST_F(RemoteImage, AFileLargerThanTheLargestValidOneIsRefusedUnread)
{
    // Every text at its longest, the most records and blocks.
    auto bytes = BuildLongTextRemoteBytes(REMOTE_MAX_RECORDS, REMOTE_MAX_BLOCKS, REMOTE_TEXT_MAX_UNITS);
    // The builder's largest file, with every count and text at its limit, is exactly the size
    // bound.
    ASSERT_EQ(static_cast<long long>(bytes.size()), REMOTE_FILE_MAX_BYTES) << "the bound is the largest valid file";
    ASSERT_TRUE(Load(bytes)) << m_loader.LastFailure().strCheck;
    EXPECT_EQ(m_loader.m_arrRemote.GetSize(), REMOTE_MAX_RECORDS);
    EXPECT_EQ(m_loader.m_arrFile.GetSize(), REMOTE_MAX_BLOCKS);
    // The high byte of the second word of entry 17 holds the block index.
    EXPECT_EQ(g_dwRemoteImage[2 + 6 * 17 + 1] >> 8, 1u) << "record 18 names block 1";

    struct CASE {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // One extra byte pushes the largest valid file past the bound.
    bytes.push_back(0);
    auto sample = BuildSampleRemoteBytes(3, 6);
    // A file far below the limits, padded past the bound, is refused as well, so the loader checks
    // the size before it reads any record.
    sample.resize(static_cast<size_t>(REMOTE_FILE_MAX_BYTES) + 1, 0xEE);
    const CASE cases[] = {
        {"the largest file and one byte more", bytes},
        {"a small file with a tail past the bound", sample},
    };
    for (const auto& c : cases) {
        CMessageRecorder messages;
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"文件格式错误"}) << c.what;
        EXPECT_NE(m_loader.LastFailure().strCheck.find("bytes, more than the 5823622"), std::string::npos)
            << c.what << ": " << m_loader.LastFailure().strCheck;
        // No record was read, so the record array is empty and the image stays blank.
        EXPECT_EQ(m_loader.m_arrRemote.GetSize(), 0) << c.what << ": not a record was read";
        EXPECT_EQ(CountSlotsNot(g_dwRemoteImage, IMAGE_BLANK_SLOT), 0) << c.what;
    }
}
