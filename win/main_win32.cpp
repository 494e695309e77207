// pelorun.exe: the upgrade window for Windows.
//   pelorun.exe                      finds the USB-to-serial adapter by itself
//   pelorun.exe --port COM5          uses this port instead of looking for the adapter
//   pelorun.exe --port COM5 --unpaced  the device on it answers at once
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
        Win32MessageBox(nullptr, CString(strError).Units(), u"pelorun", true);
        return EXIT_USAGE;
    }
    // Asked every cycle by the supervisor.
    auto watch = std::make_shared<CAdapterPortWatch>();
    std::function<CString()> portFinder = [watch] { return watch->FindAdapterPort(); };
    std::unique_ptr<CSerialPortEx> pPort = std::make_unique<CSerialPortEx>();
    std::shared_ptr<CPortAccessReporter> named;
    if (!options.strPort.empty()) {
        // The named port is searched for as the adapter is: gone while the
        // system does not list it, found again when it is plugged back.
        // named->Problem() says why it cannot be used.
        named = std::make_shared<CPortAccessReporter>(options.strPort);
        portFinder = NamedPortFinder(named);
        pPort = std::make_unique<CNamedSerialPort>(named);
    }
    pPort->SetDeviceAnswersAtOnce(options.bUnpaced ? TRUE : FALSE);
    CPelorunDlg dialog(std::move(pPort), portFinder, UserSettingsLocation());
    const MessageBoxSink previousSink = SetMessageBoxSink(WindowsMessageBoxSink(dialog));
    dialog.DoModal();
    SetMessageBoxSink(previousSink);
    return 0;
}
