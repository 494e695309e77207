// The port against the simulated device on a real pseudo-terminal.
#include "serial/SerialPortEx.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

// The test's way to the reader's lock and the device's input queue.
struct SERIAL_PORT_PROBE {
    static CCriticalSection& PortLock(CSerialPortEx& port) { return port.m_csPort; }
    static int Handle(const CSerialPortEx& port) { return port.m_hPort; }
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WAIT_MS = 5000;
constexpr BYTE PROBE[] = {SIM_CMD_PROBE};
constexpr BYTE IDENTIFY[] = {SIM_CMD_IDENTIFY};
constexpr BYTE READ[] = {SIM_CMD_READ, 0x00, 0x00, 0x00};

// Polls a condition the code under test offers no event for, up to a deadline.
template <class PRED>
bool WaitUntil(PRED pred, int timeoutMs = WAIT_MS)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

COMMTIMEOUTS ShortTimeouts(DWORD intervalMs)
{
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = intervalMs;
    return t;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.Start());
        m_port.SetDeviceAnswersAtOnce(TRUE);  // this device answers at once
    }
    void TearDown() override { m_port.StopReader(); }

    BOOL Open(CSerialPortEx& port)
    {
        return port.OpenPort(&m_queue, CString(m_sim.PortPath()), 56000, 'N', 8, 1, EV_RXCHAR);
    }
    void OpenAndStart()
    {
        ASSERT_TRUE(Open(m_port));
        ASSERT_TRUE(m_port.StartReader());
        ASSERT_TRUE(WaitUntil([&] { return m_port.IsReaderRunning() == TRUE; }));
    }
    void Send(const BYTE* request, int len, int expected) { m_port.SendRequest(request, len, expected); }
    // The next notification; a reply is copied into m_reply and handed
    // back, as the engine does.
    MSG Next(int timeoutMs = WAIT_MS)
    {
        const MSG msg = NextHeld(timeoutMs);
        if (msg.message == WM_SERIAL_RECEIVED) {
            m_reply.assign(m_port.Reply(), m_port.Reply() + msg.wParam);
            m_reply.resize(SERIAL_BUFFER_SIZE);
            m_port.ReplyTaken();
        }
        return msg;
    }
    // The next notification, its reply not handed back.
    MSG NextHeld(int timeoutMs = WAIT_MS)
    {
        MSG msg;
        if (!m_queue.GetMessage(msg, timeoutMs)) return MSG{};
        return msg;
    }
    bool QueueEmpty() { MSG msg; return !m_queue.GetMessage(msg, 0); }

    CDeviceSim m_sim;
    CMessageQueue m_queue;
    std::vector<BYTE> m_reply;
    // A hand-back wait long enough that no busy machine outlasts it.
    CSerialPortEx m_port{COMMTIMEOUTS{}, 30000};
};

TEST_F(SerialPortTest, LineIsSetRawAt56000N81)
{
    ASSERT_TRUE(Open(m_port));
    EXPECT_EQ(m_port.GetLineBaudRate(), 56000u);
    EXPECT_EQ(m_port.LineSettings().ByteSize, 8);
    EXPECT_EQ(m_port.LineSettings().Parity, 'N');
    EXPECT_EQ(m_port.LineSettings().StopBits, 1);
    EXPECT_FALSE(m_port.LineSettings().fRtsCts);
    EXPECT_FALSE(m_port.LineSettings().fXonXoff);
    EXPECT_FALSE(m_port.IsReaderRunning());  // OpenPort does not start the reader
}

struct EXCHANGE {
    const char* name;
    const BYTE* request;
    int nRequestLen;
    int nExpectedLen;
    int nFirstByte;  // -1: not checked
};

TEST_F(SerialPortTest, EachReplyIsReadToItsAnnouncedLength)
{
    const EXCHANGE table[] = {
        {"probe", PROBE, 1, 1, SIM_REPLY_READY},
        {"identify", IDENTIFY, 1, 8, 0x07},
        {"read", READ, 4, SIM_READ_REPLY_LEN, 0x00},
        {"nothing asked", PROBE, 1, 0, -1},  // every arrival is notified, the input discarded
        {"probe again", PROBE, 1, 1, SIM_REPLY_READY},
    };
    OpenAndStart();
    for (const EXCHANGE& row : table) {
        SCOPED_TRACE(row.name);
        Send(row.request, row.nRequestLen, row.nExpectedLen);
        const MSG msg = Next();
        EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(row.nExpectedLen));
        EXPECT_EQ(msg.lParam, 1);
        if (row.nFirstByte >= 0) {
            EXPECT_EQ(m_reply[0], row.nFirstByte);
        }
    }
    EXPECT_EQ(m_port.Reply()[1], 0x30);  // the read reply's head stayed: the buffer is never cleared
    EXPECT_EQ(m_sim.Counters().nProbes, 3);
}

TEST_F(SerialPortTest, SurplusBytesAfterAReplyArePurged)
{
    SIM_OPTIONS options;
    options.garbageAfterReply = {0xAA, 0xBB, 0xCC};
    m_sim.SetOptions(options);
    OpenAndStart();
    for (int round = 0; round < 3; ++round) {
        Send(PROBE, 1, 1);
        const MSG msg = Next();
        ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
        ASSERT_EQ(msg.wParam, 1u);
        // Were the surplus not purged, it would come as the next "replies".
        EXPECT_EQ(m_reply[0], SIM_REPLY_READY) << "round " << round;
    }
}

TEST_F(SerialPortTest, LateReplyIsPurgedByTheNextRequest)
{
    OpenAndStart();
    {
        // Hold the reader at the port lock after it has taken the request,
        // and let a late reply land in the input queue meanwhile.
        std::lock_guard hold(SERIAL_PORT_PROBE::PortLock(m_port));
        m_port.SendRequest(PROBE, 1, 1);
        ASSERT_TRUE(WaitUntil([&] { return !m_port.IsRequestWaiting(); }));
        const BYTE late[] = {0x55, 0x66};
        m_sim.InjectBytes(late, 2);
        ASSERT_TRUE(WaitUntil([&] {
            int waiting = 0;
            return ::ioctl(SERIAL_PORT_PROBE::Handle(m_port), FIONREAD, &waiting) == 0 && waiting == 2;
        }));
    }
    const MSG msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(m_reply[0], SIM_REPLY_READY);
    EXPECT_EQ(m_sim.Counters().nProbes, 1);
}

struct STALE_CASE {
    const char* name;
    BOOL bAnswersAtOnce;
    BYTE expectedReply;
    unsigned long nExpectedDropped;
};

class SerialPortStaleBytes : public SerialPortTest, public ::testing::WithParamInterface<STALE_CASE> {};

// A byte that comes while a long request is still crossing the line cannot
// be its answer. The device here is a plain pty peer that the test drives:
// the stray byte follows the request at once, the answer comes only after
// the request's line time.
TEST_P(SerialPortStaleBytes, AByteBeforeTheRequestCrossedTheLineIsNoAnswer)
{
    const STALE_CASE& c = GetParam();
    m_port.SetDeviceAnswersAtOnce(c.bAnswersAtOnce);
    OpenAndStart();
    // Bytes that begin no request: the device only records them, 200 ms after the last.
    std::vector<BYTE> request(SERIAL_BUFFER_SIZE, 0xEE);
    Send(request.data(), static_cast<int>(request.size()), 1);
    ASSERT_TRUE(m_sim.WaitForFrames(1, WAIT_MS));  // the whole request has been written
    const auto written = Clock::now();
    const BYTE stray = SIM_REPLY_ACK;
    m_sim.InjectBytes(&stray, 1);
    // 4,096 bytes at 5,600 bytes/s take 731 ms from their first byte on.
    std::this_thread::sleep_until(written + std::chrono::milliseconds(760));
    const BYTE answer = SIM_REPLY_NAK;
    m_sim.InjectBytes(&answer, 1);
    const MSG msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    ASSERT_EQ(msg.wParam, 1u);
    EXPECT_EQ(m_reply[0], c.expectedReply);
    EXPECT_EQ(m_port.StaleBytesDropped(), c.nExpectedDropped);
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialPortStaleBytes,
                         ::testing::Values(STALE_CASE{"PacedLineDropsTheStrayByte", FALSE, SIM_REPLY_NAK, 1},
                                           // A device said to answer at once may answer at once.
                                           STALE_CASE{"DeviceThatAnswersAtOnceIsTakenAtItsWord", TRUE, SIM_REPLY_ACK, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SerialPortTest, AHandedBackReplyIsNotOverwrittenBeforeTheOwnerIsDone)
{
    OpenAndStart();
    Send(PROBE, 1, 1);
    ASSERT_EQ(NextHeld().message, WM_SERIAL_RECEIVED);
    // A request without an answer: once the device has it, the reader is
    // past every purge, and the next byte is read, not discarded.
    const BYTE finish[] = {SIM_CMD_FINISH, SIM_FINISH_KEY};
    m_port.SendRequest(finish, 2, 1);
    ASSERT_TRUE(m_sim.WaitForFinish(WAIT_MS));
    const BYTE unasked[] = {0x42};
    m_sim.InjectBytes(unasked, 1);
    MSG msg;
    EXPECT_FALSE(m_queue.GetMessage(msg, 200));  // held: the owner still reads the reply
    EXPECT_EQ(m_port.Reply()[0], SIM_REPLY_READY);
    m_port.ReplyTaken();
    msg = NextHeld();
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(m_port.Reply()[0], 0x42);
    m_port.ReplyTaken();
}

TEST_F(SerialPortTest, ARequestEndsAReadWaitingForALateReplysMissingBytes)
{
    OpenAndStart();  // 30 s time-outs
    // A request that asks for eight bytes and gets no answer.
    const BYTE finish[] = {SIM_CMD_FINISH, SIM_FINISH_KEY};
    m_port.SendRequest(finish, 2, 8);
    ASSERT_TRUE(m_sim.WaitForFinish(WAIT_MS));
    const BYTE late[] = {SIM_REPLY_ACK};  // the answer to a frame nobody waited for
    m_sim.InjectBytes(late, 1);
    ASSERT_TRUE(WaitUntil([&] {
        int waiting = -1;
        return ::ioctl(SERIAL_PORT_PROBE::Handle(m_port), FIONREAD, &waiting) == 0 && waiting == 0;  // the reader took it
    }));
    m_port.SendRequest(IDENTIFY, 1, 8);
    const MSG msg = Next();
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(msg.wParam, 8u);
    EXPECT_EQ(m_reply[0], 0x07);
    EXPECT_EQ(m_reply[1], 0x04);
}

TEST_F(SerialPortTest, ARequestNotYetTakenIsNeverReplaced)
{
    OpenAndStart();
    // The owner hands every reply back, as the engine does: a reader waiting
    // for a hand-back would take no request.
    std::atomic<bool> bDone{false};
    std::thread owner([&] {
        while (!bDone) {
            MSG msg;
            if (m_queue.GetMessage(msg, 20) && msg.message == WM_SERIAL_RECEIVED) m_port.ReplyTaken();
        }
    });
    // Stall the reader inside its write: it takes the first request, then
    // waits for the port lock, so the second one stays in the slot.
    CEvent locked, release;
    std::thread holder([&] {
        SERIAL_PORT_PROBE::PortLock(m_port).Lock();
        locked.SetEvent();
        release.Wait(WAIT_MS);
        SERIAL_PORT_PROBE::PortLock(m_port).Unlock();
    });
    ASSERT_EQ(locked.Wait(WAIT_MS), WAIT_OBJECT_0);
    m_port.SendRequest(PROBE, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return !m_port.IsRequestWaiting(); }));  // taken
    m_port.SendRequest(PROBE, 1, 1);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.SetEvent();
    });
    m_port.SendRequest(PROBE, 1, 1);  // must wait for the second, not replace it
    releaser.join();
    holder.join();
    EXPECT_TRUE(m_sim.WaitForProbes(3, WAIT_MS));
    EXPECT_EQ(m_sim.Counters().nProbes, 3);
    bDone = true;
    owner.join();
}

TEST(SerialPortTimeouts, ShortReplyComesWithItsCountAfterTheInterByteTimeout)
{
    constexpr DWORD INTERVAL_MS = 150;
    SIM_OPTIONS options;
    options.identification = {0x07, 0x04, 0x01, 0x02, 0x03};
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    CMessageQueue queue;
    CSerialPortEx port(ShortTimeouts(INTERVAL_MS));
    ASSERT_TRUE(port.OpenPort(&queue, CString(sim.PortPath()), 56000, 'N', 8, 1, EV_RXCHAR));
    ASSERT_TRUE(port.StartReader());
    const auto sent = Clock::now();
    port.SendRequest(IDENTIFY, 1, 8);
    MSG msg;
    ASSERT_TRUE(queue.GetMessage(msg, WAIT_MS));
    const auto elapsed = Clock::now() - sent;
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(port.Reply()[4], 0x03);
    EXPECT_GE(elapsed, std::chrono::milliseconds(INTERVAL_MS));
}

TEST(SerialPortTimeouts, DefaultsAreThirtySeconds)
{
    const CSerialPortEx port;
    EXPECT_EQ(port.Timeouts().ReadIntervalTimeout, 30000u);
    EXPECT_EQ(port.Timeouts().ReadTotalTimeoutMultiplier, 30000u);
    EXPECT_EQ(port.Timeouts().ReadTotalTimeoutConstant, 30000u);
    EXPECT_EQ(port.Timeouts().WriteTotalTimeoutMultiplier, 30000u);
    EXPECT_EQ(port.Timeouts().WriteTotalTimeoutConstant, 30000u);
}

TEST_F(SerialPortTest, StopReaderEndsAReadWaitingForMissingBytes)
{
    SIM_OPTIONS options;
    options.identification = {0x07, 0x04, 0x01};
    m_sim.SetOptions(options);
    OpenAndStart();  // 30 s time-outs
    Send(IDENTIFY, 1, 8);
    ASSERT_TRUE(m_sim.WaitForFrames(1, WAIT_MS));
    ASSERT_TRUE(WaitUntil([&] {
        int waiting = -1;
        return ::ioctl(SERIAL_PORT_PROBE::Handle(m_port), FIONREAD, &waiting) == 0 && waiting == 0;  // the reader took the 3 bytes
    }));
    const auto start = Clock::now();
    m_port.StopReader();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(m_port.IsReaderRunning());
    EXPECT_TRUE(QueueEmpty());  // stopping posts nothing, not even the partial reply
}

struct HANGUP_CASE {
    const char* name;
    bool bByKnob;  // the device hangs up at block frame 1, else at once
};

class SerialPortHangUp : public SerialPortTest, public ::testing::WithParamInterface<HANGUP_CASE> {};

TEST_P(SerialPortHangUp, PostsClosedExactlyOnce)
{
    if (GetParam().bByKnob) {
        SIM_OPTIONS options;
        options.nHangUpAtFrame = 1;
        m_sim.SetOptions(options);
    }
    OpenAndStart();
    if (GetParam().bByKnob) {
        BYTE frame[SIM_HOST_FRAME_LEN] = {SIM_CMD_WRITE_HOST, 0x00, 0x30, 0x00};
        Send(frame, SIM_HOST_FRAME_LEN, 1);
    } else {
        m_sim.HangUp();
    }
    const MSG msg = Next();
    EXPECT_EQ(msg.message, WM_SERIAL_CLOSED);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 16);
    ASSERT_TRUE(WaitUntil([&] { return m_port.IsReaderRunning() == FALSE; }));
    m_port.SendRequest(PROBE, 1, 1);  // no reader: nothing is written, nothing posted
    m_port.StopReader();
    EXPECT_TRUE(QueueEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, SerialPortHangUp,
                         ::testing::Values(HANGUP_CASE{"now", false}, HANGUP_CASE{"at_frame", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SerialPortTest, SecondOpenIsRefusedWhileTheFirstHoldsThePort)
{
    ASSERT_TRUE(Open(m_port));
    CSerialPortEx other;
    EXPECT_FALSE(Open(other));
    m_port.ClosePort();
    EXPECT_TRUE(Open(other));
}

TEST_F(SerialPortTest, OpenOfAMissingOrNonDevicePathFails)
{
    EXPECT_FALSE(m_port.OpenPort(&m_queue, CString("/dev/pelorun-no-such-port"), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_FALSE(m_port.OpenPort(&m_queue, CString("/proc/self/status"), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_FALSE(m_port.IsOpen());
}

TEST_F(SerialPortTest, SendRequestBeforeOpenPortDoesNothing)
{
    m_port.SendRequest(PROBE, 1, 1);
    EXPECT_FALSE(m_port.IsRequestWaiting());
    EXPECT_FALSE(m_sim.WaitForProbes(1, 100));
    EXPECT_TRUE(QueueEmpty());
}

// The owner probes a line as soon as it has opened it and started its
// reader: a reader not yet scheduled must already count as running.
TEST_F(SerialPortTest, AStartedReaderIsRunningAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(Open(m_port));
        ASSERT_TRUE(m_port.StartReader());
        EXPECT_TRUE(m_port.IsReaderRunning()) << "round " << round;
        m_port.StopReader();
        EXPECT_FALSE(m_port.IsReaderRunning());
    }
}

TEST_F(SerialPortTest, OpenPortWhileTheReaderRunsEndsItSilently)
{
    OpenAndStart();
    ASSERT_TRUE(Open(m_port));
    EXPECT_FALSE(m_port.IsReaderRunning());
    EXPECT_TRUE(QueueEmpty());
    // The owner starts a new reader on the reopened port, which works.
    ASSERT_TRUE(m_port.StartReader());
    Send(PROBE, 1, 1);
    const MSG msg = Next();
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(m_reply[0], SIM_REPLY_READY);
}

TEST_F(SerialPortTest, LongFramesGoOutWholeAndInOrder)
{
    OpenAndStart();
    BYTE frame[SIM_HOST_FRAME_LEN] = {SIM_CMD_WRITE_HOST, 0x00, 0x30, 0x00};
    for (int w = 0; w < SIM_WORDS_PER_FRAME; ++w) {
        frame[4 + 3 * w] = static_cast<BYTE>(w);
        frame[5 + 3 * w] = static_cast<BYTE>(w >> 8);
        frame[6 + 3 * w] = 0x5A;
    }
    unsigned sum = 0;
    for (int i = 0; i < SIM_HOST_FRAME_LEN - 2; ++i) sum += frame[i];
    frame[SIM_HOST_FRAME_LEN - 2] = static_cast<BYTE>(sum);
    frame[SIM_HOST_FRAME_LEN - 1] = static_cast<BYTE>(sum >> 8);
    Send(frame, SIM_HOST_FRAME_LEN, 1);
    const MSG msg = Next();
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(m_reply[0], SIM_REPLY_ACK);
    EXPECT_EQ(m_sim.HostWord(0x3000 + 2 * 511), 0x5A01FFu);
}

} // namespace
