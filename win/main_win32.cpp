// pelorun.exe: the upgrade window for Windows.
//   pelorun.exe               finds the USB-to-serial adapter by itself
//   pelorun.exe --port COM5   uses this port instead of looking for the adapter
//   pelorun.exe --simulate    upgrades the built-in simulated device, without hardware
#include "devsim/SimulatedLink.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"
#include "win/PelorunDlg.h"

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // Asked every cycle by the supervisor.
    auto watch = std::make_shared<CAdapterPortWatch>();
    std::function<CString()> portFinder = [watch] { return watch->FindAdapterPort(); };
    std::unique_ptr<CSerialLink> port = std::make_unique<CSerialPortEx>();
    if (argc == 3 && std::strcmp(argv[1], "--port") == 0) {
        portFinder = [name = CString::FromUtf8(argv[2])] { return name; };
    }
    const bool bSimulate = argc == 2 && std::strcmp(argv[1], "--simulate") == 0;
    if (bSimulate) {
        // Windows has no pseudo-terminal to carry the device's line: the
        // device runs in this process, behind the engine's link seam.
        port = std::make_unique<CSimulatedLink>(std::make_shared<CDeviceModel>());
        portFinder = [] { return CString(SIM_LINK_PORT_NAME); };
    }
    CPelorunDlg dialog(std::move(port), portFinder, UserWindowSetup(bSimulate));
    dialog.DoModal();
    return 0;
}
