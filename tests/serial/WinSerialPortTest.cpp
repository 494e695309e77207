// The Windows port through wine against the Linux simulated device: a
// ctest fixture maps the COM port named in PELORUN_TEST_COM onto the
// simulator's pseudo-terminal.
#include "serial/NamedPort.h"
#include "serial/SerialPortEx.h"

#include <gtest/gtest.h>

#include <vector>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WAIT_MS = 10000;
constexpr BYTE PROBE[] = {0x78};
constexpr BYTE REPLY_READY = 0x61;
constexpr BYTE IDENTIFY[] = {0x09};
constexpr BYTE IDENTIFICATION[] = {0x07, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

CString TestPort()
{
    const char* name = std::getenv("PELORUN_TEST_COM");
    return CString(name ? name : "COM7");
}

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

class WinSerialPortTest : public ::testing::Test {
protected:
    void TearDown() override { m_port.StopReader(); }

    void OpenAndStart()
    {
        ASSERT_TRUE(m_port.OpenPort(&m_queue, TestPort(), 56000, 'N', 8, 1, EV_RXCHAR));
        ASSERT_TRUE(m_port.StartReader());
        ASSERT_TRUE(WaitUntil([&] { return m_port.IsReaderRunning() == TRUE; }));
    }
    void Send(const BYTE* request, int len, int expected) { m_port.SendRequest(request, len, expected); }
    // The next notification; a reply is copied into m_reply and handed
    // back, as the engine does.
    MSG Next(int timeoutMs = WAIT_MS)
    {
        MSG msg;
        if (!m_queue.GetMessage(msg, timeoutMs)) return MSG{};
        if (msg.message == WM_SERIAL_RECEIVED) {
            m_reply.assign(m_port.Reply(), m_port.Reply() + msg.wParam);
            m_reply.resize(SERIAL_BUFFER_SIZE);
            m_port.ReplyTaken();
        }
        return msg;
    }

    CMessageQueue m_queue;
    std::vector<BYTE> m_reply;
    CSerialPortEx m_port{COMMTIMEOUTS{}, 30000};
};

} // namespace

TEST_F(WinSerialPortTest, LineIsSet8N1)
{
    ASSERT_TRUE(m_port.OpenPort(&m_queue, TestPort(), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_EQ(m_port.LineSettings().ByteSize, 8);
    EXPECT_EQ(m_port.LineSettings().Parity, 'N');
    EXPECT_EQ(m_port.LineSettings().StopBits, 1);
    EXPECT_FALSE(m_port.LineSettings().fXonXoff);
    // A pseudo-terminal under wine takes 56000 but reads back 38400.
    EXPECT_TRUE(m_port.GetLineBaudRate() == 56000u || m_port.GetLineBaudRate() == 38400u) << m_port.GetLineBaudRate();
    EXPECT_TRUE(m_port.IsOpen());
}

TEST_F(WinSerialPortTest, AMissingPortDoesNotOpen)
{
    EXPECT_FALSE(m_port.OpenPort(&m_queue, CString("COM31"), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_port.StartReader());
}

// A port is there while the system lists a device of its name, as Windows
// lists an adapter that is plugged in (under wine: the ports the test
// prefix registers); asking never opens it.
TEST_F(WinSerialPortTest, APortIsThereWhileTheSystemListsIt)
{
    const std::string port = TestPort().ToUtf8();
    EXPECT_TRUE(PortPathExists(port));
    EXPECT_TRUE(PortPathExists("\\\\.\\" + port));
    EXPECT_FALSE(PortPathExists("COM77"));
    EXPECT_EQ(CheckPortAccess(port).access, PORT_ACCESS_OK);
    EXPECT_EQ(CheckPortAccess("COM77").access, PORT_ACCESS_MISSING);
}

// pelorun.exe --port COM77: the search finds nothing, and the window can
// ask why; a listed port is found.
TEST_F(WinSerialPortTest, ANamedPortIsFoundOnlyWhileListedAndSaysWhyNot)
{
    auto missing = std::make_shared<CPortAccessReporter>("COM77");
    EXPECT_TRUE(NamedPortFinder(missing)().IsEmpty());
    EXPECT_EQ(missing->Problem().rfind("cannot open COM77: no such port; ", 0), 0u) << missing->Problem();
    auto listed = std::make_shared<CPortAccessReporter>(TestPort().ToUtf8());
    EXPECT_EQ(NamedPortFinder(listed)(), TestPort());
    EXPECT_TRUE(listed->Problem().empty());
}

TEST_F(WinSerialPortTest, EachReplyOfTheAnnouncedLengthIsPosted)
{
    OpenAndStart();
    Send(PROBE, 1, 1);
    MSG msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, SERIAL_RECEIVED_LPARAM);
    EXPECT_EQ(m_reply[0], REPLY_READY);

    Send(IDENTIFY, 1, 8);
    msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    ASSERT_EQ(msg.wParam, 8u);
    EXPECT_EQ(0, std::memcmp(m_reply.data(), IDENTIFICATION, sizeof IDENTIFICATION));
}

TEST_F(WinSerialPortTest, BytesBeyondTheAnnouncedLengthAreDropped)
{
    OpenAndStart();
    Send(IDENTIFY, 1, 1);  // eight bytes come, one is asked for
    MSG msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    ASSERT_EQ(msg.wParam, 1u);
    EXPECT_EQ(m_reply[0], IDENTIFICATION[0]);
    // Had the other seven been kept, the next reply would start with them.
    Send(PROBE, 1, 1);
    msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    EXPECT_EQ(m_reply[0], REPLY_READY);
}

TEST_F(WinSerialPortTest, ANewRequestEndsTheWaitForAShortReply)
{
    OpenAndStart();
    Send(PROBE, 1, 8);  // one byte comes; the read waits for seven more
    ASSERT_TRUE(WaitUntil([&] { return m_port.PartialReplyLen() == 1; }));
    Send(IDENTIFY, 1, 8);
    // The answer to the new request, not the probe's byte after a time-out.
    const MSG msg = Next();
    ASSERT_EQ(msg.message, WM_SERIAL_RECEIVED);
    ASSERT_EQ(msg.wParam, 8u);
    EXPECT_EQ(0, std::memcmp(m_reply.data(), IDENTIFICATION, sizeof IDENTIFICATION));
}

TEST_F(WinSerialPortTest, StopReaderEndsAReadWaitingForMissingBytesAndPostsNothing)
{
    OpenAndStart();
    Send(PROBE, 1, 8);
    ASSERT_TRUE(WaitUntil([&] { return !m_port.IsRequestWaiting(); }));
    const auto start = Clock::now();
    m_port.StopReader();
    // Well inside the 30 s read time-out that a read not cut short would wait.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(m_port.IsReaderRunning());
    MSG msg;
    EXPECT_FALSE(m_queue.GetMessage(msg, 0));
}

TEST_F(WinSerialPortTest, OpeningAgainEndsTheReaderWithoutAClosedMessage)
{
    OpenAndStart();
    ASSERT_TRUE(m_port.OpenPort(&m_queue, TestPort(), 56000, 'N', 8, 1, EV_RXCHAR));
    EXPECT_FALSE(m_port.IsReaderRunning());
    ASSERT_TRUE(m_port.StartReader());
    Send(PROBE, 1, 1);
    const MSG msg = Next();
    EXPECT_EQ(msg.message, WM_SERIAL_RECEIVED) << "no WM_SERIAL_CLOSED from the reader that was ended";
    EXPECT_EQ(m_reply[0], REPLY_READY);
}

TEST_F(WinSerialPortTest, NothingIsSentBeforeAPortIsOpen)
{
    Send(PROBE, 1, 1);
    EXPECT_FALSE(m_port.IsRequestWaiting());
}
