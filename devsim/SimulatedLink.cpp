#include "devsim/SimulatedLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int EarlierWait(int a, int b)
{
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

} // namespace

CSimulatedLink::CSimulatedLink(std::shared_ptr<CDeviceModel> device, DWORD dwReadIntervalMs)
    : m_pDevice(std::move(device)), m_dwReadIntervalMs(dwReadIntervalMs)
{
    m_pDevice->AttachLine(this);
}

CSimulatedLink::~CSimulatedLink()
{
    StopReader();
    m_pDevice->AttachLine(nullptr);
}

BOOL CSimulatedLink::OpenPort(CMessageTarget* pOwner, const CString&, int, char, int, int, DWORD dwEventMask)
{
    BeginOpen(pOwner, dwEventMask);
    m_bOpen = m_bLineUp.load();
    if (!m_bOpen) return FALSE;
    m_pDevice->BeginLine();
    DropUnreadInput();
    return TRUE;
}

std::string CSimulatedLink::LastOpenFailure() const
{
    return m_bLineUp ? std::string() : std::string("the simulated device has hung up");
}

void CSimulatedLink::ClosePort()
{
    StopReader();
    m_bOpen = false;
}

void CSimulatedLink::StopReader()
{
    // The device may be pacing its line or holding back a late answer on
    // the reader's thread: its quit event ends that first.
    m_pDevice->QuitEvent().SetEvent();
    CReaderLink::StopReader();
}

UINT CSimulatedLink::RunReader()
{
    m_bReaderRunning = TRUE;
    m_nExpectedLen = 1;  // what comes before the first request is taken a byte at a time
    m_llShortReplyDueMs = 0;
    m_hReaderStarted.SetEvent();
    CDeviceModel& device = *m_pDevice;
    // Quit before a hang-up before the device's bytes before a request: the
    // lowest slot wins, as at the port.
    const OS_HANDLE handles[4] = {m_hQuitEvent.Handle(), device.HangUpEvent().Handle(), m_hInputEvent.Handle(),
                                  m_hSendEvent.Handle()};
    while (m_bLineUp) {
        const DWORD slot = WaitForFirst(handles, 4, EarlierWait(device.MsUntilDue(), MsUntilShortReply()));
        if (slot == WAIT_OBJECT_0) break;
        if (slot == WAIT_OBJECT_0 + 1) {
            device.TakeHangUp();
        } else if (slot == WAIT_OBJECT_0 + 2) {
            ReadReply(false);
        } else if (slot == WAIT_OBJECT_0 + 3) {
            WriteToDevice();
        } else if (slot == WAIT_TIMEOUT) {
            if (device.MsUntilDue() == 0) device.OnDue();
            if (MsUntilShortReply() == 0) ReadReply(true);
        } else {
            break;
        }
        if (!m_bLineUp) {
            // The answer the device gave before it hung up still goes first.
            if (m_hInputEvent.IsSet()) ReadReply(false);
            PostToOwner(WM_SERIAL_CLOSED, 0, SERIAL_CLOSED_LPARAM);
        }
    }
    EndReader();
    return 0;
}

// The port purges unread input before it writes: a late answer to an
// earlier request cannot answer this one.
void CSimulatedLink::WriteToDevice()
{
    const int len = TakeRequest();
    DropUnreadInput();
    m_pDevice->Receive(m_abWriteBuf, len);
}

// The reply the last request asked for, once all of it has come, or what
// came of it once the read interval has passed without more.
void CSimulatedLink::ReadReply(bool bIntervalOver)
{
    m_hInputEvent.ResetEvent();
    const int want = std::clamp(m_nExpectedLen.load(), 0, SERIAL_BUFFER_SIZE);
    int count = 0;
    {
        std::lock_guard lock(m_csInput);
        if (m_nInput == 0) return;
        if (m_nInput < want && !bIntervalOver) {
            m_nPartialReplyLen = m_nInput;
            m_llShortReplyDueMs = NowMs() + m_dwReadIntervalMs;
            return;
        }
        count = std::min(m_nInput, want);
        std::memcpy(m_abReadBuf, m_abInput, static_cast<size_t>(count));
        m_nInput -= count;
        std::memmove(m_abInput, m_abInput + count, static_cast<size_t>(m_nInput));
    }
    m_nPartialReplyLen = 0;
    m_llShortReplyDueMs = 0;
    HandOverReply(count);
}

int CSimulatedLink::MsUntilShortReply() const
{
    if (m_llShortReplyDueMs == 0) return INFINITE_WAIT;
    return static_cast<int>(std::max(0LL, m_llShortReplyDueMs - NowMs()));
}

void CSimulatedLink::DropUnreadInput()
{
    std::lock_guard lock(m_csInput);
    m_nInput = 0;
    m_hInputEvent.ResetEvent();
    m_nPartialReplyLen = 0;
    m_llShortReplyDueMs = 0;
}

bool CSimulatedLink::Send(const BYTE* pData, int nLen)
{
    if (!m_bLineUp) return false;
    {
        std::lock_guard lock(m_csInput);
        const int room = SERIAL_BUFFER_SIZE - m_nInput;
        const int take = std::clamp(nLen, 0, room);
        std::memcpy(m_abInput + m_nInput, pData, static_cast<size_t>(take));
        m_nInput += take;
    }
    m_hInputEvent.SetEvent();
    return true;
}

bool CSimulatedLink::Close()
{
    return m_bLineUp.exchange(false);
}
