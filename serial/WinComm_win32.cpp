/*
 * Implements CWinComm over the Win32 communications API, keeping one device handle and one
 * OVERLAPPED record in SYSTEM_IO so no Windows type reaches the header. Open makes the record's
 * manual-reset event first, then opens the device, and Close releases both and resets the record,
 * so the record's state always tracks whether a device is open. StartRead and StartWrite reuse
 * that single record; a PENDING result is followed by waiting on IoEvent and then Finish, or by
 * Cancel, which waits for the operation to end. Each failing call stores GetLastError in
 * m_ulLastError for LastError and ErrorText.
 */
#include "serial/WinComm.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

struct CWinComm::SYSTEM_IO {
    HANDLE hDevice = INVALID_HANDLE_VALUE;
    OVERLAPPED ov{};
};

namespace {

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the pointer can be passed as
// is; it stays valid only while text lives unchanged.
const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

std::u16string WinDevicePath(const std::u16string& portName)
{
    // rfind with position 0 is a prefix test: "COM5" becomes "\\.\COM5", while "\\?\..." and
    // "\\.\COM12" pass through.
    if (portName.rfind(u"\\\\", 0) == 0) return portName;
    return u"\\\\.\\" + portName;
}

CWinComm::CWinComm() : m_pIo(std::make_unique<SYSTEM_IO>()) {}

CWinComm::~CWinComm()
{
    Close();
}

bool CWinComm::Open(const std::u16string& path)
{
    // Closing first means a second Open on the same object releases the earlier device and event
    // before making new ones.
    Close();
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        m_ulLastError = ::GetLastError();
        return false;
    }
    HANDLE device = ::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) {
        // The error is captured before CloseHandle, which could otherwise replace the thread's
        // last error.
        m_ulLastError = ::GetLastError();
        ::CloseHandle(event);
        return false;
    }
    m_pIo->hDevice = device;
    // Clearing the record drops any offsets or status left from earlier I/O before the new event
    // is stored.
    m_pIo->ov = OVERLAPPED{};
    m_pIo->ov.hEvent = event;
    m_ulLastError = 0;
    return true;
}

void CWinComm::Close()
{
    // Resetting the fields after closing makes a repeated Close, including the one from the
    // destructor, close nothing twice.
    if (m_pIo->hDevice != INVALID_HANDLE_VALUE) ::CloseHandle(m_pIo->hDevice);
    if (m_pIo->ov.hEvent != nullptr) ::CloseHandle(m_pIo->ov.hEvent);
    m_pIo->hDevice = INVALID_HANDLE_VALUE;
    m_pIo->ov = OVERLAPPED{};
}

bool CWinComm::IsOpen() const
{
    return m_pIo->hDevice != INVALID_HANDLE_VALUE;
}

// Returns nullptr rather than INVALID_HANDLE_VALUE when no device is open.
void* CWinComm::Handle() const
{
    return IsOpen() ? m_pIo->hDevice : nullptr;
}

void* CWinComm::IoEvent() const
{
    return m_pIo->ov.hEvent;
}

bool CWinComm::SetTimeouts(const unsigned long (&ms)[5])
{
    // Aggregate order matches COMMTIMEOUTS: read interval, read multiplier, read constant, write
    // multiplier, write constant.
    COMMTIMEOUTS timeouts{ms[0], ms[1], ms[2], ms[3], ms[4]};
    if (::SetCommTimeouts(m_pIo->hDevice, &timeouts)) return true;
    m_ulLastError = ::GetLastError();
    return false;
}

bool CWinComm::SetLine(const std::u16string& definition)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_pIo->hDevice, &dcb)) {
        m_ulLastError = ::GetLastError();
        return false;
    }
    // Set before BuildCommDCBW, so the definition string is applied over it and can still change
    // it.
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    // Short-circuit: SetCommState runs only when the string parsed, and either failure's error is
    // kept.
    if (!::BuildCommDCBW(Wide(definition), &dcb) || !::SetCommState(m_pIo->hDevice, &dcb)) {
        m_ulLastError = ::GetLastError();
        return false;
    }
    return true;
}

bool CWinComm::ReadLine(COMM_LINE_STATE& state)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_pIo->hDevice, &dcb)) {
        m_ulLastError = ::GetLastError();
        return false;
    }
    // Indexed by the DCB Parity value 0 to 4; for example Parity 2 gives 'E', and any value past
    // the table gives '?'.
    static const char parities[] = {'N', 'O', 'E', 'M', 'S'};
    state.ulBaudRate = dcb.BaudRate;
    state.cParity = dcb.Parity < sizeof parities ? parities[dcb.Parity] : '?';
    state.nByteSize = dcb.ByteSize;
    // Only TWOSTOPBITS reports 2; one and a half stop bits report as 1.
    state.nStopBits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
    state.bRtsCts = dcb.fOutxCtsFlow != 0;
    state.bXonXoff = dcb.fOutX != 0 || dcb.fInX != 0;
    return true;
}

// The result is not checked, so a failure here leaves LastError unchanged; the two purges below
// behave the same way.
void CWinComm::SetQueues(unsigned long inBytes, unsigned long outBytes)
{
    ::SetupComm(m_pIo->hDevice, inBytes, outBytes);
}

void CWinComm::PurgeInput()
{
    ::PurgeComm(m_pIo->hDevice, PURGE_RXABORT | PURGE_RXCLEAR);
}

void CWinComm::PurgeAll()
{
    ::PurgeComm(m_pIo->hDevice, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

COMM_IO_RESULT CWinComm::StartRead(void* buffer, unsigned long count, unsigned long& done)
{
    done = 0;
    m_pIo->ov.Offset = m_pIo->ov.OffsetHigh = 0;
    DWORD got = 0;
    // A true return means the read finished at once and got holds the byte count.
    if (::ReadFile(m_pIo->hDevice, buffer, count, &got, &m_pIo->ov)) {
        done = got;
        return COMM_IO_DONE;
    }
    m_ulLastError = ::GetLastError();
    // ERROR_IO_PENDING means the read is in flight and the record's event will be signalled; any
    // other code is a failure.
    return m_ulLastError == ERROR_IO_PENDING ? COMM_IO_PENDING : COMM_IO_FAILED;
}

COMM_IO_RESULT CWinComm::StartWrite(const void* buffer, unsigned long count, unsigned long& done)
{
    done = 0;
    m_pIo->ov.Offset = m_pIo->ov.OffsetHigh = 0;
    DWORD put = 0;
    if (::WriteFile(m_pIo->hDevice, buffer, count, &put, &m_pIo->ov)) {
        done = put;
        return COMM_IO_DONE;
    }
    m_ulLastError = ::GetLastError();
    return m_ulLastError == ERROR_IO_PENDING ? COMM_IO_PENDING : COMM_IO_FAILED;
}

COMM_IO_RESULT CWinComm::Finish(unsigned long& done)
{
    DWORD count = 0;
    // FALSE means no waiting; ERROR_IO_INCOMPLETE then means the operation is still running and
    // maps to PENDING.
    const BOOL ok = ::GetOverlappedResult(m_pIo->hDevice, &m_pIo->ov, &count, FALSE);
    done = count;
    if (ok) return COMM_IO_DONE;
    m_ulLastError = ::GetLastError();
    return m_ulLastError == ERROR_IO_INCOMPLETE ? COMM_IO_PENDING : COMM_IO_FAILED;
}

void CWinComm::Cancel()
{
    ::CancelIo(m_pIo->hDevice);
    // Waiting with TRUE returns only once the cancelled operation has ended, so its buffer and the
    // record can be reused afterwards; the result is ignored.
    DWORD count = 0;
    ::GetOverlappedResult(m_pIo->hDevice, &m_pIo->ov, &count, TRUE);
}

std::u16string CWinComm::ErrorText(unsigned long code)
{
    wchar_t text[256] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                          text, sizeof text / sizeof text[0], nullptr);
    // length counts the characters written without the terminator, and is 0 when no text was
    // found.
    std::u16string words(reinterpret_cast<const char16_t*>(text), length);
    while (!words.empty() && (words.back() == u'\n' || words.back() == u'\r' || words.back() == u' ')) words.pop_back();
    // With no system text, the code alone is returned, e.g. 87 gives "error 87".
    return words.empty() ? u"error " + std::u16string(reinterpret_cast<const char16_t*>(std::to_wstring(code).c_str())) : words;
}
