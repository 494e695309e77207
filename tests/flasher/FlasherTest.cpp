// pelorun-flash as a script or a factory line runs it: a separate process
// against its built-in simulated device, judged by exit status and output.
#include "tests/flasher/FlasherTestText.h"
#include "tests/support/FlasherRunner.h"
#include "tests/support/SampleDir.h"
#include "tests/support/StrictJson.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FLASH_CASE {
    const char* name;
    const char* args;          // {H}: the host sample, {R}: the remote sample, {B}: a broken .JV
    int nExit;
    const char* outHas;        // in standard output
    const char* errHas;        // in standard error
};

std::string Expand(std::string args, const CSampleDir& dir)
{
    const std::pair<const char*, std::string> names[] = {
        {"{H}", dir.HostPath()}, {"{R}", dir.RemotePath()}, {"{B}", dir.Dir() + "/broken.JV"}};
    for (const auto& [name, value] : names) {
        for (size_t at = args.find(name); at != std::string::npos; at = args.find(name)) args.replace(at, 3, value);
    }
    return args;
}

class Flasher : public ::testing::TestWithParam<FLASH_CASE> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsWritten());
        ASSERT_TRUE(WriteTextFile(dir.Dir() + "/broken.JV", ":020000040001F9\r\n:0400000012345678XX\r\n"));
    }
    CSampleDir dir;
};

TEST_P(Flasher, ExitsWithItsStatusAndSaysWhy)
{
    const FLASH_CASE& c = GetParam();
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand(c.args, dir));
    EXPECT_EQ(run.nExit, c.nExit) << run.err;
    EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    // Standard error is no terminal here: no progress bar.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    std::string why;
    if (std::string(c.args).find("--json") != std::string::npos) {
        EXPECT_TRUE(ParseStrictJson(run.out, &why)) << why << ": " << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Flasher,
    ::testing::Values(
        FLASH_CASE{"BothJobs", "--simulate --host {H} --remote {R}", 0, "遥控器升级成功.\n开始升级主机程序...\n主机升级成功.\n", ""},
        FLASH_CASE{"RefusedBlocksResent", "--simulate --host {H} --sim-nak 3,4 --json", 0,
                   R"("outcome":"succeeded","blocks_sent":76,"blocks_resent":2)", "主机升级成功."},
        FLASH_CASE{"ShortFrames", "--simulate --remote {R} --sim-short-frames --json", 0,
                   R"("job":"remote","requested":true,"file":")", "遥控器升级成功."},
        FLASH_CASE{"RemoteRefused", "--simulate --remote {R} --sim-nak 2 --json", 1,
                   R"("result":"failed","exit_status":1,)", "读数据失败,请重新升级"},
        FLASH_CASE{"HangUp", "--simulate --host {H} --sim-hangup-after 5", 1, "主机已断开....", "was lost"},
        // One block refused for ever: the run ends after the allowed resends.
        FLASH_CASE{"BlockRefusedTooOften", "--simulate --host {H} --sim-nak 2,3,4,5,6 --max-resends 3 --json", 1,
                   R"("result":"failed","exit_status":1,)", "refused the same host firmware block 4 times in a row"},
        FLASH_CASE{"SilentDeviceCaughtByTimeout", "--simulate --host {H} --sim-silent-after 5 --timeout 1 --json", 1,
                   R"("result":"timeout")", "gave no reply for 1 s"},
        // A named line that never came: the report still names it.
        FLASH_CASE{"NoPort", "--port /dev/pelorun-none --host {H} --wait 0.3 --json", 1,
                   R"("result":"no-device","exit_status":1,"port":"/dev/pelorun-none")", "could not open /dev/pelorun-none within 0.3 s: no such file; plug the adapter in"},
        FLASH_CASE{"BrokenFile", "--simulate --host {B} --json", 2, R"("result":"file-refused")", "broken.JV: line 2"},
        // Stray "accepted" bytes after every answer, the first, a middle and
        // the last host block refused: each refused block goes out again.
        FLASH_CASE{"StrayBytesAtTheLinePace",
                   "--simulate --sim-line-rate --sim-stray-from 1 --sim-nak 1,38,76 --host {H} --json", 0,
                   R"("outcome":"succeeded","blocks_sent":77,"blocks_resent":3)", "主机升级成功."},
        // The remote job sends no frame twice: its refused last frame fails it.
        FLASH_CASE{"StrayBytesAndARefusedRemoteFrame",
                   "--simulate --sim-line-rate --sim-stray-from 20 --sim-nak 28 --remote {R} --json", 1,
                   R"("result":"failed")", "refused a remote block (answered 00)"},
        // The device restarts on the finish command: its line may drop with it.
        FLASH_CASE{"LineLostAfterTheFinish", "--simulate --host {H} --sim-hangup-at-finish --json", 0,
                   R"("result":"success")", "主机升级成功."},
        FLASH_CASE{"LateDevice", "--simulate --host {H} --sim-delay 100 --json", 1, R"("result":"failed")",
                   "the device answers late"},
        FLASH_CASE{"ShortReadAnswer", "--simulate --host {H} --sim-read-len 100 --timeout 1 --json", 1,
                   R"("result":"timeout")", "answered the memory read with 100 bytes where 1536 were expected"},
        FLASH_CASE{"PortIsNull", "--port /dev/null --host {H}", 2, "", "a character device that is not a terminal"},
        FLASH_CASE{"PortIsAFile", "--port {H} --host {H}", 2, "", "a regular file, not a terminal"},
        FLASH_CASE{"PortIsAFolder", "--port /tmp --host {H}", 2, "", "a folder, not a terminal"},
        FLASH_CASE{"NoFile", "--simulate", 2, "", "--host"},
        FLASH_CASE{"KnobWithoutSimulator", "--host {H} --sim-nak 3", 2, "", "--simulate"},
        FLASH_CASE{"PortAndSimulator", "--host {H} --simulate --port /dev/null", 2, "", "excludes"},
        FLASH_CASE{"UnknownOption", "--host {H} --fast", 2, "", "--fast"},
        // Ranges in words, not in the digits of the largest double.
        FLASH_CASE{"WaitOfNoTime", "--host {H} --wait 0", 2, "",
                   "--wait: 0 is not a number of seconds above 0 and at most 1000000 (for example 30 or 0.5)\n"},
        FLASH_CASE{"TooManySimulatedDevices", "--host {H} --simulate 65", 2, "",
                   "--simulate: 65 is not a whole number from 1 to 64\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Each option as its name, its value's name and words; the exit statuses
// close it (the manual page is made from it).
TEST(FlasherHelp, EachOptionReadsCleanlyAndTheExitStatusesCloseIt)
{
    CSampleDir dir;
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--help");
    EXPECT_EQ(run.nExit, 0);
    for (const char* noise : {"FLOAT", "INT:", ":INT", "POSITIVE", " in [", "Excludes:", "Needs:", "=30", "=60", "=20"}) {
        EXPECT_EQ(run.out.find(noise), std::string::npos) << noise << " in\n" << run.out;
    }
    // A description never runs into the option's name and value.
    const std::regex option(R"(  (-h,)?--[a-z-]+( \S+)?( {2,}\S.*)?)");
    for (const std::string& line : Lines(run.out)) {
        if (line.rfind("  -", 0) != 0) continue;
        EXPECT_TRUE(std::regex_match(line, option)) << line;
    }
    for (const char* status : {"\nExit status:\n  0    every chosen job succeeded", "\n  1    a job failed",
                               "\n  2    usage error", "\n  129  stopped by SIGHUP", "\n  130  stopped by SIGINT",
                               "\n  143  stopped by SIGTERM"}) {
        EXPECT_NE(run.out.find(status), std::string::npos) << status << " in\n" << run.out;
    }
}

TEST(FlasherOutput, JsonLeavesOneObjectOnStandardOutputAndTheLogOnStandardError)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand("--simulate --host {H} --remote {R} --json", dir));
    ASSERT_EQ(run.nExit, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one line
    for (const char* field : {R"("result":"success")", R"("exit_status":0)", R"("simulated":true)",
                              R"("job":"remote")", R"("blocks_sent":28,"blocks_resent":0)", R"("job":"host")",
                              R"("blocks_sent":74,"blocks_resent":0)", R"("failure_line":null)", R"("error":null)"}) {
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
    }
    EXPECT_NE(run.err.find("主机升级成功."), std::string::npos);
}

// The line just opened is probed at once; a reader not yet scheduled then
// must not pass for a stopped one, which would close and reopen the line.
TEST(FlasherOutput, ALineOpensOnceForAnUpgrade)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    for (int run = 0; run < 3; ++run) {
        const FLASH_RUN result = RunFlasher(dir.Dir(), Expand("--simulate --host {H}", dir));
        ASSERT_EQ(result.nExit, 0) << result.err;
        EXPECT_EQ(result.out, "正在寻找通讯口....\n正在寻找主机....\n主机已连接成功.\n开始升级主机程序...\n主机升级成功.\n")
            << "run " << run;
    }
}

TEST(FlasherOutput, QuietPrintsNothingOnSuccessAndOnlyTheFailureOtherwise)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const FLASH_RUN ok = RunFlasher(dir.Dir(), Expand("--simulate --host {H} --quiet", dir));
    EXPECT_EQ(ok.nExit, 0);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "");
    const FLASH_RUN failed = RunFlasher(dir.Dir(), Expand("--simulate --remote {R} --sim-nak 1 --quiet", dir));
    EXPECT_EQ(failed.nExit, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.find("读数据失败,请重新升级\npelorun-flash: "), 0u) << failed.err;
}

TEST(FlasherOutput, SearchLineIsPrintedOnceWhileNoAdapterIsFound)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    // A path that never opens keeps the supervisor searching every cycle.
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand("--port /dev/pelorun-none --host {H} --wait 0.5", dir));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_EQ(run.out, "正在寻找通讯口....\n");
}

} // namespace

TEST(FlasherOutput, ALineLostBeforeTheUpgradeIsSearchedAgainUntilTheWaitRunsOut)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    // The flasher opens the device through a link of this test's own: a
    // pseudo-terminal's number may be taken by another test's device as
    // soon as this one is gone.
    SIM_OPTIONS options;
    options.strLinkPath = dir.Dir() + "/device";
    // At the first probe, before any job began, the device goes away for good.
    options.nHangUpAfterFrame = 0;
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    std::thread unplug([&] {
        if (sim.WaitForHangUp(10000)) std::filesystem::remove(options.strLinkPath);
    });
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand("--port " + options.strLinkPath + " --unpaced --host {H} --wait 1", dir));
    unplug.join();
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.err.find("within 1 s"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("was lost"), std::string::npos) << run.err;
}

// The line drops after the remote job, as the host job's identification
// goes out: nothing is half-written, so once the device is back only the
// host job runs; the remote data, written already, is not written again.
TEST(FlasherOutput, ALineLostBetweenTheJobsWritesOnlyWhatIsLeft)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    SIM_OPTIONS options;
    options.strLinkPath = dir.Dir() + "/device";
    options.nHangUpAfterFrame = 28;  // the remote job's last frame
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    std::thread replug([&] {
        if (sim.WaitForHangUp(30000)) sim.Start();  // a new pty behind the same link
    });
    const FLASH_RUN run =
        RunFlasher(dir.Dir(), Expand("--port " + options.strLinkPath + " --unpaced --remote {R} --host {H} --wait 10 --json", dir));
    replug.join();
    EXPECT_EQ(run.nExit, 0) << run.err;
    EXPECT_NE(run.out.find(R"("result":"success")"), std::string::npos) << run.out;
    const SIM_COUNTERS counters = sim.Counters();
    EXPECT_EQ(counters.nHangUps, 1);
    EXPECT_EQ(counters.nRemoteFrames, 28);
    EXPECT_EQ(counters.nHostFrames, 74);
    EXPECT_EQ(counters.nFinishes, 1);
}

// A device of its own on a pseudo-terminal, paced like the real line, that
// sends stray "accepted" bytes after its answers from block 60 on and
// refuses the last host block: the flasher on --port, told nothing about
// the device, sends that block again before it may call the job done.
TEST(FlasherOutput, StrayBytesOnAPacedPseudoTerminalNeverStandForTheRefusedLastBlock)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    SIM_OPTIONS options;
    options.strLinkPath = dir.Dir() + "/device";
    options.bThrottle = true;
    options.garbageAfterReply = {0x01, 0x01, 0x01};
    options.nGarbageFromFrame = 60;
    options.refuseFrames = {74};
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand("--port " + options.strLinkPath + " --host {H} --json", dir));
    EXPECT_EQ(run.nExit, 0) << run.err;
    EXPECT_NE(run.out.find(R"("result":"success")"), std::string::npos) << run.out;
    std::vector<SIM_FRAME> hostFrames;
    for (const SIM_FRAME& frame : sim.Frames()) {
        if (frame.opcode == SIM_CMD_WRITE_HOST) hostFrames.push_back(frame);
    }
    ASSERT_EQ(hostFrames.size(), 75u) << "the refused block goes out once more";
    EXPECT_EQ(hostFrames[73].dwAddress, 0u);
    EXPECT_EQ(hostFrames[74].dwAddress, 0u);
    EXPECT_TRUE(hostFrames[74].bAnswered && hostFrames[74].answer == 0x01);
    EXPECT_EQ(sim.Counters().nFinishes, 1);
}

// After 20 host blocks the device answers nothing and sends a ready byte
// every 100 ms, as one stuck restarting does, for as long as it is let: the
// job does not move on, so the time-out ends the run. Should it not, the
// line is cut after a while and the run ends as a lost line instead.
TEST(FlasherOutput, ADeviceThatBabblesInsteadOfAnsweringEndsTheRunAtTheTimeOut)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    SIM_OPTIONS options;
    options.strLinkPath = dir.Dir() + "/device";
    options.bThrottle = true;
    options.nBytesPerSecond = 28000;  // 20 blocks take longer than the time-out: only its silence counts
    options.nBabbleFromFrame = 21;
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    std::mutex lock;
    std::condition_variable changed;
    bool bEnded = false;
    std::thread cutter([&] {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, std::chrono::seconds(30), [&] { return bEnded; })) sim.HangUp();
    });
    const FLASH_RUN run =
        RunFlasher(dir.Dir(), Expand("--port " + options.strLinkPath + " --unpaced --host {H} --timeout 1 --json", dir));
    {
        std::lock_guard hold(lock);
        bEnded = true;
    }
    changed.notify_all();
    cutter.join();
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.out.find(R"("result":"timeout")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(R"("outcome":"interrupted","blocks_sent":21,)"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("only bytes that answer nothing (61)"), std::string::npos) << run.err;
    std::smatch duration;
    ASSERT_TRUE(std::regex_search(run.out, duration, std::regex(R"("duration_s":([0-9.]+))")));
    EXPECT_LT(std::stod(duration[1]), 20.0) << "a generous bound: about 1 s of blocks and 1 s of babble";
}

// The same kind of device answering at once, and the flasher not told so:
// its answers are too early to count, and the advice says what to give.
TEST(FlasherOutput, ADeviceThatAnswersAtOnceOnAPseudoTerminalIsNamedInTheAdvice)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    SIM_OPTIONS options;
    options.strLinkPath = dir.Dir() + "/device";
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    const FLASH_RUN run = RunFlasher(dir.Dir(), Expand("--port " + options.strLinkPath + " --host {H} --timeout 1", dir));
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.err.find("needs --unpaced"), std::string::npos) << run.err;
    EXPECT_EQ(sim.Counters().nHostFrames, 1) << "no block goes out on an answer too early to count";
}

TEST(FlasherOutput, AReaderThatGoesAwayCostsTheLinesNotTheUpgrade)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const std::string status = dir.Dir() + "/status.txt";
    const std::string err = dir.Dir() + "/err.txt";
    // head takes the first line and closes the pipe while the upgrade goes on.
    const std::string command = "(" + std::string(PELORUN_FLASH_PATH) + " " +
                                Expand("--simulate --remote {R} --host {H}", dir) + " 2>" + err +
                                "; echo $? >" + status + ") | head -n 1 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(status), "0\n");
    EXPECT_NE(ReadWholeFile(err).find("standard output could not be written"), std::string::npos) << ReadWholeFile(err);
}
