// Leaving while a job writes asks first, and every job that started has
// its line in the record, whatever ended it.
#include "tests/dialog/CoreTestSupport.h"

#include <filesystem>
#include <sstream>

LINES CoreTest::RecordLines() const
{
    LINES lines;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path("records"), ec)) {
        std::istringstream in(ReadWholeFile(entry.path().string()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
}

namespace {

bool Has(const std::string& line, const std::string& part)
{
    return line.find(part) != std::string::npos;
}

class WritingJobTest : public CoreTest {
protected:
    void SetUp() override
    {
        MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(WriteHost())});
        ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
        Tick(false, true);
        m_core->OnCommand(IDC_START_UPGRADE);
        ASSERT_TRUE(PumpUntil([&] { return m_core->IsWriting() && m_device.nBlocks > 3; }));
    }
};

// Escape, the close box, Enter and 退出 all ask, with "stay" the default
// answer; answered so, the window and its job go on.
TEST_F(WritingJobTest, LeavingAsksFirstAndNoKeepsTheJobGoing)
{
    for (int nCommand : {IDC_EXIT, IDCANCEL}) {
        m_face.m_shown.clear();
        m_core->OnCommand(nCommand);
        ASSERT_EQ(m_face.m_shown.size(), 1u) << nCommand;
        EXPECT_EQ(m_face.m_shown[0].text, TEXT_CONFIRM_LEAVE);
        EXPECT_EQ(m_face.m_shown[0].type, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        EXPECT_EQ(m_face.m_nEndResult, 0);
        EXPECT_FALSE(m_core->HasEnded());
        EXPECT_TRUE(m_core->Engine().IsSupervisorRunning());
    }
    const int nBlocks = m_device.nBlocks;
    ASSERT_TRUE(PumpUntil([&] { return m_device.nBlocks > nBlocks; })) << "the job goes on";
    EXPECT_TRUE(RecordLines().empty());
}

TEST_F(WritingJobTest, YesLeavesAndTheJobIsOnRecordAsClosed)
{
    m_face.m_bAnswerYes = true;
    m_core->OnCommand(IDCANCEL);
    EXPECT_EQ(m_face.m_nEndResult, IDCANCEL);
    EXPECT_TRUE(m_core->HasEnded());
    EXPECT_FALSE(m_core->Engine().IsSupervisorRunning());
    const LINES record = RecordLines();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_TRUE(Has(record[0], R"("job":"host")")) << record[0];
    EXPECT_TRUE(Has(record[0], R"("outcome":"closed")")) << record[0];
}

// Outside a job's writing nothing is asked: the window closes at once.
TEST_F(CoreTest, LeavingOutsideAJobAsksNothing)
{
    MakeCore();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    m_core->OnCommand(IDCANCEL);
    EXPECT_TRUE(m_face.m_shown.empty());
    EXPECT_EQ(m_face.m_nEndResult, IDCANCEL);
}

// One line per job, in one shape, whatever ended it.
TEST_F(CoreTest, EveryJobThatStartedIsOnRecord)
{
    WINDOW_SETUP setup;
    setup.bSimulated = true;
    setup.timing.nJobTimeoutMs = 200;
    MakeCore(SETTINGS_PATHS{CString::FromUtf8(WriteRemote()), CString::FromUtf8(WriteHost())}, setup);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    Tick(true, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_SUCCEEDED); }));
    // Then a job the device goes silent in, and one the adapter is pulled in.
    m_device.nBlocks = 0;
    m_device.nBlocksAnswered = 3;
    Tick(false, true);
    ASSERT_TRUE(PumpUntil([&] { return m_core->Engine().State() == STATE_PROBE; }));
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_JOB_TIMED_OUT); }));
    m_device.nBlocks = 0;
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return m_device.nBlocks > 3; }));
    m_bAdapterPresent = false;
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_DISCONNECTED); }));

    const LINES record = RecordLines();
    ASSERT_EQ(record.size(), 4u) << ::testing::PrintToString(record);
    const char* const results[] = {"succeeded", "succeeded", "timed-out", "link-lost"};
    const char* const jobs[] = {"remote", "host", "host", "host"};
    for (size_t i = 0; i < record.size(); ++i) {
        EXPECT_TRUE(Has(record[i], std::string(R"("job":")") + jobs[i] + "\"")) << record[i];
        EXPECT_TRUE(Has(record[i], std::string(R"("outcome":")") + results[i] + "\"")) << record[i];
        EXPECT_TRUE(Has(record[i], R"("simulated":true)")) << record[i];
        EXPECT_TRUE(Has(record[i], R"("port":"/dev/fake0")")) << record[i];
    }
}

// A record that cannot be written is said once, and the upgrade goes on.
TEST_F(CoreTest, ARecordThatCannotBeWrittenIsSaidOnceAndTheUpgradeGoesOn)
{
    WINDOW_SETUP setup;
    setup.recordDir = CString::FromUtf8(m_dir.WriteText("not-a-folder", "x"));
    setup.bRecordFailureInLog = true;
    MakeCore(SETTINGS_PATHS{CString::FromUtf8(WriteRemote()), CString::FromUtf8(WriteHost())}, setup);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    Tick(true, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_SUCCEEDED); })) << ::testing::PrintToString(m_face.m_lines);
    int nTold = 0;
    for (const std::string& line : m_face.m_lines) nTold += line.rfind(TEXT_RECORD_FAILED, 0) == 0 ? 1 : 0;
    EXPECT_EQ(nTold, 1) << ::testing::PrintToString(m_face.m_lines);
}

} // namespace
