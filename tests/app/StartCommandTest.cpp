// "开始升级": every check in its order with its text, the log emptied and the
// settings saved at every press, the job flags and the request it leaves.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "samples/SampleFiles.h"
#include "tests/app/WindowTestSupport.h"

#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// The engine decides; the window says why in the operator's words. The
// checks' order and the flags they leave are the engine's own tests.
struct START_CASE {
    const char* name;
    bool bRemoteTicked, bHostTicked, bVerifyTicked;
    bool bRemoteLoaded;
    const char* pszRefusal;
};

const START_CASE kCases[] = {
    {"RemoteFileMissing", true, true, true, false, TEXT_SELECT_REMOTE_FILE},
    {"HostFileMissing", true, true, true, true, TEXT_SELECT_HOST_FILE},
    {"NothingChosen", false, false, false, true, TEXT_CHOOSE_ITEMS},
    {"NotConnected", true, false, true, true, TEXT_CONNECT_HOST_FIRST},
};

class StartCommandTest : public ::testing::TestWithParam<START_CASE> {
protected:
    void SetUp() override
    {
        m_dlg = MakeIdleWindow(m_dir.Path("config/pelorun/plr_bl.sav"));
        m_dlg->OnInitDialog();
        // No device: the window stays where a press can only be refused.
        m_dlg->EndSupervisor();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void Arrange(const START_CASE& c)
    {
        m_dlg->m_chkUpgradeRemote.SetCheck(c.bRemoteTicked ? BST_CHECKED : BST_UNCHECKED);
        m_dlg->m_chkUpgradeHost.SetCheck(c.bHostTicked ? BST_CHECKED : BST_UNCHECKED);
        m_dlg->m_chkVerify.SetCheck(c.bVerifyTicked ? BST_CHECKED : BST_UNCHECKED);
        if (c.bRemoteLoaded) {
            const std::string remote = m_dir.Path("remote.dat");
            ASSERT_TRUE(WriteSampleRemoteFile(remote));
            ASSERT_EQ(m_dlg->LoadRemoteFile(CString::FromUtf8(remote)), FILE_LOADED);
        }
        m_dlg->AddLogLine("line before the press");
        m_dlg->AddLogLine("another line");
        m_dlg->SetProgress(55);
    }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_P(StartCommandTest, SaysWhyInTheLogAlone)
{
    const START_CASE& c = GetParam();
    Arrange(c);
    const BYTE nState = m_dlg->State();
    ClickButton(*m_dlg, IDC_START_UPGRADE);

    EXPECT_EQ(LogLines(*m_dlg), std::vector<std::string>{c.pszRefusal});
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 55) << "a refusal leaves the bar alone";
    EXPECT_EQ(m_dlg->State(), nState) << "the command never moves the state";
    // Every press saves, accepted or not.
    EXPECT_EQ(ReadFileBytes(m_dir.Path("config/pelorun/plr_bl.sav")), std::vector<BYTE>(8, 0));
}

INSTANTIATE_TEST_SUITE_P(Presses, StartCommandTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<START_CASE>& row) { return std::string(row.param.name); });

} // namespace
