#pragma once
// The machine's serial ports, read from sysfs, and the choice of the
// USB-to-serial adapter's port among them. The sysfs root is a parameter so
// that tests can build a fake tree.
//
// Threads: no state is kept; every call may come from any thread.
#include "platform/CArray.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

// The name under which the adapter's port is listed: its display name is
// this text followed by " (", the kernel name and ")".
inline constexpr char ADAPTER_NAME[] = "Prolific USB-to-Serial Comm Port";

// The adapter's USB chip: its vendor id, and the driver that serves it.
inline constexpr char ADAPTER_USB_VENDOR[] = "067b";
inline constexpr char ADAPTER_DRIVER[] = "pl2303";

struct SSerInfo {
    CString strOpenPath;     // the device path to open: "/dev/ttyUSB0"
    CString strComName;      // the kernel name: "ttyUSB0"
    CString strDisplayName;  // the name to show a user
    BOOL bOnUsb = FALSE;     // reached through USB
    CString strDescription;  // the display name without its " (...)" part
    // The USB device's ids as the system writes them ("067b", "2303"); empty
    // off USB, and where the platform's list does not carry them (Windows).
    CString strUsbVendorId;
    CString strUsbProductId;
};

using SSerInfoList = CArray<SSerInfo, SSerInfo&>;

// Fills what a record lacks: the kernel (or COM) name as its display name,
// and as its description the display name without a last " (...)" part.
void CompleteSerInfo(SSerInfo& info);

// Empties list, then fills it with every tty that has a device behind it,
// in kernel-name order (numbers compared as numbers). An entry that cannot
// be read is skipped. Throws a CString ("Could not read <dir>. (err=<hex>)")
// only when the tty class directory itself cannot be read.
void ListSerialPorts(SSerInfoList& list, const std::string& sysfsRoot = "/sys");

// The open path of the first port whose display name contains ADAPTER_NAME
// (case counts), or an empty string. Never throws: the supervisor asks
// every 50 ms and expects a string.
CString FindAdapterPort(const std::string& sysfsRoot = "/sys");

// The port FindAdapterPort answers, chosen from a list that ListSerialPorts
// filled: a front end that shows the list marks the adapter's port by it
// without reading the ports a second time.
CString AdapterPortIn(const SSerInfoList& list);

// Every adapter port in list (each port AdapterPortIn could choose), named
// on Linux by the link in byPathDir that leads to it, so that a station is
// a USB socket, not an enumeration order (a port without such a link keeps
// its open path); on Windows by its COM name. In the list's order.
std::vector<std::string> AdapterStationPaths(const SSerInfoList& list,
                                             const std::string& byPathDir = "/dev/serial/by-path");
