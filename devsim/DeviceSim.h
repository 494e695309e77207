#pragma once
// The device, played on a pseudo-terminal, so that the port, the engine and
// both front ends run without hardware. Tests start it in-process; the
// pelorun-sim program wraps it for a person at a shell.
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
// Threads: Start, Stop, HangUp, InjectBytes and every query and wait may be
// called from any one controlling thread (a test, the program's main). The
// device thread is owned by the object and ended by Stop or the destructor.
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Types.h"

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
    // Pace both directions at the line rate instead of pty speed.
    bool bThrottle = false;
    int nBytesPerSecond = SIM_LINE_BYTES_PER_SECOND;
    // A frame missing bytes for this long is recorded as short and dropped.
    int nFrameGapMs = 200;

    // Keep a symbolic link with this path to the pty (empty: none), since
    // a pty's number changes every time one is made.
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

class CDeviceSim {
public:
    explicit CDeviceSim(SIM_OPTIONS options = {});
    ~CDeviceSim();
    CDeviceSim(const CDeviceSim&) = delete;
    CDeviceSim& operator=(const CDeviceSim&) = delete;

    // Makes a new pty, keeps its slave open (so the line does not hang up
    // while the tool reopens it) and starts the device thread. FALSE when
    // the pty cannot be made. Starting a running device restarts it.
    bool Start();
    // Ends the device thread and closes the pty (and removes the link).
    void Stop();
    bool IsRunning() const;

    // The path the tool opens (the pty slave, or the link when one is kept).
    std::string PortPath() const;
    std::string SlavePath() const;

    // Hangs the line up now, as an unplugged adapter does.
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

private:
    struct PARSER;

    static UINT DeviceThreadProc(void* pParam);
    void RunDevice();
    void TakeBytes(const BYTE* pData, int nLen, long long llChunkStartUs, double dUsPerByte);
    void OnGap();
    void HandleRequest();
    void HandleBlockFrame(bool bHost);
    long long Answer(const BYTE* pData, int nLen, int nBlockFrame = 0);
    void WriteLine(const BYTE* pData, int nLen, bool bByteByByte = false);
    bool PaceUntil(long long dueUs);
    void CloseLine();
    bool HangsUpAtThisRequest();
    bool IsMuteAt(int nBlockFrame) const;   // under m_lock
    int BabbleWaitMs();
    void Babble();
    void RecordFrame(const SIM_FRAME& frame);
    template <class PRED>
    bool WaitFor(int timeoutMs, PRED pred) const;

    mutable std::mutex m_lock;                 // memory, frames, counters, options
    mutable std::condition_variable m_changed; // something a waiter may want
    std::mutex m_lineLock;                     // the master fd and writes to it
    SIM_OPTIONS m_options;
    std::vector<DWORD> m_dwHostMemory;
    std::vector<WORD> m_wRemoteMemory;
    std::vector<SIM_FRAME> m_frames;
    SIM_COUNTERS m_counters;
    int m_nBlockFramesSeen = 0;                // block frames, for the fault knobs

    int m_nMaster = -1;
    int m_nSlaveHeld = -1;
    std::string m_strSlavePath;
    std::string m_strLinkPath;
    CEvent m_hQuitEvent;
    CEvent m_hHangUpEvent;
    std::unique_ptr<CWinThread> m_pThread;
    std::unique_ptr<PARSER> m_pParser;         // device thread only
    long long m_llLineFreeUs = 0;              // device thread only: throttle clock
    long long m_llNextBabbleUs = 0;            // device thread only: when the next ready answer is due
};
