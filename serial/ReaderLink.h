#pragma once
// A link whose reader thread performs every write and read: the one request
// slot between the senders and the reader, the reader's start and stop, and
// the hand-over of each reply to the owner. The serial port and the
// in-process simulated device both wear it, so that behind either the owner
// sees the same notifications and the same hand-back of the receive buffer.
//
// Threads:
//  - SendRequest: any thread; it takes m_csSend only, so it never waits for
//    a read in progress. There is one request slot: a request handed over
//    before the reader has taken the last one waits (at most the request
//    wait, SERIAL_REQUEST_WAIT_MS by default) until the reader has taken
//    it, so two senders (the supervisor's probe and a job start on the
//    front end) never overwrite each other's request.
//  - StartReader: the owner's control thread (the supervisor).
//  - StopReader: any thread but the reader; it returns when the reader has
//    ended. Two threads may stop the reader at once.
//  - RunReader and every protected call below: the reader thread only,
//    except BeginOpen (the control thread, in OpenPort).
//  - m_rxBuf: written by the reader, then the owner's from the
//    WM_SERIAL_RECEIVED that announced it until ReplyTaken; the reader holds
//    its next reply until then (or until it is stopped).
// A derived link stops the reader in its own destructor, before the members
// its RunReader uses are gone.
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "serial/SerialLink.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// How long a request waits for the reader to take the one before it.
constexpr DWORD SERIAL_REQUEST_WAIT_MS = 1000;

constexpr LPARAM SERIAL_RECEIVED_LPARAM = 1;
constexpr LPARAM SERIAL_CLOSED_LPARAM = 16;

class CReaderLink : public CSerialLink {
public:
    explicit CReaderLink(DWORD dwRequestWaitMs = SERIAL_REQUEST_WAIT_MS);
    ~CReaderLink() override;
    CReaderLink(const CReaderLink&) = delete;
    CReaderLink& operator=(const CReaderLink&) = delete;

    BOOL StartReader() override;
    void SendRequest(const BYTE* pData, int nLen, int nReplyLen) override;
    void StopReader() override;
    void ReplyTaken() override;
    unsigned long StaleBytesDropped() const override { return m_nStaleBytesDropped.load(); }

    // Any thread: a device is open for the reader.
    virtual BOOL IsOpen() const = 0;
    // Any thread: a request handed over that the reader has not taken yet.
    BOOL IsRequestWaiting();

protected:
    // The reader thread's loop; it calls EndReader before it returns.
    virtual UINT RunReader() = 0;
    // Drops what came beyond a reply handed over, or before a newer request.
    virtual void DropUnreadInput() = 0;

    // What every open does before the device is touched: the old reader
    // ended, its events fresh, no request left over.
    void BeginOpen(CMessageTarget* pOwner, DWORD dwEventMask);
    // Copies the waiting request into m_abWriteBuf; its reply length applies
    // from now. Gives the request's length.
    int TakeRequest();
    // The reader's last act: a request nobody will write is dropped.
    void EndReader();
    // Hands nCount bytes of m_abReadBuf to the owner once the owner is done
    // with the last reply, unless they can no longer be an answer; nCount
    // may also be SERIAL_READ_STOPPED or SERIAL_READ_SUPERSEDED. TRUE when
    // they were posted.
    BOOL HandOverReply(int nCount);
    void PostToOwner(UINT message, WPARAM wParam, LPARAM lParam);

    // What a read gives instead of a count when its wait is cut short.
    static constexpr int SERIAL_READ_STOPPED = -1;     // by the quit event
    static constexpr int SERIAL_READ_SUPERSEDED = -2;  // by a new request

    CEvent m_hQuitEvent;
    CEvent m_hSendEvent;
    // Set by the reader once it runs; StartReader returns after it.
    CEvent m_hReaderStarted;
    CMessageTarget* m_hOwner = nullptr;
    DWORD m_dwEventMask = 0;
    // The reader's copy of the request it writes, and each reply read here
    // first, then handed over to m_rxBuf.
    BYTE m_abWriteBuf[SERIAL_BUFFER_SIZE] = {};
    BYTE m_abReadBuf[SERIAL_BUFFER_SIZE] = {};
    std::atomic<unsigned long> m_nStaleBytesDropped{0};

private:
    static UINT ReaderThreadProc(void* pParam);
    BOOL WaitForHandBack();

    // Guards m_pReaderThread between the starter and the stoppers.
    std::mutex m_csThread;
    std::unique_ptr<CWinThread> m_pReaderThread;
    // Guards the request slot against a sender on another thread; the
    // reader copies the request out under it and writes from its own copy.
    std::mutex m_csSend;
    std::condition_variable m_cvRequestTaken;
    bool m_bRequestPending = false;
    BYTE m_txBuf[SERIAL_BUFFER_SIZE] = {};
    int m_nSendLen = 0;
    int m_nSendReplyLen = 0;
    DWORD m_dwRequestWaitMs;
    // The hand-back of m_rxBuf: replies posted (reader only) and the owner's
    // signal that it has taken one.
    unsigned m_nRepliesPosted = 0;
    CEvent m_hTakenEvent;
};
