// What the operator types that is no device's line, and names that would
// reach the terminal as commands: the flasher as a separate process.
#include "tests/support/FlasherRunner.h"
#include "tests/support/SampleDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* OWN_TERMINAL = "is the terminal this program runs in, not a serial line";
constexpr const char* CLEAR_SCREEN = "\x1b[2J";

// The flasher in a terminal of its own (a pseudo-terminal it controls),
// run through the shell line; what it wrote there, and its exit status.
FLASH_RUN RunInTerminal(const std::string& shellLine)
{
    const std::string line = "exec " + std::string(PELORUN_FLASH_PATH) + " " + shellLine;
    FLASH_RUN run;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buffer[512];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 1000) <= 0) continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the terminal's last holder is gone
        run.err.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ::kill(pid, SIGKILL);  // only if it outlived the deadline
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(InputEdges, TheTerminalItRunsInIsRefusedUnderAnyName)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    for (const std::string& port : {std::string("\"$(tty)\""), std::string("/dev/tty")}) {
        const FLASH_RUN run = RunInTerminal("--port " + port + " --host " + dir.HostPath());
        EXPECT_EQ(run.nExit, 2) << port << ": " << run.err;
        EXPECT_NE(run.err.find(OWN_TERMINAL), std::string::npos) << port << ": " << run.err;
    }
    // A name that is its own terminal for no one is refused all the same.
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--port /dev/tty --host " + dir.HostPath());
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.err.find(OWN_TERMINAL), std::string::npos) << run.err;
}

TEST(InputEdges, TheConsolesAreRefused)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    int nSeen = 0;
    for (const char* console : {"/dev/console", "/dev/tty0", "/dev/tty1", "/dev/tty63"}) {
        if (!std::filesystem::exists(console)) continue;
        ++nSeen;
        for (const char* option : {"--port ", "--station "}) {
            const FLASH_RUN run = RunFlasher(dir.Dir(), option + std::string(console) + " --host " + dir.HostPath());
            EXPECT_EQ(run.nExit, 2) << console;
            EXPECT_NE(run.err.find(std::string(console) + " is a console, not a serial line"), std::string::npos)
                << run.err;
        }
    }
    if (nSeen == 0) GTEST_SKIP() << "no console device on this system";
}

// An ESC [ 2 J in a name would clear the operator's screen.
TEST(InputEdges, ControlCharactersInNamesAreShownEscaped)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const std::string file = dir.Dir() + "/new" + CLEAR_SCREEN + "firmware.JV";
    ASSERT_TRUE(WriteTextFile(file, ":0400000012345678XX\r\n"));
    const std::string station = dir.Dir() + "/socket" + CLEAR_SCREEN;
    for (const std::string& args : {"--check '" + file + "'", "--host '" + file + "'",
                                   "--station '" + station + "' --station '" + station + "2' --host " +
                                       dir.HostPath() + " --wait 0.2"}) {
        const FLASH_RUN run = RunFlasher(dir.Dir(), args);
        EXPECT_NE(run.nExit, 0) << args;
        EXPECT_EQ((run.out + run.err).find('\x1b'), std::string::npos) << args << ": " << run.out << run.err;
        EXPECT_NE(run.err.find("\\x1b[2J"), std::string::npos) << args << ": " << run.err;
    }
}

} // namespace
