// pelorun-screenshot.exe PORT FOLDER: the window after a successful upgrade
// of both parts of the device on PORT, for the README's picture. FOLDER
// holds the two sample files under the names the picture shows; the
// settings file that brings them in is written there too. Prints "ready"
// once the upgrade has ended and keeps the window up until FOLDER\done
// exists, so that scripts/screenshot-windows.sh can take the picture.
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "engine/EngineTexts.h"
#include "serial/SerialPortEx.h"
#include "win/PelorunDlg.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int DEADLINE_MS = 180000;
constexpr int SHOW_MS = 60000;
constexpr unsigned WM_COMMAND = 0x0111;

bool PumpUntil(CPelorunDlg& dlg, const std::function<bool()>& done, int nTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Win32PumpDialog(dlg.GetSafeHwnd(), 20);
    }
    return true;
}

bool LogHas(const CPelorunDlg& dlg, const char* text)
{
    for (const CString& line : dlg.Core().LogLines()) {
        if (line == CString(text)) return true;
    }
    return false;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "pelorun-screenshot: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return Fail("usage: pelorun-screenshot PORT FOLDER");
    const std::string folder = argv[2];
    // Its own settings file and no record: a picture is no upgrade of a station's.
    WINDOW_SETUP setup;
    setup.settingsReadPath = CString::FromUtf8(folder + "\\plr_bl.sav");
    setup.settingsWritePath = setup.settingsReadPath;
    WriteSettingsFile(setup.settingsReadPath, {CString::FromUtf8(folder + "\\遥控器数据.dat"),
                                               CString::FromUtf8(folder + "\\主机程序.JV")});

    CPelorunDlg dlg(std::make_unique<CSerialPortEx>(), [port = CString::FromUtf8(argv[1])] { return port; },
                    std::move(setup));
    if (!dlg.Create()) return Fail("cannot make the dialog");
    if (!PumpUntil(dlg, [&] { return LogHas(dlg, TEXT_HOST_CONNECTED); }, DEADLINE_MS)) {
        return Fail("the device did not answer");
    }
    Win32SetCheck(dlg.GetSafeHwnd(), IDC_CHECK_UPGRADE_HOST, true);
    Win32SendToDialog(dlg.GetSafeHwnd(), WM_COMMAND, IDC_START_UPGRADE, 0);
    if (!PumpUntil(dlg, [&] { return LogHas(dlg, TEXT_HOST_SUCCEEDED) && dlg.Core().ProgressPos() == 100; }, DEADLINE_MS)) {
        return Fail("the upgrade did not finish");
    }
    // The exit button keeps the focus, as at the start.
    Win32SetFocus(dlg.GetSafeHwnd(), IDC_EXIT);
    std::puts("ready");
    std::fflush(stdout);
    const std::filesystem::path done = std::filesystem::path(folder) / "done";
    PumpUntil(dlg, [&] { return std::filesystem::exists(done); }, SHOW_MS);
    return 0;
}
