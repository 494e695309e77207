// pelorun-flash: the command-line flasher.
#include "tools/flash/CheckCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"pelorun-flash: check upgrade files and write them into the device over a USB-to-serial line"};
    app.set_version_flag("--version", std::string(PELORUN_VERSION));

    std::vector<std::string> checkFiles;
    app.add_option("--check", checkFiles, "Load each .JV or .dat file and print what it holds, or why it is refused")
        ->type_name("FILE...");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : EXIT_USAGE;
    }

    if (!checkFiles.empty()) return RunCheckCommand(checkFiles, std::cout, std::cerr);

    std::cerr << app.help();
    return EXIT_USAGE;
}
