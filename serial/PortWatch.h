#pragma once
// The adapter's port as the supervisor asks for it every cycle: the ports
// are read again only when the system's device folder has changed since
// the last answer, so a cycle that finds nothing new costs one system call.
// The answer is the one FindAdapterPort gives for the same tree.
//
// Threads: one caller at a time (the supervisor); ScanCount from any thread.
#include "platform/CString.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

// Names another sysfs root for the front ends' search, so that their idle
// cost can be measured on a desktop-like tree built for the purpose.
inline constexpr char SYSFS_ROOT_ENV[] = "PELORUN_SYSFS_ROOT";

// The sysfs root the front ends search: "/sys" unless SYSFS_ROOT_ENV names another.
inline std::string SysfsRootInUse()
{
    const char* root = std::getenv(SYSFS_ROOT_ENV);
    return root && *root ? std::string(root) : std::string("/sys");
}

class CAdapterPortWatch {
public:
    // devRoot is the folder where device nodes appear and go ("/dev").
    explicit CAdapterPortWatch(std::string sysfsRoot = SysfsRootInUse(), std::string devRoot = "/dev");
    ~CAdapterPortWatch();
    CAdapterPortWatch(const CAdapterPortWatch&) = delete;
    CAdapterPortWatch& operator=(const CAdapterPortWatch&) = delete;

    // The open path of the adapter's port, or empty. Never throws.
    CString FindAdapterPort();
    // Full reads of the ports so far.
    unsigned long ScanCount() const { return m_nScans.load(); }

private:
    struct WATCH;

    bool ChangedSinceLastScan();

    std::string m_strSysfsRoot;
    std::unique_ptr<WATCH> m_pWatch;
    bool m_bScanned = false;
    CString m_strLast;
    std::atomic<unsigned long> m_nScans{0};
};
