// The operator's stop: a signal sent to a running flasher process. Every
// station stops at its next safe point, says where, and is reported and
// recorded; the exit status names the signal; a second one ends at once.
#include "tests/flasher/FlasherTestText.h"
#include "tests/support/FlasherRunner.h"
#include "tests/support/SampleDir.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int WAIT_MS = 30000;
constexpr DWORD HOST_FIRST_BLOCK = 0x3000;
constexpr DWORD HOST_BLOCK_UNITS = 0x400;

// A device on a line of the test's own, paced so that a run lasts long
// enough to be stopped in the middle (a host block in about 55 ms).
std::unique_ptr<CDeviceSim> StartDevice(const std::string& link, bool bSlow, int nSilentFrom = SIM_OFF)
{
    SIM_OPTIONS options;
    options.strLinkPath = link;
    options.bThrottle = bSlow;
    options.nBytesPerSecond = 28000;
    options.nSilentFromFrame = nSilentFrom;
    auto sim = std::make_unique<CDeviceSim>(options);
    return sim->Start() ? std::move(sim) : nullptr;
}

std::vector<SIM_FRAME> HostFrames(const CDeviceSim& sim)
{
    std::vector<SIM_FRAME> frames;
    for (const SIM_FRAME& frame : sim.Frames()) {
        if (frame.opcode == SIM_CMD_WRITE_HOST) frames.push_back(frame);
    }
    return frames;
}

// What the device got when the run stopped: every block it was sent was
// answered and accepted, so the next block is the one after the last.
std::string NextBlockAddress(const CDeviceSim& sim)
{
    const std::vector<SIM_FRAME> frames = HostFrames(sim);
    if (frames.empty() || !frames.back().bAnswered || frames.back().answer != SIM_REPLY_ACK) return "(not answered)";
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X",
                  static_cast<unsigned>(HOST_FIRST_BLOCK + HOST_BLOCK_UNITS * frames.size()));
    return text;
}

std::vector<std::string> RecordLines(const fs::path& folder)
{
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        for (const std::string& line : Lines(ReadWholeFile(entry.path().string()))) lines.push_back(line);
    }
    return lines;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The lone host upgrade, stopped at block 30 of 74.
TEST(StopSignal, ALoneHostUpgradeStopsAfterTheBlockOnTheLineAndSaysWhatIsMissing)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const auto sim = StartDevice(dir.Dir() + "/device", true);
    ASSERT_TRUE(sim);
    const std::string records = dir.Dir() + "/records";
    CFlasherProcess flasher(dir.Dir(), "--port " + sim->PortPath() + " --unpaced --host " + dir.HostPath() +
                                           " --json --record " + records);
    ASSERT_TRUE(sim->WaitForFrames(2 + 30, WAIT_MS));  // identification, read, 30 blocks
    flasher.Signal(SIGINT);
    const FLASH_RUN run = flasher.Wait();
    EXPECT_EQ(run.nExit, 130) << run.err;
    const std::vector<SIM_FRAME> frames = HostFrames(*sim);
    EXPECT_GE(frames.size(), 30u);
    EXPECT_LT(frames.size(), 74u);
    EXPECT_NE(NextBlockAddress(*sim), "(not answered)") << "the block on the line was answered";
    EXPECT_EQ(sim->Counters().nFinishes, 0);
    EXPECT_TRUE(Has(run.err, "pelorun-flash: stopped by SIGINT: the host firmware blocks from " +
                                 NextBlockAddress(*sim) + " on and the block at 0x000000"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "needs the upgrade run again with --host")) << run.err;
    // The document whole, on one line.
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_TRUE(Has(run.out, R"({"version":1,"result":"interrupted","exit_status":130,)")) << run.out;
    EXPECT_TRUE(Has(run.out, R"("outcome":"interrupted","blocks_sent":)" + std::to_string(frames.size()) + ","))
        << run.out;
    const std::vector<std::string> lines = RecordLines(records);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], R"("outcome":"interrupted")")) << lines[0];
}

struct SIGNAL_CASE {
    const char* name;
    int nSignal;
    int nExit;
};

class StopSignalStations : public ::testing::TestWithParam<SIGNAL_CASE> {};

// Three stations: two have written everything when the signal comes, the
// third is in the middle of its blocks.
TEST_P(StopSignalStations, StationsThatSucceededKeepTheirSuccessAndTheRestAreInterrupted)
{
    const SIGNAL_CASE& c = GetParam();
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const std::vector<std::string> names{dir.Dir() + "/a", dir.Dir() + "/b", dir.Dir() + "/c"};
    std::vector<std::unique_ptr<CDeviceSim>> devices;
    std::string args;
    for (const std::string& name : names) {
        devices.push_back(StartDevice(name, name == names[2]));
        ASSERT_TRUE(devices.back());
        args += " --station " + name;
    }
    const std::string records = dir.Dir() + "/records";
    CFlasherProcess flasher(dir.Dir(), args + " --unpaced --host " + dir.HostPath() + " --json --record " + records);
    ASSERT_TRUE(devices[0]->WaitForFinish(WAIT_MS));
    ASSERT_TRUE(devices[1]->WaitForFinish(WAIT_MS));
    ASSERT_TRUE(devices[2]->WaitForFrames(2 + 5, WAIT_MS));
    flasher.Signal(c.nSignal);
    const FLASH_RUN run = flasher.Wait();
    EXPECT_EQ(run.nExit, c.nExit) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(run.out.rfind("{\"version\":1,\"exit_status\":" + std::to_string(c.nExit) + ",\"stations\":[", 0), 0u)
        << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "]}\n");
    for (const std::string& name : {names[0], names[1]}) {
        EXPECT_TRUE(Has(StationObject(run.out, name), R"("result":"success","exit_status":0)")) << run.out;
    }
    const std::string stopped = StationObject(run.out, names[2]);
    EXPECT_TRUE(Has(stopped, R"("result":"interrupted","exit_status":)" + std::to_string(c.nExit))) << stopped;
    EXPECT_TRUE(Has(stopped, R"("outcome":"interrupted")")) << stopped;
    EXPECT_TRUE(Has(run.err, "[" + names[2] + "] pelorun-flash: stopped by " + c.name +
                                 ": the host firmware blocks from " + NextBlockAddress(*devices[2])))
        << run.err;
    const std::vector<std::string> lines = RecordLines(records);
    ASSERT_EQ(lines.size(), 3u);
    int nSuccesses = 0;
    int nInterrupted = 0;
    for (const std::string& line : lines) {
        nSuccesses += Has(line, R"("outcome":"succeeded")");
        nInterrupted += Has(line, R"("outcome":"interrupted")") && Has(line, names[2]);
    }
    EXPECT_EQ(nSuccesses, 2);
    EXPECT_EQ(nInterrupted, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalStations,
                         ::testing::Values(SIGNAL_CASE{"SIGINT", SIGINT, 130}, SIGNAL_CASE{"SIGTERM", SIGTERM, 143},
                                           SIGNAL_CASE{"SIGHUP", SIGHUP, 129}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StopSignal, WhileWaitingForTheDeviceNothingWasWritten)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    CFlasherProcess flasher(dir.Dir(), "--port " + dir.Dir() + "/none --host " + dir.HostPath() + " --json --wait 60");
    ASSERT_TRUE(flasher.WaitForErr("正在寻找通讯口", WAIT_MS));
    flasher.Signal(SIGTERM);
    const FLASH_RUN run = flasher.Wait();
    EXPECT_EQ(run.nExit, 143);
    EXPECT_TRUE(Has(run.err, "stopped by SIGTERM before any block was written; the device is as it was")) << run.err;
    EXPECT_TRUE(Has(run.out, R"("result":"interrupted")")) << run.out;
}

// The device never answers the block on the line: the first signal would
// wait for the time-out, the second ends the process at once.
TEST(StopSignal, ASecondSignalEndsAtOnce)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const auto sim = StartDevice(dir.Dir() + "/device", false, 5);
    ASSERT_TRUE(sim);
    CFlasherProcess flasher(dir.Dir(), "--port " + sim->PortPath() + " --unpaced --host " + dir.HostPath() +
                                           " --json --timeout 60");
    ASSERT_TRUE(sim->WaitForFrames(2 + 5, WAIT_MS));
    flasher.Signal(SIGINT);
    ASSERT_TRUE(flasher.WaitForErr("a second SIGINT ends at once", WAIT_MS)) << flasher.ErrSoFar();
    flasher.Signal(SIGINT);
    const FLASH_RUN run = flasher.Wait();
    EXPECT_EQ(run.nSignal, SIGINT) << "exit " << run.nExit << ": " << run.err;
    EXPECT_TRUE(Has(run.err, "a second SIGINT: ended at once")) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
