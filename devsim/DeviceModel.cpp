/*
 * Simulates the device at the far end of a serial line. Incoming bytes are paced to a byte rate if
 * asked, split into requests by their opcode, and answered, with host and remote memory updated on
 * acknowledged block frames. Every request and stray run is logged as a frame along with counters,
 * so tests can wait on them. m_lock guards the options, memories, frames, counters and block-frame
 * count, and m_changed wakes the waiters. The parser and the pacing and babble clocks are read and
 * written without the lock. A driver loop calls Receive for input, and MsUntilDue then OnDue for
 * timed events; BeginLine starts each new line.
 */
#include "devsim/DeviceModel.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Steady-clock microseconds, only ever compared with other NowUs values.
long long NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Room for the longest request with some slack; a request never grows past
// its expected length, so this bounds the parser whatever the tool sends.
constexpr int SIM_PARSE_CAPACITY = 2048;
constexpr int SIM_PACE_CHUNK = 1;      // bytes written per pacing step when throttled

// Little-endian 24-bit value: bytes 0x34, 0x12, 0x00 give 0x001234.
DWORD ThreeBytes(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16;
}

// Byte sum kept to its low 16 bits: 300 bytes of 0xFF sum to 76500, giving 0x2AD4.
WORD Sum16(const BYTE* p, int n)
{
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) sum += p[i];
    return static_cast<WORD>(sum & 0xFFFF);
}

} // namespace

// State of the request now arriving; buf never holds more than nExpected bytes, at most the
// longest frame.
struct CDeviceModel::PARSER {
    BYTE buf[SIM_PARSE_CAPACITY] = {};
    int nLen = 0;          // bytes of the request being received
    int nExpected = 0;     // its full length, known from the opcode
    // Time of the request's first byte, copied into its frame.
    long long llFirstUs = 0;
    // MsUntilGap measures the frame gap from this byte.
    long long llLastByteUs = 0;
    int nStray = 0;        // run of bytes that began no request
};

CDeviceModel::CDeviceModel(SIM_OPTIONS options)
    : m_options(std::move(options)),
      m_dwHostMemory(SIM_HOST_ADDRESSES, SIM_HOST_ERASED),
      m_wRemoteMemory(SIM_REMOTE_WORDS, SIM_REMOTE_ERASED),
      m_pParser(std::make_unique<PARSER>())
{
    // Up front, so the first 4096 recorded frames cause no reallocation under the lock.
    m_frames.reserve(4096);
}

CDeviceModel::~CDeviceModel() = default;

// Clears the parser, the pacing and babble clocks and both events for a new line; memories, frames
// and counters stay until Reset.
void CDeviceModel::BeginLine()
{
    *m_pParser = PARSER{};
    m_llLineFreeUs = 0;
    m_llNextBabbleUs = 0;
    m_hQuitEvent.ResetEvent();
    m_hHangUpEvent.ResetEvent();
}

// Only raises the event; the close itself happens in TakeHangUp.
void CDeviceModel::HangUp()
{
    m_hHangUpEvent.SetEvent();
}

// The event is cleared before closing, so one hang-up request closes the line once.
void CDeviceModel::TakeHangUp()
{
    m_hHangUpEvent.ResetEvent();
    CloseLine();
}

// Goes straight to the line, past the parser, still paced if throttling is on.
void CDeviceModel::InjectBytes(const BYTE* pData, int nLen)
{
    WriteLine(pData, nLen);
}

void CDeviceModel::SetOptions(const SIM_OPTIONS& options)
{
    std::lock_guard lock(m_lock);
    // Kept aside so the new options cannot replace the link path.
    const std::string link = m_options.strLinkPath;
    m_options = options;
    m_options.strLinkPath = link;  // the link belongs to the pty made by Start
}

SIM_OPTIONS CDeviceModel::Options() const
{
    std::lock_guard lock(m_lock);
    return m_options;
}

DWORD CDeviceModel::HostWord(DWORD address) const
{
    std::lock_guard lock(m_lock);
    // Addresses past the memory read as erased instead of failing.
    return address < SIM_HOST_ADDRESSES ? m_dwHostMemory[address] : SIM_HOST_ERASED;
}

WORD CDeviceModel::RemoteWord(DWORD index) const
{
    std::lock_guard lock(m_lock);
    return index < SIM_REMOTE_WORDS ? m_wRemoteMemory[index] : SIM_REMOTE_ERASED;
}

std::vector<SIM_FRAME> CDeviceModel::Frames() const
{
    std::lock_guard lock(m_lock);
    return m_frames;
}

SIM_COUNTERS CDeviceModel::Counters() const
{
    std::lock_guard lock(m_lock);
    return m_counters;
}

// Options and the parser are left untouched.
void CDeviceModel::Reset()
{
    std::lock_guard lock(m_lock);
    std::fill(m_dwHostMemory.begin(), m_dwHostMemory.end(), SIM_HOST_ERASED);
    std::fill(m_wRemoteMemory.begin(), m_wRemoteMemory.end(), SIM_REMOTE_ERASED);
    m_frames.clear();
    m_counters = SIM_COUNTERS{};
    m_nBlockFramesSeen = 0;
}

// The predicate is checked under m_lock and rechecked on each notify_all from RecordFrame, OnGap,
// CloseLine or a probe; the result is the predicate's value when the wait ends.
template <class PRED>
bool CDeviceModel::WaitFor(int timeoutMs, PRED pred) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool CDeviceModel::WaitForFinish(int timeoutMs, int nCount) const
{
    // Counts accumulate since the last Reset, so nCount is a running total, not new finishes.
    return WaitFor(timeoutMs, [&] { return m_counters.nFinishes >= nCount; });
}

bool CDeviceModel::WaitForFrames(size_t nFrames, int timeoutMs) const
{
    return WaitFor(timeoutMs, [&] { return m_frames.size() >= nFrames; });
}

bool CDeviceModel::WaitForProbes(int nProbes, int timeoutMs) const
{
    return WaitFor(timeoutMs, [&] { return m_counters.nProbes >= nProbes; });
}

bool CDeviceModel::WaitForHangUp(int timeoutMs) const
{
    return WaitFor(timeoutMs, [&] { return m_counters.nHangUps > 0; });
}

// The sooner of the two deadlines, INFINITE_WAIT only when neither is pending; gap 3 ms and babble
// 10 ms give 3.
int CDeviceModel::MsUntilDue()
{
    const int gapMs = MsUntilGap();
    const int babbleMs = MsUntilBabble();
    if (gapMs == INFINITE_WAIT) return babbleMs;
    return babbleMs == INFINITE_WAIT ? gapMs : std::min(gapMs, babbleMs);
}

void CDeviceModel::OnDue()
{
    // Babble goes first; each runs only if due right now.
    if (MsUntilBabble() == 0) Babble();
    if (MsUntilGap() == 0) OnGap();
}

int CDeviceModel::MsUntilGap() const
{
    // Nothing pending means no gap to wait for.
    if (m_pParser->nLen == 0) return INFINITE_WAIT;
    const int frameGapMs = Options().nFrameGapMs;
    const long long leftUs = m_pParser->llLastByteUs + frameGapMs * 1000LL - NowUs();
    // Rounded up so a waiter never wakes early: last byte at 1,000,000 us, gap 5 ms and now
    // 1,003,200 leave 1,800 us, so 2 ms.
    return leftUs > 0 ? static_cast<int>((leftUs + 999) / 1000) : 0;
}

void CDeviceModel::Receive(const BYTE* pData, int nLen)
{
    long long chunkStartUs = NowUs();
    double usPerByte = 0;
    // When PaceUntil sees the quit event the chunk is dropped unparsed.
    if (Options().bThrottle) {
        // The chunk crosses the line from when the line is free; the device
        // takes its bytes once the last one is in.
        const int rate = std::max(1, Options().nBytesPerSecond);
        // Chunks sent back to back queue behind the previous one instead of overlapping.
        chunkStartUs = std::max(m_llLineFreeUs, chunkStartUs);
        usPerByte = 1e6 / rate;
        m_llLineFreeUs = chunkStartUs + nLen * 1000000LL / rate;
        if (!PaceUntil(m_llLineFreeUs)) return;
    }
    TakeBytes(pData, nLen, chunkStartUs, usPerByte);
}

void CDeviceModel::TakeBytes(const BYTE* pData, int nLen, long long llChunkStartUs, double dUsPerByte)
{
    PARSER& p = *m_pParser;
    const long long nowUs = NowUs();
    for (int i = 0; i < nLen; ++i) {
        const BYTE b = pData[i];
        // When this byte's last bit reached the device.
        const long long now = dUsPerByte > 0 ? llChunkStartUs + static_cast<long long>((i + 1) * dUsPerByte) : nowUs;
        // The opcode alone sets the request length; bytes that match no opcode add to the stray
        // run instead.
        if (p.nLen == 0) {
            int expected = 0;
            bool bShort = false;
            {
                std::lock_guard lock(m_lock);
                bShort = m_options.AsksForShortFrames();
            }
            switch (b) {
            case SIM_CMD_PROBE:
            case SIM_CMD_IDENTIFY: expected = 1; break;
            case SIM_CMD_READ: expected = 4; break;
            case SIM_CMD_FINISH: expected = 2; break;
            // A short frame leaves off its checksum bytes.
            case SIM_CMD_WRITE_HOST: expected = SIM_HOST_FRAME_LEN - (bShort ? SIM_CHECKSUM_LEN : 0); break;
            case SIM_CMD_WRITE_REMOTE: expected = SIM_REMOTE_FRAME_LEN - (bShort ? SIM_CHECKSUM_LEN : 0); break;
            default: break;
            }
            if (expected == 0) {
                ++p.nStray;
                continue;
            }
            if (p.nStray > 0) OnGap();  // close the stray run before the request
            p.nExpected = expected;
            p.llFirstUs = now;
        }
        p.buf[p.nLen++] = b;
        p.llLastByteUs = now;
        // A finished request is handled at once; later bytes in the same chunk begin a new
        // request.
        if (p.nLen == p.nExpected) {
            HandleRequest();
            p.nLen = 0;
            p.nExpected = 0;
        }
    }
    // A stray run at the end of a chunk is recorded at once rather than after the gap.
    if (p.nStray > 0 && p.nLen == 0) OnGap();
}

// A stray run is recorded by its length alone; otherwise an unfinished request becomes a short
// frame with opcode, length, first-byte time and, from four bytes on, its address.
void CDeviceModel::OnGap()
{
    PARSER& p = *m_pParser;
    SIM_FRAME frame;
    if (p.nStray > 0) {
        frame.nLength = p.nStray;
        std::lock_guard lock(m_lock);
        m_counters.nStrayBytes += p.nStray;
        p.nStray = 0;
        m_frames.push_back(frame);
        m_changed.notify_all();
        return;
    }
    if (p.nLen == 0) return;
    frame.opcode = p.buf[0];
    frame.nLength = p.nLen;
    frame.llFirstByteUs = p.llFirstUs;
    if (p.nLen >= 4) frame.dwAddress = ThreeBytes(p.buf + 1);
    p.nLen = 0;
    p.nExpected = 0;
    std::lock_guard lock(m_lock);
    ++m_counters.nShortFrames;
    m_frames.push_back(frame);
    m_changed.notify_all();
}

void CDeviceModel::HandleRequest()
{
    PARSER& p = *m_pParser;
    // Checked first, so the request that triggers the hang-up gets neither an answer nor a record.
    if (HangsUpAtThisRequest()) {
        CloseLine();
        return;
    }
    SIM_FRAME frame;
    frame.opcode = p.buf[0];
    frame.nLength = p.nLen;
    frame.bLengthOk = true;
    frame.bChecksumOk = true;
    frame.llFirstByteUs = p.llFirstUs;
    if (p.nLen >= 4) frame.dwAddress = ThreeBytes(p.buf + 1);

    if (frame.opcode == SIM_CMD_WRITE_HOST || frame.opcode == SIM_CMD_WRITE_REMOTE) {
        HandleBlockFrame(frame.opcode == SIM_CMD_WRITE_HOST);
        return;
    }

    std::vector<BYTE> reply;
    bool bSilent = false;
    {
        std::lock_guard lock(m_lock);
        // Muteness depends on the block frames seen so far, because this request is not a block
        // frame.
        bSilent = IsMuteAt(m_nBlockFramesSeen);
        switch (frame.opcode) {
        case SIM_CMD_PROBE:
            ++m_counters.nProbes;
            reply.assign(static_cast<size_t>(std::max(0, m_options.nReadyReplyLen)), SIM_REPLY_READY);
            break;
        case SIM_CMD_IDENTIFY:
            ++m_counters.nIdentifications;
            reply = m_options.identification;
            break;
        case SIM_CMD_READ:
            ++m_counters.nReads;
            reply.assign(static_cast<size_t>(std::max(0, m_options.nReadReplyLen)), 0xFF);
            std::copy_n(m_options.readHead, std::min<size_t>(3, reply.size()), reply.begin());
            break;
        case SIM_CMD_FINISH:
            // The second byte must be the key; otherwise the frame is marked bad, nothing is
            // counted and no hang-up follows.
            if (p.buf[1] == SIM_FINISH_KEY) {
                ++m_counters.nFinishes;
            } else {
                frame.bChecksumOk = false;  // 0x08 without its key: not the finish
            }
            break;
        default: break;
        }
    }
    if (!bSilent && !reply.empty()) {
        frame.llAnsweredUs = Answer(reply.data(), static_cast<int>(reply.size()));
        frame.bAnswered = true;
        frame.answer = reply[0];
    }
    // Probes are counted but never recorded as frames; the notify still wakes WaitForProbes.
    if (frame.opcode == SIM_CMD_PROBE) {
        std::lock_guard lock(m_lock);
        m_changed.notify_all();
        return;
    }
    RecordFrame(frame);
    if (frame.opcode == SIM_CMD_FINISH && frame.bChecksumOk && Options().bHangUpAtFinish) CloseLine();
}

void CDeviceModel::HandleBlockFrame(bool bHost)
{
    const PARSER& p = *m_pParser;
    // 3 bytes per host word, 2 per remote word.
    const int dataLen = bHost ? SIM_WORDS_PER_FRAME * 3 : SIM_WORDS_PER_FRAME * 2;
    // The four are the opcode and three address bytes; without checksum bytes the frame is short
    // and counts as checksum-correct.
    const bool bLong = p.nLen == dataLen + 4 + SIM_CHECKSUM_LEN;
    SIM_FRAME frame;
    frame.opcode = p.buf[0];
    frame.dwAddress = ThreeBytes(p.buf + 1);
    frame.nLength = p.nLen;
    frame.bLengthOk = true;
    frame.llFirstByteUs = p.llFirstUs;
    frame.bChecksumOk = !bLong || Sum16(p.buf, dataLen + 4) == (p.buf[dataLen + 4] | p.buf[dataLen + 5] << 8);

    // Precedence: hang-up, then mute, then refusal, then NAK. A bad checksum gets a NAK only on
    // host frames; on remote frames it is just recorded.
    enum { ANSWER, SILENT, HANG_UP } action = ANSWER;
    BYTE answer = SIM_REPLY_ACK;
    int answerLen = 1;
    int k = 0;
    {
        std::lock_guard lock(m_lock);
        k = ++m_nBlockFramesSeen;
        if (bHost) ++m_counters.nHostFrames; else ++m_counters.nRemoteFrames;
        const bool bRefused = std::find(m_options.refuseFrames.begin(), m_options.refuseFrames.end(), k) != m_options.refuseFrames.end();
        // Once reached, this frame and every later one hang up.
        if (m_options.nHangUpAtFrame != SIM_OFF && k >= m_options.nHangUpAtFrame) {
            action = HANG_UP;
        } else if (IsMuteAt(k)) {
            action = SILENT;
        } else if (bRefused) {
            answer = m_options.refuseByte;
        } else if (bHost && !frame.bChecksumOk) {
            answer = SIM_REPLY_NAK;
        }
        // Clamped so the reply fits the stack buffer below; 0 records the frame without any
        // answer.
        answerLen = std::max(0, std::min(m_options.nBlockAnswerLen, SIM_PARSE_CAPACITY));
        // Memory changes only on an ACK. Host word w goes to address+2w, so word 1 of a frame at
        // 0x3000 lands at 0x3002; remote word w goes to index address/2+w. Out-of-range words are
        // skipped.
        if (action == ANSWER && answer == SIM_REPLY_ACK) {
            for (int w = 0; w < SIM_WORDS_PER_FRAME; ++w) {
                if (bHost) {
                    const DWORD address = frame.dwAddress + 2u * static_cast<DWORD>(w);
                    if (address < SIM_HOST_ADDRESSES) m_dwHostMemory[address] = ThreeBytes(p.buf + 4 + 3 * w);
                } else {
                    const DWORD index = frame.dwAddress / 2 + static_cast<DWORD>(w);
                    if (index < SIM_REMOTE_WORDS) m_wRemoteMemory[index] = static_cast<WORD>(p.buf[4 + 2 * w] | p.buf[5 + 2 * w] << 8);
                }
            }
        }
        // Counts both refuseByte and NAK answers.
        if (action == ANSWER && answer != SIM_REPLY_ACK) ++m_counters.nRefused;
    }
    if (action == HANG_UP) {
        RecordFrame(frame);
        CloseLine();
        return;
    }
    if (action == ANSWER && answerLen > 0) {
        BYTE reply[SIM_PARSE_CAPACITY];
        std::fill_n(reply, answerLen, answer);
        frame.llAnsweredUs = Answer(reply, answerLen, k);
        frame.bAnswered = true;
        frame.answer = answer;
    }
    RecordFrame(frame);
}

// Silent, or babbling, from block frame k on.
bool CDeviceModel::IsMuteAt(int nBlockFrame) const
{
    // Reads m_options unlocked; both callers already hold m_lock.
    const auto from = [nBlockFrame](int k) { return k != SIM_OFF && nBlockFrame >= k; };
    return from(m_options.nSilentFromFrame) || from(m_options.nBabbleFromFrame);
}

// Milliseconds until the next babbled ready answer is due; INFINITE_WAIT
// while the device does not babble. The first comes one period after the
// device fell mute.
int CDeviceModel::MsUntilBabble()
{
    int nEveryMs = 0;
    {
        std::lock_guard lock(m_lock);
        const int from = m_options.nBabbleFromFrame;
        if (from == SIM_OFF || m_nBlockFramesSeen < from) return INFINITE_WAIT;
        nEveryMs = std::max(1, m_options.nBabbleEveryMs);
    }
    // The first deadline is set lazily, one period after the first call that finds the device
    // babbling; BeginLine sets it back to 0.
    if (m_llNextBabbleUs == 0) m_llNextBabbleUs = NowUs() + nEveryMs * 1000LL;
    const long long leftUs = m_llNextBabbleUs - NowUs();
    return leftUs > 0 ? static_cast<int>((leftUs + 999) / 1000) : 0;
}

void CDeviceModel::Babble()
{
    const BYTE ready = SIM_REPLY_READY;
    WriteLine(&ready, 1);
    // Timed from the end of the write, so a slow paced write pushes the next babble later.
    m_llNextBabbleUs = NowUs() + std::max(1, Options().nBabbleEveryMs) * 1000LL;
}

bool CDeviceModel::HangsUpAtThisRequest()
{
    std::lock_guard lock(m_lock);
    // Fires only when the block-frame count equals the setting exactly.
    if (m_options.nHangUpAfterFrame == SIM_OFF || m_nBlockFramesSeen != m_options.nHangUpAfterFrame) return false;
    m_options.nHangUpAfterFrame = SIM_OFF;  // once: a device started again answers
    return true;
}

// Gives the time the answer was handed to the line (taken before the write,
// so that a device thread preempted by the tool's wake-up does not count).
long long CDeviceModel::Answer(const BYTE* pData, int nLen, int nBlockFrame)
{
    std::vector<BYTE> garbage;
    int delayMs = 0;
    {
        std::lock_guard lock(m_lock);
        const int from = m_options.nGarbageFromFrame;
        // With nGarbageFromFrame off, every answer carries the surplus; otherwise only block
        // frames numbered from it on, so calls without a positive block frame number get none.
        if (from == SIM_OFF || (nBlockFrame > 0 && nBlockFrame >= from)) garbage = m_options.garbageAfterReply;
        delayMs = m_options.nReplyDelayMs;
    }
    // If quit arrives during the delay, nothing is written.
    if (delayMs > 0 && m_hQuitEvent.Wait(delayMs) == WAIT_OBJECT_0) return NowUs();
    if (garbage.empty()) {
        const long long handedUs = NowUs();
        WriteLine(pData, nLen);
        return handedUs;
    }
    const long long handedUs = NowUs();
    if (Options().bThrottle) {
        // At the line's pace the surplus trickles in after the reply, byte by byte.
        WriteLine(pData, nLen);
        WriteLine(garbage.data(), static_cast<int>(garbage.size()), true);
        return handedUs;
    }
    // One write, so that the surplus reaches the tool together with the reply.
    std::vector<BYTE> line(pData, pData + nLen);
    line.insert(line.end(), garbage.begin(), garbage.end());
    WriteLine(line.data(), static_cast<int>(line.size()));
    return handedUs;
}

bool CDeviceModel::PaceUntil(long long dueUs)
{
    const long long waitUs = dueUs - NowUs();
    // false means the quit event is set and the caller should stop.
    if (waitUs <= 0) return !m_hQuitEvent.IsSet();
    // Whole milliseconds on the quit event, the rest slept: a pace is never
    // cut short by rounding.
    if (waitUs >= 2000 && m_hQuitEvent.Wait(static_cast<int>(waitUs / 1000) - 1) == WAIT_OBJECT_0) return false;
    const long long restUs = dueUs - NowUs();
    if (restUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(restUs));
    return !m_hQuitEvent.IsSet();
}

void CDeviceModel::WriteLine(const BYTE* pData, int nLen, bool bByteByByte)
{
    CDeviceLine* pLine = m_pLine;
    // With no line attached, the bytes are dropped.
    if (!pLine) return;
    bool bThrottle = false;
    int rate = SIM_LINE_BYTES_PER_SECOND;
    {
        std::lock_guard lock(m_lock);
        bThrottle = m_options.bThrottle;
        rate = std::max(1, m_options.nBytesPerSecond);
    }
    if (!bThrottle) {
        pLine->Send(pData, nLen);
        return;
    }
    const long long startUs = NowUs();
    int pos = 0;
    while (pos < nLen) {
        // A byte reaches the tool once its last bit has crossed the line;
        // a reply comes as one burst once its last byte has, as a USB
        // adapter hands over what it has gathered.
        const int chunk = bByteByByte ? std::min(nLen - pos, SIM_PACE_CHUNK) : nLen - pos;
        // Deadlines count from the start, so rounding does not build up: at 5600 bytes per second,
        // a 10-byte burst goes out after 1,785 us.
        if (!PaceUntil(startUs + (pos + chunk) * 1000000LL / rate)) return;
        if (!pLine->Send(pData + pos, chunk)) return;
        pos += chunk;
    }
}

void CDeviceModel::CloseLine()
{
    // Counted under the same hold as the close: whoever sees the line gone
    // and then asks the counters finds the hang-up there.
    std::lock_guard lock(m_lock);
    CDeviceLine* pLine = m_pLine;
    // Counted only when Close reports success, so repeated closes count one hang-up.
    if (!pLine || !pLine->Close()) return;
    ++m_counters.nHangUps;
    m_changed.notify_all();
}

// Every recorded frame wakes the waiters.
void CDeviceModel::RecordFrame(const SIM_FRAME& frame)
{
    std::lock_guard lock(m_lock);
    m_frames.push_back(frame);
    m_changed.notify_all();
}
