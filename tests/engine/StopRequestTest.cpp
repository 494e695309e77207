// The stop after the block on the line: the request out is answered, no
// further request of the job goes out, and the job ends saying where.
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <gtest/gtest.h>

namespace {

// Word count given to the file manager as the remote file's size before the jobs begin.
constexpr int SMALLEST_FILE_WORDS = 11608;

// One row per point where the stop is asked for: the before replies bring the job to that point,
// onTheLine answers the request still out, and nStoppedIn and dwNextWrite are what the job's end
// note must report.
struct STOP_CASE {
    const char* name;
    int nJob;
    std::vector<BYTES> before;   // answers before the stop is asked for
    BYTES onTheLine;             // the answer to the request out when it is
    BYTE nStoppedIn;
    // Checked only when nStoppedIn is STATE_WRITE; in the two host write rows an ACK leads to
    // 0x3800 and a NAK to 0x3400.
    DWORD dwNextWrite;
};

const STOP_CASE kStops[] = {
    {"HostAtItsIdentification", JOB_HOST, {}, IDENTIFY_OK, STATE_IDENTIFY, 0},
    {"HostAtItsReadCheck", JOB_HOST, {IDENTIFY_OK}, LongFrameReadReply(), STATE_READ_CHECK, 0},
    {"HostAfterAnAcceptedBlock", JOB_HOST, {IDENTIFY_OK, LongFrameReadReply(), {REPLY_ACK}}, {REPLY_ACK},
     STATE_WRITE, 0x3800},
    // A refused block is the block to write next.
    {"HostAfterARefusedBlock", JOB_HOST, {IDENTIFY_OK, LongFrameReadReply(), {REPLY_ACK}}, {REPLY_NAK}, STATE_WRITE,
     0x3400},
    {"RemoteAfterAnAcceptedFrame", JOB_REMOTE, {IDENTIFY_OK, LongFrameReadReply()}, {REPLY_ACK}, STATE_WRITE, 512},
};

// The tests are named after the name field of each row.
class StopAfterBlock : public ::testing::TestWithParam<STOP_CASE> {};

TEST_P(StopAfterBlock, TheAnswerOnTheLineEndsTheJobAndNothingMoreGoesOut)
{
    const STOP_CASE& c = GetParam();
    CTestEngine e;
    BlankImage(g_dwHostImage);
    e.FileManager().m_nRemoteWords = SMALLEST_FILE_WORDS;
    // Only one job is chosen per row: the remote job when nJob is JOB_REMOTE, the host job when it
    // is JOB_HOST.
    e.BeginJobs(c.nJob == JOB_REMOTE, c.nJob == JOB_HOST);
    for (const BYTES& answer : c.before) e.Reply(answer);
    // Counted after the before replies, so the later comparison sees only what the answer on the
    // line caused.
    const size_t nRequests = e.Link().RequestCount();
    EXPECT_TRUE(e.Engine().RequestStopAfterBlock());
    EXPECT_EQ(e.CountEnds(JOB_END_STOPPED), 0) << "the request on the line is answered first";
    // Only this answer may end the job; the engine must then send nothing more and report the stop
    // once.
    e.Reply(c.onTheLine);
    EXPECT_EQ(e.Link().RequestCount(), nRequests) << "no request after the stop";
    ASSERT_EQ(e.CountEnds(JOB_END_STOPPED), 1);
    const ENGINE_NOTE note = e.LastNote(ENGINE_JOB_ENDED);
    EXPECT_EQ(note.nJob, c.nJob);
    EXPECT_EQ(note.nState, c.nStoppedIn);
    if (c.nStoppedIn == STATE_WRITE) {
        EXPECT_EQ(note.dwNextWrite, c.dwNextWrite);
    }
    // After the stop the engine is back to probing, with no chosen job waiting.
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);
    EXPECT_FALSE(e.HasJobsLeft());
}

INSTANTIATE_TEST_SUITE_P(Points, StopAfterBlock, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<STOP_CASE>& row) { return std::string(row.param.name); });

// The start is accepted but not begun, since no ready answer has come since, so the stop ends it
// at once with a note naming JOB_NONE.
TEST(StopRequest, AStartNotYetBegunIsTakenBackAtOnce)
{
    CTestEngine e;
    e.FileManager().m_bHostFileReady = TRUE;
    e.OpenLink(CString("/dev/fake0"));
    e.Reply({REPLY_READY});
    // Asks for the host job alone.
    ASSERT_EQ(e.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_ACCEPTED);
    EXPECT_TRUE(e.Engine().RequestStopAfterBlock());
    ASSERT_EQ(e.CountEnds(JOB_END_STOPPED), 1);
    EXPECT_EQ(e.LastNote(ENGINE_JOB_ENDED).nJob, JOB_NONE);
    e.Reply({REPLY_READY});
    EXPECT_EQ(e.Link().RequestCount(), 0u) << "the ready answer begins nothing";
    EXPECT_EQ(e.CountEvents(ENGINE_JOB_STARTED), 0);
}

// With no job chosen the stop request returns FALSE and no job end is reported.
TEST(StopRequest, WithNoJobThereIsNothingToWaitFor)
{
    CTestEngine e;
    e.OpenLink(CString("/dev/fake0"));
    e.Reply({REPLY_READY});
    EXPECT_FALSE(e.Engine().RequestStopAfterBlock());
    EXPECT_EQ(e.CountEnds(JOB_END_NONE), 0);
}

// The engine as the supervisor runs it, answered by a device that holds
// back the answer the test gives itself.
class StopWithSupervisor : public ::testing::Test {
protected:
    // The responder answers every request except the one frame with heldOpcode at dwHeldAddress,
    // for which it returns nothing, so that frame stays out until the test answers it with Reply.
    void StartBoth(BYTE heldOpcode, DWORD dwHeldAddress)
    {
        BlankImage(g_dwHostImage);
        e.FileManager().m_bRemoteFileReady = TRUE;
        e.FileManager().m_bHostFileReady = TRUE;
        e.FileManager().m_nRemoteWords = 500;  // one frame
        e.Link().SetResponder([=](const BYTES& request) -> BYTES {
            switch (request[0]) {
            case CMD_PROBE: return {REPLY_READY};
            case CMD_IDENTIFY: return IDENTIFY_OK;
            case CMD_READ: return LongFrameReadReply();
            default:
                if (request[0] == heldOpcode && FrameAddress(request) == dwHeldAddress) return {};
                return {REPLY_ACK};
            }
        });
        e.Engine().StartSupervisor();
        ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
        // The host job is always chosen; the remote job is chosen as well only when the held frame
        // is a remote write.
        ASSERT_EQ(e.Engine().RequestUpgrade(heldOpcode == CMD_WRITE_REMOTE, TRUE, FALSE), START_ACCEPTED);
        // Waits until the held frame is the last request sent, so the stop is asked for while that
        // frame is on the line.
        ASSERT_TRUE(e.Run([&] {
            const BYTES last = e.Link().LastRequest();
            return last.size() > 4 && last[0] == heldOpcode && FrameAddress(last) == dwHeldAddress;
        }));
    }
    // Counts requests whose first byte is opcode, skipping empty ones.
    size_t Sent(BYTE opcode) const
    {
        size_t n = 0;
        for (const BYTES& request : e.Link().Requests()) n += !request.empty() && request[0] == opcode;
        return n;
    }
    CTestEngine e;
};

// The remote job's last frame is held; once it is answered the remote job succeeds, but the stop
// keeps the host job from starting, so no host block and no finish go out.
TEST_F(StopWithSupervisor, AJobLeftAfterTheOneThatSucceededIsNotBegun)
{
    StartBoth(CMD_WRITE_REMOTE, 0);
    ASSERT_TRUE(e.Engine().RequestStopAfterBlock());
    e.Reply({REPLY_ACK});
    ASSERT_TRUE(e.Run([&] { return e.CountEnds(JOB_END_STOPPED) == 1; }));
    EXPECT_EQ(e.LastNote(ENGINE_JOB_ENDED).nJob, JOB_NONE);
    EXPECT_EQ(e.CountEnds(JOB_END_SUCCEEDED), 1);
    EXPECT_EQ(e.CountLines(TEXT_REMOTE_SUCCEEDED), 1);
    EXPECT_EQ(e.CountLines(TEXT_HOST_STARTED), 0);
    EXPECT_EQ(Sent(CMD_IDENTIFY), 1u);
    EXPECT_EQ(Sent(CMD_WRITE_HOST), 0u);
    EXPECT_EQ(Sent(CMD_FINISH[0]), 0u);
}

// The block at address 0 goes last: once it is in, the device is owed the
// finish whatever was asked.
TEST_F(StopWithSupervisor, TheLastJobThatSucceededIsStillFinished)
{
    StartBoth(CMD_WRITE_HOST, 0);
    ASSERT_TRUE(e.Engine().RequestStopAfterBlock());
    e.Reply({REPLY_ACK});
    // Waits for the finish, not for a stop: the host job succeeds and no job ends as stopped.
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_FINISH_SENT) == 1; }));
    EXPECT_EQ(e.CountEnds(JOB_END_STOPPED), 0);
    EXPECT_EQ(e.CountLines(TEXT_HOST_SUCCEEDED), 1);
}

} // namespace
