// pelorun: the upgrade window.
#include "app/PelorunApp.h"
#include "app/ToolkitSetup.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <cstdio>
#include <string>

namespace {

constexpr int EXIT_NO_DISPLAY = 1;
constexpr int EXIT_USAGE = 2;

// FALSE with *pStatus set when the program ends here (help, version, a
// wrong option).
bool ParseOptions(CLI::App& cli, int argc, char** argv, int* pStatus)
{
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = cli.exit(e);
        *pStatus = status == 0 ? 0 : EXIT_USAGE;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CPelorunApp theApp;
    CLI::App cli{"pelorun: upgrade the device's host firmware and remote-control data over a USB-to-serial line"};
    cli.set_version_flag("--version", std::string(PELORUN_VERSION));
    auto* port = cli.add_option("--port", theApp.m_options.strPortPath,
                                "Use this serial device instead of looking for the USB-to-serial adapter")
                     ->type_name("PATH");
    cli.add_flag("--simulate", theApp.m_options.bSimulate,
                 "Start the built-in simulated device and upgrade that, without hardware")
        ->excludes(port);
    cli.add_flag("--unpaced", theApp.m_options.bUnpaced,
                 "The device answers at once, sooner than a 56000-baud line allows (pelorun-sim without "
                 "--throttle, a device behind an emulated adapter); without it such answers are taken for stray bytes");

    // Help and version need no display: answer them before the toolkit
    // starts. Its own options (-platform, -style...) are let through here.
    int status = 0;
    cli.allow_extras(true);
    if (!ParseOptions(cli, argc, argv, &status)) return status;

    // The toolkit would abort here with advice to reinstall it.
    if (!WindowSystemNamed(argc, argv)) {
        std::fputs("pelorun: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                   "pelorun-flash upgrades without one\n",
                   stderr);
        return EXIT_NO_DISPLAY;
    }

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorun"));
    QApplication::setApplicationVersion(QStringLiteral(PELORUN_VERSION));
    SetUpWindowToolkit(qtApp);

    // The toolkit has taken its options out of argv: what is left must be ours.
    cli.allow_extras(false);
    cli.clear();
    if (!ParseOptions(cli, argc, argv, &status)) return status;

    theApp.InitInstance();
    return theApp.m_nExitStatus;
}
