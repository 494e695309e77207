#pragma once
// The narrow face of the serial line that the upgrade engine drives. The
// real port (CSerialPortEx) and the tests' recording port both wear it.
//
// Threads: OpenPort, StartReader and ClosePort come from the supervisor;
// SendRequest and StopReader from the supervisor or the front-end thread.
// A request carries the length of the reply it asks for. The reply's bytes
// are the owner's from the WM_SERIAL_RECEIVED that announced them until it
// calls ReplyTaken: the reader fills the buffer again only after that.
#include "platform/CString.h"
#include "platform/MessageQueue.h"
#include "platform/Types.h"

#include <atomic>
#include <string>

// Posted to the owner: wParam = bytes of the reply (see Reply()), lParam = 1.
constexpr UINT WM_SERIAL_RECEIVED = WM_USER + 7;
// Posted to the owner when the reader ends on a device failure: wParam 0, lParam 16.
constexpr UINT WM_SERIAL_CLOSED = WM_USER + 10;

constexpr int SERIAL_BUFFER_SIZE = 4096;

// The line event the supervisor asks for: a received character.
constexpr DWORD EV_RXCHAR = 0x0001;

class CSerialLink {
public:
    virtual ~CSerialLink() = default;

    // Stops a running reader, (re)opens the named device and sets the line up.
    // FALSE only when the device cannot be opened. Does not start the reader.
    virtual BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity,
                          int nDataBits, int nStopBits, DWORD dwEventMask) = 0;
    // Starts the reader thread on the open device and keeps its thread object.
    // FALSE when the thread cannot be started.
    virtual BOOL StartReader() = 0;
    // Closes the device (the owner does this when the reader cannot start).
    virtual void ClosePort() = 0;
    // Hands a request (at most SERIAL_BUFFER_SIZE bytes) to the reader, which
    // purges unread input, writes it, and reads nReplyLen bytes as its
    // reply. Does nothing while no device is open.
    virtual void SendRequest(const BYTE* pData, int nLen, int nReplyLen) = 0;
    // Ends the reader thread and returns when it has ended; posts nothing.
    virtual void StopReader() = 0;

    // The owner's, from the WM_SERIAL_RECEIVED that announced them: the
    // reply's bytes (wParam of them).
    const BYTE* Reply() const { return m_rxBuf; }
    // The owner calls this at the end of every WM_SERIAL_RECEIVED handler,
    // ignored replies included; the reader holds its next reply until then.
    virtual void ReplyTaken() { m_nRepliesTaken.fetch_add(1, std::memory_order_release); }
    // Why the last OpenPort failed, in the system's words, for a front end
    // that must tell a person (empty: unknown or no failure).
    virtual std::string LastOpenFailure() const { return {}; }
    // Bytes dropped because they came sooner than the line could carry the
    // request they would have answered.
    virtual unsigned long StaleBytesDropped() const { return 0; }

    // Any thread.
    BOOL IsReaderRunning() const { return m_bReaderRunning; }
    // The reply length the last request written asked for.
    int ExpectedReplyLen() const { return m_nExpectedLen; }
    // Bytes of a reply the reader holds while it waits for the rest (0 when
    // none): a front end can tell a short answer from no answer.
    int PartialReplyLen() const { return m_nPartialReplyLen; }

protected:
    BYTE m_rxBuf[SERIAL_BUFFER_SIZE] = {};
    std::atomic<int> m_nExpectedLen{0};
    std::atomic<BOOL> m_bReaderRunning{FALSE};
    std::atomic<unsigned> m_nRepliesTaken{0};
    std::atomic<int> m_nPartialReplyLen{0};
};
