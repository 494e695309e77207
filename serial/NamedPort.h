#pragma once
// The line named with --port. The search keeps its rule (a missing or
// unopenable line is tried again every cycle, with nothing in the log), and
// a line that goes away is searched for again as an adapter would be; but
// the operator who named it learns why it cannot be used: the reporter
// keeps the reason for any front end to ask, and may write one line for it
// when it first appears and again only when it changes.
//
// Threads: the finder and the port's open both run on the supervisor; the
// reporter locks all the same, as it is shared between them and with the
// front end that asks.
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
    // pOut: where each new reason is written as a line ("pelorun: ...
    // (still trying)"); null: it is only kept, for Problem.
    explicit CPortAccessReporter(std::string path, std::FILE* pOut = nullptr) : m_path(std::move(path)), m_pOut(pOut) {}

    // Keeps the reason and writes it when it differs from the last one
    // told; an open that succeeds makes the next failure news again.
    void Report(const PORT_ACCESS_CHECK& check);
    // Checks the path now and reports what it finds.
    void CheckAndReport();
    const std::string& Path() const { return m_path; }
    // What the last check found (PORT_ACCESS_OK before any, or after an open).
    PORT_ACCESS_CHECK LastCheck() const;
    // Why the line cannot be used, as DescribePortAccess says it; empty
    // while nothing is known against it.
    std::string Problem() const;

private:
    const std::string m_path;
    std::FILE* const m_pOut;
    mutable std::mutex m_lock;
    PORT_ACCESS_CHECK m_last;
};

// The path while the system lists it, as discovery would report the
// adapter; empty (and the reason reported) while it does not.
std::function<CString()> NamedPortFinder(std::shared_ptr<CPortAccessReporter> reporter);

// The real port, reporting through the reporter whether its open worked.
class CNamedSerialPort : public CSerialPortEx {
public:
    explicit CNamedSerialPort(std::shared_ptr<CPortAccessReporter> reporter) : m_reporter(std::move(reporter)) {}
    BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity, int nDataBits,
                  int nStopBits, DWORD dwEventMask) override;
    const std::shared_ptr<CPortAccessReporter>& Reporter() const { return m_reporter; }

private:
    std::shared_ptr<CPortAccessReporter> m_reporter;
};
