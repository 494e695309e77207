#pragma once
// A serial link that keeps every request and lets the test answer them.
// Replies are computed when a request goes out (on whatever thread sends)
// but delivered only on the pumping thread, the way the real port's
// notifications arrive there.
#include "serial/SerialLink.h"

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using BYTES = std::vector<BYTE>;

struct OPEN_CALL {
    int nBaud = 0;
    char cParity = 0;
    int nDataBits = 0;
    int nStopBits = 0;
    DWORD dwEventMask = 0;
};

class CRecordingLink : public CSerialLink {
public:
    using RESPONDER = std::function<BYTES(const BYTES& request)>;

    BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity, int nDataBits,
                  int nStopBits, DWORD dwEventMask) override
    {
        std::lock_guard lock(m_lock);
        m_bReaderRunning = FALSE;
        m_pOwner = pOwner;
        m_opened.push_back(portName.ToUtf8());
        m_lastOpen = OPEN_CALL{nBaud, cParity, nDataBits, nStopBits, dwEventMask};
        return m_bOpenSucceeds ? TRUE : FALSE;
    }
    BOOL StartReader() override
    {
        std::lock_guard lock(m_lock);
        if (!m_bReaderStarts) return FALSE;
        m_bReaderRunning = TRUE;
        return TRUE;
    }
    void ClosePort() override
    {
        std::lock_guard lock(m_lock);
        ++m_nCloses;
    }
    void SendRequest(const BYTE* pData, int nLen, int nReplyLen) override
    {
        std::function<void(const BYTES&)> afterSend;
        {
            std::lock_guard lock(m_lock);
            m_requests.emplace_back(pData, pData + nLen);
            m_nExpectedLen = nReplyLen;
            // The real port purges unread input before every request.
            m_pending.clear();
            if (m_responder) {
                BYTES reply = m_responder(m_requests.back());
                if (!reply.empty()) m_pending.push_back(std::move(reply));
            }
            afterSend = m_afterSend;
        }
        if (afterSend) afterSend(BYTES(pData, pData + nLen));
    }
    void StopReader() override
    {
        std::lock_guard lock(m_lock);
        m_bReaderRunning = FALSE;
        ++m_nStops;
    }

    // Test side.
    void SetReaderRunning(BOOL bRunning) { m_bReaderRunning = bRunning; }
    unsigned RepliesTaken() const { return m_nRepliesTaken; }
    void SetResponder(RESPONDER responder)
    {
        std::lock_guard lock(m_lock);
        m_responder = std::move(responder);
    }
    // Called once a request is out, on the sending thread and outside the
    // link's lock, before SendRequest returns: a test may hold the sender
    // there, as a busy scheduler would, while the replies go on.
    void SetAfterSend(std::function<void(const BYTES&)> afterSend)
    {
        std::lock_guard lock(m_lock);
        m_afterSend = std::move(afterSend);
    }
    // Puts the bytes into the receive buffer and returns their count, as a
    // read of the reader would. Call on the pumping thread.
    int Fill(const BYTES& bytes)
    {
        if (!bytes.empty()) std::memcpy(m_rxBuf, bytes.data(), bytes.size());
        return static_cast<int>(bytes.size());
    }
    // The oldest reply the responder made, if any.
    bool TakePending(BYTES& reply)
    {
        std::lock_guard lock(m_lock);
        if (m_pending.empty()) return false;
        reply = std::move(m_pending.front());
        m_pending.pop_front();
        return true;
    }
    bool HasPending() const
    {
        std::lock_guard lock(m_lock);
        return !m_pending.empty();
    }
    std::vector<BYTES> Requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    size_t RequestCount() const
    {
        std::lock_guard lock(m_lock);
        return m_requests.size();
    }
    BYTES LastRequest() const
    {
        std::lock_guard lock(m_lock);
        return m_requests.empty() ? BYTES{} : m_requests.back();
    }
    void ClearRequests()
    {
        std::lock_guard lock(m_lock);
        m_requests.clear();
    }
    std::vector<std::string> Opened() const
    {
        std::lock_guard lock(m_lock);
        return m_opened;
    }
    int Stops() const
    {
        std::lock_guard lock(m_lock);
        return m_nStops;
    }
    int Closes() const
    {
        std::lock_guard lock(m_lock);
        return m_nCloses;
    }
    CMessageTarget* Owner() const
    {
        std::lock_guard lock(m_lock);
        return m_pOwner;
    }

    OPEN_CALL LastOpen() const
    {
        std::lock_guard lock(m_lock);
        return m_lastOpen;
    }

    std::atomic<bool> m_bOpenSucceeds{true};
    std::atomic<bool> m_bReaderStarts{true};

private:
    mutable std::mutex m_lock;
    CMessageTarget* m_pOwner = nullptr;
    std::vector<std::string> m_opened;
    OPEN_CALL m_lastOpen;
    std::vector<BYTES> m_requests;
    std::deque<BYTES> m_pending;
    RESPONDER m_responder;
    std::function<void(const BYTES&)> m_afterSend;
    int m_nStops = 0;
    int m_nCloses = 0;
};
