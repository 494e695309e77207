// pelorun: the upgrade window.
#include "app/PelorunApp.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <string>

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorun"));
    QApplication::setApplicationVersion(QStringLiteral(PELORUN_VERSION));

    CPelorunApp theApp;
    CLI::App cli{"pelorun: upgrade the device's host firmware and remote-control data over a USB-to-serial line"};
    cli.set_version_flag("--version", std::string(PELORUN_VERSION));
    auto* port = cli.add_option("--port", theApp.m_options.strPortPath,
                                "Use this serial device instead of looking for the USB-to-serial adapter")
                     ->type_name("PATH");
    cli.add_flag("--simulate", theApp.m_options.bSimulate,
                 "Start the built-in simulated device and upgrade that, without hardware")
        ->excludes(port);
    try {
        // QApplication has taken its own options out of argv already.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = cli.exit(e);
        return status == 0 ? 0 : EXIT_USAGE;
    }
    theApp.InitInstance();
    return 0;
}
