// pelorun-flash: the command-line flasher.
#include "flasher/CheckCommand.h"
#include "flasher/Console.h"
#include "flasher/FlashCommand.h"
#include "flasher/ListPorts.h"
#include "flasher/StopSignal.h"
#include "flasher/TerminalText.h"
#include "flasher/SystemTexts.h"
#include "platform/CommandLine.h"
#include "serial/PortPath.h"
#include "tools/flash/OptionTexts.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Every knob, --sim-station included, needs --simulate, so CLI11 refuses any of them given alone,
// and each is listed under its own "Simulated device" heading in --help.
void AddSimulatorOptions(CLI::App& app, FLASH_SIM_OPTIONS& sim, CLI::Option* simulate)
{
    std::vector<CLI::Option*> knobs{
        app.add_option("--sim-nak", sim.refuseFrames,
                       "Simulated device: refuse block frame K (counted from 1, resends included); repeatable")
            ->delimiter(',')
            ->type_name("K[,K...]")
            ->check(WholeNumber(1)),
        app.add_flag("--sim-short-frames", sim.bShortFrames, "Simulated device: ask for frames without checksum"),
        app.add_flag("--sim-line-rate", sim.bLineRate, "Simulated device: pace the line at 56000 baud"),
        app.add_option("--sim-hangup-after", sim.nHangUpAfter,
                       "Simulated device: hang the line up after N block frames")
            ->type_name("N")
            ->check(WholeNumber(0)),
        app.add_option("--sim-silent-after", sim.nSilentAfter,
                       "Simulated device: answer nothing after N block frames")
            ->type_name("N")
            ->check(WholeNumber(0)),
        app.add_option("--sim-delay", sim.nDelayMs, "Simulated device: pause before every answer, in milliseconds")
            ->type_name("MS")
            ->check(WholeNumber(0)),
        app.add_option("--sim-read-len", sim.nReadReplyLen,
                       "Simulated device: length of its answer to the read, 0 to 4096 bytes (default 1536)")
            ->type_name("N")
            ->check(WholeNumber(0, 4096)),
        app.add_option("--sim-stray-from", sim.nStrayFrom,
                       "Simulated device: send stray bytes 01 01 01 after each block answer from block frame K on")
            ->type_name("K")
            ->check(WholeNumber(1)),
        app.add_flag("--sim-hangup-at-finish", sim.bHangUpAtFinish,
                     "Simulated device: hang the line up as it takes the finish command (it restarts)"),
    };
    knobs.push_back(app.add_option("--sim-station", sim.nStation,
                                   "Simulated device: these faults apply to station K only (default: every station)")
                        ->type_name("K")
                        ->check(WholeNumber(1)));
    // needs and group are applied in one loop, so a knob added to the vector gets both.
    for (CLI::Option* knob : knobs) knob->needs(simulate)->group("Simulated device");
}

// A path that can never be the device's line is refused before anything
// opens it, and says why.
bool LinesAreSerial(const FLASH_OPTIONS& options)
{
    // Each path is paired with the option that named it, so the message can say whether --port or
    // a given --station is at fault.
    std::vector<std::pair<const char*, std::string>> lines;
    if (!options.strPort.empty()) lines.emplace_back("--port", options.strPort);
    for (const std::string& station : options.stations) lines.emplace_back("--station", station);
    // The first unusable path ends the check; later ones are not reported.
    for (const auto& [option, path] : lines) {
        if (const std::string problem = PortPathProblem(path); !problem.empty()) {
            std::cerr << "pelorun-flash: " << option << " " << TerminalText(path) << " is " << problem
                      << "; name the serial line of the adapter (for example " << FlashSystemTexts().pszPortExample
                      << ")\n";
            return false;
        }
    }
    return true;
}

} // namespace

// Log lines that cannot be written never cut an upgrade short: a reader
// that went away (a pipe into `head`) costs the lines, not the device.
int RunAndReportLostOutput(const FLASH_OPTIONS& options)
{
    // The status is the upgrade's alone, whatever happens to standard output afterwards.
    const int status = RunFlashCommand(options, std::cout, std::cerr, ErrorIsTerminal());
    // Flushing first makes a write that failed while buffered show up in good() below.
    std::cout.flush();
    if (!std::cout.good()) {
        std::cerr << "pelorun-flash: standard output could not be written (closed by its reader?); "
                     "the exit status is the upgrade's\n";
    }
    return status;
}

int main(int argc, char** argv)
{
    // Done before the first line is printed, so help and errors get the same stream setup.
    PrepareStandardStreams();
    const FLASH_SYSTEM_TEXTS& texts = FlashSystemTexts();
    CLI::App app{"pelorun-flash: check upgrade files and write them into the device over a USB-to-serial line"};
    app.formatter(OptionFormatter());
    app.footer(ExitStatusText());
    app.set_version_flag("--version", std::string(PELORUN_VERSION));

    FLASH_OPTIONS options;
    std::vector<std::string> checkFiles;
    bool bListPorts = false;
    auto* check = app.add_option("--check", checkFiles,
                                 "Load each .JV or .dat file and print what it holds, or why it is refused")
                      ->type_name("FILE...");
    auto* list = app.add_flag("--list-ports", bListPorts,
                              "List the serial ports and mark the one taken as the adapter's");
    auto* host = app.add_option("--host", options.strHostFile, "Host firmware file (.JV) to write")->type_name("FILE.JV");
    auto* remote = app.add_option("--remote", options.strRemoteFile, "Remote data file (.dat) to write")
                       ->type_name("FILE.dat");
    // The help text and value name depend on the system, so examples name a port in that system's
    // form.
    auto* port = app.add_option("--port", options.strPort, texts.pszPortHelp)->type_name(texts.pszPortType);
    // expected(0, 1) accepts a bare --simulate as well as --simulate N; whether it was given at
    // all is read later from count().
    auto* simulate = app.add_option("--simulate", options.nSimulated,
                                    "Use N built-in simulated devices, 1 to 64 (default 1), one station each")
                         ->expected(0, 1)
                         ->default_str("1")
                         ->type_name("[N]")
                         ->check(WholeNumber(1, 64));
    // A real port and simulated devices cannot be combined.
    port->excludes(simulate);
    auto* stations = app.add_option("--station", options.stations,
                                    "A station on this serial line, all at once with the others; repeatable")
                         ->type_name(texts.pszPortType);
    auto* allAdapters = app.add_flag("--all-adapters", options.bAllAdapters, texts.pszAllAdaptersHelp);
    // Several stations or every adapter replace the single --port, and neither mixes with the
    // simulator.
    for (CLI::Option* several : {stations, allAdapters}) several->excludes(port)->excludes(simulate);
    app.add_flag("--unpaced", options.bUnpaced, texts.pszUnpacedHelp)->excludes(simulate);
    app.add_option("--record", options.strRecordDir,
                   "Append a JSON line for each job, whatever ended it, to DIR/pelorun-YYYY-MM-DD.jsonl (UTC day)")
        ->type_name("DIR");
    app.add_option("--wait", options.dWaitS,
                   "Seconds to wait for the device to answer, again after a line lost between jobs (default 30)")
        ->type_name("SECONDS")
        ->check(Seconds());
    app.add_option("--timeout", options.dTimeoutS,
                   "Seconds a running job may go without an answer that moves it on (default 60)")
        ->type_name("SECONDS")
        ->check(Seconds());
    app.add_option("--max-resends", options.nMaxResends,
                   "Times one refused host block is sent again before the upgrade fails (default 20; 0: no limit)")
        ->type_name("N")
        ->check(WholeNumber(0));
    app.add_flag("--json", options.bJson, "Print one JSON object with the outcome on standard output, the log on standard error");
    app.add_flag("--quiet", options.bQuiet, "Print only failures");
    AddSimulatorOptions(app, options.sim, simulate);
    // --check, --list-ports and writing files are separate modes; --list-ports likewise excludes
    // --host and --remote.
    check->excludes(list)->excludes(host)->excludes(remote);
    list->excludes(host)->excludes(remote);

    CCommandLine commandLine(argc, argv);
    try {
        app.parse(commandLine.Count(), commandLine.Values());
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, version or the parse error; help and version return 0, and every
        // other failure becomes FLASH_EXIT_USAGE.
        const int status = app.exit(e);
        return status == 0 ? 0 : FLASH_EXIT_USAGE;
    }

    // This reads whether --simulate appeared, not its value, so a bare --simulate still counts.
    options.bSimulate = simulate->count() > 0;
    // Two options are checked together here, which single-option validators cannot do: --simulate
    // 2 --sim-station 3 is refused, while --sim-station 2 passes.
    if (options.sim.nStation > options.nSimulated) {
        std::cerr << "pelorun-flash: --sim-station " << options.sim.nStation << " names no station of --simulate "
                  << options.nSimulated << "\n";
        return FLASH_EXIT_USAGE;
    }
    // Mode order: --check wins, then --list-ports, then writing.
    if (!checkFiles.empty()) return RunCheckCommand(checkFiles, std::cout, std::cerr);
    if (bListPorts) return RunListPorts(std::cout, std::cerr);
    // With neither file named there is nothing to write, so the full help precedes the error.
    if (options.strHostFile.empty() && options.strRemoteFile.empty()) {
        std::cerr << app.help() << "pelorun-flash: name a file to write with --host and/or --remote\n";
        return FLASH_EXIT_USAGE;
    }
    // Paths are checked only in write mode, after the options are known to be consistent.
    if (!LinesAreSerial(options)) return FLASH_EXIT_USAGE;
    // Before the run starts any thread: every station stops at a safe point.
    CStopSignals stopSignals;
    return RunAndReportLostOutput(options);
}
