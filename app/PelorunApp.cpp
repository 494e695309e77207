#include "app/PelorunApp.h"

#include "serial/NamedPort.h"
#include "app/PelorunDlg.h"
#include "app/SettingsPath.h"
#include "serial/PortList.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"
#include "devsim/DeviceSim.h"
#include "record/RecordFile.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The given path while it exists, so an unplugged line reads as "no adapter"
// just as discovery would report it.
std::function<CString()> FixedPortFinder(const std::string& strPath)
{
    return [strPath]() -> CString { return ::access(strPath.c_str(), F_OK) == 0 ? CString(strPath) : CString(); };
}

} // namespace

BOOL CPelorunApp::InitInstance()
{
    // The settings go to their own file; nothing of ours is kept elsewhere.
    std::unique_ptr<CDeviceSim> pSimulator;
    // Asked every cycle by the supervisor: reads the ports only when a device came or went.
    auto watch = std::make_shared<CAdapterPortWatch>();
    std::function<CString()> portFinder = [watch] { return watch->FindAdapterPort(); };
    std::unique_ptr<CSerialPortEx> pPort = std::make_unique<CSerialPortEx>();
    WINDOW_SETUP setup;
    if (m_options.bSimulate) {
        pSimulator = std::make_unique<CDeviceSim>();
        if (!pSimulator->Start()) {
            // Falling back to real hardware here would surprise whoever asked.
            std::fputs("pelorun: the simulated device could not be started (no pseudo-terminal?)\n", stderr);
            m_nExitStatus = 1;
            return FALSE;
        }
        portFinder = FixedPortFinder(pSimulator->PortPath());
    } else if (!m_options.strPortPath.empty()) {
        // The operator named the line: say why it cannot be used, on
        // standard error and under the search line.
        auto reporter = std::make_shared<CPortAccessReporter>(m_options.strPortPath, stderr);
        portFinder = NamedPortFinder(reporter);
        setup.portProblem = [reporter] { return reporter->Problem(); };
        pPort = std::make_unique<CNamedSerialPort>(reporter);
    }
    // The built-in device answers at once; any other keeps the line's pace
    // unless the operator says it does not.
    pPort->SetDeviceAnswersAtOnce(m_options.bSimulate || m_options.bUnpaced ? TRUE : FALSE);

    setup.settingsReadPath = setup.settingsWritePath = DefaultSettingsPath();
    setup.recordDir = WindowRecordDir();
    setup.bSimulated = m_options.bSimulate;
    CPelorunDlg dialog(std::move(pPort), portFinder, std::move(setup));
    dialog.DoModal();
    return FALSE;
}
