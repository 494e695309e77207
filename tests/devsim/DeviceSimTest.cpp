// The simulated device's answers and fault knobs, driven over a raw pty
// descriptor so that the device is tested apart from the port.
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Ceiling, in milliseconds, on each wait for the simulator to reach a count or an event. A test
// that passes stops waiting as soon as the condition holds, so the value only needs to be generous
// enough for a slow machine.
constexpr int WAIT_MS = 5000;

// The tool's end of the line, bare.
class CRawLine {
public:
    // Opens the pty read-write with O_NOCTTY, so it never becomes this process's controlling
    // terminal, and with O_CLOEXEC. A failed open leaves m_fd negative, which IsOpen reports. The
    // other methods assume the line is open.
    explicit CRawLine(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios raw{};
        // cfmakeraw turns off echo, line editing and byte translation, so binary frames cross
        // unchanged. Without it a carriage return or control byte in a frame could be altered or
        // swallowed. If tcgetattr fails, the line keeps its existing settings.
        if (m_fd >= 0 && ::tcgetattr(m_fd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(m_fd, TCSANOW, &raw);
        }
    }
    ~CRawLine()
    {
        // Closes only a descriptor that was actually opened.
        if (m_fd >= 0) ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Write(const std::vector<BYTE>& bytes) const { Write(bytes.data(), bytes.size()); }
    void Write(const BYTE* p, size_t n) const
    {
        // write may accept fewer bytes than asked, so the loop resends the rest. An error or a
        // zero-length write ends it silently, and the test then sees the fault as a missing or
        // short reply.
        while (n > 0) {
            const ssize_t w = ::write(m_fd, p, n);
            if (w <= 0) return;
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    // Up to n bytes; stops early after quietMs without a byte.
    std::vector<BYTE> Read(size_t n, int quietMs = 300) const
    {
        std::vector<BYTE> got;
        BYTE buf[2048];
        // Each pass waits up to quietMs for data. A timeout, an error, or a wake without POLLIN
        // (such as a hang-up) ends the read with whatever came. Each read is capped at the bytes
        // still wanted, so anything beyond n stays in the pty. For example, with n = 1 and a reply
        // of READY plus two surplus bytes, only the READY byte is taken.
        while (got.size() < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0 || (p.revents & POLLIN) == 0) break;
            const ssize_t r = ::read(m_fd, buf, std::min(sizeof buf, n - got.size()));
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }
    // True once the line reports a hang-up.
    bool HungUp(int timeoutMs) const
    {
        pollfd p{m_fd, POLLIN, 0};
        // POLLHUP is reported even though only POLLIN is requested. The result is false on a
        // timeout, or when data is waiting without a hang-up.
        return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLHUP) != 0;
    }

private:
    int m_fd;
};

// Builds a host write frame: the opcode, a 24-bit little-endian address, then SIM_WORDS_PER_FRAME
// three-byte little-endian words counting up from firstWord. With bWithChecksum it ends in a
// 16-bit little-endian sum of every earlier byte. For example, address 0x3000 gives 0x00 0x30
// 0x00, and firstWord 0x123456 gives 0x56 0x34 0x12, then 0x57 0x34 0x12.
std::vector<BYTE> HostFrame(DWORD address, DWORD firstWord, bool bWithChecksum)
{
    std::vector<BYTE> f{SIM_CMD_WRITE_HOST, static_cast<BYTE>(address), static_cast<BYTE>(address >> 8),
                        static_cast<BYTE>(address >> 16)};
    for (DWORD w = 0; w < SIM_WORDS_PER_FRAME; ++w) {
        const DWORD v = firstWord + w;
        f.insert(f.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16)});
    }
    // The sum runs in an unsigned int and only its low 16 bits are sent. The short form leaves the
    // sum off entirely.
    unsigned sum = 0;
    for (BYTE b : f) sum += b;
    if (bWithChecksum) f.insert(f.end(), {static_cast<BYTE>(sum), static_cast<BYTE>(sum >> 8)});
    return f;
}

// Builds a remote write frame addressed in bytes, at twice the word index: index 512 becomes
// address 1024, sent as 0x00 0x04 0x00. Its words are two bytes each and wrap at 0xFFFF, because
// firstWord + w is cast to WORD.
std::vector<BYTE> RemoteFrame(DWORD firstIndex, WORD firstWord, bool bWithChecksum)
{
    const DWORD address = 2 * firstIndex;
    std::vector<BYTE> f{SIM_CMD_WRITE_REMOTE, static_cast<BYTE>(address), static_cast<BYTE>(address >> 8),
                        static_cast<BYTE>(address >> 16)};
    for (int w = 0; w < SIM_WORDS_PER_FRAME; ++w) {
        const WORD v = static_cast<WORD>(firstWord + w);
        f.insert(f.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)});
    }
    unsigned sum = 0;
    for (BYTE b : f) sum += b;
    if (bWithChecksum) f.insert(f.end(), {static_cast<BYTE>(sum), static_cast<BYTE>(sum >> 8)});
    return f;
}

class DeviceSimTest : public ::testing::Test {
protected:
    // Every test starts its own simulator with the chosen options, then opens the pty path that
    // simulator reports. StartWith must run before Ask or any use of m_line.
    void StartWith(const SIM_OPTIONS& options)
    {
        m_sim = std::make_unique<CDeviceSim>(options);
        ASSERT_TRUE(m_sim->Start());
        m_line = std::make_unique<CRawLine>(m_sim->PortPath());
        ASSERT_TRUE(m_line->IsOpen());
    }
    // An empty result means the device stayed silent for 300 ms. A shorter result than replyLen
    // means the reply ended early.
    std::vector<BYTE> Ask(const std::vector<BYTE>& request, size_t replyLen)
    {
        m_line->Write(request);
        return m_line->Read(replyLen);
    }

    std::unique_ptr<CDeviceSim> m_sim;
    // Members are destroyed in reverse order, so this line closes before the simulator it talks to
    // is destroyed.
    std::unique_ptr<CRawLine> m_line;
};

TEST_F(DeviceSimTest, AnswersTheProtocolRequests)
{
    StartWith({});
    // A probe gets one READY byte, and an identify gets the default eight identification bytes.
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 1), std::vector<BYTE>{SIM_REPLY_READY});
    EXPECT_EQ(Ask({SIM_CMD_IDENTIFY}, 8), (std::vector<BYTE>{0x07, 0x04, 0, 0, 0, 0, 0, 0}));
    const std::vector<BYTE> read = Ask({SIM_CMD_READ, 0, 0, 0}, SIM_READ_REPLY_LEN);
    ASSERT_EQ(read.size(), static_cast<size_t>(SIM_READ_REPLY_LEN));
    // A read of address 0 is expected to reply starting 0x00 0x30 0x00.
    EXPECT_EQ(read[0], 0x00);
    EXPECT_EQ(read[1], 0x30);
    EXPECT_EQ(read[2], 0x00);
    // A finish carrying its key gets no reply at all, so Read returns empty after its quiet time.
    EXPECT_TRUE(Ask({SIM_CMD_FINISH, SIM_FINISH_KEY}, 1).empty());
    // The counters are read only after the finish is seen, so every request in this test has been
    // counted.
    ASSERT_TRUE(m_sim->WaitForFinish(WAIT_MS));
    const SIM_COUNTERS c = m_sim->Counters();
    EXPECT_EQ(c.nProbes, 1);
    EXPECT_EQ(c.nIdentifications, 1);
    EXPECT_EQ(c.nReads, 1);
    EXPECT_EQ(c.nFinishes, 1);
}

// bShortForm both asks the device for frames without a checksum and builds frames that way. answer
// is the single byte expected back, and bStored says whether the frame's words must reach memory.
struct BLOCK_CASE {
    const char* name;
    bool bShortForm;
    bool bHost;
    bool bCorruptChecksum;
    BYTE answer;
    bool bStored;
};

class DeviceSimBlocks : public DeviceSimTest, public ::testing::WithParamInterface<BLOCK_CASE> {};

TEST_P(DeviceSimBlocks, ChecksAnswersAndStores)
{
    const BLOCK_CASE& c = GetParam();
    SIM_OPTIONS options;
    if (c.bShortForm) options.AskForShortFrames();
    StartWith(options);
    std::vector<BYTE> frame = c.bHost ? HostFrame(0x3000, 0x123456, !c.bShortForm) : RemoteFrame(512, 0x1234, !c.bShortForm);
    // In the long form this flips the high byte of the checksum. No row corrupts a short frame.
    if (c.bCorruptChecksum) frame.back() ^= 0xFF;
    EXPECT_EQ(Ask(frame, 1), std::vector<BYTE>{c.answer});
    ASSERT_TRUE(m_sim->WaitForFrames(1, WAIT_MS));
    // The first record is taken by copy.
    const SIM_FRAME rec = m_sim->Frames()[0];
    EXPECT_EQ(rec.opcode, frame[0]);
    EXPECT_EQ(rec.nLength, static_cast<int>(frame.size()));
    EXPECT_TRUE(rec.bLengthOk);
    EXPECT_EQ(rec.bChecksumOk, !c.bCorruptChecksum);
    if (c.bHost) {
        EXPECT_EQ(rec.dwAddress, 0x3000u);
        // The test takes a frame to hold 512 words, so the last host word (index 511) sits at
        // 0x3000 + 2 * 511 = 0x33FE. It should hold 0x123456 + 511 = 0x123655, or stay erased when
        // the frame was refused.
        EXPECT_EQ(m_sim->HostWord(0x3000 + 2 * 511), c.bStored ? 0x123456u + 511 : SIM_HOST_ERASED);
        EXPECT_EQ(m_sim->HostWord(0x3001), SIM_HOST_ERASED);  // words sit at even addresses
    } else {
        EXPECT_EQ(rec.dwAddress, 1024u);
        // Indexes 512 through 1023 are written and 1024 is not, which bounds the frame at exactly
        // 512 words.
        EXPECT_EQ(m_sim->RemoteWord(512), c.bStored ? 0x1234 : SIM_REMOTE_ERASED);
        EXPECT_EQ(m_sim->RemoteWord(1023), c.bStored ? static_cast<WORD>(0x1234 + 511) : SIM_REMOTE_ERASED);
        EXPECT_EQ(m_sim->RemoteWord(1024), SIM_REMOTE_ERASED);
    }
}

// The host and remote frames treat a bad checksum differently. The host frame is refused with a
// NAK and nothing is stored. The remote frame is still acknowledged and stored, and the bad sum
// only shows in its record. The lambda gives each row its readable test name.
INSTANTIATE_TEST_SUITE_P(
    Frames, DeviceSimBlocks,
    ::testing::Values(BLOCK_CASE{"host_long", false, true, false, SIM_REPLY_ACK, true},
                      BLOCK_CASE{"host_short", true, true, false, SIM_REPLY_ACK, true},
                      BLOCK_CASE{"host_bad_checksum", false, true, true, SIM_REPLY_NAK, false},
                      BLOCK_CASE{"remote_long", false, false, false, SIM_REPLY_ACK, true},
                      BLOCK_CASE{"remote_short", true, false, false, SIM_REPLY_ACK, true},
                      BLOCK_CASE{"remote_bad_checksum_is_recorded", false, false, true, SIM_REPLY_ACK, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DeviceSimTest, RefusesChosenFramesWithTheChosenByte)
{
    SIM_OPTIONS options;
    // Frames are counted from 1: the second and third of four identical frames get 0x05 instead of
    // ACK. All four are still counted as host frames.
    options.refuseFrames = {2, 3};
    options.refuseByte = 0x05;
    StartWith(options);
    const std::vector<BYTE> frame = HostFrame(0x3000, 1, true);
    const BYTE expected[] = {SIM_REPLY_ACK, 0x05, 0x05, SIM_REPLY_ACK};
    for (BYTE answer : expected) EXPECT_EQ(Ask(frame, 1), std::vector<BYTE>{answer});
    EXPECT_EQ(m_sim->Counters().nRefused, 2);
    EXPECT_EQ(m_sim->Counters().nHostFrames, 4);
}

TEST_F(DeviceSimTest, WrongLengthsAndIdentificationAreWhatTheKnobsSay)
{
    SIM_OPTIONS options;
    // Each knob overrides one reply length or content. The probe gets two READY bytes,
    // identification becomes three bytes, the read reply is cut to 100 bytes, and a block answer
    // becomes three bytes, each checked as 1.
    options.identification = {0x04, 0x07, 0x00};
    options.nReadReplyLen = 100;
    options.nReadyReplyLen = 2;
    options.nBlockAnswerLen = 3;
    StartWith(options);
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 10), (std::vector<BYTE>{SIM_REPLY_READY, SIM_REPLY_READY}));
    EXPECT_EQ(Ask({SIM_CMD_IDENTIFY}, 10), (std::vector<BYTE>{0x04, 0x07, 0x00}));
    EXPECT_EQ(Ask({SIM_CMD_READ, 0, 0, 0}, SIM_READ_REPLY_LEN).size(), 100u);
    EXPECT_EQ(Ask(HostFrame(0x3000, 0, true), 10), (std::vector<BYTE>{1, 1, 1}));
}

TEST_F(DeviceSimTest, FallsSilentFromFrameK)
{
    SIM_OPTIONS options;
    // From the second frame on, the device answers nothing, not even a probe. It still records the
    // frame as unanswered, counts the probe, and leaves the second frame's words erased.
    options.nSilentFromFrame = 2;
    StartWith(options);
    EXPECT_EQ(Ask(HostFrame(0x3000, 0, true), 1).size(), 1u);
    EXPECT_TRUE(Ask(HostFrame(0x3400, 0, true), 1).empty());
    EXPECT_TRUE(Ask({SIM_CMD_PROBE}, 1).empty());
    // The device records after the reads here have already given up, so the test waits for the
    // records before checking them.
    ASSERT_TRUE(m_sim->WaitForProbes(1, WAIT_MS));
    ASSERT_TRUE(m_sim->WaitForFrames(2, WAIT_MS));
    EXPECT_FALSE(m_sim->Frames()[1].bAnswered);
    EXPECT_EQ(m_sim->HostWord(0x3400), SIM_HOST_ERASED);
}

TEST_F(DeviceSimTest, BabblesReadyAnswersInsteadOfAnsweringFromFrameK)
{
    SIM_OPTIONS options;
    // From the second frame, instead of its answer, the device sends a READY byte every 20 ms and
    // stores nothing.
    options.nBabbleFromFrame = 2;
    options.nBabbleEveryMs = 20;
    StartWith(options);
    EXPECT_EQ(Ask(HostFrame(0x3000, 0, true), 1), std::vector<BYTE>{SIM_REPLY_ACK});
    m_line->Write(HostFrame(0x3400, 0, true));
    // Read(5) returns once five bytes have come, each within 300 ms of the one before, so a 20 ms
    // period fills it with READY bytes only.
    EXPECT_EQ(m_line->Read(5), std::vector<BYTE>(5, SIM_REPLY_READY)) << "ready answers, one a period, and no other";
    ASSERT_TRUE(m_sim->WaitForFrames(2, WAIT_MS));
    EXPECT_FALSE(m_sim->Frames()[1].bAnswered);
    EXPECT_EQ(m_sim->HostWord(0x3400), SIM_HOST_ERASED);
}

TEST_F(DeviceSimTest, HangsUpAtFrameK)
{
    SIM_OPTIONS options;
    // At the second frame the device hangs up. Its own record and the tool's poll must both see
    // the hang-up.
    options.nHangUpAtFrame = 2;
    StartWith(options);
    EXPECT_EQ(Ask(HostFrame(0x3000, 0, true), 1).size(), 1u);
    m_line->Write(HostFrame(0x3400, 0, true));
    EXPECT_TRUE(m_sim->WaitForHangUp(WAIT_MS));
    EXPECT_TRUE(m_line->HungUp(WAIT_MS));
}

TEST_F(DeviceSimTest, SendsSurplusBytesAfterEachReply)
{
    SIM_OPTIONS options;
    options.garbageAfterReply = {0xDE, 0xAD};
    StartWith(options);
    // Asking for three bytes collects the READY answer and the two surplus bytes sent after it.
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 3), (std::vector<BYTE>{SIM_REPLY_READY, 0xDE, 0xAD}));
}

TEST_F(DeviceSimTest, SurplusFromFrameKFollowsOnlyThatBlockAnswerAndLater)
{
    SIM_OPTIONS options;
    options.garbageAfterReply = {0x01, 0x01};
    // Surplus bytes start with the answer to block frame 2. Probes before and after it, and the
    // first block's answer, carry none. Asking for three bytes and getting one shows the surplus
    // is absent.
    options.nGarbageFromFrame = 2;
    StartWith(options);
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 3), std::vector<BYTE>{SIM_REPLY_READY});
    EXPECT_EQ(Ask(HostFrame(0x3000, 0, true), 3), std::vector<BYTE>{SIM_REPLY_ACK});
    EXPECT_EQ(Ask(HostFrame(0x3400, 0, true), 3), (std::vector<BYTE>{SIM_REPLY_ACK, 0x01, 0x01}));
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 3), std::vector<BYTE>{SIM_REPLY_READY});
}

TEST_F(DeviceSimTest, ProbesAreCountedNotKept)
{
    StartWith(SIM_OPTIONS{});
    // Twenty probes are all counted, but none leaves a frame record.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Ask({SIM_CMD_PROBE}, 1), std::vector<BYTE>{SIM_REPLY_READY});
    ASSERT_TRUE(m_sim->WaitForProbes(20, WAIT_MS));
    EXPECT_TRUE(m_sim->Frames().empty());
}

TEST_F(DeviceSimTest, NeverTrustsTheTool)
{
    SIM_OPTIONS options;
    // A 300 ms pause ends a frame. Each piece written before a wait therefore becomes its own
    // record once the gap passes.
    options.nFrameGapMs = 300;
    StartWith(options);
    // Stray bytes, a frame cut short, a finish without its key, then a frame
    // in fragments: the device records each and keeps answering.
    m_line->Write({0xEE, 0xEE, 0xEE});
    // Each write waits for its record before the next one. Without the wait, the next bytes would
    // join the same frame.
    ASSERT_TRUE(m_sim->WaitForFrames(1, WAIT_MS));
    m_line->Write({SIM_CMD_WRITE_HOST, 0x00, 0x30});
    ASSERT_TRUE(m_sim->WaitForFrames(2, WAIT_MS));
    m_line->Write({SIM_CMD_FINISH, 0x00});
    const std::vector<BYTE> frame = HostFrame(0x3000, 7, true);
    // Writes the frame in 500-byte pieces with 5 ms pauses, well under the 300 ms gap, so the
    // device assembles one frame and answers ACK.
    for (size_t at = 0; at < frame.size(); at += 500) {
        m_line->Write(frame.data() + at, std::min<size_t>(500, frame.size() - at));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // fragments, well within the gap
    }
    EXPECT_EQ(m_line->Read(1), std::vector<BYTE>{SIM_REPLY_ACK});
    EXPECT_EQ(Ask({SIM_CMD_PROBE}, 1), std::vector<BYTE>{SIM_REPLY_READY});

    // A frame is recorded just after its answer; probes are only counted.
    ASSERT_TRUE(m_sim->WaitForFrames(4, WAIT_MS));
    ASSERT_TRUE(m_sim->WaitForProbes(1, WAIT_MS));
    const std::vector<SIM_FRAME> frames = m_sim->Frames();
    ASSERT_EQ(frames.size(), 4u);
    // Bytes with no known opcode are recorded as opcode 0, with the number of bytes as their
    // length.
    EXPECT_EQ(frames[0].opcode, 0);
    EXPECT_EQ(frames[0].nLength, 3);
    EXPECT_EQ(frames[1].opcode, SIM_CMD_WRITE_HOST);
    EXPECT_FALSE(frames[1].bLengthOk);
    EXPECT_EQ(frames[2].opcode, SIM_CMD_FINISH);
    // The finish with the wrong key is recorded with a failed check, and it is not counted as a
    // finish.
    EXPECT_FALSE(frames[2].bChecksumOk);
    EXPECT_TRUE(frames[3].bLengthOk && frames[3].bChecksumOk && frames[3].bAnswered);
    const SIM_COUNTERS c = m_sim->Counters();
    // Three stray bytes are counted, along with one cut-short frame.
    EXPECT_EQ(c.nStrayBytes, 3);
    EXPECT_EQ(c.nShortFrames, 1);
    EXPECT_EQ(c.nFinishes, 0);
    EXPECT_EQ(m_sim->HostWord(0x3000), 7u);
}

struct PACE_CASE {
    const char* name;
    std::vector<BYTE> request;
    size_t nReplyLen;
};

class DeviceSimPace : public DeviceSimTest, public ::testing::WithParamInterface<PACE_CASE> {};

// At the line rate every byte takes ten bit times each way: a reply ends no
// sooner than the request's bytes and its own have crossed. Only lower
// bounds are checked, so a busy machine cannot fail this.
TEST_P(DeviceSimPace, AReplyEndsNoSoonerThanBothWaysTakeOnTheLine)
{
    SIM_OPTIONS options;
    // bThrottle makes the device pace its bytes at SIM_LINE_BYTES_PER_SECOND in both directions.
    options.bThrottle = true;
    StartWith(options);
    const PACE_CASE& c = GetParam();
    const auto start = Clock::now();
    m_line->Write(c.request);
    // A 2000 ms quiet time keeps a slow, paced reply from being cut short.
    EXPECT_EQ(m_line->Read(c.nReplyLen, 2000).size(), c.nReplyLen);
    const auto tookUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // The minimum time is every request byte plus every reply byte at the line rate, in
    // microseconds. For a probe that is two bytes' time.
    const long long lineUs = static_cast<long long>(c.request.size() + c.nReplyLen) * 1000000 / SIM_LINE_BYTES_PER_SECOND;
    EXPECT_GE(tookUs, lineUs);
    // What the device recorded agrees: it answered once the request's last byte was in.
    ASSERT_TRUE(m_sim->WaitForFrames(c.request[0] == SIM_CMD_PROBE ? 0 : 1, 2000));
    if (c.request[0] != SIM_CMD_PROBE) {
        const SIM_FRAME frame = m_sim->Frames().back();
        EXPECT_EQ(frame.nLength, static_cast<int>(c.request.size()));
        // The first byte is timestamped on arrival. So from that timestamp to the answer, at least
        // the remaining request.size() - 1 bytes must have crossed.
        EXPECT_GE(frame.llAnsweredUs - frame.llFirstByteUs,
                  static_cast<long long>(c.request.size() - 1) * 1000000 / SIM_LINE_BYTES_PER_SECOND);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, DeviceSimPace,
                         ::testing::Values(PACE_CASE{"probe", {SIM_CMD_PROBE}, 1},
                                           PACE_CASE{"identify", {SIM_CMD_IDENTIFY}, 8},
                                           PACE_CASE{"read", {SIM_CMD_READ, 0, 0, 0}, SIM_READ_REPLY_LEN},
                                           PACE_CASE{"host_block", HostFrame(0x3000, 0, true), 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DeviceSim, KeepsAStableLinkToItsPty)
{
    // The process id in the path keeps concurrently running test processes from sharing one link.
    const std::string link = "/tmp/pelorun-sim-link-" + std::to_string(::getpid());
    SIM_OPTIONS options;
    options.strLinkPath = link;
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    EXPECT_EQ(sim.PortPath(), link);
    // readlink adds no terminator. The zeroed buffer and a length one short of its size keep the
    // target a terminated string.
    char target[128] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.SlavePath());
    const std::string first = sim.SlavePath();
    // A second Start makes a new pty and points the same link at it. The probe that follows
    // reaches the device through the link.
    ASSERT_TRUE(sim.Start());  // a new pty, the same link
    CRawLine line(link);
    ASSERT_TRUE(line.IsOpen());
    line.Write({SIM_CMD_PROBE});
    EXPECT_EQ(line.Read(1), std::vector<BYTE>{SIM_REPLY_READY});
    sim.Stop();
    // access returning non-zero shows that Stop removed the link.
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
}

} // namespace
