#include "flasher/FlashCommand.h"

#include "flasher/FlashSession.h"
#include "flasher/FlashSim.h"
#include "flasher/JsonReport.h"
#include "flasher/MessageBoxToStream.h"
#include "flasher/StationConsole.h"
#include "flasher/TerminalText.h"
#include "record/RecordFile.h"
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
// where the record goes (null: no --record).
struct RUN_FILES {
    std::shared_ptr<CFileManage> files = std::make_shared<CFileManage>();
    SystemClock::time_point started = SystemClock::now();
    std::unique_ptr<CRecordWriter> record;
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
    if (!options.strRemoteFile.empty() && !LoadFile(*run.files, options.strRemoteFile, false, advice)) return false;
    return options.strHostFile.empty() || LoadFile(*run.files, options.strHostFile, true, advice);
}

// The jobs asked for are in the report from the start, so that a run that
// ends before any job began (a file refused) still names them.
void NameJob(FLASH_JOB_REPORT& job, const char* pszName, const std::string& file, const LOADED_FILE& loaded)
{
    job.pszName = pszName;
    job.strFile = file;
    job.bRequested = !file.empty();
    job.digest = loaded.digest;
}

FLASH_REPORT NewReport(const FLASH_OPTIONS& options, const RUN_FILES& run, const STATION& station)
{
    FLASH_REPORT report;
    report.bSimulated = station.bSimulated;
    report.strStation = station.strName;
    report.strStarted = UtcIsoTime(run.started);
    NameJob(report.remote, "remote", options.strRemoteFile, run.files->m_remoteLoaded);
    NameJob(report.host, "host", options.strHostFile, run.files->m_hostLoaded);
    return report;
}

// The station's record: its jobs as they end, told to its own standard
// error once when a line is lost.
CJobRecorder StationRecorder(const RUN_FILES& run, const STATION& station, CFlashOutput& output)
{
    return CJobRecorder({RECORD_PROGRAM_FLASHER, station.strName, station.bSimulated}, run.record.get(),
                        [&output](const std::string& why) {
                            output.Notice(why + "; the upgrade goes on, but it is not on record");
                        });
}

// Each job asked for that never began is on record too, with why.
void RecordJobsNotBegun(CJobRecorder& recorder, const FLASH_REPORT& report, const RUN_FILES& run)
{
    const char* pszWhy = std::string(report.pszResult) == "file-refused" ? RECORD_FILE_REFUSED
                         : std::string(report.pszResult) == "no-device"  ? RECORD_NO_DEVICE
                                                                          : RECORD_NOT_RUN;
    for (const int nJob : {JOB_REMOTE, JOB_HOST}) {
        const FLASH_JOB_REPORT& job = report.Job(nJob);
        if (!job.bRequested || recorder.HasBegun(nJob)) continue;
        recorder.RecordNotBegun(nJob, pszWhy, run.started, CString::FromPathBytes(job.strFile), job.digest,
                                CString::FromPathBytes(report.strPort));
    }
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
    // One station runs as with --port: a lone run, whose port names it.
    if (stations.size() == 1) stations.front().strName.clear();
    return stations;
}

// Runs one station to its end on the calling thread, which becomes the
// session's front-end thread.
void RunStation(const FLASH_OPTIONS& options, const STATION& station, const RUN_FILES& run, CFlashOutput& output,
                FLASH_REPORT& report)
{
    // Declared first, so that it outlives the session that talks to it; made
    // only when asked for, since its memory is as large as the images.
    FLASH_SIM_LINE sim;
    std::string fixedPort = station.strPort;
    std::unique_ptr<CSerialLink> port;
    CJobRecorder recorder = StationRecorder(run, station, output);
    if (station.bSimulated) {
        if (!StartFlashSimulator(station.sim, sim, report.strError)) {
            output.Failure("", report.strError);
            RecordJobsNotBegun(recorder, report, run);
            return;
        }
        fixedPort = sim.strPort;
        port = std::move(sim.port);
    }
    std::function<CString()> finder = [name = CString::FromUtf8(fixedPort)] { return name; };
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
    }
    if (!station.bSimulated) {
        std::unique_ptr<CSerialPortEx> serial = std::make_unique<CSerialPortEx>();
        if (named) serial = std::make_unique<CNamedSerialPort>(named);
        // Only a device the caller says answers at once is let off the line's pace.
        serial->SetDeviceAnswersAtOnce(options.bUnpaced ? TRUE : FALSE);
        port = std::move(serial);
    }
    {
        CFlashSession session(std::move(port), finder, run.files, options, output, report, recorder);
        session.SetNamedPort(named);
        session.Run();
    }
    RecordJobsNotBegun(recorder, report, run);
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

// A run whose record is lost is no success on a line that needs records:
// the lost line has been told on standard error, the upgrade went on.
int Report(const FLASH_OPTIONS& options, const RUN_FILES& run, std::vector<FLASH_REPORT>& reports, bool bSeveral,
           std::ostream& out)
{
    if (run.record && run.record->HasLostLines()) {
        for (FLASH_REPORT& report : reports) report.nExitStatus = std::max(report.nExitStatus, FLASH_EXIT_FAILED);
    }
    const int nWorst = WorstStatus(reports);
    if (options.bJson) {
        if (bSeveral) {
            WriteJsonStations(out, reports, nWorst);
        } else {
            WriteJsonReport(out, reports.front());
        }
    }
    return nWorst;
}

} // namespace

int RunFlashCommand(const FLASH_OPTIONS& options, std::ostream& out, std::ostream& err, bool bBar)
{
    CMessageBoxToStream messages(err, "");
    std::ostream& logOut = options.bJson ? err : out;
    RUN_FILES run;
    if (!options.strRecordDir.empty()) {
        run.record = std::make_unique<CRecordWriter>(CString::FromPathBytes(options.strRecordDir), FOLDER_SHARED);
    }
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
    for (const STATION& station : stations) reports.push_back(NewReport(options, run, station));
    if (!bLoaded) {
        CFlashOutput output(logOut, err, options.bQuiet, false);
        output.Failure("", advice);
        for (size_t i = 0; i < stations.size(); ++i) {
            FLASH_REPORT& report = reports[i];
            report.pszResult = "file-refused";
            report.nExitStatus = FLASH_EXIT_USAGE;
            report.strError = advice;
            CJobRecorder recorder = StationRecorder(run, stations[i], output);
            RecordJobsNotBegun(recorder, report, run);
        }
        return Report(options, run, reports, bSeveral, out);
    }
    if (!bSeveral) {
        CFlashOutput output(logOut, err, options.bQuiet, bBar);
        RunStation(options, stations.front(), run, output, reports.front());
        return Report(options, run, reports, false, out);
    }
    std::vector<std::string> names;
    for (const STATION& station : stations) names.push_back(station.strName);
    CStationConsole console(logOut, err, bBar && !options.bQuiet, names);
    RunStations(options, stations, run, console, reports);
    return Report(options, run, reports, true, out);
}
