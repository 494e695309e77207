// The parts of the serial port that are the same on Linux and Windows: its
// end, the earliest time an answer can come, why an open failed. (The
// reader's start and stop, a request's way to the reader and a reply's way
// to the owner: serial/ReaderLink.cpp.)
#include "serial/SerialPortEx.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// A UART's clock may run a little fast (a USB chip makes 56074 for 56000,
// and receivers accept a few percent either way), and the time taken
// before the write only makes the wait shorter; the 2 % and the fixed
// millisecond put the earliest answer safely before the real one.
constexpr double LINE_TIME_SHARE = 0.98;
constexpr long long LINE_TIME_SLACK_US = 1000;

long long NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void CSerialPortEx::NoteOpenFailure(const std::string& reason)
{
    std::lock_guard lock(m_csOpenFailure);
    m_strOpenFailure = reason;
}

std::string CSerialPortEx::LastOpenFailure() const
{
    std::lock_guard lock(m_csOpenFailure);
    return m_strOpenFailure;
}

CSerialPortEx::~CSerialPortEx()
{
    StopReader();
    // Unlike the reader's own failures, the end of the object releases the
    // device: its lock would otherwise keep the next program out.
    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
}

// A device that answers at once has no earliest answer.
void CSerialPortEx::SetLineTime(BOOL bLineTimed, int nBaud, char cParity, int nDataBits, int nStopBits)
{
    // The faster of the asked and the reported rate gives the shorter time.
    const double baud = std::max<double>(nBaud, m_dcbLine.BaudRate);
    const int bitsPerByte = 1 + nDataBits + (cParity == 'N' || cParity == 'n' ? 0 : 1) + (nStopBits == 2 ? 2 : 1);
    m_dLineUsPerByte = bLineTimed && baud > 0 ? bitsPerByte * 1e6 / baud : 0;
}

// Called before the request's first byte goes out, so the earliest answer
// is never late.
void CSerialPortEx::NoteRequestLeaving(int nLength)
{
    const long long lineUs = static_cast<long long>(m_dLineUsPerByte * LINE_TIME_SHARE * nLength);
    m_llEarliestAnswerUs = lineUs > LINE_TIME_SLACK_US ? NowUs() + lineUs - LINE_TIME_SLACK_US : 0;
}

BOOL CSerialPortEx::IsTooEarlyForAnAnswer() const
{
    return NowUs() < m_llEarliestAnswerUs ? TRUE : FALSE;
}

void CSerialPortEx::ClosePort()
{
    StopReader();
    std::lock_guard lock(m_csPort);
    CloseDeviceLocked();
}

void CSerialPortEx::DropUnreadInput()
{
    std::lock_guard lock(m_csPort);
    PurgeInput();
}
