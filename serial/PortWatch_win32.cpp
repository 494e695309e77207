#include "serial/PortWatch.h"

#include "serial/PortList.h"

// Windows has no device folder to watch from here; the device interfaces
// are asked every cycle, as the system's own tools do.
struct CAdapterPortWatch::WATCH {};

CAdapterPortWatch::CAdapterPortWatch(std::string sysfsRoot, std::string devRoot)
    : m_strSysfsRoot(std::move(sysfsRoot)), m_pWatch(std::make_unique<WATCH>())
{
    (void)devRoot;
}

CAdapterPortWatch::~CAdapterPortWatch() = default;

bool CAdapterPortWatch::ChangedSinceLastScan()
{
    return true;
}

CString CAdapterPortWatch::FindAdapterPort()
{
    m_strLast = ::FindAdapterPort(m_strSysfsRoot);
    m_bScanned = true;
    ++m_nScans;
    return m_strLast;
}
