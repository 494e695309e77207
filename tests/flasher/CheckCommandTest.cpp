/*
 * Tests the check command, which loads host firmware files and remote data files and writes a
 * summary of each to an output stream and problems to an error stream. RunCheck runs it on a list
 * of paths and keeps the exit status and both streams' texts, which tests compare whole or search
 * for parts of. Status 0 means every file loaded, 2 that at least one was refused. Messages the
 * loader shows go to the error stream as "  message:" lines, and the message sink is restored when
 * the command ends.
 */
#include "tests/files/FilesTestSupport.h"
#include "flasher/CheckCommand.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Status starts at -1, so a run that never sets it can't pass as 0 or 2.
struct CHECK_RUN {
    int nStatus = -1;
    std::string strOut;
    std::string strErr;
};

// Captures the command's output and errors in string streams so tests check their exact text.
CHECK_RUN RunCheck(const std::vector<std::string>& files)
{
    std::ostringstream out;
    std::ostringstream err;
    CHECK_RUN run;
    run.nStatus = RunCheckCommand(files, out, err);
    run.strOut = out.str();
    run.strErr = err.str();
    return run;
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class CheckCommand : public ::testing::Test {
protected:
    CFixtureFolder m_folder;
};

} // namespace

TEST_F(CheckCommand, SummarisesFilesThatLoad)
{
    const std::string jv = m_folder.Path("sample.JV");
    const std::string dat = m_folder.Path("sample.dat");
    ASSERT_TRUE(WriteSampleHostFile(jv));
    ASSERT_TRUE(WriteSampleRemoteFile(dat));
    // Each path is summarised in the order given.
    const CHECK_RUN run = RunCheck({jv, dat});
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strErr, "");
    for (const char* part : {"program words stored: 44032", "lowest program address written: 0x000000",
                             "highest program address written: 0x0157FE", "reset target (low 16 bits of slot 0): 0x3200",
                             "records: 3", "blocks: 6", "image words: 13940", "block 5: \"REMOTE_SET_05\"",
                             "record 1: code type 1 (rolling code), kind 1 (car remote), data 00 25 4A 6F 94 B9 DE 03, "
                             "value 0, name \"REMOTE_SET_00\", mode 0x09 (normal, none-mark), block 0"})
        EXPECT_TRUE(Holds(run.strOut, part)) << part << "\n" << run.strOut;
}

// The whole summary, byte for byte: every code type, kind and mode bit by
// name, data bytes carried over from the record before, and a record whose
// name matches no block.
TEST_F(CheckCommand, PrintsTheWholeSummaryOfEachFile)
{
    // Fields 3 to 9 are code type, kind, data digits, value, name, mode and mark; record 3 has
    // fifteen digits and record 4 spells its code type in lower case.
    const std::vector<std::vector<std::string>> records = {
        {"No.1", "", "", "滚动码", "汽车遥控", "0123456789ABCDEF", "12", "BLOCK_C", "普通模式", "无"},
        {"No.2", "", "", "固定码", "车库门", "FEDCBA9876543210", "0F", "NO_SUCH_BLOCK", "简单模式", "有"},
        {"No.3", "", "", "HCS101", "", "0123456789ABCDE", "", "BLOCK_A", "", "无"},
        {"No.4", "", "", "hcs101", "摩托车", "00000000000000FF", "16", "BLOCK_E", "简单模式", "无"},
        {"No.5", "", "", "", "", "", "7", "", "其他", ""},
    };
    CDataFileBytes file;
    file.Header().Int32(static_cast<int>(records.size()));
    for (const auto& fields : records) file.Record(fields);
    file.Int32(5);
    for (int b = 0; b < 5; ++b) file.Block(std::string("BLOCK_") + static_cast<char>('A' + b), b);
    const std::string dat = m_folder.Bytes("every.dat", file.Data());
    const std::string jv = m_folder.Path("sample.JV");
    ASSERT_TRUE(WriteSampleHostFile(jv));

    const CHECK_RUN run = RunCheck({jv, dat});
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strErr, "");
    // Record 3 keeps record 2's data bytes since its fifteen digits aren't used, and lower-case
    // "hcs101" gives code type 0; image words: 2 + 5 × 6 + 5 × 2320 = 11632.
    EXPECT_EQ(run.strOut,
              jv + ": host firmware\n"
                   "  program words stored: 44032\n"
                   "  lowest program address written: 0x000000\n"
                   "  highest program address written: 0x0157FE\n"
                   "  reset target (low 16 bits of slot 0): 0x3200 (slot 0 = 0x00043200)\n" +
                  dat + ": remote data\n"
                        "  records: 5\n"
                        "    record 1: code type 1 (rolling code), kind 1 (car remote), data 01 23 45 67 89 AB CD EF, "
                        "value 12, name \"BLOCK_C\", mode 0x09 (normal, none-mark), block 2\n"
                        "    record 2: code type 2 (fixed code), kind 2 (garage door), data FE DC BA 98 76 54 32 10, "
                        "value 15, name \"NO_SUCH_BLOCK\", mode 0x02 (simple), block none\n"
                        "    record 3: code type 5 (HCS101), kind 0 (none), data FE DC BA 98 76 54 32 10, "
                        "value 0, name \"BLOCK_A\", mode 0x08 (none-mark), block 0\n"
                        "    record 4: code type 0 (none), kind 0 (none), data 00 00 00 00 00 00 00 FF, "
                        "value 0, name \"BLOCK_E\", mode 0x0A (simple, none-mark), block 4\n"
                        "    record 5: code type 0 (none), kind 0 (none), data 00 00 00 00 00 00 00 FF, "
                        "value 7, name \"\", mode 0x00, block none\n"
                        "  blocks: 5\n"
                        "    block 0: \"BLOCK_A\"\n"
                        "    block 1: \"BLOCK_B\"\n"
                        "    block 2: \"BLOCK_C\"\n"
                        "    block 3: \"BLOCK_D\"\n"
                        "    block 4: \"BLOCK_E\"\n"
                        "  image words: 11632\n");
}

TEST_F(CheckCommand, NamesTheLineAndTheCheckOfARefusedFile)
{
    // Flips the last hex digit of the record, its checksum, so the line no longer sums right.
    std::string bad = HexRecord(0x00, 0x0000, {0x00, 0x32, 0x04, 0x00});
    bad.back() = bad.back() == '0' ? '1' : '0';
    struct CASE {
        const char* what;
        std::string text;
        std::vector<std::string> errParts;
    };
    // Each refusal names its line or check in the error stream; an empty file has no data at
    // program address 0.
    const CASE cases[] = {
        {"checksum", HexText({HexExtendedLinear(0), HexEndOfFile(), bad}), {": line 3: checksum is "}},
        {"record type", HexText({HexRecord(0x02, 0, {0, 0})}),
         {"  message: Unknown hex record type\n", ": line 1: record type 02 is not"}},
        {"no reset vector", "", {": no data for program address 0"}},
        {"cut short", BuildCutSampleHostText(3), {": line 3: no end-of-file record"}},
    };
    for (const auto& c : cases) {
        const std::string path = m_folder.Text("bad.JV", c.text);
        const CHECK_RUN run = RunCheck({path});
        EXPECT_EQ(run.nStatus, 2) << c.what;
        EXPECT_TRUE(Holds(run.strOut, "refused")) << c.what << "\n" << run.strOut;
        for (const auto& part : c.errParts) EXPECT_TRUE(Holds(run.strErr, part)) << c.what << "\n" << run.strErr;
        // Every error line starts with the tool's name and the refused path.
        EXPECT_TRUE(Holds(run.strErr, "pelorun-flash: " + path)) << run.strErr;
    }
}

TEST_F(CheckCommand, ShowsTheLoadersMessageForARefusedDataFile)
{
    // Four blocks is one short of five, so the loader refuses the file with its message.
    const std::string dat = m_folder.Bytes("old.dat", BuildSampleRemoteBytes(1, 4));
    const CHECK_RUN run = RunCheck({dat});
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_TRUE(Holds(run.strErr, "  message: V2.0版本不再支持旧版本遥控器升级文件。请重新选择。\n")) << run.strErr;
    EXPECT_TRUE(Holds(run.strErr, "4 data blocks, fewer than 5")) << run.strErr;
}

TEST_F(CheckCommand, AMessageThatDoesNotRefuseStillLoads)
{
    auto fields = SampleRecordFields(0, 5);
    fields[5] = "01234567G9ABCDEF";
    CDataFileBytes file;
    file.Header().Int32(1).Record(fields).Int32(5);
    for (int b = 0; b < 5; ++b) file.Block(SampleBlockName(b), b);
    const CHECK_RUN run = RunCheck({m_folder.Bytes("digit.dat", file.Data())});
    EXPECT_EQ(run.nStatus, 0);
    // A message that does not refuse goes to the error stream, yet the status stays 0.
    EXPECT_EQ(run.strErr, "  message: 无效的二进制字符\n");
    // Data bytes from the bad digit on are zero.
    EXPECT_TRUE(Holds(run.strOut, "data 01 23 45 67 00 00 00 00")) << run.strOut;
}

TEST_F(CheckCommand, AnyRefusedFileMakesTheStatus2)
{
    const std::string good = m_folder.Path("good.JV");
    ASSERT_TRUE(WriteSampleHostFile(good));
    // Any refused file makes the whole run 2, whatever its place in the list; the same good file
    // twice is fine.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{good}, 0},
        {{good, m_folder.Path("missing.dat")}, 2},
        {{m_folder.Text("notes.txt", "x"), good}, 2},
        {{good, good}, 0},
    };
    for (const auto& [files, status] : cases) EXPECT_EQ(RunCheck(files).nStatus, status) << files.back();
    EXPECT_TRUE(Holds(RunCheck({m_folder.Path("missing.dat")}).strErr, "cannot be opened"));
    EXPECT_TRUE(Holds(RunCheck({m_folder.Path("notes.txt")}).strErr, "must end in .JV"));
}

// A message shown after the command must reach the recorder made before it, so the command puts
// the previous sink back.
TEST_F(CheckCommand, PutsTheMessageSinkBack)
{
    CMessageRecorder messages;
    RunCheck({m_folder.Text("bad.JV", HexText({HexRecord(0x05, 0, {0, 0, 0, 0})}))});
    AfxMessageBox("after");
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"after"});
}

// A name that is not UTF-8 still names its file: it is opened by its bytes.
TEST_F(CheckCommand, OpensAFileWhoseNameIsNotUtf8)
{
#ifdef _WIN32
    // Names made of arbitrary bytes can't be made on Windows, so the test is skipped there.
    GTEST_SKIP() << "Windows names files in UTF-16: a name of arbitrary bytes exists only on Linux";
#endif
    const std::string host = m_folder.Path("\xFF.JV");
    // Valid UTF-8 for one character, then a lone 0xC0.
    const std::string remote = m_folder.Path("\xE4\xB8\x80\xC0.dat");
    ASSERT_TRUE(WriteSampleHostFile(host));
    ASSERT_TRUE(WriteSampleRemoteFile(remote));
    const CHECK_RUN run = RunCheck({host, remote});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "");
    // On the terminal a byte that is not UTF-8 is shown as \xNN.
    EXPECT_TRUE(Holds(run.strOut, m_folder.Path("\\xff.JV") + ": host firmware\n  program words stored: 44032"))
        << run.strOut;
    EXPECT_TRUE(Holds(run.strOut, "image words: 13940")) << run.strOut;
    // A missing file with such a name still gets the system's open error.
    const CHECK_RUN missing = RunCheck({m_folder.Path("\xFE.JV")});
    EXPECT_TRUE(Holds(missing.strErr, "cannot be opened: No such file")) << missing.strErr;
}
