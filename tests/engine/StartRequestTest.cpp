// The start command's checks in their order, the job flags each leaves,
// and the request it makes, from the states a run can be in.
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <gtest/gtest.h>

namespace {

// Where the run stands when start is pressed; Arrange brings a fresh engine to each of these
// places.
enum WHERE { IDLE_CONNECTED, IDLE_UNCONNECTED, SEARCHING_CONNECTED, WRITING_HOST, AFTER_LAST_JOB };

// One press of start: the three items asked for, whether each file is loaded, where the run
// stands, the answer expected from RequestUpgrade, and the two job flags expected afterwards.
struct START_CASE {
    const char* name;
    bool bRemote, bHost, bVerify;
    bool bRemoteReady, bHostReady;
    WHERE where;
    START_REFUSAL expected;
    BOOL bRemoteAfter, bHostAfter;
};

// The flags after each row show how far the checks got before a refusal. In RemoteFileMissing the
// remote flag is set but the host flag, never reached, is not; in HostFileMissing both are set.
const START_CASE kCases[] = {
    // The remote file is checked first, even when the host part would pass.
    {"RemoteFileMissing", true, true, true, false, true, IDLE_CONNECTED, START_REFUSED_REMOTE_FILE, TRUE, FALSE},
    // A flag a step has set stays set when a later step refuses.
    {"HostFileMissing", true, true, true, true, false, IDLE_CONNECTED, START_REFUSED_HOST_FILE, TRUE, TRUE},
    {"NothingChosen", false, false, false, true, true, IDLE_CONNECTED, START_REFUSED_CHOOSE_ITEMS, FALSE, FALSE},
    {"NotConnected", true, false, true, true, false, IDLE_UNCONNECTED, START_REFUSED_NOT_CONNECTED, TRUE, FALSE},
    {"ConnectedButSearching", true, false, true, true, false, SEARCHING_CONNECTED, START_REFUSED_BUSY, TRUE, FALSE},
    // A running job keeps its own flags.
    {"BusyWithAJob", true, true, true, true, true, WRITING_HOST, START_REFUSED_BUSY, FALSE, TRUE},
    {"BusyAfterTheLastJob", true, false, true, true, false, AFTER_LAST_JOB, START_REFUSED_BUSY, FALSE, FALSE},
    {"RemoteAccepted", true, false, true, true, false, IDLE_CONNECTED, START_ACCEPTED, TRUE, FALSE},
    {"BothAccepted", true, true, true, true, true, IDLE_CONNECTED, START_ACCEPTED, TRUE, TRUE},
    // "校验" alone counts as a chosen item: the request goes out with no job.
    {"VerifyAloneAccepted", false, false, true, false, false, IDLE_CONNECTED, START_ACCEPTED, FALSE, FALSE},
};

class StartRequest : public ::testing::TestWithParam<START_CASE> {
protected:
    // WRITING_HOST starts a host job and takes it into writing. The other places open a fake port:
    // the ready answer to the probe connects the engine, closing the line afterwards sends it
    // searching, and a granted RequestFinish gives AFTER_LAST_JOB.
    void Arrange(const START_CASE& c)
    {
        BlankImage(g_dwHostImage);
        if (c.where == WRITING_HOST) {
            e.BeginJobs(false, true);
            e.Reply(IDENTIFY_OK);
            e.Reply(LongFrameReadReply());
            ASSERT_EQ(e.Engine().State(), STATE_WRITE);
        } else {
            e.OpenLink(CString("/dev/fake0"));
            if (c.where != IDLE_UNCONNECTED) e.Reply({REPLY_READY});
            if (c.where == SEARCHING_CONNECTED) e.OnSerialClosed();  // the line failed: searching again
            if (c.where == AFTER_LAST_JOB) {
                ASSERT_TRUE(e.Engine().RequestFinish());
            }
        }
        // The file flags are set after the arranging, so RequestUpgrade sees the row's values
        // whatever the arranging did.
        e.FileManager().m_bRemoteFileReady = c.bRemoteReady ? TRUE : FALSE;
        e.FileManager().m_bHostFileReady = c.bHostReady ? TRUE : FALSE;
        // Drops the progress reported while arranging, so only what the start itself reports is
        // compared below.
        e.m_progress.clear();
    }
    CTestEngine e;
};

TEST_P(StartRequest, ChecksInOrder)
{
    const START_CASE& c = GetParam();
    Arrange(c);
    // The state is taken before the press so the test can show that no answer, accepted or
    // refused, moves it.
    const BYTE nState = e.Engine().State();
    EXPECT_EQ(e.Engine().RequestUpgrade(c.bRemote, c.bHost, c.bVerify), c.expected);
    EXPECT_EQ(e.Engine().IsJobChosen(JOB_REMOTE), c.bRemoteAfter);
    EXPECT_EQ(e.Engine().IsJobChosen(JOB_HOST), c.bHostAfter);
    EXPECT_EQ(e.Engine().State(), nState) << "the command never moves the state";
    const bool bAccepted = c.expected == START_ACCEPTED;
    // An accepted start reports 0 exactly once, so BothAccepted gives {0}; every refusal reports
    // nothing.
    EXPECT_EQ(e.m_progress, bAccepted ? std::vector<int>{0} : std::vector<int>{}) << "a refusal leaves the bar alone";
    // An accepted start holds the images until its job has run.
    EXPECT_EQ(e.Engine().IsImageInUse(), bAccepted && (c.bRemoteAfter || c.bHostAfter) ? TRUE : e.Engine().IsJobRunning());
}

INSTANTIATE_TEST_SUITE_P(Presses, StartRequest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<START_CASE>& row) { return std::string(row.param.name); });

// The busy check comes before the path is opened. Once jobs have begun, both missing files give
// FILE_LOAD_BUSY, while the same missing host file gives FILE_LOAD_FAILED on an idle engine.
TEST(StartRequestFiles, ALoadIsRefusedWhileTheImagesAreInUse)
{
    CTestEngine e;
    e.BeginJobs(false, true);
    EXPECT_EQ(e.Engine().LoadHostFile(CString("/nonexistent/host.JV")), FILE_LOAD_BUSY);
    EXPECT_EQ(e.Engine().LoadRemoteFile(CString("/nonexistent/remote.dat")), FILE_LOAD_BUSY);
    CTestEngine idle;
    EXPECT_EQ(idle.Engine().LoadHostFile(CString("/nonexistent/host.JV")), FILE_LOAD_FAILED);
}

} // namespace

namespace {

// Copies the whole timing, changes only the time-out and the resend limit, and sets it back, so
// every other timing keeps its value.
void SetLimits(CTestEngine& e, int nJobTimeoutMs, int nMaxResends)
{
    ENGINE_TIMING timing = e.Engine().Timing();
    timing.nJobTimeoutMs = nJobTimeoutMs;
    timing.nMaxResends = nMaxResends;
    e.Engine().SetTiming(timing);
}

// The block frames the host job has sent since it began writing.
size_t HostFrames(const CTestEngine& e)
{
    return FramesWithOpcode(e.Link().Requests(), CMD_WRITE_HOST).size();
}

// Each of the first nMax refusals brings a resend and keeps the job writing, and one more refusal
// ends it. For nMax = 3, three refusals give three resends, the fourth ends the job, and four
// frames go out in all.
TEST(JobLimits, ARefusedBlockGoesOutAgainOnlyAsOftenAsAllowed)
{
    for (int nMax : {1, 3}) {
        CTestEngine e;
        SetLimits(e, 0, nMax);
        BlankImage(g_dwHostImage);
        e.BeginJobs(false, true);
        e.Reply(IDENTIFY_OK);
        e.Reply(LongFrameReadReply());
        for (int k = 0; k < nMax; ++k) e.Reply({REPLY_NAK});
        EXPECT_EQ(e.Engine().State(), STATE_WRITE) << nMax;
        e.Reply({REPLY_NAK});
        EXPECT_EQ(e.Engine().State(), STATE_PROBE) << nMax;
        EXPECT_EQ(HostFrames(e), static_cast<size_t>(nMax) + 1) << "the block and its resends";
        EXPECT_EQ(e.CountEnds(JOB_END_BLOCK_REFUSED_TOO_OFTEN), 1);
        EXPECT_FALSE(e.HasJobsLeft());
    }
}

TEST(JobLimits, AnAcceptedBlockStartsTheCountAfresh)
{
    CTestEngine e;
    SetLimits(e, 0, 2);
    BlankImage(g_dwHostImage);
    e.BeginJobs(false, true);
    e.Reply(IDENTIFY_OK);
    e.Reply(LongFrameReadReply());
    // Each block is refused twice, which is the limit, and then accepted. Five blocks pass, so the
    // refusal count must restart at each acceptance; ten refusals counted together would have
    // ended the job.
    for (int block = 0; block < 5; ++block) {
        e.Reply({REPLY_NAK});
        e.Reply({REPLY_NAK});
        e.Reply({REPLY_ACK});
    }
    EXPECT_EQ(e.Engine().State(), STATE_WRITE);
    EXPECT_EQ(e.CountEnds(JOB_END_NONE), 0);
}

TEST(JobLimits, WithoutALimitARefusedBlockGoesOutForEver)
{
    CTestEngine e;
    BlankImage(g_dwHostImage);
    e.BeginJobs(false, true);
    e.Reply(IDENTIFY_OK);
    e.Reply(LongFrameReadReply());
    // Under the default timing 200 refusals bring 200 resends of the same block, giving 201 frames
    // with the job still writing.
    for (int k = 0; k < 200; ++k) e.Reply({REPLY_NAK});
    EXPECT_EQ(e.Engine().State(), STATE_WRITE);
    EXPECT_EQ(HostFrames(e), 201u);
}

// A device that answers probes but never the identification.
TEST(JobLimits, AJobThatHearsNothingEndsAtTheTimeOut)
{
    CTestEngine e;
    // The time-out is 40 ms. The responder answers probes with ready and everything else with
    // nothing, so the identification is never answered.
    SetLimits(e, 40, 0);
    e.Link().SetResponder([](const BYTES& request) { return request[0] == CMD_PROBE ? BYTES{REPLY_READY} : BYTES{}; });
    e.FileManager().m_bHostFileReady = TRUE;
    e.Engine().StartSupervisor();
    // Waits until a ready answer has marked the device connected, so the start below is not
    // refused as unconnected.
    ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
    ASSERT_EQ(e.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_ACCEPTED);
    ASSERT_TRUE(e.Run([&] { return e.CountEnds(JOB_END_TIMED_OUT) == 1; }));
    // The job-ended note records where the job stood: the host job, still identifying and waiting
    // for IDENTIFY_REPLY_LEN bytes.
    const ENGINE_NOTE note = e.LastNote(ENGINE_JOB_ENDED);
    EXPECT_EQ(note.nJob, JOB_HOST);
    EXPECT_EQ(note.nState, STATE_IDENTIFY);
    EXPECT_EQ(note.nExpectedReplyLen, IDENTIFY_REPLY_LEN);
    EXPECT_EQ(e.LastNote(ENGINE_CHAIN_ENDED).end, JOB_END_TIMED_OUT) << "the chain ends with it";
    EXPECT_FALSE(e.HasJobsLeft());
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);
}

// After 20 blocks the device sends nothing but ready answers, as one stuck
// restarting does: bytes that move the job on nowhere restart no clock.
TEST(JobLimits, ADeviceThatBabblesWithoutAnsweringEndsAtTheTimeOut)
{
    CTestEngine e;
    SetLimits(e, 100, 0);
    BlankImage(g_dwHostImage);
    // The count is atomic because the responder may run on the sending thread while the predicates
    // below read the count on the test thread.
    std::atomic<int> nBlocks{0};
    e.Link().SetResponder([&](const BYTES& request) -> BYTES {
        switch (request[0]) {
        case CMD_PROBE: return {REPLY_READY};
        case CMD_IDENTIFY: return IDENTIFY_OK;
        case CMD_READ: return LongFrameReadReply();
        // Blocks 1 to 20 are accepted; the 21st and any later block get no answer.
        default: return ++nBlocks <= 20 ? BYTES{REPLY_ACK} : BYTES{};
        }
    });
    e.FileManager().m_bHostFileReady = TRUE;
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
    ASSERT_EQ(e.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_ACCEPTED);
    ASSERT_TRUE(e.Run([&] {
        // Once the device has gone quiet, a ready byte is fed in on every pass of the wait, 5000
        // ms at most. The job still ends at its 100 ms time-out.
        if (nBlocks > 20) e.Reply({REPLY_READY});  // a ready answer every pass, far within the time-out
        return e.CountEnds(JOB_END_TIMED_OUT) == 1;
    }, 5000));
    // 20 accepted blocks plus the one left unanswered, and the job ended while still writing.
    EXPECT_EQ(HostFrames(e), 21u);
    EXPECT_EQ(e.LastNote(ENGINE_JOB_ENDED).nState, STATE_WRITE);
}

TEST(JobLimits, WithoutATimeOutASilentJobWaits)
{
    CTestEngine e;
    e.Link().SetResponder([](const BYTES& request) { return request[0] == CMD_PROBE ? BYTES{REPLY_READY} : BYTES{}; });
    e.FileManager().m_bHostFileReady = TRUE;
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
    ASSERT_EQ(e.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_ACCEPTED);
    // For 300 ms the job never leaves identification or probing, so Run gives false and no job end
    // is recorded.
    EXPECT_FALSE(e.Run([&] { return e.Engine().State() != STATE_IDENTIFY && e.Engine().State() != STATE_PROBE; }, 300));
    EXPECT_EQ(e.CountEnds(JOB_END_NONE), 0);
}

// Several stations: the files are loaded once, and every engine that shares
// the loader starts from what it holds; an engine of its own holds nothing.
TEST(SharedFiles, EnginesSharingOneLoaderSeeItsFilesAndNoOtherDoes)
{
    // One loader with the host file marked loaded is handed to two engines; the third engine makes
    // its own loader.
    auto files = std::make_shared<CFileManage>();
    files->m_bHostFileReady = TRUE;
    CTestEngine first([] { return CString(); }, files);
    CTestEngine second([] { return CString(); }, files);
    CTestEngine own;
    EXPECT_EQ(&first.Engine().Files(), files.get());
    EXPECT_EQ(&second.Engine().Files(), files.get());
    EXPECT_NE(&own.Engine().Files(), files.get());
    // Past the file check, stopped only because no device answers yet.
    EXPECT_EQ(first.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_REFUSED_NOT_CONNECTED);
    EXPECT_EQ(second.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_REFUSED_NOT_CONNECTED);
    // The engine with its own loader has no host file loaded, so it stops at the file check.
    EXPECT_EQ(own.Engine().RequestUpgrade(FALSE, TRUE, FALSE), START_REFUSED_HOST_FILE);
}

} // namespace

namespace {

// The end of an accepted start's chain of jobs, said once by the engine
// after the note that ends it.
struct CHAIN_CASE {
    const char* name;
    bool bRemote;
    // When false, the identification is answered with its full length of zero bytes.
    bool bIdentifies;
    bool bLoseLink;            // the line fails after a few host blocks
    // The end the single chain note must carry.
    JOB_END end;
    // The job that chain note must name.
    int nLastJob;
};

// With bRemote the chain runs the remote job, then the host job. A refused identification ends the
// chain during the remote job and names it; without bRemote only the host job runs and the line is
// lost during it.
const CHAIN_CASE kChainCases[] = {
    {"BothJobsSucceed", true, true, false, JOB_END_SUCCEEDED, JOB_HOST},
    {"TheDeviceRefusesTheIdentification", true, false, false, JOB_END_IDENTIFY_REFUSED, JOB_REMOTE},
    {"TheLineFailsMidJob", false, true, true, JOB_END_LINK_LOST, JOB_HOST},
};

class ChainEnd : public ::testing::TestWithParam<CHAIN_CASE> {};

TEST_P(ChainEnd, ComesOnceAfterTheLastJobsEnd)
{
    const CHAIN_CASE& c = GetParam();
    CTestEngine e;
    BlankImage(g_dwHostImage);
    e.FileManager().m_nRemoteWords = 11608;   // one record, five blocks
    std::atomic<int> nHostBlocks{0};
    e.Link().SetResponder([&](const BYTES& request) -> BYTES {
        switch (request[0]) {
        case CMD_PROBE: return {REPLY_READY};
        // Without bIdentifies the reply still has the identification's length but holds only zero
        // bytes.
        case CMD_IDENTIFY: return c.bIdentifies ? IDENTIFY_OK : BYTES(IDENTIFY_REPLY_LEN, 0x00);
        case CMD_READ: return LongFrameReadReply();
        // With bLoseLink the first four host blocks are accepted and the fifth gets no answer,
        // leaving the job waiting; otherwise every block is accepted.
        case CMD_WRITE_HOST: return ++nHostBlocks < 5 || !c.bLoseLink ? BYTES{REPLY_ACK} : BYTES{};
        case CMD_WRITE_REMOTE: return {REPLY_ACK};
        default: return {};
        }
    });
    e.FileManager().m_bRemoteFileReady = TRUE;
    e.FileManager().m_bHostFileReady = TRUE;
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
    ASSERT_EQ(e.Engine().RequestUpgrade(c.bRemote, TRUE, FALSE), START_ACCEPTED);
    if (c.bLoseLink) {
        // Once the fifth block is out and unanswered, the line is closed as a failing port would
        // report it.
        ASSERT_TRUE(e.Run([&] { return nHostBlocks >= 5; }));
        e.OnSerialClosed();
    }
    // Waits for the first chain end, then checks that it was the only one.
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_CHAIN_ENDED) > 0; }));
    EXPECT_EQ(e.CountEvents(ENGINE_CHAIN_ENDED), 1);
    const ENGINE_NOTE chain = e.LastNote(ENGINE_CHAIN_ENDED);
    EXPECT_EQ(chain.end, c.end);
    EXPECT_EQ(chain.nJob, c.nLastJob);
    EXPECT_FALSE(e.Engine().IsChainRunning());
    // Nothing of the chain comes after its end.
    const auto it = std::find_if(e.m_notes.begin(), e.m_notes.end(),
                                 [](const ENGINE_NOTE& note) { return note.event == ENGINE_CHAIN_ENDED; });
    // The assertion that waited for a chain end means the find succeeded, so it + 1 is valid.
    // After the chain's end no job may end and no block may go out.
    for (auto later = it + 1; later != e.m_notes.end(); ++later) {
        EXPECT_NE(later->event, ENGINE_JOB_ENDED);
        EXPECT_NE(later->event, ENGINE_BLOCK_SENT);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainEnd, ::testing::ValuesIn(kChainCases),
                         [](const ::testing::TestParamInfo<CHAIN_CASE>& row) { return std::string(row.param.name); });

} // namespace
