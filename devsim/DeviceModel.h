#pragma once
// The simulated device itself, apart from the line that carries its bytes:
// what it answers, its memory, its fault knobs and the requests it saw. A
// transport runs it: the pseudo-terminal (CDeviceSim, Linux) or the
// in-process link behind the engine's link seam (CSimulatedLink, every
// system), so that both play one device.
//
// What it answers (bytes from the tool → bytes back):
//   0x78                      → 0x61 (ready)
//   0x09                      → the identification (8 bytes, 0x07 0x04 ... by default)
//   0x02 0x00 0x00 0x00       → 1,536 bytes; the first three choose the frame form
//   0x03 A0 A1 A2 + 1,536 data (+ 2 checksum bytes in the long form)
//                             → 0x01 and the 512 program words stored, 0x00 on a bad checksum
//   0x07 A0 A1 A2 + 1,024 data (+ 2 checksum bytes in the long form)
//                             → 0x01 and the 512 words stored
//   0x08 0x55                 → nothing (the finish)
// Anything else is recorded and ignored: the tool is never trusted, bytes may
// come fragmented, short or malformed, and none of that may crash the device.
//
// Threads:
//  - HangUp, InjectBytes, SetOptions and every query and wait: any one
//    controlling thread (a test, a program's main).
//  - Receive, MsUntilDue, OnDue, TakeHangUp, BeginLine: the device thread,
//    which is the transport's (the pty's own thread, the link's reader).
//  - AttachLine: the transport, while no device thread runs.
//  One transport at a time runs a device.
#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Device bytes.
constexpr BYTE SIM_CMD_PROBE = 0x78;
constexpr BYTE SIM_REPLY_READY = 0x61;
constexpr BYTE SIM_CMD_IDENTIFY = 0x09;
constexpr BYTE SIM_CMD_READ = 0x02;
constexpr BYTE SIM_CMD_WRITE_HOST = 0x03;
constexpr BYTE SIM_CMD_WRITE_REMOTE = 0x07;
constexpr BYTE SIM_CMD_FINISH = 0x08;
constexpr BYTE SIM_FINISH_KEY = 0x55;
constexpr BYTE SIM_REPLY_ACK = 0x01;
constexpr BYTE SIM_REPLY_NAK = 0x00;

constexpr int SIM_READ_REPLY_LEN = 1536;
constexpr int SIM_WORDS_PER_FRAME = 512;
constexpr int SIM_HOST_FRAME_LEN = 1542;     // 1540 in the short form
constexpr int SIM_REMOTE_FRAME_LEN = 1030;   // 1028 in the short form
constexpr int SIM_CHECKSUM_LEN = 2;
// 56000 baud, 8N1: ten bit times per byte.
constexpr int SIM_LINE_BYTES_PER_SECOND = 5600;

// Device memory: host program words by program address (two units per
// word), remote words by index. Unwritten cells read as erased.
constexpr DWORD SIM_HOST_ADDRESSES = 0x100000;
constexpr DWORD SIM_REMOTE_WORDS = 0x100000;
constexpr DWORD SIM_HOST_ERASED = 0x00FFFFFF;
constexpr WORD SIM_REMOTE_ERASED = 0xFFFF;

constexpr int SIM_OFF = -1;

struct SIM_OPTIONS {
    // Identification reply; its length is the reply's length, so a wrong
    // identification and an identification of the wrong length are both
    // just other bytes here.
    std::vector<BYTE> identification{0x07, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // First three bytes of the read reply: 0x00 0x30 0x00 asks for long
    // frames (with checksum), 0x04 0x04 0x00 for short frames.
    BYTE readHead[3] = {0x00, 0x30, 0x00};
    void AskForShortFrames() { readHead[0] = 0x04, readHead[1] = 0x04, readHead[2] = 0x00; }
    bool AsksForShortFrames() const { return readHead[0] == 0x04 && readHead[1] == 0x04 && readHead[2] == 0x00; }
    // Length of the read reply (a wrong length is a fault knob).
    int nReadReplyLen = SIM_READ_REPLY_LEN;
    // Length of each probe answer and of each block answer (1 is right).
    int nReadyReplyLen = 1;
    int nBlockAnswerLen = 1;

    // Block frames (host or remote, counted together from 1 in the order
    // received, resends included) that are refused with refuseByte and
    // not stored.
    std::vector<int> refuseFrames;
    BYTE refuseByte = SIM_REPLY_NAK;
    // From block frame k on (k counted as above), the device answers nothing.
    int nSilentFromFrame = SIM_OFF;
    // From block frame k on, the device answers nothing and sends a ready
    // answer every nBabbleEveryMs instead, as a device stuck restarting does.
    int nBabbleFromFrame = SIM_OFF;
    int nBabbleEveryMs = 100;
    // When block frame k arrives the device hangs up instead of answering.
    int nHangUpAtFrame = SIM_OFF;
    // The device hangs up when the first request after block frame k
    // comes, instead of taking it (a line lost between two steps; 0: at
    // the first request of all).
    int nHangUpAfterFrame = SIM_OFF;
    // The device hangs up as it takes the finish command (it restarts).
    bool bHangUpAtFinish = false;
    // Surplus bytes on the line: sent after every reply, or, once
    // nGarbageFromFrame is set, after each block answer from block frame k
    // on (counted as above), as a device whose line turns noisy mid-job.
    std::vector<BYTE> garbageAfterReply;
    int nGarbageFromFrame = SIM_OFF;
    // Pause before every reply (a late device).
    int nReplyDelayMs = 0;
    // Pace both directions at the line rate instead of at once.
    bool bThrottle = false;
    int nBytesPerSecond = SIM_LINE_BYTES_PER_SECOND;
    // A frame missing bytes for this long is recorded as short and dropped.
    int nFrameGapMs = 200;

    // The pseudo-terminal only: keep a symbolic link with this path to the
    // pty (empty: none), since a pty's number changes every time one is made.
    std::string strLinkPath;
};

// One request as the device received it. Probes are only counted: a tool
// that waits for its device probes it for as long as it runs.
struct SIM_FRAME {
    BYTE opcode = 0;          // first byte; 0 for stray bytes outside any request
    DWORD dwAddress = 0;      // the three address bytes of read and block frames
    int nLength = 0;          // bytes received for this request
    bool bLengthOk = false;   // complete as the opcode and frame form require
    bool bChecksumOk = false; // long-form block frames: checksum matched; others: true when complete
    BYTE answer = 0;          // first byte answered, when bAnswered
    bool bAnswered = false;
    long long llFirstByteUs = 0;  // steady clock, µs: first byte in (its last bit, at the line rate)
    long long llAnsweredUs = 0;   // steady clock, µs: answer handed to the line, when bAnswered
};

struct SIM_COUNTERS {
    int nProbes = 0;
    int nIdentifications = 0;
    int nReads = 0;
    int nHostFrames = 0;      // complete host block frames
    int nRemoteFrames = 0;    // complete remote block frames
    int nRefused = 0;         // block frames answered with something other than 0x01
    int nFinishes = 0;
    int nStrayBytes = 0;      // bytes that began no known request
    int nShortFrames = 0;     // requests cut off by a gap
    int nHangUps = 0;
};

// The device's end of the line, which the transport keeps.
class CDeviceLine {
public:
    virtual ~CDeviceLine() = default;
    // Hands the bytes to the tool as they are (the model paces them); FALSE
    // when the line is gone or the tool takes nothing. Any thread.
    virtual bool Send(const BYTE* pData, int nLen) = 0;
    // Closes the line as an unplugged adapter does; FALSE when it was
    // closed already. The device thread, with the model's lock held.
    virtual bool Close() = 0;
};

class CDeviceModel {
public:
    explicit CDeviceModel(SIM_OPTIONS options = {});
    virtual ~CDeviceModel();
    CDeviceModel(const CDeviceModel&) = delete;
    CDeviceModel& operator=(const CDeviceModel&) = delete;

    // Hangs the line up now, as an unplugged adapter does (at the device
    // thread's next turn).
    void HangUp();
    // Sends bytes to the tool as the device would, paced when throttled.
    void InjectBytes(const BYTE* pData, int nLen);
    // Changes the knobs of a running device; takes effect at the next request.
    void SetOptions(const SIM_OPTIONS& options);
    SIM_OPTIONS Options() const;

    DWORD HostWord(DWORD address) const;
    WORD RemoteWord(DWORD index) const;
    std::vector<SIM_FRAME> Frames() const;
    SIM_COUNTERS Counters() const;
    // Clears memory, frames and counters.
    void Reset();

    // Each waits until the condition holds or the deadline passes; true
    // when it holds.
    bool WaitForFinish(int timeoutMs, int nCount = 1) const;
    bool WaitForFrames(size_t nFrames, int timeoutMs) const;
    bool WaitForProbes(int nProbes, int timeoutMs) const;
    bool WaitForHangUp(int timeoutMs) const;

    // The transport's side.
    void AttachLine(CDeviceLine* pLine) { m_pLine = pLine; }
    // A fresh line: no request half-received, the line idle, the events clear.
    void BeginLine();
    // Set by the transport to end the device's pauses (its pacing, a late
    // answer) and its thread; set by HangUp for the device thread to act on.
    CEvent& QuitEvent() { return m_hQuitEvent; }
    const CEvent& HangUpEvent() const { return m_hHangUpEvent; }
    // Bytes from the tool: taken at the line's pace when throttled, then
    // parsed; whatever they complete is answered through the line.
    void Receive(const BYTE* pData, int nLen);
    // How long until the device acts by itself (INFINITE_WAIT: never): a
    // request received in part is cut off by its gap, or a babbling device
    // sends its next ready answer; and that act when it is due.
    int MsUntilDue();
    void OnDue();
    // The hang-up HangUp asked for.
    void TakeHangUp();
    // The line is gone under the device: it behaves as one that lost it.
    void CloseLine();

private:
    struct PARSER;

    void TakeBytes(const BYTE* pData, int nLen, long long llChunkStartUs, double dUsPerByte);
    void HandleRequest();
    void HandleBlockFrame(bool bHost);
    long long Answer(const BYTE* pData, int nLen, int nBlockFrame = 0);
    void WriteLine(const BYTE* pData, int nLen, bool bByteByByte = false);
    bool PaceUntil(long long dueUs);
    bool HangsUpAtThisRequest();
    int MsUntilGap() const;
    void OnGap();
    bool IsMuteAt(int nBlockFrame) const;   // under m_lock
    int MsUntilBabble();
    void Babble();
    void RecordFrame(const SIM_FRAME& frame);
    template <class PRED>
    bool WaitFor(int timeoutMs, PRED pred) const;

    mutable std::mutex m_lock;                 // memory, frames, counters, options
    mutable std::condition_variable m_changed; // something a waiter may want
    SIM_OPTIONS m_options;
    std::vector<DWORD> m_dwHostMemory;
    std::vector<WORD> m_wRemoteMemory;
    std::vector<SIM_FRAME> m_frames;
    SIM_COUNTERS m_counters;
    int m_nBlockFramesSeen = 0;                // block frames, for the fault knobs

    std::atomic<CDeviceLine*> m_pLine{nullptr};
    CEvent m_hQuitEvent;
    CEvent m_hHangUpEvent;
    std::unique_ptr<PARSER> m_pParser;         // device thread only
    long long m_llLineFreeUs = 0;              // device thread only: throttle clock
    long long m_llNextBabbleUs = 0;            // device thread only: when the next ready answer is due
};
