#pragma once
// The serial line on Linux: one open tty, configured raw at a custom rate,
// and a reader thread that performs every read and write on it. Each request
// carries the length of its reply; the reader reads exactly that much when
// bytes arrive and posts WM_SERIAL_RECEIVED, and posts WM_SERIAL_CLOSED once
// when the device hangs up or fails.
//
// Threads:
//  - OpenPort, StartReader, ClosePort: the owner's control thread (the
//    supervisor), one at a time.
//  - SendRequest: any thread; it takes m_csSend, never the port lock, so it
//    never waits for a read in progress. There is one request slot: a
//    request handed over before the reader has taken the last one waits
//    (at most SERIAL_REQUEST_WAIT_MS) until the reader has taken it, so two
//    senders (the supervisor's probe and a job start on the front end)
//    never overwrite each other's request.
//  - StopReader: any thread but the reader; it returns when the reader has
//    ended. Two threads may stop the reader at once.
//  - ReaderThreadProc, ReadReply, WriteRequest: the reader thread only.
//  - m_rxBuf: written by the reader, then the owner's from the
//    WM_SERIAL_RECEIVED that announced it until ReplyTaken; the reader
//    holds its next reply until then (or until it is stopped).
//  - GetLineBaudRate: the control thread, after OpenPort.
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "serial/SerialLink.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// The five time-outs of the line, in milliseconds. A read of N bytes ends
// when N bytes have come, when more than ReadIntervalTimeout passes between
// two bytes, or after ReadTotalTimeoutMultiplier × N + ReadTotalTimeoutConstant
// in all; a write of N bytes may take WriteTotalTimeoutMultiplier × N +
// WriteTotalTimeoutConstant. Zero switches a limit off.
constexpr DWORD SERIAL_TIMEOUT_MS = 30000;
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = SERIAL_TIMEOUT_MS;
    DWORD ReadTotalTimeoutMultiplier = SERIAL_TIMEOUT_MS;
    DWORD ReadTotalTimeoutConstant = SERIAL_TIMEOUT_MS;
    DWORD WriteTotalTimeoutMultiplier = SERIAL_TIMEOUT_MS;
    DWORD WriteTotalTimeoutConstant = SERIAL_TIMEOUT_MS;
};

// The line settings as the device reports them after OpenPort. A USB chip
// may make only a nearby rate (56074 for 56000), so BaudRate is what the
// driver read back, not what was asked.
struct DCB {
    DWORD BaudRate = 0;
    char Parity = 'N';
    int ByteSize = 0;
    int StopBits = 0;
    BOOL fRtsCts = FALSE;
    BOOL fXonXoff = FALSE;
};

// How long a request waits for the reader to take the one before it.
constexpr DWORD SERIAL_REQUEST_WAIT_MS = 1000;

constexpr LPARAM SERIAL_RECEIVED_LPARAM = 1;
constexpr LPARAM SERIAL_CLOSED_LPARAM = 16;

class CSerialPortEx : public CSerialLink {
public:
    explicit CSerialPortEx(const COMMTIMEOUTS& timeouts = COMMTIMEOUTS{}, DWORD dwRequestWaitMs = SERIAL_REQUEST_WAIT_MS);
    ~CSerialPortEx() override;
    CSerialPortEx(const CSerialPortEx&) = delete;
    CSerialPortEx& operator=(const CSerialPortEx&) = delete;

    // Opens the device path exclusively (TIOCEXCL and a non-blocking flock,
    // since TIOCEXCL does not stop root), without making it the controlling
    // terminal, and sets the line raw with no flow control at exactly
    // nBaud. FALSE when the path cannot be opened, is no tty, or another
    // program holds it. A failed setting leaves the device open (TRUE) with
    // the settings it had.
    BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity, int nDataBits,
                  int nStopBits, DWORD dwEventMask) override;
    BOOL StartReader() override;
    void ClosePort() override;
    void SendRequest(const BYTE* pData, int nLen, int nReplyLen) override;
    void StopReader() override;
    void ReplyTaken() override;

    // The reader thread's procedure; pParam is the port.
    static UINT ReaderThreadProc(void* pParam);

    // The rate the driver reported after the last OpenPort (0: none read).
    DWORD GetLineBaudRate() const { return m_dcbLine.BaudRate; }

    // Whether the device answers at once, sooner than its request can have
    // crossed a 56000-baud line. A device on a real line cannot, so by
    // default an answer that comes before the request's last bit has crossed
    // the line is stale (a late answer's tail, noise) and is dropped, never
    // taken as the answer; the same holds on a pseudo-terminal (a bridge to a
    // real line, a device paced like one). A device that answers at once (a
    // simulated one, one behind a virtual null-modem pair or an emulated USB
    // adapter) would have every answer dropped: its owner says so here, on
    // any kind of port. Takes effect at the next OpenPort.
    void SetDeviceAnswersAtOnce(BOOL bAtOnce) { m_bAnswersAtOnce = bAtOnce; }
    // Bytes dropped since the port was made for coming before the line
    // could have carried the request.
    unsigned long StaleBytesDropped() const override { return m_nStaleBytesDropped.load(); }
    // Why the last OpenPort failed, in the system's words (empty: it did not).
    std::string LastOpenFailure() const override;

    // The line settings the driver reported after the last OpenPort.
    const DCB& LineSettings() const { return m_dcbLine; }
    const COMMTIMEOUTS& Timeouts() const { return m_timeouts; }
    // Any thread.
    BOOL IsOpen() const { return m_hPort != NO_OS_HANDLE; }
    // Any thread: a request handed over that the reader has not taken yet.
    BOOL IsRequestWaiting();

private:
    // Tests stall the reader at chosen points through the port lock and
    // look at the device's input queue; nothing else reaches in.
    friend struct SERIAL_PORT_PROBE;

    std::unique_ptr<CWinThread> m_pReaderThread;
    CCriticalSection m_csPort;
    CEvent m_hQuitEvent;
    std::atomic<OS_HANDLE> m_hPort{NO_OS_HANDLE};
    CEvent m_hSendEvent;
    // Quit before port input before a waiting request: the lowest slot wins.
    OS_HANDLE m_ahWait[3] = {NO_OS_HANDLE, NO_OS_HANDLE, NO_OS_HANDLE};
    COMMTIMEOUTS m_timeouts;
    CMessageTarget* m_hOwner = nullptr;
    BYTE m_txBuf[SERIAL_BUFFER_SIZE] = {};
    int m_nSendLen = 0;
    int m_nSendReplyLen = 0;
    DCB m_dcbLine;

    // What ReadExpected gives instead of a count when its wait is cut short.
    static constexpr int SERIAL_READ_STOPPED = -1;     // by the quit event
    static constexpr int SERIAL_READ_SUPERSEDED = -2;  // by a new request

    UINT RunReader();
    void ReadReply();
    BOOL HandOverReply(int nCount);
    void PurgeInput();
    void BeginOpen(CMessageTarget* pOwner, DWORD dwEventMask);
    void SetLineTime(BOOL bLineTimed, int nBaud, char cParity, int nDataBits, int nStopBits);
    int TakeRequest();
    void EndReader();
    void NoteRequestLeaving(int nLength);
    BOOL IsTooEarlyForAnAnswer() const;
    BOOL WriteRequest();
    BOOL WaitForHandBack();
    int ReadExpected();
    int BytesWaiting();
    void Purge(int nQueues);
    BOOL ConfigureLine(int nBaud, char cParity, int nDataBits, int nStopBits);
    void CloseDeviceLocked();
    BOOL DropStaleBytes(int nWaiting);
    void NoteOpenFailure(const std::string& reason);
    void PostToOwner(UINT message, WPARAM wParam, LPARAM lParam);

    DWORD m_dwEventMask = 0;
    // Stale-answer rule: microseconds per byte on the line (0: the device
    // answers at once), and, reader thread only, the moment before which
    // nothing that arrives can answer the last request.
    std::atomic<BOOL> m_bAnswersAtOnce{FALSE};
    double m_dLineUsPerByte = 0;
    long long m_llEarliestAnswerUs = 0;
    std::atomic<unsigned long> m_nStaleBytesDropped{0};
    mutable std::mutex m_csOpenFailure;
    std::string m_strOpenFailure;
    // Guards m_txBuf and m_nSendLen against a sender on another thread; the
    // reader copies the request out under it and writes from its own copy.
    std::mutex m_csSend;
    std::condition_variable m_cvRequestTaken;
    bool m_bRequestPending = false;
    BYTE m_abWriteBuf[SERIAL_BUFFER_SIZE] = {};
    // Each reply is read here first, then handed over to m_rxBuf.
    BYTE m_abReadBuf[SERIAL_BUFFER_SIZE] = {};
    // Guards m_pReaderThread between the starter and the stoppers.
    std::mutex m_csThread;
    DWORD m_dwRequestWaitMs;
    // The hand-back of m_rxBuf: replies posted (reader only) and the owner's
    // signal that it has taken one.
    unsigned m_nRepliesPosted = 0;
    CEvent m_hTakenEvent;
    // Set by the reader once it runs; StartReader returns after it.
    CEvent m_hReaderStarted;
    // What only one platform's port keeps (Windows: the device and its
    // overlapped-I/O record); defined and made by that platform's source.
    struct PLATFORM_PORT;
    std::shared_ptr<PLATFORM_PORT> m_pPlatform;
};
