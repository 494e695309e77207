// The remote job, driven step by step through a recording link.
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <gtest/gtest.h>

namespace {

// At 512 words a frame this count gives 22 whole frames, and the job sends one more at word 22 *
// 512 = 11264. That last frame runs to slot 11775, past the count.
constexpr int SMALLEST_FILE_WORDS = 11608;  // one record, five blocks

class RemoteJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every slot gets all ones in its high half and slot * 31 in its low half, so neighbouring
        // words differ. Frames carry only the low 16 bits; for example, slot 513 gives 513 * 31 =
        // 15903 = 0x3E1F.
        for (DWORD i = 0; i < 0x100000; ++i) g_dwRemoteImage[i] = 0xFFFF0000u | (i * 31u & 0xFFFFu);
        e.FileManager().m_nRemoteWords = SMALLEST_FILE_WORDS;
        // The first flag asks for the remote job and the second for the host job, so only the
        // remote job is pending here.
        e.BeginJobs(true, false);
    }

    // The identification answer and then the read answer take the job into writing. The read
    // answer also picks the frame form: long with a checksum or short without.
    void StartWriting(const BYTES& readReply = LongFrameReadReply())
    {
        e.Reply(IDENTIFY_OK);
        e.Reply(readReply);
        // A failed assertion here returns only from this helper, so the calling test goes on.
        ASSERT_EQ(e.Engine().State(), STATE_WRITE);
    }

    // Keeps only the write frames and drops the identification and read requests that the link
    // also recorded.
    std::vector<BYTES> Frames() const { return FramesWithOpcode(e.Link().Requests(), CMD_WRITE_REMOTE); }

    CTestEngine e;
};

TEST_F(RemoteJob, ReadRequestThenFirstFrameAtWordZero)
{
    e.Reply(IDENTIFY_OK);
    EXPECT_EQ(e.Link().LastRequest(), (BYTES{CMD_READ, 0x00, 0x00, 0x00}));
    EXPECT_EQ(e.Link().ExpectedReplyLen(), READ_REPLY_LEN);
    e.Reply(LongFrameReadReply());
    const BYTES frame = e.Link().LastRequest();
    // The 1030 bytes are the opcode, a three-byte address, 512 words of two bytes each, and a
    // two-byte checksum. The checksum is the sum of the first 1028 bytes, sent low byte first.
    ASSERT_EQ(frame.size(), 1030u);
    EXPECT_EQ(BYTES(frame.begin(), frame.begin() + 4), (BYTES{0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(frame[1028] | frame[1029] << 8, ByteSum(frame, 1028));
    // After each frame the engine waits for a single answer byte.
    EXPECT_EQ(e.Link().ExpectedReplyLen(), 1);
}

TEST_F(RemoteJob, SecondFrameAddressesWord512AndWordsGoLowByteFirst)
{
    // Slot 513 is the second word of the second frame, so its low half lands at bytes 6 and 7 and
    // the high half 0xABCD is not sent.
    g_dwRemoteImage[513] = 0xABCD1234u;
    StartWriting();
    e.Reply({REPLY_ACK});
    const BYTES frame = e.Link().LastRequest();
    // The address counts bytes, low byte first: word 512 is byte 1024, which is 0x000400.
    EXPECT_EQ(BYTES(frame.begin(), frame.begin() + 4), (BYTES{0x07, 0x00, 0x04, 0x00}));
    EXPECT_EQ(frame[6], 0x34);
    EXPECT_EQ(frame[7], 0x12);
}

TEST_F(RemoteJob, ShortFramesLeaveTheChecksumOff)
{
    StartWriting(ShortFrameReadReply());
    // 1028 is a long frame's 1030 less its two checksum bytes, and the frame sent after an
    // acceptance keeps the short form.
    EXPECT_EQ(e.Link().LastRequest().size(), 1028u);
    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Link().LastRequest().size(), 1028u);
}

TEST_F(RemoteJob, WholeImageThenSuccessAtTheLastFramesAnswer)
{
    StartWriting();
    // The first frame is already out. Each of these 22 answers accepts one frame and brings the
    // next, so after the loop 23 frames are out and the last one is unanswered.
    for (int answer = 1; answer <= 22; ++answer) {
        ASSERT_EQ(e.Engine().State(), STATE_WRITE) << answer;
        e.Reply({REPLY_ACK});
    }
    const std::vector<BYTES> frames = Frames();
    ASSERT_EQ(frames.size(), 23u);
    EXPECT_EQ(FrameAddress(frames.back()), 2u * 11264);
    // The last frame carries the slots 11264 ... 11775 as they stand.
    for (DWORD k = 0; k < 512; ++k) {
        const DWORD slot = 11264 + k;
        EXPECT_EQ(frames.back()[4 + 2 * k] | frames.back()[5 + 2 * k] << 8, static_cast<int>(slot * 31u & 0xFFFFu));
    }
    // The bar stands at 97 while the last frame awaits its answer; only the device's acceptance of
    // it brings 100 and the success line.
    EXPECT_EQ(e.m_progress.back(), 97);
    // Sent is not written: the job waits for the device to accept it.
    EXPECT_EQ(e.Engine().State(), STATE_WRITE);
    EXPECT_TRUE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_EQ(e.CountLines(TEXT_REMOTE_SUCCEEDED), 0);

    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.m_progress.back(), 100);
    EXPECT_EQ(e.m_history.back(), TEXT_REMOTE_SUCCEEDED);
    EXPECT_EQ(e.Engine().State(), STATE_JOB_DONE);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_EQ(e.CountEvents(ENGINE_BLOCK_SENT), 23);
    EXPECT_EQ(Frames().size(), 23u);
}

TEST_F(RemoteJob, RefusedLastFrameIsAFailureNotASuccess)
{
    StartWriting();
    for (int answer = 1; answer <= 22; ++answer) e.Reply({REPLY_ACK});
    // With the fixture's timing a refusal ends the remote job at once: no frame goes out again, so
    // the count stays at 23 and the last line is the retry text.
    e.Reply({REPLY_NAK});
    EXPECT_EQ(e.CountLines(TEXT_REMOTE_SUCCEEDED), 0);
    EXPECT_EQ(e.m_history.back(), TEXT_READ_FAILED_RETRY);
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_EQ(Frames().size(), 23u);
}

TEST_F(RemoteJob, CountAMultipleOf512EndsWithAFrameOfSlotsPastTheImage)
{
    // 11776 words are exactly 23 frames, yet the job still sends a 24th frame at word 11776, lying
    // wholly past the count.
    e.FileManager().m_nRemoteWords = 23 * 512;
    StartWriting();
    while (e.Engine().State() == STATE_WRITE) e.Reply({REPLY_ACK});
    const std::vector<BYTES> frames = Frames();
    ASSERT_EQ(frames.size(), 24u);
    EXPECT_EQ(FrameAddress(frames.back()), 2u * 23 * 512);
}

TEST_F(RemoteJob, FrameNeverTakesSlotsFrom80000On)
{
    // With the largest count the last frame lies wholly past 0x7FFFF.
    e.FileManager().m_nRemoteWords = 0x80000;
    // These slots hold something other than all ones, so the all-0xFF check below shows that they
    // were never read.
    for (DWORD i = 0x80000; i < 0x80200; ++i) g_dwRemoteImage[i] = 0x00001111u;
    StartWriting();
    while (e.Engine().State() == STATE_WRITE) e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Engine().State(), STATE_JOB_DONE);
    const std::vector<BYTES> frames = Frames();
    // 0x80000 / 512 gives 1024 whole frames, plus the one past the count.
    ASSERT_EQ(frames.size(), 1025u);
    const BYTES& last = frames.back();
    EXPECT_EQ(FrameAddress(last), 2u * 0x80000);
    for (size_t i = 4; i < 1028; ++i) ASSERT_EQ(last[i], 0xFF) << i;
    // A frame made only of 0xFF bytes still carries its checksum.
    EXPECT_EQ(last[1028] | last[1029] << 8, ByteSum(last, 1028));
}

// One failure row: name becomes the test's name, reachAndFail drives the fixture's engine to the
// failure, and text is the history line expected last.
struct REMOTE_FAILURE {
    const char* name;
    std::function<void(CTestEngine&)> reachAndFail;
    const char* text;
};

class RemoteFailure : public RemoteJob, public ::testing::WithParamInterface<REMOTE_FAILURE> {};

// After each failure the engine is back to probing with no job chosen, and the reader is left
// running and never stopped. A further acceptance byte then brings no new request.
TEST_P(RemoteFailure, EndsTheJobKeepsTheLinkAndSendsNothingMore)
{
    const auto& c = GetParam();
    c.reachAndFail(e);
    EXPECT_EQ(e.m_history.back(), c.text);
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_HOST));
    EXPECT_TRUE(e.Link().IsReaderRunning());
    EXPECT_EQ(e.Link().Stops(), 0);
    const size_t nRequests = e.Link().RequestCount();
    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
}

// Builds a step that answers the identification, then answers the read with read, then runs then
// if given. Both are captured by copy, so the step outlives this call.
std::function<void(CTestEngine&)> AfterRead(const BYTES& read, std::function<void(CTestEngine&)> then = nullptr)
{
    return [read, then](CTestEngine& e) {
        e.Reply(IDENTIFY_OK);
        e.Reply(read);
        if (then) then(e);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoteFailure,
    ::testing::Values(
        REMOTE_FAILURE{"IdentifyTooLong", [](CTestEngine& e) { e.Reply(BYTES(9, 0x07)); }, TEXT_READ_FAILED_RETRY},
        REMOTE_FAILURE{"IdentifyWrongId", [](CTestEngine& e) { e.Reply({0x04, 0x07, 0x00, 0, 0, 0, 0, 0}); },
                       TEXT_UPGRADE_FAILED},
        REMOTE_FAILURE{"ReadReplyWrongLength", AfterRead(ReadReply(0x00, 0x30, 0x00, 1537)), TEXT_READ_FAILED_RETRY},
        REMOTE_FAILURE{"ReadCheckFails", AfterRead(ReadReply(0x00, 0x2F, 0xFF)), TEXT_READ_FAILED_RETRY},
        REMOTE_FAILURE{"CountBelow500",
                       [](CTestEngine& e) {
                           // Set before the read answer because the count is checked when writing
                           // would begin; 499 is one below the lowest count accepted.
                           e.FileManager().m_nRemoteWords = 499;
                           AfterRead(LongFrameReadReply())(e);
                       },
                       TEXT_REMOTE_FILE_ERROR},
        REMOTE_FAILURE{"CountAbove80000",
                       [](CTestEngine& e) {
                           e.FileManager().m_nRemoteWords = 0x80001;
                           AfterRead(LongFrameReadReply())(e);
                       },
                       TEXT_REMOTE_FILE_ERROR},
        REMOTE_FAILURE{"CountChangedMidJob", AfterRead(LongFrameReadReply(), [](CTestEngine& e) {
                           // The count is checked again at a block answer: dropping it to zero
                           // after the first frame ends the job at the next acceptance.
                           e.FileManager().m_nRemoteWords = 0;
                           e.Reply({REPLY_ACK});
                       }),
                       TEXT_REMOTE_FILE_ERROR},
        REMOTE_FAILURE{"Refused", AfterRead(LongFrameReadReply(), [](CTestEngine& e) { e.Reply({REPLY_NAK}); }),
                       TEXT_READ_FAILED_RETRY},
        REMOTE_FAILURE{"OtherAnswerByte", AfterRead(LongFrameReadReply(), [](CTestEngine& e) { e.Reply({0x05}); }),
                       TEXT_READ_FAILED_RETRY},
        REMOTE_FAILURE{"TwoByteAnswer",
                       AfterRead(LongFrameReadReply(), [](CTestEngine& e) { e.Reply({REPLY_ACK, REPLY_ACK}); }),
                       TEXT_READ_FAILED_RETRY}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RemoteJob, WordCountLimitsAreInclusive)
{
    // Each count needs a fresh engine because the fixture's engine has already begun its job in
    // SetUp. Both ends, 500 and 0x80000, reach writing.
    for (int nWords : {500, 0x80000}) {
        CTestEngine engine;
        engine.FileManager().m_nRemoteWords = nWords;
        engine.BeginJobs(true, false);
        engine.Reply(IDENTIFY_OK);
        engine.Reply(LongFrameReadReply());
        EXPECT_EQ(engine.Engine().State(), STATE_WRITE) << nWords;
    }
}

TEST_F(RemoteJob, ReaderStoppedAtABlockAnswerSendsNothingAndSaysNothing)
{
    StartWriting();
    // With the reader marked stopped the answer is ignored: no next frame, no history line and no
    // change of state.
    e.Link().SetReaderRunning(FALSE);
    const size_t nLines = e.m_history.size();
    const size_t nRequests = e.Link().RequestCount();
    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Engine().State(), STATE_WRITE);
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
    EXPECT_EQ(e.m_history.size(), nLines);
}

TEST(RemoteJobFirst, RunsFirstWhenBothJobsArePending)
{
    CTestEngine e;
    e.FileManager().m_nRemoteWords = SMALLEST_FILE_WORDS;
    e.BeginJobs(true, true);
    e.Reply(IDENTIFY_OK);
    e.Reply(LongFrameReadReply());
    ASSERT_EQ(e.Engine().State(), STATE_WRITE);
    // The first frame is a remote write, so the remote job runs first even though both are
    // pending. Once it ends, the host job is still chosen.
    EXPECT_EQ(e.Link().LastRequest()[0], CMD_WRITE_REMOTE);
    while (e.Engine().State() == STATE_WRITE) e.Reply({REPLY_ACK});
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_TRUE(e.Engine().IsJobChosen(JOB_HOST));
}

} // namespace
