#pragma once
// The line named with --port. The search keeps its rule (a missing or
// unopenable line is tried again every cycle, with nothing in the log), but
// the operator who named it learns why it cannot be used: one line on
// standard error, and another only when the reason changes.
//
// Threads: the finder and the port's open both run on the supervisor; the
// reporter locks all the same, as it is shared between them.
#include "platform/CString.h"
#include "serial/PortAccess.h"
#include "serial/SerialPortEx.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CPortAccessReporter {
public:
    CPortAccessReporter(std::string path, std::FILE* pOut) : m_path(std::move(path)), m_pOut(pOut) {}

    // Writes the reason when it differs from the last one told; an open
    // that succeeds makes the next failure news again.
    void Report(const PORT_ACCESS_CHECK& check);
    // Checks the path now and reports what it finds.
    void CheckAndReport();
    const std::string& Path() const { return m_path; }

private:
    const std::string m_path;
    std::FILE* const m_pOut;
    std::mutex m_lock;
    PORT_ACCESS m_lastTold = PORT_ACCESS_OK;
};

// The path while it exists, as discovery would report the adapter; empty
// (and the reason reported) while it does not.
std::function<CString()> NamedPortFinder(std::shared_ptr<CPortAccessReporter> reporter);

// The real port, reporting through the reporter whether its open worked.
class CNamedSerialPort : public CSerialPortEx {
public:
    explicit CNamedSerialPort(std::shared_ptr<CPortAccessReporter> reporter) : m_reporter(std::move(reporter)) {}
    BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity, int nDataBits,
                  int nStopBits, DWORD dwEventMask) override;

private:
    std::shared_ptr<CPortAccessReporter> m_reporter;
};
