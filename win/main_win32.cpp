// pelorun.exe: the upgrade window for Windows.
//   pelorun.exe                        finds the USB-to-serial adapter by itself
//   pelorun.exe --port COM5            uses this port instead of looking for the adapter
//   pelorun.exe --port COM5 --unpaced  the device on it answers at once
//   pelorun.exe --simulate             upgrades the built-in simulated device, without hardware
#include "devsim/SimulatedLink.h"
#include "platform/CommandLine.h"
#include "serial/NamedPort.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"
#include "win/PelorunDlg.h"
#include "win/WindowOptions.h"

#include <memory>

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

int main(int argc, char** argv)
{
    const CCommandLine commandLine(argc, argv);
    WINDOW_OPTIONS options;
    std::string strError;
    if (!ParseWindowOptions(commandLine.Arguments(), options, strError)) {
        Win32MessageBox(nullptr, CString(strError).Units(), u"pelorun", MB_OK | MB_ICONWARNING);
        return EXIT_USAGE;
    }
    // Asked every cycle by the supervisor.
    auto watch = std::make_shared<CAdapterPortWatch>();
    std::function<CString()> portFinder = [watch] { return watch->FindAdapterPort(); };
    std::unique_ptr<CSerialLink> port;
    WINDOW_SETUP setup = UserWindowSetup(options.bSimulate);
    if (options.bSimulate) {
        // Windows has no pseudo-terminal to carry the device's line: the
        // device runs in this process, behind the engine's link seam.
        port = std::make_unique<CSimulatedLink>(std::make_shared<CDeviceModel>());
        portFinder = [] { return CString(SIM_LINK_PORT_NAME); };
    } else {
        auto serial = std::make_unique<CSerialPortEx>();
        if (!options.strPort.empty()) {
            // The named port is searched for as the adapter is: gone while
            // the system does not list it, found again when it is plugged
            // back; the window tells why it cannot be used.
            auto named = std::make_shared<CPortAccessReporter>(options.strPort);
            portFinder = NamedPortFinder(named);
            setup.portProblem = [named] { return named->Problem(); };
            serial = std::make_unique<CNamedSerialPort>(named);
        }
        serial->SetDeviceAnswersAtOnce(options.bUnpaced ? TRUE : FALSE);
        port = std::move(serial);
    }
    CPelorunDlg dialog(std::move(port), portFinder, std::move(setup));
    dialog.DoModal();
    return 0;
}
