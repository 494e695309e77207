#include "flasher/FlashCommand.h"

#include "flasher/FlashSession.h"
#include "flasher/FlashSim.h"
#include "flasher/JsonReport.h"
#include "flasher/MessageBoxToStream.h"
#include "flasher/StationConsole.h"
#include "serial/NamedPort.h"
#include "serial/PortList.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ostream>
#include <thread>

namespace {

using SystemClock = std::chrono::system_clock;

constexpr int BOARD_REPAINT_MS = 250;

// One station: a named line with its own engine. A simulated station has
// its own simulated device, with its own faults.
struct STATION {
    std::string strName;    // empty: a lone run as before stations
    std::string strPort;    // empty: find the adapter
    bool bSimulated = false;
    FLASH_SIM_OPTIONS sim;
};

// What every station's report starts from: the files, loaded once, and
// what the record says of them.
struct RUN_FILES {
    std::shared_ptr<CFileManage> files = std::make_shared<CFileManage>();
    FILE_FACTS remote;
    FILE_FACTS host;
    SystemClock::time_point started = SystemClock::now();
};

// Loads one file; on failure says which line of which file and which check.
bool LoadFile(CFileManage& files, const std::string& path, bool bHost, std::string& advice)
{
    const CString strPath = CString::FromPathBytes(path);
    if (bHost ? files.LoadHostFile(strPath) : files.LoadRemoteFile(strPath)) return true;
    const LOAD_FAILURE& failure = files.LastFailure();
    advice = path + ": ";
    if (failure.nLine > 0) advice += "line " + std::to_string(failure.nLine) + ": ";
    advice += failure.IsSet() ? failure.strCheck : std::string("refused");
    advice += bHost ? "; choose a valid .JV host firmware file" : "; choose a valid .dat remote data file";
    return false;
}

// The remote job runs first, so its file is loaded first too.
bool LoadFiles(const FLASH_OPTIONS& options, RUN_FILES& run, std::string& advice)
{
    if (!options.strRemoteFile.empty()) {
        if (!LoadFile(*run.files, options.strRemoteFile, false, advice)) return false;
        run.remote = ReadFileFacts(options.strRemoteFile);
    }
    if (!options.strHostFile.empty()) {
        if (!LoadFile(*run.files, options.strHostFile, true, advice)) return false;
        run.host = ReadFileFacts(options.strHostFile);
    }
    return true;
}

FLASH_REPORT NewReport(const RUN_FILES& run, const STATION& station)
{
    FLASH_REPORT report;
    report.bSimulated = station.bSimulated;
    report.strStation = station.strName;
    report.strStarted = UtcIsoTime(run.started);
    report.remote.facts = run.remote;
    report.host.facts = run.host;
    return report;
}

// The stations asked for: --station, --all-adapters, --simulate N, or the
// lone unnamed run of old. The --sim-* faults go to --sim-station's device
// only; the line pace is every line's.
std::vector<STATION> PlanStations(const FLASH_OPTIONS& options)
{
    std::vector<STATION> stations;
    if (options.bSimulate) {
        const int n = options.nSimulated;
        for (int k = 1; k <= n; ++k) {
            STATION station;
            station.bSimulated = true;
            if (n > 1) station.strName = "sim" + std::to_string(k);
            if (options.sim.nStation == 0 || options.sim.nStation == k) {
                station.sim = options.sim;
            } else {
                station.sim.bLineRate = options.sim.bLineRate;
            }
            stations.push_back(station);
        }
        return stations;
    }
    std::vector<std::string> paths = options.stations;
    if (options.bAllAdapters) {
        SSerInfoList list;
        try {
            ListSerialPorts(list);
        } catch (...) {
            // No port list: no adapter station.
        }
        for (const std::string& path : AdapterStationPaths(list)) paths.push_back(path);
    }
    for (const std::string& path : paths) stations.push_back(STATION{path, path, false, {}});
    if (stations.empty() && !options.bAllAdapters) stations.push_back(STATION{"", options.strPort, false, {}});
    return stations;
}

// Runs one station to its end on the calling thread, which becomes the
// session's front-end thread.
void RunStation(const FLASH_OPTIONS& options, const STATION& station, const RUN_FILES& run, CFlashOutput& output,
                FLASH_REPORT& report)
{
    // Declared first, so that it outlives the session that talks to it; made
    // only when asked for, since its memory is as large as the images.
    std::shared_ptr<void> sim;
    std::string fixedPort = station.strPort;
    if (station.bSimulated) {
        sim = StartFlashSimulator(station.sim, fixedPort, report.strError);
        if (!sim) {
            output.Failure("", report.strError);
            return;
        }
    }
    auto port = std::make_unique<CSerialPortEx>();
    std::function<CString()> finder = [path = CString::FromUtf8(fixedPort)] { return path; };
    std::shared_ptr<CPortAccessReporter> named;
    if (fixedPort.empty()) {
        // Asked every cycle by the supervisor: reads the ports only when a device came or went.
        auto watch = std::make_shared<CAdapterPortWatch>();
        finder = [watch] { return watch->FindAdapterPort(); };
    } else if (!station.bSimulated) {
        // A named line is searched for as the adapter would be: gone while
        // the system does not have it, found again when it comes back.
        named = std::make_shared<CPortAccessReporter>(fixedPort);
        finder = NamedPortFinder(named);
        port = std::make_unique<CNamedSerialPort>(named);
    }
    // Only a device known to answer at once is let off the line's pace: the
    // built-in one unless paced, or one the caller says answers at once.
    const bool bAnswersAtOnce = station.bSimulated ? !station.sim.bLineRate : options.bUnpaced;
    port->SetDeviceAnswersAtOnce(bAnswersAtOnce ? TRUE : FALSE);
    CFlashSession session(std::move(port), finder, run.files, options, output, report);
    session.SetNamedPort(named);
    session.Run();
}

// One thread per station, each joined by this owner; the calling thread
// paints the live summary until the last station has ended.
void RunStations(const FLASH_OPTIONS& options, const std::vector<STATION>& stations, const RUN_FILES& run,
                 CStationConsole& console, std::vector<FLASH_REPORT>& reports)
{
    std::mutex doneLock;
    std::condition_variable doneChanged;
    size_t nDone = 0;
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < stations.size(); ++i) {
            threads.emplace_back([&, i] {
                CFlashOutput output(console.Log(i), console.Err(i), options.bQuiet, false);
                output.SetLive(&console.Live(i));
                RunStation(options, stations[i], run, output, reports[i]);
                console.Live(i).pszState = reports[i].pszResult;
                std::lock_guard<std::mutex> hold(doneLock);
                ++nDone;
                doneChanged.notify_all();
            });
        }
        std::unique_lock<std::mutex> wait(doneLock);
        while (nDone < stations.size()) {
            doneChanged.wait_for(wait, std::chrono::milliseconds(BOARD_REPAINT_MS));
            wait.unlock();
            console.Repaint();
            wait.lock();
        }
    }
}

int WorstStatus(const std::vector<FLASH_REPORT>& reports)
{
    int worst = FLASH_EXIT_OK;
    for (const FLASH_REPORT& report : reports) worst = std::max(worst, report.nExitStatus);
    return worst;
}

// A run whose record is lost is no success on a line that needs records.
int AppendRecords(const FLASH_OPTIONS& options, const RUN_FILES& run, const std::vector<FLASH_REPORT>& reports,
                  std::ostream& err, int nStatus)
{
    if (options.strRecordDir.empty()) return nStatus;
    for (const FLASH_REPORT& report : reports) {
        std::string error;
        if (!AppendRecordLine(options.strRecordDir, run.started, JsonReportObject(report), error)) {
            err << "pelorun-flash: " << error << "; the upgrade is not recorded\n";
            err.flush();
            nStatus = std::max(nStatus, FLASH_EXIT_FAILED);
        }
    }
    return nStatus;
}

int Report(const FLASH_OPTIONS& options, const RUN_FILES& run, const std::vector<FLASH_REPORT>& reports,
           bool bSeveral, std::ostream& out, std::ostream& err)
{
    const int nWorst = WorstStatus(reports);
    if (options.bJson) {
        if (bSeveral) {
            WriteJsonStations(out, reports, nWorst);
        } else {
            WriteJsonReport(out, reports.front());
        }
    }
    return AppendRecords(options, run, reports, err, nWorst);
}

} // namespace

int RunFlashCommand(const FLASH_OPTIONS& options, std::ostream& out, std::ostream& err, bool bBar)
{
    CMessageBoxToStream messages(err, "");
    std::ostream& logOut = options.bJson ? err : out;
    RUN_FILES run;
    const std::vector<STATION> stations = PlanStations(options);
    if (stations.empty()) {
        err << "pelorun-flash: --all-adapters found no adapter port; plug the adapters in, or name them with "
               "--station\n";
        return FLASH_EXIT_FAILED;
    }
    const bool bSeveral = stations.size() > 1;
    // Loaded once, before any station runs: every engine then only reads them.
    std::string advice;
    const bool bLoaded = LoadFiles(options, run, advice);
    std::vector<FLASH_REPORT> reports;
    for (const STATION& station : stations) reports.push_back(NewReport(run, station));
    if (!bLoaded) {
        for (FLASH_REPORT& report : reports) {
            report.pszResult = "file-refused";
            report.nExitStatus = FLASH_EXIT_USAGE;
            report.strError = advice;
        }
        CFlashOutput(logOut, err, options.bQuiet, false).Failure("", advice);
        return Report(options, run, reports, bSeveral, out, err);
    }
    if (!bSeveral) {
        CFlashOutput output(logOut, err, options.bQuiet, bBar);
        RunStation(options, stations.front(), run, output, reports.front());
        return Report(options, run, reports, false, out, err);
    }
    std::vector<std::string> names;
    for (const STATION& station : stations) names.push_back(station.strName);
    CStationConsole console(logOut, err, bBar && !options.bQuiet, names);
    RunStations(options, stations, run, console, reports);
    return Report(options, run, reports, true, out, err);
}
