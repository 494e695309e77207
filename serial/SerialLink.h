#pragma once
// The narrow face of the serial line that the upgrade engine drives. The
// real port (CSerialPortEx) and the tests' recording port both wear it.
//
// Threads: OpenPort, StartReader and ClosePort come from the supervisor;
// SendRequest and StopReader from the supervisor or the front-end thread;
// m_nExpectedLen is written by the sender before SendRequest and read by the
// reader; m_rxBuf is written by the reader and read by the front end after
// the WM_SERIAL_RECEIVED that announced it, and handed back with ReplyTaken
// when the handler is done with it (any thread may call ReplyTaken).
#include "platform/CString.h"
#include "platform/MessageQueue.h"
#include "platform/Types.h"

#include <atomic>
#include <string>

// Posted to the owner: wParam = bytes read into m_rxBuf, lParam = 1.
constexpr UINT WM_SERIAL_RECEIVED = WM_USER + 7;
// Posted to the owner when the reader ends on a device failure: wParam 0, lParam 16.
constexpr UINT WM_SERIAL_CLOSED = WM_USER + 10;

constexpr int SERIAL_BUFFER_SIZE = 4096;

// Line events the supervisor asks for: received character and CTS change.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_CTS = 0x0008;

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
    // purges both queues and writes it. Does nothing while no device is open.
    virtual void SendRequest(const BYTE* pData, int nLen) = 0;
    // Ends the reader thread and returns when it has ended; posts nothing.
    virtual void StopReader() = 0;

    // The owner calls this at the end of every WM_SERIAL_RECEIVED handler,
    // ignored replies included. A reader that has seen it once holds its
    // next fill of m_rxBuf until the owner is done with the last one, so a
    // reply is never overwritten while it is being read.
    virtual void ReplyTaken() { m_nRepliesTaken.fetch_add(1, std::memory_order_release); }
    // Why the last OpenPort failed, in the system's words, for a front end
    // that must tell a person (empty: unknown or no failure).
    virtual std::string LastOpenFailure() const { return {}; }

    BYTE m_rxBuf[SERIAL_BUFFER_SIZE] = {};
    std::atomic<int> m_nExpectedLen{0};
    std::atomic<BOOL> m_bReaderRunning{FALSE};
    std::atomic<unsigned> m_nRepliesTaken{0};
    // Bytes of a reply the reader holds while it waits for the rest (0 when
    // none): a front end can tell a short answer from no answer.
    std::atomic<int> m_nPartialReplyLen{0};
};
