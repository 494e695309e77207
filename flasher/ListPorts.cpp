#include "flasher/ListPorts.h"

#include "serial/PortList.h"
#include "flasher/FlashOptions.h"

#include <filesystem>
#include <fstream>
#include <ostream>

namespace {

std::string ReadFirstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// vendor:product of the USB device behind a tty, found a few levels up its
// sysfs device link (interface, then device); empty when not on USB.
std::string UsbIds(const std::string& sysfsRoot, const std::string& comName)
{
    std::error_code ec;
    auto dir = std::filesystem::canonical(std::filesystem::path(sysfsRoot) / "class/tty" / comName / "device", ec);
    for (int level = 0; !ec && level < 4 && !dir.empty(); ++level, dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "idVendor", ec)) {
            return ReadFirstLine(dir / "idVendor") + ":" + ReadFirstLine(dir / "idProduct");
        }
    }
    return "";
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
    const std::string picked = FindAdapterPort(sysfsRoot).ToUtf8();
    if (ports.IsEmpty()) out << "no serial ports\n";
    for (const SSerInfo& port : ports) {
        const std::string path = port.strOpenPath.ToUtf8();
        const std::string ids = port.bOnUsb ? UsbIds(sysfsRoot, port.strComName.ToUtf8()) : "";
        out << (path == picked ? "* " : "  ") << path << "\n"
            << "    name: " << port.strDisplayName.ToUtf8() << "\n"
            << "    usb: " << (port.bOnUsb ? (ids.empty() ? std::string("yes") : ids) : std::string("no")) << "\n"
            << "    description: " << port.strDescription.ToUtf8() << "\n";
    }
    if (picked.empty()) out << "no port is the adapter's (\"" << ADAPTER_NAME << "\")\n";
    return 0;
}
