// A job cut off by a lost link, an adapter that goes away, or a reply that
// comes while no link stands: the search that follows keeps "主机已断开...."
// in view below its own lines and the bar goes back to 0, until the
// operator's start command or clear empties the log. A search with no job
// cut off shows exactly the lines it always showed.
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "engine/EngineTexts.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/RecordingLink.h"
#include "samples/SampleFiles.h"
#include "tests/support/ScopedEnv.h"

#include <QCheckBox>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace {

using LINES = std::vector<std::string>;

constexpr int DEADLINE_MS = 20000;
constexpr int BLOCKS_ANSWERED = 20;
// The bar after that many host blocks of 1024 units out of 87040.
constexpr int PROGRESS_AFTER_BLOCKS = BLOCKS_ANSWERED * 1024 * 100 / 87040;
const char* const kPort = "/dev/fake0";

class InterruptedJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string host = m_dir.Path("host.JV");
        ASSERT_TRUE(WriteSampleHostFile(host));
        const std::string settings = m_dir.Path("plr_bl.sav");
        ASSERT_TRUE(WriteSettingsFile(CString(settings), {CString(), CString(host)}));
        auto link = std::make_unique<CRecordingLink>();
        m_pLink = link.get();
        m_pLink->SetResponder([this](const BYTES& request) { return Answer(request); });
        m_dlg = std::make_unique<CPelorunDlg>(
            std::move(link), [this] { return m_bAdapterPresent ? CString(kPort) : CString(); }, CString(settings));
        ENGINE_TIMING timing = m_dlg->Timing();
        timing.nCycleMs = 5;
        timing.nFinishPauseMs = 5;
        m_dlg->SetTiming(timing);
        m_dlg->OnInitDialog();
        ASSERT_TRUE(m_dlg->Files().m_bHostFileReady);
        ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    }

    void TearDown() override { m_dlg.reset(); }

    // The device: ready to every probe, then a host job whose first
    // BLOCKS_ANSWERED blocks it takes before it falls silent.
    BYTES Answer(const BYTES& request)
    {
        switch (request[0]) {
        case CMD_PROBE: return {REPLY_READY};
        case CMD_IDENTIFY: return m_bIdentifies ? IDENTIFY_OK : BYTES(IDENTIFY_REPLY_LEN, 0x00);
        case CMD_READ: return ShortFrameReadReply();
        case CMD_WRITE_HOST: return ++m_nBlocks <= BLOCKS_ANSWERED ? BYTES{REPLY_ACK} : BYTES{};
        default: return {};
        }
    }

    // Hands the device's answers to the window as its reader would, and
    // serves the window's events, until done() or the deadline.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                BYTES reply;
                while (m_pLink->TakePending(reply)) m_dlg->OnSerialReceived(m_pLink->Fill(reply), 1);
                return done();
            },
            DEADLINE_MS);
    }

    bool HasLine(const char* text) const
    {
        const LINES lines = LogLines(*m_dlg);
        return std::find(lines.begin(), lines.end(), std::string(text)) != lines.end();
    }

    void StartHostJob()
    {
        auto* remote = qobject_cast<QCheckBox*>(m_dlg->GetDlgItem(IDC_CHECK_UPGRADE_REMOTE));
        auto* host = qobject_cast<QCheckBox*>(m_dlg->GetDlgItem(IDC_CHECK_UPGRADE_HOST));
        remote->setChecked(false);
        host->setChecked(true);
        ClickButton(*m_dlg, IDC_START_UPGRADE);
        ASSERT_TRUE(m_dlg->IsImageInUse()) << ::testing::PrintToString(LogLines(*m_dlg));
    }

    // A host job that has sent its blocks and moved the bar, the device
    // now silent with a block in flight.
    void RunHostJobPartWay()
    {
        StartHostJob();
        ASSERT_TRUE(PumpUntil([&] {
            return m_nBlocks > BLOCKS_ANSWERED && m_dlg->m_ctrlProgress.GetPos() == PROGRESS_AFTER_BLOCKS;
        })) << ::testing::PrintToString(LogLines(*m_dlg));
        ASSERT_EQ(m_dlg->State(), STATE_WRITE);
    }

    void LoseLink() { m_pLink->Owner()->PostMessage(WM_SERIAL_CLOSED, 0, 16); }

    // Waits without serving the window's events: a supervisor that has
    // begun its search then waits for the window to empty the log.
    bool WaitForSearchState()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (m_dlg->State() != STATE_FIND_PORT) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool LogBecomes(const LINES& expected)
    {
        return PumpUntil([&] { return LogLines(*m_dlg) == expected; });
    }

    // The record's lines so far.
    std::vector<std::string> RecordLines() const
    {
        std::vector<std::string> lines;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path("state/pelorun"), ec)) {
            const std::string text = ReadWholeFile(entry.path().string());
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
                lines.push_back(text.substr(start, end - start));
            }
        }
        return lines;
    }

    CTempFolder m_dir;
    const CScopedEnv m_stateHome{"XDG_STATE_HOME", m_dir.Path("state")};
    CRecordingLink* m_pLink = nullptr;
    std::unique_ptr<CPelorunDlg> m_dlg;
    std::atomic<bool> m_bAdapterPresent{true};
    std::atomic<bool> m_bIdentifies{true};
    std::atomic<int> m_nBlocks{0};
};

TEST_F(InterruptedJobTest, LostLinkStaysBelowTheSearchAndTheBarGoesBack)
{
    RunHostJobPartWay();
    LoseLink();
    // The reconnection writes no "主机已连接成功." again: the device was
    // never seen to go away.
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(LogLines(*m_dlg));
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
    EXPECT_EQ(m_dlg->State(), STATE_PROBE);
}

TEST_F(InterruptedJobTest, AdapterGoneKeepsTheFailureThroughEverySearch)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(LogLines(*m_dlg));
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
    // Searching on, cycle after cycle, the failure stays.
    const int nOpens = static_cast<int>(m_pLink->Opened().size());
    m_bAdapterPresent = true;
    ASSERT_TRUE(PumpUntil([&] { return static_cast<int>(m_pLink->Opened().size()) > nOpens; }));
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_HOST_DISCONNECTED, TEXT_HOST_CONNECTED}))
        << ::testing::PrintToString(LogLines(*m_dlg));
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
}

TEST_F(InterruptedJobTest, AReplyWithNoLinkEndsTheJobAndTheFailureStays)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    // The reply lands before the search empties the log.
    ASSERT_TRUE(WaitForSearchState());
    m_dlg->OnSerialReceived(m_pLink->Fill({REPLY_ACK}), 1);
    EXPECT_FALSE(m_dlg->IsJobChosen(JOB_HOST)) << "the reply ends the job";
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_DISCONNECTED}))
        << ::testing::PrintToString(LogLines(*m_dlg));
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
}

// A job cut off, by the line, the adapter or the window's own end, is on
// record as such, with the blocks that went out.
class CutOffJobTest;
struct CUT_OFF_CASE {
    const char* name;
    void (*cut)(CutOffJobTest& test);
    const char* outcome;
};

class CutOffJobTest : public InterruptedJobTest, public ::testing::WithParamInterface<CUT_OFF_CASE> {
public:
    void Lose() { LoseLink(); }
    void Unplug() { m_bAdapterPresent = false; }
    void Close() { m_dlg->done(QDialog::Rejected); }
};

TEST_P(CutOffJobTest, IsOnRecord)
{
    RunHostJobPartWay();
    GetParam().cut(*this);
    ASSERT_TRUE(PumpUntil([&] { return !RecordLines().empty(); }));
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(R"("job":"host","outcome":")") + GetParam().outcome + "\""), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"blocks_sent\":" + std::to_string(BLOCKS_ANSWERED + 1)), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CutOffJobTest,
    ::testing::Values(
        CUT_OFF_CASE{"PlugPulled", [](CutOffJobTest& test) { test.Lose(); }, "link-lost"},
        CUT_OFF_CASE{"AdapterGone", [](CutOffJobTest& test) { test.Unplug(); }, "link-lost"},
        CUT_OFF_CASE{"WindowClosed", [](CutOffJobTest& test) { test.Close(); }, "closed"}),
    [](const ::testing::TestParamInfo<CUT_OFF_CASE>& row) { return std::string(row.param.name); });

// What empties the log for good: the operator's clear or start command.
struct FORGET_CASE {
    const char* name;
    void (*forget)(CPelorunDlg& dlg);
};

const FORGET_CASE kForgetCases[] = {
    {"ClearCommand", [](CPelorunDlg& dlg) { dlg.OnCommand(IDC_CLEAR_LOG); }},
    {"StartCommand", [](CPelorunDlg& dlg) { ClickButton(dlg, IDC_START_UPGRADE); }},
};

class ForgetFailureTest : public InterruptedJobTest, public ::testing::WithParamInterface<FORGET_CASE> {};

TEST_P(ForgetFailureTest, TheNextSearchShowsOnlyItsOwnLine)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    ASSERT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_DISCONNECTED}));
    GetParam().forget(*m_dlg);
    EXPECT_FALSE(HasLine(TEXT_HOST_DISCONNECTED));
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT})) << ::testing::PrintToString(LogLines(*m_dlg));
    // However many searches follow.
    const size_t nOpensBefore = m_pLink->Opened().size();
    QTest::qWait(10 * m_dlg->Timing().nCycleMs);
    EXPECT_EQ(LogLines(*m_dlg), LINES{TEXT_SEARCHING_PORT});
    EXPECT_EQ(m_pLink->Opened().size(), nOpensBefore) << "no adapter, nothing opened";
}

INSTANTIATE_TEST_SUITE_P(Commands, ForgetFailureTest, ::testing::ValuesIn(kForgetCases),
                         [](const ::testing::TestParamInfo<FORGET_CASE>& row) { return std::string(row.param.name); });

// No job cut off: the search shows just what it always showed.
TEST_F(InterruptedJobTest, LostLinkWithNoJobShowsOnlyTheSearch)
{
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST})) << ::testing::PrintToString(LogLines(*m_dlg));
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT})) << ::testing::PrintToString(LogLines(*m_dlg));
}

TEST_F(InterruptedJobTest, AJobTheDeviceFailedIsNotShownAsALostLink)
{
    m_bIdentifies = false;
    StartHostJob();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_UPGRADE_FAILED); }));
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->State() == STATE_PROBE; }));
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST})) << ::testing::PrintToString(LogLines(*m_dlg));
}

} // namespace
