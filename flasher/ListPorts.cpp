#include "flasher/ListPorts.h"

#include "serial/PortList.h"
#include "flasher/FlashOptions.h"
#include "flasher/TerminalText.h"

#include <ostream>

namespace {

// "vendor:product" where the port list carries the USB ids, "yes" where it
// knows only that the port is on USB.
std::string UsbText(const SSerInfo& port)
{
    if (!port.bOnUsb) return "no";
    if (port.strUsbVendorId.IsEmpty()) return "yes";
    return port.strUsbVendorId.ToUtf8() + ":" + port.strUsbProductId.ToUtf8();
}

} // namespace

int RunListPorts(std::ostream& out, std::ostream& err, const std::string& sysfsRoot)
{
    SSerInfoList ports;
    try {
        ListSerialPorts(ports, sysfsRoot);
    } catch (const CString& why) {
        err << "pelorun-flash: " << why.ToUtf8() << "; the serial ports cannot be listed on this machine\n";
        return FLASH_EXIT_FAILED;
    }
    const std::string picked = AdapterPortIn(ports).ToUtf8();
    if (ports.IsEmpty()) out << "no serial ports\n";
    for (const SSerInfo& port : ports) {
        // Names and descriptions come from the device itself, as it says them.
        const std::string path = port.strOpenPath.ToUtf8();
        out << (path == picked ? "* " : "  ") << TerminalText(path) << "\n"
            << "    name: " << TerminalText(port.strDisplayName.ToUtf8()) << "\n"
            << "    usb: " << TerminalText(UsbText(port)) << "\n"
            << "    description: " << TerminalText(port.strDescription.ToUtf8()) << "\n";
    }
    if (picked.empty()) out << "no port is the adapter's (\"" << ADAPTER_NAME << "\")\n";
    return 0;
}
