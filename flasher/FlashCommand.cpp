#include "flasher/FlashCommand.h"

#include "flasher/MessageBoxToStream.h"
#include "serial/PortList.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"
#include "flasher/FlashSession.h"
#include "flasher/FlashSim.h"
#include "flasher/JsonReport.h"

#include <ostream>

namespace {

// Loads one file; on failure says which line of which file and which check.
bool LoadFile(CFlashSession& session, const std::string& path, bool bHost, std::string& advice)
{
    const CString strPath = CString::FromPathBytes(path);
    if ((bHost ? session.LoadHostFile(strPath) : session.LoadRemoteFile(strPath)) == FILE_LOADED) return true;
    const LOAD_FAILURE& failure = session.Files().LastFailure();
    advice = path + ": ";
    if (failure.nLine > 0) advice += "line " + std::to_string(failure.nLine) + ": ";
    advice += failure.IsSet() ? failure.strCheck : std::string("refused");
    advice += bHost ? "; choose a valid .JV host firmware file" : "; choose a valid .dat remote data file";
    return false;
}

int Finish(const FLASH_OPTIONS& options, const FLASH_REPORT& report, std::ostream& out)
{
    if (options.bJson) WriteJsonReport(out, report);
    return report.nExitStatus;
}

} // namespace

int RunFlashCommand(const FLASH_OPTIONS& options, std::ostream& out, std::ostream& err, bool bBar)
{
    CMessageBoxToStream messages(err, "");
    std::ostream& logOut = options.bJson ? err : out;
    CFlashOutput output(logOut, err, options.bQuiet, bBar);
    FLASH_REPORT report;
    report.bSimulated = options.bSimulate;

    // Declared first, so that it outlives the session that talks to it; made
    // only when asked for, since its memory is as large as the images.
    std::shared_ptr<void> sim;
    std::string fixedPort = options.strPort;
    if (options.bSimulate) {
        sim = StartFlashSimulator(options.sim, fixedPort, report.strError);
        if (!sim) {
            output.Failure("", report.strError);
            return Finish(options, report, out);
        }
    }
    // Asked every cycle by the supervisor: reads the ports only when a device came or went.
    auto watch = std::make_shared<CAdapterPortWatch>();
    std::function<CString()> finder = [watch] { return watch->FindAdapterPort(); };
    if (!fixedPort.empty()) finder = [port = CString::FromUtf8(fixedPort)] { return port; };

    auto port = std::make_unique<CSerialPortEx>();
    // The simulated device at the line rate keeps a real line's pace on its pty.
    if (options.bSimulate && options.sim.bLineRate) port->SetPtyKeepsLinePace(TRUE);
    CFlashSession session(std::move(port), finder, options, output, report);
    // The remote job runs first, so its file is loaded first too.
    std::string advice;
    if ((!options.strRemoteFile.empty() && !LoadFile(session, options.strRemoteFile, false, advice)) ||
        (!options.strHostFile.empty() && !LoadFile(session, options.strHostFile, true, advice))) {
        report.pszResult = "file-refused";
        report.nExitStatus = FLASH_EXIT_USAGE;
        report.strError = advice;
        output.Failure("", advice);
        return Finish(options, report, out);
    }
    session.Run();
    return Finish(options, report, out);
}
