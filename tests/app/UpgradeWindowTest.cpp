// The window against the simulated device on a pseudo-terminal: a whole
// upgrade started by clicking "开始升级", every way out of the window while
// a job writes (each asks first, in a real box), and stray bytes on the line.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "engine/EngineTexts.h"
#include "files/Images.h"
#include "serial/SerialPortEx.h"
#include "tests/app/WindowTestSupport.h"
#include "samples/SampleFiles.h"
#include "devsim/DeviceSim.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

namespace {

constexpr int CONNECT_DEADLINE_MS = 15000;
constexpr int UPGRADE_DEADLINE_MS = 120000;

bool HasLine(const CPelorunDlg& dlg, const char* text)
{
    const auto lines = LogLines(dlg);
    return std::find(lines.begin(), lines.end(), std::string(text)) != lines.end();
}

// The real port, counting what the engine hands it to send.
class CCountingPort : public CSerialPortEx {
public:
    void SendRequest(const BYTE* pData, int nLen, int nReplyLen) override
    {
        ++m_nSends;
        CSerialPortEx::SendRequest(pData, nLen, nReplyLen);
    }
    std::atomic<int> m_nSends{0};
};


// Every line of every day's file in the record folder.
std::vector<std::string> RecordLines(const std::string& folder)
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path());
        for (std::string text; std::getline(in, text);) lines.push_back(text);
    }
    return lines;
}

class UpgradeWindowTest : public ::testing::Test {
protected:
    // A window on the simulated device, both files restored from the
    // settings, connected.
    void StartWindow(const SIM_OPTIONS& options)
    {
        m_sim = std::make_unique<CDeviceSim>(options);
        ASSERT_TRUE(m_sim->Start());
        const std::string remote = m_dir.Path("remote.dat");
        const std::string host = m_dir.Path("host.JV");
        ASSERT_TRUE(WriteSampleRemoteFile(remote));
        ASSERT_TRUE(WriteSampleHostFile(host));
        const std::string settings = m_dir.Path("plr_bl.sav");
        ASSERT_TRUE(WriteSettingsFile(CString(settings), {CString(remote), CString(host)}));

        const std::string port = m_sim->PortPath();
        auto pPort = std::make_unique<CCountingPort>();
        pPort->SetDeviceAnswersAtOnce(options.bThrottle ? FALSE : TRUE);
        m_pPort = pPort.get();
        WINDOW_SETUP setup;
        setup.settingsReadPath = setup.settingsWritePath = CString(settings);
        setup.recordDir = CString::FromUtf8(RecordFolder());
        setup.timing.nFinishPauseMs = 50;
        m_dlg = std::make_unique<CPelorunDlg>(std::move(pPort), [port] { return CString(port); }, std::move(setup));
        m_dlg->OnInitDialog();
        ASSERT_TRUE(Engine().Files().m_bRemoteFileReady);
        ASSERT_TRUE(Engine().Files().m_bHostFileReady);
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return HasLine(*m_dlg, TEXT_HOST_CONNECTED); }, CONNECT_DEADLINE_MS));
    }

    void Tick(int nId, bool bTicked)
    {
        auto* box = qobject_cast<QCheckBox*>(m_dlg->GetDlgItem(nId));
        if (box->isChecked() != bTicked) QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_EQ(box->isChecked(), bTicked);
    }

    const CUpgradeEngine& Engine() const { return m_dlg->Core().Engine(); }
    std::string RecordFolder() const { return m_dir.Path("state/pelorun"); }

    void TearDown() override
    {
        m_dlg.reset();
        if (m_sim) m_sim->Stop();
    }

    CTempFolder m_dir;
    std::unique_ptr<CDeviceSim> m_sim;
    std::unique_ptr<CPelorunDlg> m_dlg;
    CCountingPort* m_pPort = nullptr;
};

TEST_F(UpgradeWindowTest, BothJobsFromOneClick)
{
    StartWindow({});
    Tick(IDC_CHECK_UPGRADE_REMOTE, true);
    Tick(IDC_CHECK_UPGRADE_HOST, true);
    ClickButton(*m_dlg, IDC_START_UPGRADE);
    EXPECT_TRUE(Engine().IsImageInUse());  // accepted: the job starts at the next ready answer

    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sim->Counters().nFinishes >= 1; }, UPGRADE_DEADLINE_MS))
        << "log so far: " << ::testing::PrintToString(LogLines(*m_dlg));
    // The finish goes out after the last line is logged; let queued lines land.
    EXPECT_TRUE(QTest::qWaitFor([&] { return HasLine(*m_dlg, TEXT_HOST_SUCCEEDED); }, 5000));
    EXPECT_EQ(LogLines(*m_dlg), (std::vector<std::string>{TEXT_REMOTE_STARTED, TEXT_REMOTE_SUCCEEDED,
                                                          TEXT_HOST_STARTED, TEXT_HOST_SUCCEEDED}));
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 100);
    const SIM_COUNTERS counters = m_sim->Counters();
    EXPECT_GT(counters.nRemoteFrames, 0);
    EXPECT_GT(counters.nHostFrames, 0);
    EXPECT_EQ(counters.nRefused, 0);
    EXPECT_EQ(counters.nFinishes, 1);
    EXPECT_FALSE(Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_FALSE(Engine().IsJobChosen(JOB_HOST));
    // The record: one line per job and its result, nothing in the window.
    const std::string folder = RecordFolder();
    EXPECT_TRUE(QTest::qWaitFor([&] { return RecordLines(folder).size() >= 2; }, 5000));
    const std::vector<std::string> record = RecordLines(folder);
    ASSERT_EQ(record.size(), 2u);
    // In the shape docs/record.md gives, the one the flasher writes too.
    const std::regex line(R"re(\{"version":2,"program":"pelorun","job":"(remote|host)","outcome":"succeeded",)re"
                          R"re("began":true,"simulated":false,"started":"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z",.*)re"
                          R"re("sha256":"[0-9a-f]{64}","size_bytes":[0-9]+,.*"port":"[^"]+","station":null\})re");
    EXPECT_TRUE(std::regex_match(record[0], line)) << record[0];
    EXPECT_TRUE(std::regex_match(record[1], line)) << record[1];
    EXPECT_NE(record[0].find(R"("job":"remote")"), std::string::npos) << record[0];
    EXPECT_NE(record[1].find(R"("job":"host")"), std::string::npos) << record[1];
}

// Answers the next message box that opens: what it said, which button was
// its default, then a press of the given one.
struct BOX_SEEN {
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

void AnswerNextBox(QMessageBox::StandardButton answer, BOX_SEEN* pSeen)
{
    OnNextMessageBox([answer, pSeen](QMessageBox& box) {
        pSeen->text = box.text();
        if (QPushButton* pDefault = box.defaultButton()) pSeen->defaultButton = box.standardButton(pDefault);
        box.button(answer)->click();
    });
}

// The ways out of the window, each taken while a job writes its blocks.
struct WAY_OUT {
    const char* name;
    void (*take)(CPelorunDlg& dlg);
    int nResult;
    bool bExitState;
};

const WAY_OUT kWaysOut[] = {
    {"ExitButton", [](CPelorunDlg& dlg) { ClickButton(dlg, IDC_EXIT); }, QDialog::Accepted, true},
    {"EnterKey",
     [](CPelorunDlg& dlg) {
         dlg.GetDlgItem(IDC_EXIT)->setFocus();
         QTest::keyClick(&dlg, Qt::Key_Return);
     },
     QDialog::Accepted, true},
    {"EscapeKey", [](CPelorunDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }, QDialog::Rejected, false},
    {"CloseRequest", [](CPelorunDlg& dlg) { dlg.close(); }, QDialog::Rejected, false},
};

class WayOutTest : public UpgradeWindowTest, public ::testing::WithParamInterface<WAY_OUT> {
protected:
    void StartWritingHostJob()
    {
        SIM_OPTIONS slow;
        slow.bThrottle = true;   // at the line's own rate the host job lasts long enough
        StartWindow(slow);
        Tick(IDC_CHECK_UPGRADE_REMOTE, false);
        Tick(IDC_CHECK_UPGRADE_HOST, true);
        ClickButton(*m_dlg, IDC_START_UPGRADE);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->Core().IsWriting(); }, UPGRADE_DEADLINE_MS));
    }
};

// The question comes first, with "stay" its default; answered so, the
// window stays and its job goes on.
TEST_P(WayOutTest, AsksFirstAndNoKeepsTheWindowAndTheJob)
{
    StartWritingHostJob();
    BOX_SEEN seen;
    AnswerNextBox(QMessageBox::No, &seen);
    GetParam().take(*m_dlg);
    EXPECT_EQ(seen.text.toStdString(), TEXT_CONFIRM_LEAVE);
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_TRUE(Engine().IsSupervisorRunning());
    const int nFrames = m_sim->Counters().nHostFrames;
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_sim->Counters().nHostFrames > nFrames; }, UPGRADE_DEADLINE_MS))
        << "the job goes on";
}

TEST_P(WayOutTest, YesEndsEveryThreadAndRecordsTheJobAsClosed)
{
    StartWritingHostJob();
    BOX_SEEN seen;
    AnswerNextBox(QMessageBox::Yes, &seen);
    const WAY_OUT& way = GetParam();
    way.take(*m_dlg);
    EXPECT_EQ(seen.text.toStdString(), TEXT_CONFIRM_LEAVE);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), way.nResult);
    EXPECT_EQ(Engine().State() == STATE_EXIT, way.bExitState);
    // Ended before the window's data goes, not merely asked to end.
    EXPECT_FALSE(Engine().IsSupervisorRunning());
    EXPECT_FALSE(m_pPort->IsReaderRunning());
    // A reply that was already queued is not answered any more.
    const int nSends = m_pPort->m_nSends;
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pPort->m_nSends.load(), nSends);
    const std::vector<std::string> record = RecordLines(RecordFolder());
    ASSERT_EQ(record.size(), 1u);
    EXPECT_NE(record[0].find(R"("outcome":"closed")"), std::string::npos) << record[0];
}

// A line that turns noisy at the line's pace: from block frame K on, stray
// "accepted" bytes follow every block answer, and then one block is refused.
// A refused host block must go out again and the job end with every block in
// the device; a refused remote frame fails the job. Never a success the
// device lacks.
struct STRAY_ROW {
    const char* name;
    bool bRemote;           // the remote job, else the host job
    int nStrayFrom;         // block frame K, counted from 1
    int nRefusedFrame;
};

const STRAY_ROW kStrayRows[] = {
    {"FirstHostBlock", false, 1, 1},
    {"MiddleHostBlock", false, 30, 38},
    // The block at address 0, holding the reset vector, goes out last.
    {"LastHostBlock", false, 60, 74},
    {"LastRemoteFrame", true, 20, 28},
};

class StrayBytesTest : public UpgradeWindowTest, public ::testing::WithParamInterface<STRAY_ROW> {};

TEST_P(StrayBytesTest, NeverStandForARefusedBlock)
{
    const STRAY_ROW& row = GetParam();
    SIM_OPTIONS noisy;
    noisy.bThrottle = true;
    noisy.garbageAfterReply = {SIM_REPLY_ACK, SIM_REPLY_ACK, SIM_REPLY_ACK};
    noisy.nGarbageFromFrame = row.nStrayFrom;
    noisy.refuseFrames = {row.nRefusedFrame};
    StartWindow(noisy);
    Tick(IDC_CHECK_UPGRADE_REMOTE, row.bRemote);
    Tick(IDC_CHECK_UPGRADE_HOST, !row.bRemote);
    ClickButton(*m_dlg, IDC_START_UPGRADE);
    const char* succeeded = row.bRemote ? TEXT_REMOTE_SUCCEEDED : TEXT_HOST_SUCCEEDED;
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasLine(*m_dlg, succeeded) || HasLine(*m_dlg, TEXT_READ_FAILED_RETRY); },
                                UPGRADE_DEADLINE_MS))
        << "log so far: " << ::testing::PrintToString(LogLines(*m_dlg));
    const SIM_COUNTERS counters = m_sim->Counters();
    EXPECT_EQ(counters.nRefused, 1);
    if (row.bRemote) {
        // The remote job sends no frame twice: a refusal ends it.
        EXPECT_TRUE(HasLine(*m_dlg, TEXT_READ_FAILED_RETRY));
        EXPECT_FALSE(HasLine(*m_dlg, TEXT_REMOTE_SUCCEEDED));
        EXPECT_EQ(counters.nRemoteFrames, row.nRefusedFrame);
        return;
    }
    ASSERT_TRUE(HasLine(*m_dlg, TEXT_HOST_SUCCEEDED));
    EXPECT_EQ(counters.nHostFrames, 74 + 1);
    for (DWORD a = 0; a < 0x15400; a += 2) {
        if (a >= 1024 && a < 0x3000) continue;  // never written
        ASSERT_EQ(m_sim->HostWord(a), g_dwHostImage[a] & 0xFFFFFFu) << "address " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StrayBytesTest, ::testing::ValuesIn(kStrayRows),
                         [](const ::testing::TestParamInfo<STRAY_ROW>& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(Ways, WayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const ::testing::TestParamInfo<WAY_OUT>& row) { return std::string(row.param.name); });

TEST(ModalRun, DoModalAnswersAsTheWindowEnded)
{
    struct ROW {
        int nKey;
        int nResult;
    };
    for (const ROW row : {ROW{Qt::Key_Return, IDOK}, ROW{Qt::Key_Escape, IDCANCEL}}) {
        CTempFolder dir;
        auto dlg = MakeIdleWindow(dir.Path("plr_bl.sav"));
        CPelorunDlg* pDlg = dlg.get();
        QTimer::singleShot(0, pDlg, [pDlg, row] {
            // Once the supervisor has written its first line.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pDlg->m_listLog.GetCount() > 0; }, 5000));
            QTest::keyClick(pDlg, static_cast<Qt::Key>(row.nKey));
        });
        EXPECT_EQ(dlg->DoModal(), row.nResult);
        EXPECT_EQ(LogLines(*dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
        EXPECT_FALSE(dlg->Core().Engine().IsSupervisorRunning());
    }
}

} // namespace
