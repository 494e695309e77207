// pelorun.exe: the upgrade window for Windows.
//   pelorun.exe               finds the USB-to-serial adapter by itself
//   pelorun.exe --port COM5   uses this port instead of looking for the adapter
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
    if (argc == 3 && std::strcmp(argv[1], "--port") == 0) {
        portFinder = [port = CString::FromUtf8(argv[2])] { return port; };
    }
    CPelorunDlg dialog(std::make_unique<CSerialPortEx>(), portFinder, UserWindowSetup(false));
    dialog.DoModal();
    return 0;
}
