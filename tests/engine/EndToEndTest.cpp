// The engine through the real port against the simulated device on a
// pseudo-terminal: whole upgrades, faults of the device, and the lost line.
#include "engine/EngineTexts.h"
#include "files/FileManage.h"
#include "serial/SerialPortEx.h"
#include "tests/support/LiveDevice.h"
#include "tests/support/LiveEngine.h"
#include "tests/support/SampleDir.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int DEADLINE_MS = 20000;
// Both jobs at 5,600 bytes a second take about 26 s.
constexpr int LINE_PACE_DEADLINE_MS = 90000;

std::unique_ptr<CSerialPortEx> PortFor(bool bLinePace)
{
    auto port = std::make_unique<CSerialPortEx>();
    port->SetDeviceAnswersAtOnce(bLinePace ? FALSE : TRUE);
    return port;
}

// The engine on the real port to the device's pseudo-terminal.
std::unique_ptr<CLiveEngine> LiveEngineOn(const std::string& port, bool bLinePace = false)
{
    return std::make_unique<CLiveEngine>(PortFor(bLinePace), CString::FromUtf8(port),
                                         bLinePace ? LINE_PACE_DEADLINE_MS : DEADLINE_MS);
}

struct LIVE_CASE {
    const char* name;
    bool bShortFrames;
    std::vector<int> refuseFrames;   // counted over all block frames, remote first
    bool bLinePace = false;          // the device keeps the line's pace
    int nStrayFrom = SIM_OFF;        // stray 0x01 bytes after each block answer from this frame on
};

class LiveUpgrade : public ::testing::TestWithParam<LIVE_CASE> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(samples.IsWritten());
        SIM_OPTIONS options = LiveCaseDevice(GetParam().bShortFrames, GetParam().refuseFrames, GetParam().nStrayFrom);
        options.bThrottle = GetParam().bLinePace;
        sim = std::make_unique<CDeviceSim>(options);
        ASSERT_TRUE(sim->Start());
        engine = LiveEngineOn(sim->PortPath(), GetParam().bLinePace);
        ASSERT_EQ(engine->Engine().LoadRemoteFile(CString::FromUtf8(samples.RemotePath())), FILE_LOADED);
        ASSERT_EQ(engine->Engine().LoadHostFile(CString::FromUtf8(samples.HostPath())), FILE_LOADED);
    }
    void TearDown() override
    {
        engine.reset();  // the engine goes before the device it talks to
        sim.reset();
    }

    void ConnectAndStart(BOOL bRemote, BOOL bHost)
    {
        engine->Engine().StartSupervisor();
        ASSERT_TRUE(engine->Run([&] { return engine->Engine().IsHostConnected() && engine->Engine().State() == STATE_PROBE; }));
        engine->Start(bRemote, bHost);
    }

    // What the engine and the device reached, for a failure message.
    std::string Describe() const
    {
        std::string text = "state " + std::to_string(engine->Engine().State()) + ", log:";
        for (const auto& line : engine->m_lines) text += " [" + line + "]";
        const SIM_COUNTERS c = sim->Counters();
        text += ", device: " + std::to_string(c.nRemoteFrames) + " remote frames, " + std::to_string(c.nHostFrames) +
                " host frames, " + std::to_string(c.nIdentifications) + " identifications, " +
                std::to_string(c.nReads) + " reads, " + std::to_string(c.nShortFrames) + " short";
        return text;
    }

    CSampleDir samples;
    std::unique_ptr<CDeviceSim> sim;
    std::unique_ptr<CLiveEngine> engine;
};

TEST_P(LiveUpgrade, BothJobsLeaveTheDeviceMemoryEqualToTheImagesAndFinishOnce)
{
    ConnectAndStart(TRUE, TRUE);
    ASSERT_TRUE(engine->Run([&] { return engine->Count(ENGINE_FINISH_SENT) == 1; })) << Describe();
    ASSERT_TRUE(sim->WaitForFinish(engine->m_nDeadlineMs));
    // Probing resumes after the finish; the finish is not sent again.
    const int nProbes = sim->Counters().nProbes;
    ASSERT_TRUE(engine->Run([&] { return sim->Counters().nProbes >= nProbes + 3; }));
    EXPECT_EQ(sim->Counters().nFinishes, 1);
    EXPECT_EQ(engine->CountLines(TEXT_REMOTE_SUCCEEDED), 1);
    EXPECT_EQ(engine->CountLines(TEXT_HOST_SUCCEEDED), 1);
    EXPECT_EQ(engine->Count(ENGINE_BLOCK_RESENT), static_cast<int>(GetParam().refuseFrames.size()));

    EXPECT_EQ(DeviceMemoryMismatch(*sim, engine->Engine().Files().m_nRemoteWords, GetParam().bShortFrames), "")
        << Describe();
    const SIM_COUNTERS counters = sim->Counters();
    // Every block once, and each refused one once more.
    EXPECT_EQ(counters.nHostFrames,
              (GetParam().bShortFrames ? 78 : 74) + static_cast<int>(GetParam().refuseFrames.size()));
    EXPECT_EQ(counters.nRefused, static_cast<int>(GetParam().refuseFrames.size()));
    EXPECT_EQ(counters.nShortFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, LiveUpgrade,
                         ::testing::Values(LIVE_CASE{"LongFrames", false, {}}, LIVE_CASE{"ShortFrames", true, {}},
                                           // Frames 29 and 40 are host blocks (28 remote frames go first).
                                           LIVE_CASE{"RefusedHostBlocks", false, {29, 40, 41}},
                                           // A line that turns noisy: stray "accepted" bytes follow every
                                           // answer, and the first, a middle and the last host block
                                           // (frames 29, 66 and 104, resends counted) are refused. Each
                                           // refused block must go out again, none may be taken as in.
                                           LIVE_CASE{"StrayBytesAtTheLinePace", false, {29, 66, 104}, true, 1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(LiveLink, HangUpMidJobIsALostLink)
{
    CSampleDir samples;
    ASSERT_TRUE(samples.IsWritten());
    SIM_OPTIONS options;
    options.nHangUpAtFrame = 10;
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    {
        const auto pEngine = LiveEngineOn(sim.PortPath());
        CLiveEngine& engine = *pEngine;
        ASSERT_EQ(engine.Engine().LoadHostFile(CString::FromUtf8(samples.HostPath())), FILE_LOADED);
        engine.Engine().StartSupervisor();
        ASSERT_TRUE(engine.Run([&] { return engine.Engine().IsHostConnected() && engine.Engine().State() == STATE_PROBE; }));
        engine.Start(FALSE, TRUE);
        ASSERT_TRUE(engine.Run([&] { return engine.Count(ENGINE_LINK_LOST) == 1; }));
        EXPECT_EQ(engine.m_lines.back(), TEXT_HOST_DISCONNECTED);
        EXPECT_FALSE(engine.Engine().IsJobChosen(JOB_HOST));
        EXPECT_FALSE(engine.IsReaderRunning());
        EXPECT_EQ(engine.CountSuccesses(), 0);
    }
    EXPECT_GE(sim.Counters().nHangUps, 1);
}

// The remote job sends no frame twice: with stray "accepted" bytes after
// the answers before it, a refused last frame must still end the job as
// failed, never as a success without that frame.
TEST(LiveLink, StrayBytesNeverPassARefusedRemoteFrame)
{
    CSampleDir samples;
    ASSERT_TRUE(samples.IsWritten());
    SIM_OPTIONS options;
    options.bThrottle = true;
    options.garbageAfterReply = {SIM_REPLY_ACK, SIM_REPLY_ACK, SIM_REPLY_ACK};
    options.nGarbageFromFrame = 20;
    options.refuseFrames = {28};  // the remote job's last frame
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    {
        const auto pEngine = LiveEngineOn(sim.PortPath(), true);
        CLiveEngine& engine = *pEngine;
        ASSERT_EQ(engine.Engine().LoadRemoteFile(CString::FromUtf8(samples.RemotePath())), FILE_LOADED);
        engine.Engine().StartSupervisor();
        ASSERT_TRUE(engine.Run([&] { return engine.Engine().IsHostConnected() && engine.Engine().State() == STATE_PROBE; }));
        engine.Start(TRUE, FALSE);
        ASSERT_TRUE(engine.Run([&] { return engine.Count(ENGINE_JOB_ENDED) == 1; }));
        EXPECT_EQ(engine.m_lastEnd, JOB_END_FRAME_REFUSED);
        EXPECT_EQ(engine.CountSuccesses(), 0);
        EXPECT_EQ(engine.CountLines(TEXT_READ_FAILED_RETRY), 1);
        EXPECT_EQ(engine.CountLines(TEXT_REMOTE_SUCCEEDED), 0);
    }
    EXPECT_EQ(sim.Counters().nRemoteFrames, 28);
    EXPECT_EQ(sim.Counters().nRefused, 1);
}

} // namespace
