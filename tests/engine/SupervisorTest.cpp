// The link supervisor, the dispatch and the ways out, with the engine's
// own thread running against a recording link.
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int DEADLINE_MS = 10000;

struct FAKE_DEVICE {
    BYTES read = LongFrameReadReply();
    BYTE blockAnswer = REPLY_ACK;
    bool bAnswersProbes = true;
};

CRecordingLink::RESPONDER Device(FAKE_DEVICE device = {})
{
    return [device](const BYTES& request) -> BYTES {
        switch (request[0]) {
        case CMD_PROBE:
            return device.bAnswersProbes ? BYTES{REPLY_READY} : BYTES{};
        case CMD_IDENTIFY:
            return IDENTIFY_OK;
        case CMD_READ:
            return device.read;
        case CMD_WRITE_HOST:
        case CMD_WRITE_REMOTE:
            return {device.blockAnswer};
        default:
            return {};
        }
    };
}

size_t CountRequests(const CTestEngine& e, const BYTES& request)
{
    size_t n = 0;
    for (const auto& r : e.Link().Requests()) n += r == request ? 1 : 0;
    return n;
}

const BYTES PROBE{CMD_PROBE};
const BYTES FINISH{CMD_FINISH[0], CMD_FINISH[1]};

class Supervisor : public ::testing::Test {
protected:
    void SetUp() override
    {
        BlankImage(g_dwHostImage);
        BlankImage(g_dwRemoteImage);
        e.FileManager().m_nRemoteWords = 11608;
    }

    void Connect(FAKE_DEVICE device = {})
    {
        e.Link().SetResponder(Device(device));
        e.Engine().StartSupervisor();
        ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }));
    }

    // What the start command does with the matching boxes ticked.
    void RequestStart(BOOL bRemote, BOOL bHost)
    {
        e.FileManager().m_bRemoteFileReady = TRUE;
        e.FileManager().m_bHostFileReady = TRUE;
        ASSERT_EQ(e.Engine().RequestUpgrade(bRemote, bHost, FALSE), START_ACCEPTED);
        e.m_progress.clear();  // the start command's 0; the job's own bar follows
    }

    bool SupervisorEnds() { return e.Run([&] { return !e.Engine().IsSupervisorRunning(); }); }

    CTestEngine e;
};

TEST(SupervisorSearch, WithoutAdapterTheLogHoldsOnlyTheSearchLine)
{
    std::atomic<int> nCalls{0};
    CTestEngine e([&] {
        ++nCalls;
        return CString();
    });
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return nCalls >= 6 && e.m_log == std::vector<std::string>{TEXT_SEARCHING_PORT}; }));
    EXPECT_GE(e.m_nClears, 5);
    EXPECT_TRUE(e.Link().Opened().empty());
    EXPECT_EQ(e.Engine().State(), STATE_FIND_PORT);
}

// A front end whose jobs are all done but whose line dropped before the
// finish still owes the device that command.
TEST_F(Supervisor, RequestFinishSendsOnlyTheFinishWhenNoJobIsChosen)
{
    Connect();
    RequestStart(FALSE, TRUE);
    EXPECT_FALSE(e.Engine().RequestFinish());  // a job is chosen: not idle
    EXPECT_EQ(e.Engine().RequestUpgrade(FALSE, FALSE, FALSE), START_REFUSED_CHOOSE_ITEMS);
    ASSERT_TRUE(e.Engine().RequestFinish());
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, FINISH) == 1; }));
    EXPECT_EQ(CountRequests(e, BYTES{CMD_IDENTIFY}), 0u);
}

TEST_F(Supervisor, SilentDeviceIsProbedEveryCycleOnTheLineSettings)
{
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= 3; }));
    EXPECT_EQ(e.m_log, (std::vector<std::string>{TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST}));
    EXPECT_EQ(e.Link().Opened(), std::vector<std::string>{"/dev/fake0"});
    const OPEN_CALL open = e.Link().LastOpen();
    EXPECT_EQ(open.nBaud, 56000);
    EXPECT_EQ(open.cParity, 'N');
    EXPECT_EQ(open.nDataBits, 8);
    EXPECT_EQ(open.nStopBits, 1);
    EXPECT_EQ(open.dwEventMask, EV_RXCHAR);
    EXPECT_EQ(e.Link().ExpectedReplyLen(), 1);
    EXPECT_FALSE(e.Engine().IsHostConnected());
}

TEST_F(Supervisor, ConnectedIsLoggedOnceNotPerAnswer)
{
    Connect();
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= 6; }));
    EXPECT_EQ(e.CountLines(TEXT_HOST_CONNECTED), 1);
    EXPECT_EQ(e.CountEvents(ENGINE_CONNECTED), 1);
}

TEST_F(Supervisor, BothJobsRemoteFirstThenHostThenOneFinish)
{
    Connect();
    RequestStart(TRUE, TRUE);
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_FINISH_SENT) == 1; }));
    // A few more cycles: the finish is not repeated, probing resumes.
    const size_t nProbes = CountRequests(e, PROBE);
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= nProbes + 3; }));
    EXPECT_EQ(CountRequests(e, FINISH), 1u);
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);

    const std::vector<std::string> order{TEXT_REMOTE_STARTED, TEXT_REMOTE_SUCCEEDED, TEXT_HOST_STARTED,
                                         TEXT_HOST_SUCCEEDED};
    std::vector<std::string> seen;
    for (const auto& line : e.m_history) {
        if (std::find(order.begin(), order.end(), line) != order.end()) seen.push_back(line);
    }
    EXPECT_EQ(seen, order);
    EXPECT_EQ(FramesWithOpcode(e.Link().Requests(), CMD_WRITE_REMOTE).size(), 23u);
    EXPECT_EQ(FramesWithOpcode(e.Link().Requests(), CMD_WRITE_HOST).size(), 74u);

    // The remote start from a ready answer puts the bar at 10; the host job,
    // started by the supervisor, keeps the 100 until its first block is in.
    EXPECT_EQ(e.m_progress.front(), 10);
    const auto hundred = std::find(e.m_progress.begin(), e.m_progress.end(), 100);
    ASSERT_NE(hundred, e.m_progress.end());
    ASSERT_NE(hundred + 1, e.m_progress.end());
    EXPECT_EQ(*(hundred + 1), 1);
    EXPECT_EQ(e.m_progress.back(), 100);
}

// The supervisor begins the host job after the remote one, and a device
// that answers at once can have the job well under way before that thread
// runs its next line. Nothing it does after the identification may move
// the job: a job sent back to its start would go on from the last block and
// call a half-written device upgraded.
TEST_F(Supervisor, AHostJobBegunByASlowSupervisorStillWritesEveryBlock)
{
    // The supervisor is held just after its identification went out; the
    // replies go on, and after the third host block the supervisor is let go
    // and given time to run on before the fourth block's answer is handled.
    struct HELD {
        std::thread::id pumpThread = std::this_thread::get_id();
        std::atomic<int> nIdentifies{0};
        std::atomic<int> nHostBlocks{0};
        std::atomic<bool> bHolding{false};
        std::atomic<bool> bReleased{false};
    };
    auto held = std::make_shared<HELD>();
    e.Link().SetAfterSend([held](const BYTES& request) {
        const bool bPumpThread = std::this_thread::get_id() == held->pumpThread;
        if (request[0] == CMD_WRITE_HOST && ++held->nHostBlocks == 3 && held->bHolding) {
            held->bReleased = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (request[0] != CMD_IDENTIFY || ++held->nIdentifies != 2 || bPumpThread) return;
        held->bHolding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (!held->bReleased && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Connect();
    RequestStart(TRUE, TRUE);
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_FINISH_SENT) == 1; }));
    ASSERT_TRUE(held->bReleased) << "the supervisor sent the host job's identification and was held there";
    const std::vector<BYTES> blocks = FramesWithOpcode(e.Link().Requests(), CMD_WRITE_HOST);
    EXPECT_EQ(blocks.size(), 74u);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(FrameAddress(blocks.front()), 0x3000u);
    EXPECT_EQ(FrameAddress(blocks.back()), 0u);
    EXPECT_EQ(e.CountLines(TEXT_HOST_SUCCEEDED), 1);
}

TEST_F(Supervisor, NoFinishAfterAFailureAndANewStartNeedsNoReconnection)
{
    FAKE_DEVICE refusing;
    refusing.blockAnswer = REPLY_NAK;
    Connect(refusing);
    RequestStart(TRUE, FALSE);
    ASSERT_TRUE(e.Run([&] { return e.CountEnds(JOB_END_NONE) == 1; }));
    EXPECT_EQ(e.m_history.back(), TEXT_READ_FAILED_RETRY);
    const size_t nProbes = CountRequests(e, PROBE);
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= nProbes + 3; }));
    EXPECT_EQ(CountRequests(e, FINISH), 0u);

    e.Link().SetResponder(Device());
    RequestStart(TRUE, FALSE);
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_FINISH_SENT) == 1; }));
    EXPECT_EQ(e.Link().Opened().size(), 1u);
    EXPECT_EQ(e.CountLines(TEXT_REMOTE_SUCCEEDED), 1);
}

TEST_F(Supervisor, RemoteWrongLengthReadKeepsTheLinkAndTheSupervisor)
{
    FAKE_DEVICE torn;
    torn.read = ReadReply(0x00, 0x30, 0x00, 700);
    Connect(torn);
    RequestStart(TRUE, FALSE);
    ASSERT_TRUE(e.Run([&] { return e.CountEnds(JOB_END_NONE) == 1; }));
    const size_t nProbes = CountRequests(e, PROBE);
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= nProbes + 3; }));
    EXPECT_TRUE(e.Engine().IsSupervisorRunning());
    EXPECT_EQ(e.Link().Stops(), 0);
}

TEST_F(Supervisor, HostWrongLengthReadEndsTheSupervisorForTheRestOfTheRun)
{
    FAKE_DEVICE torn;
    torn.read = ReadReply(0x00, 0x30, 0x00, 700);
    Connect(torn);
    RequestStart(FALSE, TRUE);
    ASSERT_TRUE(SupervisorEnds());
    EXPECT_EQ(e.m_history.back(), TEXT_READ_FAILED_RETRY);
    EXPECT_EQ(e.Engine().State(), STATE_FIND_PORT);
    EXPECT_FALSE(e.Engine().IsSupervisorRunning());
    EXPECT_FALSE(e.Link().IsReaderRunning());
}

TEST(SupervisorAbort, AbortInTheMiddleOfACycleOpensNothingMore)
{
    CEvent entered;
    CEvent release;
    CTestEngine e([&] {
        entered.SetEvent();
        release.Wait(DEADLINE_MS);
        return CString("/dev/fake0");
    });
    e.Engine().StartSupervisor();
    ASSERT_EQ(entered.Wait(DEADLINE_MS), WAIT_OBJECT_0);
    e.AbortLink();  // the supervisor is in its cycle and would open the port next
    release.SetEvent();
    ASSERT_TRUE(e.Run([&] { return !e.Engine().IsSupervisorRunning(); }));
    // Nothing searches after an abort: no reopened link, no probing state.
    EXPECT_TRUE(e.Link().Opened().empty());
    EXPECT_EQ(e.Engine().State(), STATE_FIND_PORT);
    EXPECT_FALSE(e.Link().IsReaderRunning());
    EXPECT_TRUE(e.IsStopSignalled());
}

TEST_F(Supervisor, ExitDuringAJobEndsTheSupervisor)
{
    FAKE_DEVICE silentBlocks;
    silentBlocks.blockAnswer = 0x07;  // ignored by the host job: it keeps waiting
    Connect(silentBlocks);
    RequestStart(FALSE, TRUE);
    ASSERT_TRUE(e.Run([&] { return e.Engine().State() == STATE_WRITE; }));
    e.Engine().RequestExit();
    ASSERT_TRUE(SupervisorEnds());
    EXPECT_EQ(e.Engine().State(), STATE_EXIT);
    EXPECT_FALSE(e.Engine().IsSupervisorRunning());
}

TEST(SupervisorEnd, EndSupervisorReleasesASupervisorWaitingForTheFront)
{
    CEvent searched;
    auto e = std::make_unique<CTestEngine>([&] {
        searched.SetEvent();
        return CString();
    });
    e->Engine().StartSupervisor();
    // Nobody pumps: the supervisor's next log call waits on this thread.
    ASSERT_EQ(searched.Wait(DEADLINE_MS), WAIT_OBJECT_0);
    e->Engine().EndSupervisor();
    EXPECT_FALSE(e->Engine().IsSupervisorRunning());
    e.reset();  // the destructor's second EndSupervisor is harmless
}

TEST_F(Supervisor, LostLinkClearsTheJobAndTheSupervisorReopensQuietly)
{
    FAKE_DEVICE silentBlocks;
    silentBlocks.blockAnswer = 0x07;
    Connect(silentBlocks);
    RequestStart(FALSE, TRUE);
    ASSERT_TRUE(e.Run([&] { return e.Engine().State() == STATE_WRITE; }));
    e.Queue().PostMessage(WM_SERIAL_CLOSED, 0, 16);
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_LINK_LOST) == 1; }));
    EXPECT_EQ(e.CountLines(TEXT_HOST_DISCONNECTED), 1);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_HOST));
    EXPECT_GE(e.Link().Stops(), 1);
    ASSERT_TRUE(e.Run([&] { return e.Link().Opened().size() == 2 && e.Engine().State() == STATE_PROBE; }));
    const size_t nProbes = CountRequests(e, PROBE);
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, PROBE) >= nProbes + 2; }));
    EXPECT_EQ(e.CountLines(TEXT_HOST_CONNECTED), 1);
    EXPECT_TRUE(e.Engine().IsHostConnected());
}

TEST_F(Supervisor, ReaderThatCannotStartIsReportedAndTriedAgain)
{
    e.Link().m_bReaderStarts = false;
    e.Engine().StartSupervisor();
    ASSERT_TRUE(e.Run([&] { return e.Link().Opened().size() >= 3; }));
    EXPECT_GE(e.CountLines(TEXT_READER_FAILED), 2);
    EXPECT_GE(e.Link().Closes(), 2);
    EXPECT_EQ(e.Engine().State(), STATE_FIND_PORT);
}

// Replies handled without the supervisor: the shared rules of both jobs.
class SharedRules : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        e.FileManager().m_nRemoteWords = 11608;
        e.FileManager().m_bRemoteFileReady = TRUE;
        e.FileManager().m_bHostFileReady = TRUE;
    }
    bool Remote() const { return GetParam() == JOB_REMOTE; }
    CTestEngine e;
};

TEST_P(SharedRules, StartRequestIsTakenOnlyAtTheNextReadyAnswer)
{
    e.OpenLink(CString("/dev/fake0"));
    e.Reply({REPLY_READY, REPLY_READY});  // two bytes: not a ready answer
    EXPECT_FALSE(e.Engine().IsHostConnected());
    e.Reply({REPLY_READY});
    EXPECT_TRUE(e.Engine().IsHostConnected());
    ASSERT_EQ(e.Engine().RequestUpgrade(Remote(), !Remote(), FALSE), START_ACCEPTED);
    e.m_progress.clear();
    EXPECT_EQ(e.Link().RequestCount(), 0u);
    e.Reply({REPLY_READY, REPLY_READY});
    EXPECT_EQ(e.Link().RequestCount(), 0u);
    e.Reply({REPLY_READY});
    EXPECT_EQ(e.Engine().State(), STATE_IDENTIFY);
    EXPECT_EQ(e.Link().ExpectedReplyLen(), IDENTIFY_REPLY_LEN);
    EXPECT_EQ(e.Link().Requests(), std::vector<BYTES>{BYTES{CMD_IDENTIFY}});
    const bool bRemote = GetParam() == JOB_REMOTE;
    EXPECT_EQ(e.m_history.back(), bRemote ? TEXT_REMOTE_STARTED : TEXT_HOST_STARTED);
    EXPECT_EQ(e.m_progress, std::vector<int>{bRemote ? 10 : 0});
}

TEST_P(SharedRules, ReplyWithoutALinkClearsBothJobs)
{
    e.BeginJobs(Remote(), !Remote());
    e.AbortLink();  // the link goes, the job flags stay
    e.Reply({REPLY_ACK});
    EXPECT_EQ(e.Engine().State(), STATE_FIND_PORT);
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_REMOTE));
    EXPECT_FALSE(e.Engine().IsJobChosen(JOB_HOST));
    EXPECT_EQ(e.CountEnds(JOB_END_NONE), 1);
}

TEST_P(SharedRules, RepliesBetweenJobsAreIgnored)
{
    // The remote job goes first and succeeds; the host job waits for the supervisor.
    e.BeginJobs(true, true);
    e.Reply(IDENTIFY_OK);
    e.Reply(LongFrameReadReply());
    while (e.Engine().State() == STATE_WRITE) e.Reply({REPLY_ACK});
    ASSERT_EQ(e.Engine().State(), STATE_JOB_DONE);
    const size_t nRequests = e.Link().RequestCount();
    e.Reply({Remote() ? REPLY_READY : REPLY_ACK});
    EXPECT_EQ(e.Engine().State(), STATE_JOB_DONE);
    EXPECT_EQ(e.Link().RequestCount(), nRequests);
}

INSTANTIATE_TEST_SUITE_P(Jobs, SharedRules, ::testing::Values(JOB_REMOTE, JOB_HOST),
                         [](const auto& paramInfo) { return paramInfo.param == JOB_REMOTE ? "Remote" : "Host"; });

TEST(Dispatch, ReadyAnswersWithoutAJobOnlyMarkTheConnection)
{
    CTestEngine e;
    e.Reply({REPLY_READY, 0x00});
    EXPECT_FALSE(e.Engine().IsHostConnected());
    e.Reply({REPLY_READY});
    e.Reply({REPLY_READY});
    EXPECT_TRUE(e.Engine().IsHostConnected());
    EXPECT_EQ(e.CountLines(TEXT_HOST_CONNECTED), 1);
    EXPECT_EQ(e.Link().RequestCount(), 0u);
    MSG other{WM_USER + 99, 0, 0};
    EXPECT_FALSE(e.Engine().DispatchSerialMessage(other));
    // Every reply is handed back, the ignored one included, so the reader may
    // fill the buffer again.
    EXPECT_EQ(e.Link().RepliesTaken(), 3u);
}

// When each request went out, on the steady clock.
class CRequestTimes {
public:
    using Clock = std::chrono::steady_clock;

    CRecordingLink::RESPONDER Wrap(CRecordingLink::RESPONDER device)
    {
        return [this, device](const BYTES& request) {
            {
                std::lock_guard lock(m_lock);
                m_sent.emplace_back(request, Clock::now());
            }
            return device(request);
        };
    }
    // Times of the requests equal to request (or, with bOpcodeOnly, with its first byte).
    std::vector<Clock::time_point> Of(const BYTES& request, bool bOpcodeOnly = false) const
    {
        std::lock_guard lock(m_lock);
        std::vector<Clock::time_point> times;
        for (const auto& [sent, at] : m_sent) {
            if (bOpcodeOnly ? sent[0] == request[0] : sent == request) times.push_back(at);
        }
        return times;
    }
    // The first request after at equal to request.
    bool FirstAfter(const BYTES& request, Clock::time_point at, Clock::time_point& found) const
    {
        for (const Clock::time_point t : Of(request)) {
            if (t > at) {
                found = t;
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<BYTES, Clock::time_point>> m_sent;
};

long long MsBetween(CRequestTimes::Clock::time_point from, CRequestTimes::Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The device's own pauses with the window's values: only lower bounds are
// checked, so a busy machine cannot fail them.
class SupervisorPauses : public Supervisor {
protected:
    void ConnectWithCycle(int nCycleMs)
    {
        ENGINE_TIMING timing;  // the defaults: 10 ms before a later remote frame, 1,000 ms after the finish
        timing.nCycleMs = nCycleMs;
        e.Engine().SetTiming(timing);
        e.Link().SetResponder(m_times.Wrap(Device()));
        e.Engine().StartSupervisor();
        ASSERT_TRUE(e.Run([&] { return e.Engine().IsHostConnected() && e.Engine().State() == STATE_PROBE; }, DEADLINE_MS + nCycleMs));
    }

    CRequestTimes m_times;
};

// A link just opened, a start and a job's end wake the supervisor: the
// first probe goes out at the opening's cycle, and the job starts, runs and
// is followed by its finish before the next cycle comes. Each later remote
// frame still waits its 10 ms.
TEST_F(SupervisorPauses, AnOpeningAStartAndAJobsEndAreActedOnAtOnce)
{
    constexpr int CYCLE_MS = 4000;  // far longer than the job
    ConnectWithCycle(CYCLE_MS);
    const auto probed = m_times.Of(PROBE).front();
    RequestStart(TRUE, FALSE);
    ASSERT_TRUE(e.Run([&] { return e.CountEvents(ENGINE_FINISH_SENT) == 1; }, DEADLINE_MS + CYCLE_MS));
    EXPECT_LT(MsBetween(probed, m_times.Of(FINISH).front()), CYCLE_MS);

    const auto frames = m_times.Of({CMD_WRITE_REMOTE}, true);
    ASSERT_EQ(frames.size(), 23u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(MsBetween(frames[i - 1], frames[i]), 10) << "frame " << i;
    EXPECT_EQ(e.Link().LastRequest(), FINISH);
}

// After the finish the device restarts: nothing, not even a probe, goes out
// for 1,000 ms.
TEST_F(SupervisorPauses, TheFinishHoldsTheNextProbeBackForASecond)
{
    ConnectWithCycle(2);
    ASSERT_TRUE(e.Engine().RequestFinish());
    ASSERT_TRUE(e.Run([&] { return CountRequests(e, FINISH) == 1; }));
    const auto finish = m_times.Of(FINISH).front();
    CRequestTimes::Clock::time_point probe;
    ASSERT_TRUE(e.Run([&] { return m_times.FirstAfter(PROBE, finish, probe); }));
    EXPECT_GE(MsBetween(finish, probe), 1000);
}

} // namespace

TEST(SupervisorEnd, ExitWithoutARunningSupervisorChangesNothing)
{
    CTestEngine e;
    e.OpenLink(CString("/dev/fake0"));
    e.Engine().RequestExit();
    EXPECT_EQ(e.Engine().State(), STATE_PROBE);
    EXPECT_FALSE(e.IsStopSignalled());
}
