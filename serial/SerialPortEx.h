#pragma once
// The serial line on Linux: one open tty, configured raw at a custom rate,
// and a reader thread that performs every read and write on it. Each request
// carries the length of its reply; the reader reads exactly that much when
// bytes arrive and posts WM_SERIAL_RECEIVED, and posts WM_SERIAL_CLOSED once
// when the device hangs up or fails. (Windows: SerialPortEx_win32.cpp.)
//
// Threads (the request slot, the reader's start and stop and the hand-over
// of a reply: serial/ReaderLink.h):
//  - OpenPort, StartReader, ClosePort: the owner's control thread (the
//    supervisor), one at a time.
//  - ReadReply, WriteRequest: the reader thread only.
//  - GetLineBaudRate: the control thread, after OpenPort.
#include "serial/ReaderLink.h"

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

class CSerialPortEx : public CReaderLink {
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
    void ClosePort() override;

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
    // Why the last OpenPort failed, in the system's words (empty: it did not).
    std::string LastOpenFailure() const override;

    // The line settings the driver reported after the last OpenPort.
    const DCB& LineSettings() const { return m_dcbLine; }
    const COMMTIMEOUTS& Timeouts() const { return m_timeouts; }
    // Any thread.
    BOOL IsOpen() const override { return m_hPort != NO_OS_HANDLE; }

protected:
    UINT RunReader() override;
    void DropUnreadInput() override;

private:
    // Tests stall the reader at chosen points through the port lock and
    // look at the device's input queue; nothing else reaches in.
    friend struct SERIAL_PORT_PROBE;

    CCriticalSection m_csPort;
    std::atomic<OS_HANDLE> m_hPort{NO_OS_HANDLE};
    // Quit before port input before a waiting request: the lowest slot wins.
    OS_HANDLE m_ahWait[3] = {NO_OS_HANDLE, NO_OS_HANDLE, NO_OS_HANDLE};
    COMMTIMEOUTS m_timeouts;
    DCB m_dcbLine;

    void ReadReply();
    void PurgeInput();
    void SetLineTime(BOOL bLineTimed, int nBaud, char cParity, int nDataBits, int nStopBits);
    void NoteRequestLeaving(int nLength);
    BOOL IsTooEarlyForAnAnswer() const;
    BOOL WriteRequest();
    int ReadExpected();
    int BytesWaiting();
    void Purge(int nQueues);
    BOOL ConfigureLine(int nBaud, char cParity, int nDataBits, int nStopBits);
    void CloseDeviceLocked();
    BOOL DropStaleBytes(int nWaiting);
    void NoteOpenFailure(const std::string& reason);

    // Stale-answer rule: microseconds per byte on the line (0: the device
    // answers at once), and, reader thread only, the moment before which
    // nothing that arrives can answer the last request.
    std::atomic<BOOL> m_bAnswersAtOnce{FALSE};
    double m_dLineUsPerByte = 0;
    long long m_llEarliestAnswerUs = 0;
    mutable std::mutex m_csOpenFailure;
    std::string m_strOpenFailure;
    // What only one platform's port keeps (Windows: the device and its
    // overlapped-I/O record); defined and made by that platform's source.
    struct PLATFORM_PORT;
    std::shared_ptr<PLATFORM_PORT> m_pPlatform;
};
