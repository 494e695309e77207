// The simulated device through the in-process link, on every system: the
// link keeps the port's contract with its owner, and the engine upgrades
// the device through it as through the real port.
#include "devsim/SimulatedLink.h"
#include "engine/EngineTexts.h"
#include "tests/support/LiveDevice.h"
#include "tests/support/LiveEngine.h"
#include "tests/support/SampleDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// WAIT_MS bounds waits for single notifications. DEADLINE_MS is what the engine gets for a whole
// upgrade.
constexpr int WAIT_MS = 5000;
constexpr int DEADLINE_MS = 20000;
// Long enough that a reply handed over in full cannot be mistaken for one
// cut short, short enough for a test.
constexpr DWORD READ_INTERVAL_MS = 300;

// One-byte probe and identify requests, and a read of address 0 with a three-byte address.
const BYTE PROBE[] = {SIM_CMD_PROBE};
const BYTE IDENTIFY[] = {SIM_CMD_IDENTIFY};
const BYTE READ[] = {SIM_CMD_READ, 0x00, 0x00, 0x00};

// The link driven directly, its owner a queue this thread pumps.
class SimulatedLinkTest : public ::testing::Test {
protected:
    void Open(const SIM_OPTIONS& options = {})
    {
        // The device model is shared with the link. The test can then drive the device directly,
        // hanging it up or waiting for its frames, while the link uses it. The open's remaining
        // arguments are those a real serial port takes.
        m_device = std::make_shared<CDeviceModel>(options);
        m_link = std::make_unique<CSimulatedLink>(m_device, READ_INTERVAL_MS);
        ASSERT_TRUE(m_link->OpenPort(&m_owner, CString(SIM_LINK_PORT_NAME), 56000, 'N', 8, 1, EV_RXCHAR));
        ASSERT_TRUE(m_link->StartReader());
    }
    // The next notification, or a message 0 when none came in time.
    MSG Next(int timeoutMs = WAIT_MS)
    {
        // A zero-initialised MSG stands for "nothing came", since its message is 0.
        MSG msg;
        return m_owner.GetMessage(msg, timeoutMs) ? msg : MSG{};
    }
    std::vector<BYTE> Reply(const MSG& msg) const
    {
        // Copies wParam bytes from the link's reply buffer. This is only meaningful while the
        // owner still holds that buffer, before ReplyTaken.
        return {m_link->Reply(), m_link->Reply() + msg.wParam};
    }

    CMessageQueue m_owner;
    std::shared_ptr<CDeviceModel> m_device;
    std::unique_ptr<CSimulatedLink> m_link;
};

TEST_F(SimulatedLinkTest, HoldsItsNextReplyUntilTheOwnerHandsTheBufferBack)
{
    Open();
    m_link->SendRequest(PROBE, sizeof PROBE, 1);
    const MSG ready = Next();
    ASSERT_EQ(ready.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(ready.lParam, SERIAL_RECEIVED_LPARAM);
    EXPECT_EQ(Reply(ready), std::vector<BYTE>{SIM_REPLY_READY});

    // The device answers the next request at once, but the buffer is still
    // the owner's: the answer waits for it.
    m_link->SendRequest(IDENTIFY, sizeof IDENTIFY, 8);
    ASSERT_TRUE(m_device->WaitForFrames(1, WAIT_MS));
    // A full read interval passes with no message, and the buffer still reads READY. This shows
    // the identification is held back, not written over the earlier reply.
    EXPECT_EQ(Next(READ_INTERVAL_MS).message, 0u);
    EXPECT_EQ(Reply(ready), std::vector<BYTE>{SIM_REPLY_READY});

    // Handing the buffer back releases the held answer, which must equal the default
    // identification.
    m_link->ReplyTaken();
    const MSG identification = Next();
    ASSERT_EQ(identification.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(Reply(identification), SIM_OPTIONS{}.identification);
}

TEST_F(SimulatedLinkTest, HandsAShortReplyOverAfterTheReadIntervalAndSaysSoMeanwhile)
{
    SIM_OPTIONS options;
    // The device answers with 100 bytes where SIM_READ_REPLY_LEN were asked for. After the read
    // interval passes with no more bytes, the link delivers those 100. Its partial count reads 0
    // once the reply is handed over.
    options.nReadReplyLen = 100;
    Open(options);
    m_link->SendRequest(READ, sizeof READ, SIM_READ_REPLY_LEN);
    ASSERT_TRUE(m_device->WaitForFrames(1, WAIT_MS));
    const MSG reply = Next();
    ASSERT_EQ(reply.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(reply.wParam, 100u);
    EXPECT_EQ(m_link->PartialReplyLen(), 0);
}

TEST_F(SimulatedLinkTest, DropsWhatCameBeyondTheReplyAskedFor)
{
    SIM_OPTIONS options;
    // Three surplus bytes follow the READY byte. Only the one byte asked for is delivered, and
    // after ReplyTaken no further notification comes within a read interval.
    options.garbageAfterReply = {SIM_REPLY_ACK, SIM_REPLY_ACK, SIM_REPLY_ACK};
    Open(options);
    m_link->SendRequest(PROBE, sizeof PROBE, 1);
    const MSG ready = Next();
    ASSERT_EQ(ready.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(Reply(ready), std::vector<BYTE>{SIM_REPLY_READY});
    m_link->ReplyTaken();
    EXPECT_EQ(Next(READ_INTERVAL_MS).message, 0u);
}

TEST_F(SimulatedLinkTest, AHangUpClosesTheLineUntilReplugged)
{
    Open();
    m_device->HangUp();
    const MSG closed = Next();
    EXPECT_EQ(closed.message, WM_SERIAL_CLOSED);
    EXPECT_EQ(closed.lParam, SERIAL_CLOSED_LPARAM);
    EXPECT_EQ(m_device->Counters().nHangUps, 1);
    // A zero timeout only drains what is already queued, which proves the close was posted once.
    EXPECT_EQ(Next(0).message, 0u);  // once

    // Until Replug, reopening fails and leaves a reason. After Replug, opening, starting the
    // reader and probing work again.
    EXPECT_FALSE(m_link->OpenPort(&m_owner, CString(SIM_LINK_PORT_NAME), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_FALSE(m_link->LastOpenFailure().empty());

    m_link->Replug();
    ASSERT_TRUE(m_link->OpenPort(&m_owner, CString(SIM_LINK_PORT_NAME), 56000, 'N', 8, 1, EV_RXCHAR));
    ASSERT_TRUE(m_link->StartReader());
    m_link->SendRequest(PROBE, sizeof PROBE, 1);
    EXPECT_EQ(Next().message, WM_SERIAL_RECEIVED);
}

// Whole upgrades through the engine.
struct LINK_CASE {
    const char* name;
    bool bShortFrames;
    std::vector<int> refuseFrames;   // counted over all block frames, remote first
    int nStrayFrom;                  // stray 0x01 bytes after each block answer from this frame on
};

class LinkUpgrade : public ::testing::TestWithParam<LINK_CASE> {
protected:
    void SetUp() override
    {
        // The samples must be on disk before the device is built from the row and the engine loads
        // both images through the simulated link. A failed ASSERT here stops the test before it
        // runs.
        ASSERT_TRUE(samples.IsWritten());
        device = std::make_shared<CDeviceModel>(
            LiveCaseDevice(GetParam().bShortFrames, GetParam().refuseFrames, GetParam().nStrayFrom));
        engine = std::make_unique<CLiveEngine>(std::make_unique<CSimulatedLink>(device), CString(SIM_LINK_PORT_NAME),
                                               DEADLINE_MS);
        ASSERT_EQ(engine->Engine().LoadRemoteFile(CString::FromUtf8(samples.RemotePath())), FILE_LOADED);
        ASSERT_EQ(engine->Engine().LoadHostFile(CString::FromUtf8(samples.HostPath())), FILE_LOADED);
    }

    CSampleDir samples;
    std::shared_ptr<CDeviceModel> device;
    std::unique_ptr<CLiveEngine> engine;
};

TEST_P(LinkUpgrade, BothJobsLeaveTheDeviceMemoryEqualToTheImagesAndFinishOnce)
{
    ASSERT_TRUE(engine->Connect());
    engine->Start(TRUE, TRUE);
    ASSERT_TRUE(engine->Run([&] { return engine->Count(ENGINE_FINISH_SENT) == 1; }));
    ASSERT_TRUE(device->WaitForFinish(WAIT_MS));
    EXPECT_EQ(engine->CountLines(TEXT_REMOTE_SUCCEEDED), 1);
    EXPECT_EQ(engine->CountLines(TEXT_HOST_SUCCEEDED), 1);
    EXPECT_EQ(engine->Count(ENGINE_BLOCK_RESENT), static_cast<int>(GetParam().refuseFrames.size()));
    // An empty string means device memory matches both images word for word.
    EXPECT_EQ(DeviceMemoryMismatch(*device, engine->Engine().Files().m_nRemoteWords, GetParam().bShortFrames), "");
    const SIM_COUNTERS counters = device->Counters();
    EXPECT_EQ(counters.nHostFrames,
              (GetParam().bShortFrames ? 78 : 74) + static_cast<int>(GetParam().refuseFrames.size()));
    EXPECT_EQ(counters.nRemoteFrames, 28);
    EXPECT_EQ(counters.nFinishes, 1);
    EXPECT_EQ(counters.nShortFrames, 0);
    // The stray bytes come from the device, and this counter only counts bytes the device
    // receives. Zero therefore shows the engine sent nothing out of place.
    EXPECT_EQ(counters.nStrayBytes, 0);
}

// Refused frames are numbered over all block frames with the 28 remote frames first, so 29 is the
// first host block. Frames 40 and 41 are refused back to back.
INSTANTIATE_TEST_SUITE_P(Forms, LinkUpgrade,
                         ::testing::Values(LINK_CASE{"LongFrames", false, {}, SIM_OFF},
                                           LINK_CASE{"ShortFrames", true, {}, SIM_OFF},
                                           // Frames 29 and 40 are host blocks (28 remote frames go first).
                                           LINK_CASE{"RefusedHostBlocks", false, {29, 40, 41}, SIM_OFF},
                                           LINK_CASE{"StrayBytesAfterEveryBlockAnswer", false, {29}, 1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A hang-up at frame 10 of a host-only job must surface as a lost link. The log's last line is the
// disconnect, the host job is no longer chosen, and nothing succeeds.
TEST(SimulatedLinkEngine, AHangUpMidJobIsALostLinkAndTheReplugAConnection)
{
    CSampleDir samples;
    ASSERT_TRUE(samples.IsWritten());
    SIM_OPTIONS options;
    options.nHangUpAtFrame = 10;
    auto device = std::make_shared<CDeviceModel>(options);
    auto link = std::make_unique<CSimulatedLink>(device);
    // The test keeps a reference before ownership moves into the engine, so it can replug the line
    // later. The reference is good only while the engine lives.
    CSimulatedLink& line = *link;
    CLiveEngine engine(std::move(link), CString(SIM_LINK_PORT_NAME), DEADLINE_MS);
    ASSERT_EQ(engine.Engine().LoadHostFile(CString::FromUtf8(samples.HostPath())), FILE_LOADED);
    ASSERT_TRUE(engine.Connect());
    engine.Start(FALSE, TRUE);
    ASSERT_TRUE(engine.Run([&] { return engine.Count(ENGINE_LINK_LOST) == 1; }));
    EXPECT_EQ(engine.m_lines.back(), TEXT_HOST_DISCONNECTED);
    EXPECT_FALSE(engine.Engine().IsJobChosen(JOB_HOST));
    EXPECT_EQ(engine.CountSuccesses(), 0);
    EXPECT_EQ(device->Counters().nHangUps, 1);

    // Plugged in again, the device answers and takes a whole job.
    SIM_OPTIONS healthy;
    // Healthy options go in before the replug, or the device would hang up again at frame 10.
    device->SetOptions(healthy);
    line.Replug();
    // No connect call follows the replug: the engine reconnects on its own and returns to
    // STATE_PROBE.
    ASSERT_TRUE(engine.Run([&] { return engine.Engine().IsHostConnected() && engine.Engine().State() == STATE_PROBE; }));
    engine.Start(FALSE, TRUE);
    ASSERT_TRUE(engine.Run([&] { return engine.Count(ENGINE_FINISH_SENT) == 1; }));
    EXPECT_EQ(engine.CountLines(TEXT_HOST_SUCCEEDED), 1);
}

} // namespace
