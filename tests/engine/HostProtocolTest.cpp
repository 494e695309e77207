// The host job, driven step by step through a recording link.
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <gtest/gtest.h>

namespace {

class HostJob : public ::testing::Test {
protected:
    // Each test starts from a blank host image with only the host job chosen.
    void SetUp() override
    {
        BlankImage(g_dwHostImage);
        e.BeginJobs(false, true);
    }

    // Reaches the first block frame by answering the identification and then the read check.
    void StartWriting(const BYTES& readReply = LongFrameReadReply())
    {
        e.Reply(IDENTIFY_OK);
        e.Reply(readReply);
        ASSERT_EQ(e.Engine().State(), STATE_WRITE);
    }

    // Accepts every block until the job leaves STATE_WRITE; the block frames sent.
    std::vector<BYTES> AcceptAll()
    {
        // The guard of 200 stops a runaway loop and is above the 78 frames of the longer
        // short-frame run.
        for (int guard = 0; guard < 200 && e.Engine().State() == STATE_WRITE; ++guard) e.Reply({REPLY_ACK});
        return FramesWithOpcode(e.Link().Requests(), CMD_WRITE_HOST);
    }

    CTestEngine e;
};

TEST_F(HostJob, IdentifiesThenAsksForTheReadOfAddressZero)
{
    e.Reply(IDENTIFY_OK);
    EXPECT_EQ(e.Engine().State(), STATE_READ_CHECK);
    // The read check asks for address zero with a four-byte request and waits for a reply of
    // READ_REPLY_LEN bytes.
    EXPECT_EQ(e.Link().ExpectedReplyLen(), READ_REPLY_LEN);
    EXPECT_EQ(e.Link().LastRequest(), (BYTES{CMD_READ, 0x00, 0x00, 0x00}));
}

TEST_F(HostJob, FirstLongFrameAtThe3000BlockWithItsChecksum)
{
    StartWriting();
    const BYTES frame = e.Link().LastRequest();
    // The length is 4 header bytes, 512 words of 3 bytes (1536), then a 2-byte checksum: 1542.
    ASSERT_EQ(frame.size(), 1542u);
    EXPECT_EQ(BYTES(frame.begin(), frame.begin() + 4), (BYTES{0x03, 0x00, 0x30, 0x00}));
    // All 512 slots erased: the sum 0x5FA33 kept to 16 bits.
    EXPECT_EQ(frame[1540], 0x33);
    // The checksum goes low byte first. Traced: 1536 blank bytes of 0xFF sum to 0x5FA00, and the
    // header's 0x03 and 0x30 bring it to 0x5FA33.
    EXPECT_EQ(frame[1541], 0xFA);
    // Each block is answered with a single byte.
    EXPECT_EQ(e.Link().ExpectedReplyLen(), 1);
    EXPECT_FALSE(e.IsShortFrame());
}

TEST_F(HostJob, ShortFramesStartAt2000WithoutChecksum)
{
    StartWriting(ShortFrameReadReply());
    const BYTES frame = e.Link().LastRequest();
    // A short frame is the long one without its two checksum bytes: 1540.
    ASSERT_EQ(frame.size(), 1540u);
    EXPECT_EQ(FrameAddress(frame), 0x2000u);
    EXPECT_TRUE(e.IsShortFrame());
}

TEST_F(HostJob, FrameCarriesThreeLowBytesPerProgramWord)
{
    // Word k of the frame comes from image slot 0x3000 + 2k. The 0xAA top byte is set so the test
    // can show it is not sent.
    for (DWORD k = 0; k < 512; ++k) g_dwHostImage[0x3000 + 2 * k] = 0xAA000000u | (k * 0x010203u & 0xFFFFFFu);
    StartWriting();
    const BYTES frame = e.Link().LastRequest();
    // Every 97th word is sampled, and each carries its three low bytes low byte first.
    for (DWORD k = 0; k < 512; k += 97) {
        const DWORD word = k * 0x010203u & 0xFFFFFFu;
        EXPECT_EQ(frame[4 + 3 * k], static_cast<BYTE>(word));
        EXPECT_EQ(frame[5 + 3 * k], static_cast<BYTE>(word >> 8));
        EXPECT_EQ(frame[6 + 3 * k], static_cast<BYTE>(word >> 16));
    }
    EXPECT_EQ(frame[1540] | frame[1541] << 8, ByteSum(frame, 1540));
}

// Two whole images that differ only in the top byte of every slot must produce identical request
// streams.
TEST(HostJobImage, TopByteOfASlotNeverReachesTheDevice)
{
    std::vector<BYTES> runs[2];
    for (int run = 0; run < 2; ++run) {
        for (DWORD a = 0; a < 87040; ++a) g_dwHostImage[a] = (run == 0 ? 0x00000000u : 0xFF000000u) | (a * 7u & 0xFFFFFFu);
        CTestEngine e;
        e.BeginJobs(false, true);
        e.Reply(IDENTIFY_OK);
        e.Reply(LongFrameReadReply());
        while (e.Engine().State() == STATE_WRITE) e.Reply({REPLY_ACK});
        runs[run] = e.Link().Requests();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

struct BLOCK_ORDER_CASE {
    const char* name;
    BYTES readReply;
    size_t nBlocks;
    DWORD firstAddress;
    int nProgressBeforeSuccess;
};

class HostBlockOrder : public HostJob, public ::testing::WithParamInterface<BLOCK_ORDER_CASE> {};

// Blocks step by 1024 from the first address up to 0x15000, and address zero goes last. Long form:
// (0x15000 − 0x3000) / 0x400 + 1 = 73 frames, plus zero, makes 74. Short form: (0x15000 − 0x2000)
// / 0x400 + 1 = 77, plus zero, makes 78.
TEST_P(HostBlockOrder, RunsFromTheStartUpTo15000ThenZero)
{
    const auto& c = GetParam();
    StartWriting(c.readReply);
    const std::vector<BYTES> frames = AcceptAll();
    ASSERT_EQ(frames.size(), c.nBlocks);
    EXPECT_EQ(FrameAddress(frames.front()), c.firstAddress);
    // The last two frames are checked on their own below.
    for (size_t i = 0; i + 2 < frames.size(); ++i) EXPECT_EQ(FrameAddress(frames[i]), c.firstAddress + 1024 * i);
    EXPECT_EQ(FrameAddress(frames[frames.size() - 2]), 0x15000u);
    EXPECT_EQ(FrameAddress(frames.back()), 0u);

    EXPECT_EQ(e.Engine().State(), STATE_JOB_DONE);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_HOST));
    EXPECT_EQ(e.m_history.back(), TEXT_HOST_SUCCEEDED);
    ASSERT_GE(e.m_progress.size(), 3u);
    EXPECT_EQ(e.m_progress.front(), 1);
    // Progress is accepted blocks × 1024 × 100 / 87040 in integer division: 74 blocks give 87 and
    // 78 give 91. The final 100 comes with the success.
    EXPECT_EQ(e.m_progress[e.m_progress.size() - 2], c.nProgressBeforeSuccess);
    EXPECT_EQ(e.m_progress.back(), 100);
    EXPECT_EQ(e.CountEvents(ENGINE_BLOCK_SENT), static_cast<int>(c.nBlocks));
    EXPECT_EQ(e.CountEnds(JOB_END_SUCCEEDED), 1);
}

INSTANTIATE_TEST_SUITE_P(FrameForms, HostBlockOrder,
                         ::testing::Values(BLOCK_ORDER_CASE{"long", LongFrameReadReply(), 74, 0x3000, 87},
                                           BLOCK_ORDER_CASE{"short", ShortFrameReadReply(), 78, 0x2000, 91},
                                           BLOCK_ORDER_CASE{"high", ReadReply(0x00, 0xFF, 0xFF), 74, 0x3000, 87}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HostJob, RefusedBlockGoesOutAgainByteForByteAndProgressDropsOneBlock)
{
    StartWriting();
    e.Reply({REPLY_ACK});  // block 0x3000 in, 0x3400 goes out
    const BYTES second = e.Link().LastRequest();
    ASSERT_EQ(FrameAddress(second), 0x3400u);
    e.Reply({REPLY_NAK});
    // A refused block goes out again exactly as it was, and each refusal counts one resend.
    EXPECT_EQ(e.Link().LastRequest(), second);
    EXPECT_EQ(e.CountEvents(ENGINE_BLOCK_RESENT), 1);
    e.Reply({REPLY_NAK});
    EXPECT_EQ(e.Link().LastRequest(), second);
    e.Reply({REPLY_ACK});
    EXPECT_EQ(FrameAddress(e.Link().LastRequest()), 0x3800u);
    // One block in: 1; refused twice: still one block; accepted: two blocks.
    EXPECT_EQ(e.m_progress, (std::vector<int>{1024 * 100 / 87040, 1024 * 100 / 87040, 1024 * 100 / 87040,
                                              2048 * 100 / 87040}));
}

// The address-zero block may be refused too. The job stays in STATE_WRITE and resends it until it
// is accepted.
TEST_F(HostJob, RefusedLastBlockIsResentAndEndsOnlyWhenAccepted)
{
    StartWriting();
    while (FrameAddress(e.Link().LastRequest()) != 0) e.Reply({REPLY_ACK});
    const BYTES last = e.Link().LastRequest();
    e.Reply({REPLY_NAK});
    EXPECT_EQ(e.Link().LastRequest(), last);
    EXPECT_EQ(e.Engine().State(), STATE_WRITE);
    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Engine().State(), STATE_JOB_DONE);
}

// The line may go as the device restarts after its last answer: the answer
// came first, so an accepted last block is a success, and only a block
// still to send needs the reader.
struct LAST_ANSWER_CASE {
    const char* name;
    BYTE answer;
    BYTE nextState;
    const char* text;
};

class HostLastAnswer : public HostJob, public ::testing::WithParamInterface<LAST_ANSWER_CASE> {};

// The reader is stopped before the last block's answer. The answer still decides the end, and no
// further request may be sent either way.
TEST_P(HostLastAnswer, EndsOnItsAnswerWithTheReaderStoppedSinceAndSendsNothing)
{
    StartWriting();
    while (FrameAddress(e.Link().LastRequest()) != 0) e.Reply({REPLY_ACK});
    const size_t nRequests = e.Link().RequestCount();
    e.Link().SetReaderRunning(FALSE);
    e.Reply({GetParam().answer});
    EXPECT_EQ(e.Engine().State(), GetParam().nextState);
    EXPECT_EQ(e.m_history.back(), GetParam().text);
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostLastAnswer,
                         ::testing::Values(LAST_ANSWER_CASE{"Accepted", REPLY_ACK, STATE_JOB_DONE, TEXT_HOST_SUCCEEDED},
                                           LAST_ANSWER_CASE{"Refused", REPLY_NAK, STATE_PROBE, TEXT_READ_FAILED}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// None of these replies, the empty one included, is taken as an answer: nothing is resent, the
// state stays and no progress is reported.
TEST_F(HostJob, NoiseAnswersChangeNothing)
{
    StartWriting();
    const size_t nRequests = e.Link().RequestCount();
    for (const BYTES& noise : {BYTES{0x05}, BYTES{0x02}, BYTES{0x01, 0x01}, BYTES{}}) {
        e.Reply(noise);
        EXPECT_EQ(e.Link().RequestCount(), nRequests);
        EXPECT_EQ(e.Engine().State(), STATE_WRITE);
        EXPECT_TRUE(e.m_progress.empty());
    }
}

// Every failure row of the host job: the line, the next state, what was sent.
struct FAILURE_CASE {
    const char* name;
    std::function<void(CTestEngine&)> reachAndFail;
    const char* text;
    BYTE nextState;
};

class HostFailure : public HostJob, public ::testing::WithParamInterface<FAILURE_CASE> {};

// Every failure row clears both job choices and ends the job once with JOB_END_NONE.
TEST_P(HostFailure, LogsItsLineAndLeavesTheJob)
{
    const auto& c = GetParam();
    c.reachAndFail(e);
    EXPECT_EQ(e.m_history.back(), c.text);
    EXPECT_EQ(e.Engine().State(), c.nextState);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_HOST));
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_EQ(e.CountEnds(JOB_END_NONE), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostFailure,
    ::testing::Values(
        FAILURE_CASE{"IdentifyTooShort", [](CTestEngine& e) { e.Reply({0x07, 0x04, 0, 0, 0, 0, 0}); }, TEXT_READ_FAILED,
                     STATE_PROBE},
        FAILURE_CASE{"IdentifyWrongId", [](CTestEngine& e) { e.Reply({0x04, 0x07, 0x00, 0, 0, 0, 0, 0}); },
                     TEXT_UPGRADE_FAILED, STATE_PROBE},
        FAILURE_CASE{"ReadCheckBelow3000",
                     [](CTestEngine& e) {
                         e.Reply(IDENTIFY_OK);
                         // A read reply just below the accepted start is refused with the plain
                         // read-failed line.
                         e.Reply(ReadReply(0x00, 0x2F, 0xFF));
                     },
                     TEXT_READ_FAILED, STATE_PROBE},
        FAILURE_CASE{"ReadReplyWrongLength",
                     [](CTestEngine& e) {
                         // Only a read reply of the wrong length sends the engine back to port
                         // finding, with the retry line.
                         e.Reply(IDENTIFY_OK);
                         e.Reply(ReadReply(0x00, 0x30, 0x00, 1535));
                     },
                     TEXT_READ_FAILED_RETRY, STATE_FIND_PORT},
        FAILURE_CASE{"ReaderStoppedAtBlockAnswer",
                     [](CTestEngine& e) {
                         e.Reply(IDENTIFY_OK);
                         e.Reply(LongFrameReadReply());
                         // The reader stops after the first block has gone out, so the block's
                         // answer finds it stopped.
                         e.Link().SetReaderRunning(FALSE);
                         e.Reply({REPLY_ACK});
                     },
                     TEXT_READ_FAILED, STATE_PROBE}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HostJob, IdentificationFoundAtByteOneToo)
{
    // The 0x07 0x04 identification is also recognised when it begins at byte one, after a stray
    // first byte.
    e.Reply({0x61, 0x07, 0x04, 0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_EQ(e.Engine().State(), STATE_READ_CHECK);
}

TEST_F(HostJob, WrongLengthReadStopsTheReaderAndSendsNothing)
{
    e.Reply(IDENTIFY_OK);
    const size_t nRequests = e.Link().RequestCount();
    e.Reply(ReadReply(0x00, 0x30, 0x00, 100));
    EXPECT_FALSE(e.Link().IsReaderRunning());
    // The link must have been stopped at least once, and no request follows the bad reply.
    EXPECT_GE(e.Link().Stops(), 1);
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
}

// The frame form is still taken from the read reply, but with the reader stopped no block is sent
// and the state stays at the read check.
TEST_F(HostJob, ReaderStoppedBeforeTheFirstBlockKeepsTheReadCheckState)
{
    e.Reply(IDENTIFY_OK);
    e.Link().SetReaderRunning(FALSE);
    const size_t nRequests = e.Link().RequestCount();
    e.Reply(ShortFrameReadReply());
    EXPECT_EQ(e.Engine().State(), STATE_READ_CHECK);
    EXPECT_TRUE(e.IsShortFrame());
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
}

} // namespace
