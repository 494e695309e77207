// What a loaded file holds, described through the loaders' own tables and
// the directory's layout: the names, the directory read back, and nothing
// described of a load that failed.
#include "tests/files/FilesTestSupport.h"
#include "files/FileDescription.h"

#include <string>
#include <vector>

namespace {

// Turns the loader's C-string lists into strings, so EXPECT_EQ compares the texts rather than the
// pointers.
std::vector<std::string> Names(const std::vector<const char*>& names)
{
    return {names.begin(), names.end()};
}

// Each test gets its own fixture folder, a recorder of the message boxes shown while it runs, and
// a fresh loader; LoadRemote writes remote.dat again on each call, so a second load replaces the
// first file.
class FileDescription : public ::testing::Test {
protected:
    BOOL LoadRemote(const std::vector<std::uint8_t>& bytes)
    {
        return m_loader.LoadRemoteFile(CString::FromUtf8(m_folder.Bytes("remote.dat", bytes)));
    }

    CFixtureFolder m_folder;
    CMessageRecorder m_messages;
    CFileManage m_loader;
};

} // namespace

TEST(RemoteNames, NameEveryValueAndNoneForOthers)
{
    // Values with no name of their own, such as 3 between the fixed and HCS101 codes, or 0xFF,
    // describe as "none" rather than failing.
    const std::pair<BYTE, std::string> codeTypes[] = {
        {REMOTE_CODE_NONE, "none"}, {REMOTE_CODE_ROLLING, "rolling code"}, {REMOTE_CODE_FIXED, "fixed code"},
        {3, "none"}, {REMOTE_CODE_HCS101, "HCS101"}, {0xFF, "none"},
    };
    for (const auto& [byValue, name] : codeTypes) EXPECT_EQ(RemoteCodeTypeName(byValue), name) << int(byValue);
    const std::pair<BYTE, std::string> kinds[] = {
        {REMOTE_KIND_NONE, "none"}, {REMOTE_KIND_CAR, "car remote"}, {REMOTE_KIND_GARAGE, "garage door"}, {3, "none"},
    };
    for (const auto& [byValue, name] : kinds) EXPECT_EQ(RemoteKindName(byValue), name) << int(byValue);
    // Mode names follow the set bits in the order normal, simple, none-mark: 0x0B holds the three
    // bits the reader sets as 0x01, 0x02 and 0x08, while 0x04 matches no named bit and gives an
    // empty list.
    const std::pair<BYTE, std::vector<std::string>> modes[] = {
        {0x00, {}},
        {REMOTE_MODE_NORMAL, {"normal"}},
        {REMOTE_MODE_SIMPLE | REMOTE_MODE_NONE_MARK, {"simple", "none-mark"}},
        {0x0B, {"normal", "simple", "none-mark"}},
        {0x04, {}},
    };
    for (const auto& [byMode, names] : modes) EXPECT_EQ(Names(RemoteModeNames(byMode)), names) << int(byMode);
}

TEST(RemoteDirectory, AnEntryReadsBackAsItWasWrittenInTheDevicesLayout)
{
    // Entry 0 is written before entry 1 and read back afterwards, which shows that writing one
    // entry leaves its neighbour alone.
    REMOTE_DIRECTORY_ENTRY entry;
    entry.byCodeType = REMOTE_CODE_HCS101;
    entry.byRemoteKind = REMOTE_KIND_GARAGE;
    entry.byValue = 15;
    entry.byMode = REMOTE_MODE_NORMAL | REMOTE_MODE_SIMPLE | REMOTE_MODE_NONE_MARK;
    entry.byBlock = 3;
    for (int i = 0; i < REMOTE_DATA_BYTES; ++i) entry.abyData[i] = static_cast<BYTE>(i + 1);
    // Only the block is set, to REMOTE_NO_BLOCK, so the round trip also covers an entry that names
    // no block.
    REMOTE_DIRECTORY_ENTRY none;
    none.byBlock = REMOTE_NO_BLOCK;

    WriteDirectoryEntry(0, none);
    WriteDirectoryEntry(1, entry);
    // Entry 1 starts one entry's words past REMOTE_DIRECTORY_FIRST_ENTRY; 0x0205 is kind 2 over
    // code type 5, 0x03FB is block 3 over value 15 in the high nibble with mode 0x0B, and data
    // bytes 1 to 8 follow two to a word, low byte first.
    const DWORD expected[REMOTE_DIRECTORY_ENTRY_WORDS] = {0x0205, 0x03FB, 0x0201, 0x0403, 0x0605, 0x0807};
    for (int h = 0; h < REMOTE_DIRECTORY_ENTRY_WORDS; ++h)
        EXPECT_EQ(g_dwRemoteImage[REMOTE_DIRECTORY_FIRST_ENTRY + REMOTE_DIRECTORY_ENTRY_WORDS + h], expected[h]) << h;
    EXPECT_EQ(ReadDirectoryEntry(1), entry);
    EXPECT_EQ(ReadDirectoryEntry(0), none);
}

TEST_F(FileDescription, RecordsAreWhatTheDeviceReadsWithTheNamesOfTheirTexts)
{
    CDataFileBytes file;
    // The header, then a record count of 3.
    file.Header().Int32(3);
    // Fields 4 to 10 are code type, kind, data digits, value, name, mode and none-mark; the data
    // here ends in 0x77, which both later records keep because their data fields are empty.
    file.Record({"", "", "", "固定码", "车库门", "0011223344556677", "9", "B2", "简单模式", "无"});
    // "NOT_A_BLOCK" matches none of B0 to B4, so this record's block is REMOTE_NO_BLOCK.
    file.Record({"", "", "", "滚动码", "汽车遥控", "", "0F", "NOT_A_BLOCK", "普通模式", "有"});
    file.Record({"", "", "", "HCS101", "", "", "", "B0", "", ""});
    // The block count, then five blocks named B0 to B4.
    file.Int32(5);
    for (int b = 0; b < 5; ++b) {
        // Appended, not "B" + ...: the Windows compiler's string code warns wrongly on that.
        std::string name = "B";
        name += std::to_string(b);
        file.Block(name, b);
    }
    ASSERT_TRUE(LoadRemote(file.Data())) << m_loader.LastFailure().strCheck;

    const REMOTE_FILE_DESCRIPTION remote = DescribeRemoteFile(m_loader);
    struct EXPECTED {
        const char* name;
        BYTE byBlock;
        const char* codeType;
        const char* kind;
        std::vector<std::string> modes;
        BYTE byValue;
    };
    const EXPECTED expected[] = {
        {"B2", 2, "fixed code", "garage door", {"simple", "none-mark"}, 9},
        {"NOT_A_BLOCK", REMOTE_NO_BLOCK, "rolling code", "car remote", {"normal"}, 15},
        {"B0", 0, "HCS101", "none", {}, 0},
    };
    ASSERT_EQ(remote.records.size(), std::size(expected));
    for (size_t r = 0; r < remote.records.size(); ++r) {
        SCOPED_TRACE(expected[r].name);
        const REMOTE_RECORD_DESCRIPTION& record = remote.records[r];
        EXPECT_EQ(record.strName.ToUtf8(), expected[r].name);
        EXPECT_EQ(record.entry.byBlock, expected[r].byBlock);
        EXPECT_EQ(record.pszCodeType, std::string(expected[r].codeType));
        EXPECT_EQ(record.pszRemoteKind, std::string(expected[r].kind));
        EXPECT_EQ(Names(record.modeNames), expected[r].modes);
        EXPECT_EQ(record.entry.byValue, expected[r].byValue);
        // The description's entry must equal the one MakeDirectoryEntry builds from the loader's
        // own arrays for the same record.
        EXPECT_EQ(record.entry, MakeDirectoryEntry(m_loader.m_arrRemote[static_cast<int>(r)], m_loader.m_arrFile));
        // Data bytes carry over to a record whose field 6 is empty.
        EXPECT_EQ(record.entry.abyData[7], 0x77);
    }
    ASSERT_EQ(remote.blocks.size(), 5u);
    EXPECT_EQ(remote.blocks[4].strName.ToUtf8(), "B4");
    EXPECT_EQ(remote.blocks[4].byIndex, 4);
    // nImageWords is the loader's own count of remote image words, not recounted here.
    EXPECT_EQ(remote.nImageWords, m_loader.m_nRemoteWords);
}

TEST_F(FileDescription, HostFileGivesItsWordsAddressesAndResetTarget)
{
    const std::string jv = m_folder.Path("sample.JV");
    ASSERT_TRUE(WriteSampleHostFile(jv));
    ASSERT_TRUE(m_loader.LoadHostFile(CString::FromUtf8(jv))) << m_loader.LastFailure().strCheck;
    const HOST_FILE_DESCRIPTION host = DescribeHostFile(m_loader);
    // 44032 is 0x157FE / 2 + 1: one word at each even program address from 0 to 0x157FE.
    EXPECT_EQ(host.nWords, 44032);
    EXPECT_EQ(host.dwLowest, 0u);
    EXPECT_EQ(host.dwHighest, 0x157FEu);
    EXPECT_EQ(host.dwSlot0, SampleHostSlot(0));
    EXPECT_EQ(host.dwResetTarget, SampleHostSlot(0) & 0xFFFF);
    EXPECT_EQ(host.dwResetTarget, HostResetTarget());
}

TEST_F(FileDescription, ALoadThatFailedIsNotDescribed)
{
    // A good load comes first, so the failed one must clear what that load left rather than find
    // nothing to describe.
    ASSERT_TRUE(LoadRemote(BuildSampleRemoteBytes(3, 6)));
    ASSERT_FALSE(LoadRemote(BuildSampleRemoteBytes(3, 4)));
    const REMOTE_FILE_DESCRIPTION remote = DescribeRemoteFile(m_loader);
    EXPECT_TRUE(remote.records.empty());
    EXPECT_TRUE(remote.blocks.empty());
    EXPECT_EQ(remote.nImageWords, 0);

    // A file holding only the end-of-file record never writes program address 0 and is refused,
    // leaving no words to describe.
    ASSERT_FALSE(m_loader.LoadHostFile(CString::FromUtf8(m_folder.Text("bad.JV", HexText({HexEndOfFile()})))));
    EXPECT_EQ(DescribeHostFile(m_loader).nWords, 0);
}
