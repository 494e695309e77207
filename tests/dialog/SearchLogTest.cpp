// What the log keeps while the supervisor searches for the device: the
// story of a job the lost link cut off (its lines, then "主机已断开....")
// with the bar back at 0, a finished job's outcome, a job the device
// stopped answering, until the operator's start or clear. A search with
// nothing to keep shows just its own lines.
#include "tests/dialog/CoreTestSupport.h"

#include <mutex>
#include <thread>

namespace {

constexpr int BLOCKS_ANSWERED = 20;
// The bar after that many host blocks of 1024 units out of 87040.
constexpr int PROGRESS_AFTER_BLOCKS = BLOCKS_ANSWERED * 1024 * 100 / 87040;

class SearchLogTest : public CoreTest {
protected:
    void SetUp() override
    {
        m_device.nBlocksAnswered = BLOCKS_ANSWERED;
        MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(WriteHost())});
        ASSERT_TRUE(m_core->Engine().Files().m_bHostFileReady);
        ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    }

    void StartHostJob()
    {
        Tick(false, true);
        m_core->OnCommand(IDC_START_UPGRADE);
        ASSERT_TRUE(m_core->Engine().IsImageInUse()) << ::testing::PrintToString(m_face.m_lines);
    }

    // A host job that has sent its blocks and moved the bar, the device
    // now silent with a block in flight.
    void RunHostJobPartWay()
    {
        StartHostJob();
        ASSERT_TRUE(PumpUntil([&] {
            return m_device.nBlocks > BLOCKS_ANSWERED && m_face.m_nProgress == PROGRESS_AFTER_BLOCKS;
        })) << ::testing::PrintToString(m_face.m_lines);
        ASSERT_EQ(m_core->Engine().State(), STATE_WRITE);
    }

    void LoseLink() { m_pLink->Owner()->PostMessage(WM_SERIAL_CLOSED, 0, 16); }

    // Waits without serving the window: a supervisor that has begun its
    // search then waits for the window to empty the log.
    bool WaitForSearchState()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (m_core->Engine().State() != STATE_FIND_PORT) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// The reconnection writes no "主机已连接成功." again: the device was never
// seen to go away.
TEST_F(SearchLogTest, ALostLinkKeepsTheJobsStoryBelowTheSearchAndTheBarGoesBack)
{
    RunHostJobPartWay();
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_HOST_STARTED, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(m_face.m_lines);
    EXPECT_EQ(m_face.m_nProgress, 0);
    EXPECT_EQ(m_core->Engine().State(), STATE_PROBE);
}

TEST_F(SearchLogTest, AnAdapterGoneKeepsTheStoryThroughEverySearch)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_STARTED, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(m_face.m_lines);
    EXPECT_EQ(m_face.m_nProgress, 0);
    const size_t nOpens = m_pLink->Opened().size();
    m_bAdapterPresent = true;
    ASSERT_TRUE(PumpUntil([&] { return m_pLink->Opened().size() > nOpens; }));
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_HOST_STARTED, TEXT_HOST_DISCONNECTED,
                            TEXT_HOST_CONNECTED}))
        << ::testing::PrintToString(m_face.m_lines);
}

TEST_F(SearchLogTest, AReplyWithNoLinkEndsTheJobAndItsStoryStays)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    // The reply lands before the search empties the log.
    ASSERT_TRUE(WaitForSearchState());
    m_pLink->Owner()->PostMessage(WM_SERIAL_RECEIVED, static_cast<WPARAM>(m_pLink->Fill({REPLY_ACK})), 1);
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_STARTED, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(m_face.m_lines);
    EXPECT_FALSE(m_core->Engine().IsJobChosen(JOB_HOST)) << "the reply ends the job";
    EXPECT_EQ(m_face.m_nProgress, 0);
}

// Both jobs' lines are the story of a chain cut off in its second job.
TEST_F(SearchLogTest, AChainCutInItsSecondJobKeepsTheFirstJobsSuccess)
{
    m_face.m_fileAnswers.push_back(WriteRemote());
    m_core->OnCommand(IDC_OPEN_REMOTE_FILE);
    m_device.nBlocks = 0;
    m_device.nBlocksAnswered = 40;   // the remote frames and a few host blocks
    Tick(true, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_STARTED) && m_device.nBlocks > 40; }))
        << ::testing::PrintToString(m_face.m_lines);
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_REMOTE_STARTED, TEXT_REMOTE_SUCCEEDED, TEXT_HOST_STARTED,
                            TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(m_face.m_lines);
}

// What empties the log for good: the operator's clear or start command.
struct FORGET_CASE {
    const char* name;
    int nCommand;
};

const FORGET_CASE kForgetCases[] = {
    {"ClearCommand", IDC_CLEAR_LOG},
    {"StartCommand", IDC_START_UPGRADE},
};

class ForgetStoryTest : public SearchLogTest, public ::testing::WithParamInterface<FORGET_CASE> {};

TEST_P(ForgetStoryTest, TheNextSearchShowsOnlyItsOwnLine)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    ASSERT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_STARTED, TEXT_HOST_DISCONNECTED}));
    m_core->OnCommand(GetParam().nCommand);
    // A start with no device is refused, and that is what stays.
    const LINES expected = GetParam().nCommand == IDC_CLEAR_LOG ? LINES{TEXT_SEARCHING_PORT}
                                                                : LINES{TEXT_SEARCHING_PORT, TEXT_CONNECT_HOST_FIRST};
    EXPECT_TRUE(LogBecomes(expected)) << ::testing::PrintToString(m_face.m_lines);
    // However many searches follow.
    PumpFor(50);
    EXPECT_EQ(m_face.m_lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, ForgetStoryTest, ::testing::ValuesIn(kForgetCases),
                         [](const ::testing::TestParamInfo<FORGET_CASE>& row) { return std::string(row.param.name); });

TEST_F(SearchLogTest, ALostLinkWithNoJobShowsOnlyTheSearch)
{
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST})) << ::testing::PrintToString(m_face.m_lines);
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT})) << ::testing::PrintToString(m_face.m_lines);
}

// A finished job's outcome, success or failure, is what the operator
// unplugging the device must still read.
TEST_F(SearchLogTest, AJobsOutcomeStaysWhenTheDeviceIsUnplugged)
{
    m_device.nBlocksAnswered = -1;
    StartHostJob();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_SUCCEEDED); }));
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_SUCCEEDED})) << ::testing::PrintToString(m_face.m_lines);
    EXPECT_EQ(m_face.m_nProgress, 100) << "a success keeps its bar";
}

TEST_F(SearchLogTest, AJobTheDeviceFailedKeepsItsFailureNotALostLink)
{
    m_device.bIdentifies = false;
    StartHostJob();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_UPGRADE_FAILED); }));
    ASSERT_TRUE(PumpUntil([&] { return m_core->Engine().State() == STATE_PROBE; }));
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_UPGRADE_FAILED}))
        << ::testing::PrintToString(m_face.m_lines);
}

// The window's watchdog: a device that goes silent mid-job ends the job
// with a line of its own and the bar at 0, instead of a frozen window.
TEST_F(CoreTest, ASilentDeviceEndsTheJobAfterTheTimeOut)
{
    m_device.nBlocksAnswered = 5;
    WINDOW_SETUP setup;
    setup.timing.nJobTimeoutMs = 200;
    MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(WriteHost())}, setup);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    Tick(false, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_JOB_TIMED_OUT); })) << ::testing::PrintToString(m_face.m_lines);
    EXPECT_EQ(m_face.m_lines, (LINES{TEXT_HOST_STARTED, TEXT_JOB_TIMED_OUT}));
    EXPECT_EQ(m_face.m_nProgress, 0);
    EXPECT_FALSE(m_core->IsWriting());
    EXPECT_FALSE(m_core->Engine().IsJobChosen(JOB_HOST));
}

TEST(WindowSetup, TheWatchdogIsOnByDefault)
{
    EXPECT_EQ(WINDOW_SETUP().timing.nJobTimeoutMs, WINDOW_JOB_TIMEOUT_MS);
    EXPECT_GT(WINDOW_JOB_TIMEOUT_MS, 0);
}

} // namespace

namespace {

// A port the operator named that cannot be used: why, under the search
// line, for as long as it is so.
TEST_F(CoreTest, ANamedPortThatCannotBeUsedSaysWhyUnderTheSearch)
{
    std::mutex lock;
    std::string problem = "no such file or directory";
    WINDOW_SETUP setup;
    setup.portProblem = [&] {
        std::lock_guard hold(lock);
        return problem;
    };
    m_bAdapterPresent = false;
    MakeCore(std::nullopt, setup);
    const std::string why = std::string(TEXT_PORT_PROBLEM) + "no such file or directory";
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, why})) << ::testing::PrintToString(m_face.m_lines);
    Tick(true, false);
    m_core->OnCommand(IDC_START_UPGRADE);
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, why, TEXT_SELECT_REMOTE_FILE}))
        << "the kept refusal stays below it: " << ::testing::PrintToString(m_face.m_lines);
    {
        std::lock_guard hold(lock);
        problem.clear();
    }
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SELECT_REMOTE_FILE})) << ::testing::PrintToString(m_face.m_lines);
}

} // namespace
