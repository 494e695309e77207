// "开始升级": every check in its order with its text, the log emptied and the
// settings saved at every press, the job flags and the request it leaves.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "tests/app/WindowTestSupport.h"

#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

struct START_CASE {
    const char* name;
    bool bRemoteTicked, bHostTicked, bVerifyTicked;
    BOOL bRemoteReady, bHostReady, bConnected;
    BYTE nState;
    BOOL bRemoteBefore, bHostBefore;      // job flags before the press
    const char* pszRefusal;               // nullptr: accepted
    BOOL bRemoteAfter, bHostAfter, bRequestAfter;
};

const START_CASE kCases[] = {
    // The remote file is checked first, even when the host part would pass.
    {"RemoteFileMissing", true, true, true, FALSE, TRUE, TRUE, STATE_PROBE, FALSE, FALSE,
     TEXT_SELECT_REMOTE_FILE, TRUE, FALSE, FALSE},
    // A flag a step has set stays set when a later step refuses.
    {"HostFileMissing", true, true, true, TRUE, FALSE, TRUE, STATE_PROBE, FALSE, FALSE,
     TEXT_SELECT_HOST_FILE, TRUE, TRUE, FALSE},
    {"NothingChosen", false, false, false, TRUE, TRUE, TRUE, STATE_PROBE, FALSE, FALSE,
     TEXT_CHOOSE_ITEMS, FALSE, FALSE, FALSE},
    {"NotConnected", true, false, true, TRUE, FALSE, FALSE, STATE_PROBE, FALSE, FALSE,
     TEXT_CONNECT_HOST_FIRST, TRUE, FALSE, FALSE},
    // Not connected is told before busy, whatever the state.
    {"NotConnectedDuringJob", true, false, true, TRUE, FALSE, FALSE, STATE_WRITE, FALSE, TRUE,
     TEXT_CONNECT_HOST_FIRST, FALSE, TRUE, FALSE},
    {"ConnectedButSearching", true, false, true, TRUE, FALSE, TRUE, STATE_FIND_PORT, FALSE, FALSE,
     TEXT_UPGRADE_BUSY, TRUE, FALSE, FALSE},
    // A running job keeps its own flags.
    {"BusyWithAJob", true, true, true, TRUE, TRUE, TRUE, STATE_WRITE, FALSE, TRUE,
     TEXT_UPGRADE_BUSY, FALSE, TRUE, FALSE},
    {"BusyAfterAJob", true, false, true, TRUE, FALSE, TRUE, STATE_JOB_DONE, TRUE, FALSE,
     TEXT_UPGRADE_BUSY, TRUE, FALSE, FALSE},
    {"RemoteAccepted", true, false, true, TRUE, FALSE, TRUE, STATE_PROBE, FALSE, FALSE,
     nullptr, TRUE, FALSE, TRUE},
    {"BothAccepted", true, true, true, TRUE, TRUE, TRUE, STATE_PROBE, FALSE, FALSE,
     nullptr, TRUE, TRUE, TRUE},
    // "校验" alone counts as a chosen item: the request goes out with no job.
    {"VerifyAloneAccepted", false, false, true, FALSE, FALSE, TRUE, STATE_PROBE, TRUE, TRUE,
     nullptr, FALSE, FALSE, TRUE},
};

class StartCommandTest : public ::testing::TestWithParam<START_CASE> {
protected:
    void SetUp() override
    {
        m_dlg = MakeIdleWindow(m_dir.Path("config/pelorun/plr_bl.sav"));
        m_dlg->OnInitDialog();
        // The supervisor would move the state under the test: stop it and
        // set the fields by hand.
        m_dlg->EndSupervisor();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void Arrange(const START_CASE& c)
    {
        m_dlg->m_chkUpgradeRemote.SetCheck(c.bRemoteTicked ? BST_CHECKED : BST_UNCHECKED);
        m_dlg->m_chkUpgradeHost.SetCheck(c.bHostTicked ? BST_CHECKED : BST_UNCHECKED);
        m_dlg->m_chkVerify.SetCheck(c.bVerifyTicked ? BST_CHECKED : BST_UNCHECKED);
        m_dlg->m_fileManage.m_bRemoteFileReady = c.bRemoteReady;
        m_dlg->m_fileManage.m_bHostFileReady = c.bHostReady;
        m_dlg->m_bHostConnected = c.bConnected;
        m_dlg->m_nState = c.nState;
        m_dlg->m_bUpgradeRemote = c.bRemoteBefore;
        m_dlg->m_bUpgradeHost = c.bHostBefore;
        m_dlg->m_bStartRequest = FALSE;
        m_dlg->AddLogLine("line before the press");
        m_dlg->AddLogLine("another line");
        m_dlg->SetProgress(55);
    }

    CTempDir m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_P(StartCommandTest, ChecksInOrder)
{
    const START_CASE& c = GetParam();
    Arrange(c);
    ClickButton(*m_dlg, IDC_START_UPGRADE);

    const std::vector<std::string> lines = LogLines(*m_dlg);
    if (c.pszRefusal) {
        EXPECT_EQ(lines, std::vector<std::string>{c.pszRefusal});
        EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 55) << "a refusal leaves the bar alone";
    } else {
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
    }
    EXPECT_EQ(m_dlg->m_bUpgradeRemote.load(), c.bRemoteAfter);
    EXPECT_EQ(m_dlg->m_bUpgradeHost.load(), c.bHostAfter);
    EXPECT_EQ(m_dlg->m_bStartRequest.load(), c.bRequestAfter);
    EXPECT_EQ(m_dlg->m_nState.load(), c.nState) << "the command never moves the state";
    // Every press saves, accepted or not.
    EXPECT_EQ(ReadFileBytes(m_dir.Path("config/pelorun/plr_bl.sav")), std::vector<BYTE>(8, 0));
}

INSTANTIATE_TEST_SUITE_P(Presses, StartCommandTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<START_CASE>& row) { return std::string(row.param.name); });

} // namespace
