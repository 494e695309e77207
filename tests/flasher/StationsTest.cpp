// Several stations in one run and the record of every upgrade: the flasher
// as a separate process against its built-in simulated devices.
#include "tests/flasher/FlasherTestText.h"
#include "tests/support/FlasherRunner.h"
#include "tests/support/SampleDir.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every host block refused, from the first frame on, with room for resends.
std::string RefuseEveryHostBlock()
{
    // Builds "1,2,...,100" with a comma before every number but the first.
    std::string frames;
    for (int k = 1; k <= 100; ++k) frames += (k > 1 ? "," : "") + std::to_string(k);
    return frames;
}

// Station 2 refuses every block. With three resends allowed, its first block goes out four times:
// four sent, three resent. The other three stations still send all 74 blocks. The overall exit
// status is 1 while each good station reports 0.
TEST(Stations, FourAtOnceOneRefusingEveryBlockFailsAloneAndTheExitStatusSaysSo)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--simulate 4 --sim-station 2 --sim-nak " + RefuseEveryHostBlock() +
                                              " --max-resends 3 --host " + dir.HostPath() + " --json");
    EXPECT_EQ(run.nExit, 1) << run.err;
    // The document starts at position 0 with version, the overall status and then the stations
    // array.
    ASSERT_EQ(run.out.find("{\"version\":1,\"exit_status\":1,\"stations\":["), 0u) << run.out;
    // The only newline is the last character, so the whole document is on one line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one document, one line
    // With --json on standard output, the log goes to standard error. Each good station must
    // appear in both places.
    for (const char* name : {"sim1", "sim3", "sim4"}) {
        const std::string station = StationObject(run.out, name);
        EXPECT_NE(station.find(R"("result":"success","exit_status":0)"), std::string::npos) << name << ": " << station;
        EXPECT_NE(station.find(R"("outcome":"succeeded","blocks_sent":74,"blocks_resent":0)"), std::string::npos)
            << name << ": " << station;
        EXPECT_NE(run.err.find(std::string("[") + name + "] 主机升级成功.\n"), std::string::npos) << run.err;
    }
    const std::string failed = StationObject(run.out, "sim2");
    EXPECT_NE(failed.find(R"("result":"failed","exit_status":1)"), std::string::npos) << failed;
    EXPECT_NE(failed.find(R"("outcome":"failed","blocks_sent":4,"blocks_resent":3)"), std::string::npos) << failed;
    // The failing station's error is prefixed with its name, and it never logs success.
    EXPECT_NE(run.err.find("[sim2] pelorun-flash: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("[sim2] 主机升级成功."), std::string::npos) << run.err;
    // The first block, sent once and resent three times, then the run ends.
    // Every log line names its station.
    for (const std::string& line : Lines(run.err)) EXPECT_EQ(line.rfind("[sim", 0), 0u) << line;
}

// Without --json the log lines go to standard output, each one prefixed with one of the two
// station names.
TEST(Stations, LogLinesOnStandardOutputCarryTheStationsName)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--simulate 2 --host " + dir.HostPath());
    EXPECT_EQ(run.nExit, 0) << run.err;
    for (const char* done : {"[sim1] 主机升级成功.\n", "[sim2] 主机升级成功.\n"}) {
        EXPECT_NE(run.out.find(done), std::string::npos) << run.out;
    }
    for (const std::string& line : Lines(run.out)) {
        EXPECT_TRUE(line.rfind("[sim1] ", 0) == 0 || line.rfind("[sim2] ", 0) == 0) << line;
    }
    // Standard error is no terminal: no live summary.
    EXPECT_EQ(run.err, "");
}

// Stations on named lines: each is its line's path, in the JSON and the log.
TEST(Stations, NamedLinesRunTogetherEachUnderItsPath)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    // The devices are owned here so they keep serving until the flasher has exited. They are
    // destroyed when the test ends.
    std::vector<std::unique_ptr<CDeviceSim>> devices;
    std::string args;
    for (const char* name : {"/socket-a", "/socket-b"}) {
        SIM_OPTIONS options;
        options.strLinkPath = dir.Dir() + name;
        devices.push_back(std::make_unique<CDeviceSim>(options));
        // A device that fails to start stops the test before the flasher is run.
        ASSERT_TRUE(devices.back()->Start());
        args += " --station " + options.strLinkPath;
    }
    // args starts with a space, which substr(1) drops.
    const FLASH_RUN run = RunFlasher(dir.Dir(), args.substr(1) + " --unpaced --host " + dir.HostPath() + " --json");
    EXPECT_EQ(run.nExit, 0) << run.err;
    for (const char* name : {"/socket-a", "/socket-b"}) {
        const std::string path = dir.Dir() + name;
        EXPECT_NE(StationObject(run.out, path).find(R"("result":"success")"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("[" + path + "] 主机升级成功.\n"), std::string::npos) << run.err;
    }
    // Each device saw exactly one finished upgrade.
    for (const auto& device : devices) EXPECT_EQ(device->Counters().nFinishes, 1);
}

// A fault aimed at station 3 when only two are simulated ends with exit status 2, and the message
// names the option.
TEST(Stations, AFaultForAStationThatIsNotThereIsAUsageError)
{
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--simulate 2 --sim-station 3 --sim-nak 1 --host " + dir.HostPath());
    EXPECT_EQ(run.nExit, 2);
    EXPECT_NE(run.err.find("--sim-station 3"), std::string::npos) << run.err;
}

class Record : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body.
    void SetUp() override { ASSERT_TRUE(dir.IsWritten()); }
    // The one day's file in folder (a run at midnight may start a second).
    std::vector<std::string> RecordLines(const fs::path& folder) const
    {
        std::vector<std::string> lines;
        // Every entry in the folder must have a dated .jsonl name. The lines of all files are
        // joined in directory order.
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                         std::regex(R"(pelorun-\d{4}-\d{2}-\d{2}\.jsonl)")))
                << entry.path();
            for (const std::string& line : Lines(ReadWholeFile(entry.path().string()))) lines.push_back(line);
        }
        return lines;
    }
    CSampleDir dir;
};

TEST_F(Record, EachJobOfEachRunAndStationAppendsOneLineWithTheFilesFactsAndStartTime)
{
    // The folder is two levels that do not exist yet, and its last part has a space. The argument
    // wraps it in single quotes so the path reaches the flasher whole.
    const fs::path folder = fs::path(dir.Dir()) / "records" / "line 1";
    const std::string args = " --host " + dir.HostPath() + " --remote " + dir.RemotePath() + " --record '" +
                             folder.string() + "'";
    ASSERT_EQ(RunFlasher(dir.Dir(), "--simulate" + args).nExit, 0);
    ASSERT_EQ(RunFlasher(dir.Dir(), "--simulate 2" + args).nExit, 0);
    const std::vector<std::string> lines = RecordLines(folder);
    // One run with one station and one run with two, each doing a remote and a host job, give 2 +
    // 4 = 6 lines.
    ASSERT_EQ(lines.size(), 6u);
    // The size each line records must be the real size of its job's file.
    const std::string hostSize = "\"size_bytes\":" + std::to_string(fs::file_size(dir.HostPath()));
    const std::string remoteSize = "\"size_bytes\":" + std::to_string(fs::file_size(dir.RemotePath()));
    // started is a UTC time to the second, and sha256 is 64 lowercase hex digits.
    const std::regex started(R"("started":"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z")");
    const std::regex sha(R"("sha256":"[0-9a-f]{64}")");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind(R"({"version":2,"program":"pelorun-flash",)", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}');
        EXPECT_NE(line.find(R"("outcome":"succeeded","began":true,"simulated":true,)"), std::string::npos) << line;
        // The job field decides which file's size the line must carry.
        const bool bHost = line.find(R"("job":"host")") != std::string::npos;
        EXPECT_NE(line.find(bHost ? hostSize : remoteSize), std::string::npos) << line;
        EXPECT_TRUE(std::regex_search(line, started)) << line;
        EXPECT_TRUE(std::regex_search(line, sha)) << line;
    }
    // The remote job goes first in every run and station.
    EXPECT_NE(lines[0].find(R"("job":"remote")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("job":"host")"), std::string::npos) << lines[1];
    EXPECT_NE(lines[0].find(R"("station":null)"), std::string::npos) << lines[0];
    for (size_t i = 2; i < 6; ++i) EXPECT_NE(lines[i].find(R"("station":"sim)"), std::string::npos) << lines[i];
}

// Tests run as root in CI, where permissions stop no write: the folder is
// made impossible by a regular file where its parent should be.
TEST_F(Record, AFolderThatCannotBeMadeFailsASuccessfulRun)
{
    // HostPath is a regular file, so no folder can be made beneath it.
    const std::string folder = dir.HostPath() + "/records";
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--simulate --host " + dir.HostPath() + " --json --record " + folder);
    // The upgrade itself succeeded, but the run still ends with exit status 1 and names the folder
    // it could not make.
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.out.find(R"("result":"success")"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("pelorun-flash: cannot make the record folder " + folder), std::string::npos) << run.err;
}

} // namespace
