/*
 * Keeps the latest access check of the named port behind a lock and writes one line when its kind
 * changes to a failure. The finder reports only while the path is absent, and the port's open
 * reports a success as an OK check, which makes the next failure news again.
 */
#include "serial/NamedPort.h"

void CPortAccessReporter::Report(const PORT_ACCESS_CHECK& check)
{
    std::lock_guard lock(m_lock);
    // Only the kind is compared: a new code under the same kind is kept but not written.
    const bool bNews = check.access != m_last.access;
    m_last = check;
    if (!bNews || check.access == PORT_ACCESS_OK || !m_pOut) return;
    std::fprintf(m_pOut, "pelorun: %s (still trying)\n", DescribePortAccess(m_path, check).c_str());
    std::fflush(m_pOut);
}

void CPortAccessReporter::CheckAndReport()
{
    Report(CheckPortAccess(m_path));
}

PORT_ACCESS_CHECK CPortAccessReporter::LastCheck() const
{
    std::lock_guard lock(m_lock);
    return m_last;
}

std::string CPortAccessReporter::Problem() const
{
    return DescribePortAccess(m_path, LastCheck());
}

std::function<CString()> NamedPortFinder(std::shared_ptr<CPortAccessReporter> reporter)
{
    return [reporter]() -> CString {
        // Presence alone, without an open; the port's open decides the rest.
        if (PortPathExists(reporter->Path())) return CString::FromUtf8(reporter->Path());
        reporter->CheckAndReport();
        return CString();
    };
}

BOOL CNamedSerialPort::OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity,
                                int nDataBits, int nStopBits, DWORD dwEventMask)
{
    const BOOL bOpened = CSerialPortEx::OpenPort(pOwner, portName, nBaud, cParity, nDataBits, nStopBits, dwEventMask);
    if (bOpened) {
        // A default check is PORT_ACCESS_OK, which clears the kept reason.
        m_reporter->Report(PORT_ACCESS_CHECK{});
    } else {
        // Asked only after a failure, so the check never competes with our own open line.
        m_reporter->CheckAndReport();
    }
    return bOpened;
}
