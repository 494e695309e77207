// Every JSON the flasher writes, --json and --record, read by a strict
// reader, and what it says of the run: the jobs asked for, the failure's
// own line, the station, a file name that is not text, a full disk.
#include "flasher/FlashTexts.h"
#include "tests/support/FlasherRunner.h"
#include "tests/support/SampleDir.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/StrictJson.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;

class JsonContract : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsWritten()); }

    // Runs the flasher with --json --record; standard output and every
    // record line must read strictly.
    FLASH_RUN Run(const std::string& args)
    {
        const FLASH_RUN run = RunFlasher(m_dir.Dir(), args + " --json --record " + Records());
        std::string why;
        const auto document = ParseStrictJson(run.out, &why);
        EXPECT_TRUE(document) << why << ": " << run.out;
        m_json = document.value_or(JSON());
        return run;
    }

    // The record's lines, each read strictly.
    std::vector<JSON> RecordLines() const
    {
        std::vector<JSON> lines;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Records(), ec)) {
            const std::string text = ReadWholeFile(entry.path().string());
            EXPECT_TRUE(text.empty() || text.back() == '\n') << "a torn last line in " << entry.path();
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
                std::string why;
                const auto line = ParseStrictJson(text.substr(start, end - start), &why);
                EXPECT_TRUE(line) << why << ": " << text.substr(start, end - start);
                if (line) lines.push_back(*line);
            }
        }
        return lines;
    }

    std::string Records() const { return m_dir.Dir() + "/records"; }

    CSampleDir m_dir;
    JSON m_json;
};

// A file that does not load ends the run before any job: the jobs asked
// for are still named, with their files.
TEST_F(JsonContract, ARefusedFileStillNamesTheJobsAskedFor)
{
    const std::string broken = m_dir.Dir() + "/broken.JV";
    ASSERT_TRUE(WriteTextFile(broken, ":020000040001F9\r\n:0400000012345678XX\r\n"));
    const FLASH_RUN run = Run("--simulate --remote " + m_dir.RemotePath() + " --host " + broken);
    EXPECT_EQ(run.nExit, 2);
    EXPECT_EQ(m_json["result"], "file-refused");
    const JSON& jobs = m_json["jobs"];
    EXPECT_EQ(jobs[0]["job"], "remote");
    EXPECT_EQ(jobs[0]["requested"], true);
    EXPECT_EQ(jobs[0]["file"], m_dir.RemotePath());
    EXPECT_EQ(jobs[0]["size_bytes"], fs::file_size(m_dir.RemotePath()));
    EXPECT_EQ(jobs[1]["job"], "host");
    EXPECT_EQ(jobs[1]["requested"], true);
    EXPECT_EQ(jobs[1]["file"], broken);
    EXPECT_EQ(jobs[1]["sha256"], nullptr);
    const std::vector<JSON> lines = RecordLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const JSON& line : lines) {
        EXPECT_EQ(line["outcome"], "file-refused");
        EXPECT_EQ(line["began"], false);
    }
    EXPECT_EQ(lines[1]["file"], broken);
}

struct FAILURE_CASE {
    const char* name;
    const char* args;
    const char* result;
    const char* failureLine;
    const char* outcome;   // the record's
};

class FailureLine : public JsonContract, public ::testing::WithParamInterface<FAILURE_CASE> {};

// failure_line is the line that ended the run, as the log shows it.
TEST_P(FailureLine, IsTheFailuresOwnLine)
{
    const FAILURE_CASE& c = GetParam();
    const FLASH_RUN run = Run(std::string("--simulate --host ") + m_dir.HostPath() + " " + c.args);
    EXPECT_EQ(run.nExit, 1) << run.err;
    EXPECT_EQ(m_json["result"], c.result);
    EXPECT_EQ(m_json["failure_line"], c.failureLine);
    EXPECT_NE(run.err.find(c.failureLine), std::string::npos) << "the log shows it: " << run.err;
    const std::vector<JSON> lines = RecordLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["outcome"], c.outcome);
    EXPECT_EQ(lines[0]["simulated"], true);
    EXPECT_EQ(lines[0]["program"], "pelorun-flash");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLine,
    ::testing::Values(
        FAILURE_CASE{"MaxResends", "--sim-nak 2,3,4,5,6 --max-resends 3", "failed", FLASH_TEXT_REFUSED_TOO_OFTEN,
                     "block-refused-too-often"},
        FAILURE_CASE{"Timeout", "--sim-silent-after 5 --timeout 1", "timeout", FLASH_TEXT_TIMED_OUT, "timed-out"},
        FAILURE_CASE{"HangUp", "--sim-hangup-after 5", "link-lost", "主机已断开....", "link-lost"},
        FAILURE_CASE{"IdentifyRefused", "--sim-delay 100", "failed", "升级失败..", "identify-refused"}),
    [](const auto& row) { return std::string(row.param.name); });

// A lone --station runs as with --port: station null, the port its path.
TEST_F(JsonContract, ALoneStationIsALoneRunNamedByItsPort)
{
    SIM_OPTIONS options;
    options.strLinkPath = m_dir.Dir() + "/socket-a";
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    const FLASH_RUN run = Run("--station " + options.strLinkPath + " --unpaced --host " + m_dir.HostPath());
    EXPECT_EQ(run.nExit, 0) << run.err;
    EXPECT_EQ(m_json["station"], nullptr);
    EXPECT_EQ(m_json["port"], options.strLinkPath);
    EXPECT_EQ(run.err.find("[" + options.strLinkPath + "]"), std::string::npos) << "no name in front: " << run.err;
    const std::vector<JSON> lines = RecordLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["station"], nullptr);
    EXPECT_EQ(lines[0]["port"], options.strLinkPath);
}

// Legal on Linux, and no reason for a strict reader to refuse the day.
TEST_F(JsonContract, AFileNameThatIsNotUtf8IsKeptExactly)
{
    const std::string name = m_dir.Dir() + "/s\xff\xfe.JV";
    fs::copy_file(m_dir.HostPath(), name);
    const FLASH_RUN run = Run("--simulate --host '" + name + "'");
    EXPECT_EQ(run.nExit, 0) << run.err;
    std::string hex;
    for (const unsigned char c : name) {
        static const char* const DIGITS = "0123456789abcdef";
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 0xF];
    }
    const std::string text = m_dir.Dir() + "/s\xef\xbf\xbd\xef\xbf\xbd.JV";
    EXPECT_EQ(m_json["jobs"][1]["file"], text);
    EXPECT_EQ(m_json["jobs"][1]["file_bytes_hex"], hex);
    EXPECT_EQ(m_json["jobs"][0]["file_bytes_hex"], nullptr);
    const std::vector<JSON> lines = RecordLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["file"], text);
    EXPECT_EQ(lines[0]["file_bytes_hex"], hex);
    // Refused, the name is in the error's text too.
    const std::string broken = m_dir.Dir() + "/b\xff.JV";
    ASSERT_TRUE(WriteTextFile(broken, ":0400000012345678XX\r\n"));
    EXPECT_EQ(Run("--simulate --host '" + broken + "'").nExit, 2);
    EXPECT_EQ(m_json["error"].get<std::string>().find(m_dir.Dir() + "/b\xef\xbf\xbd.JV: line 1"), 0u) << m_json;
}

TEST_F(JsonContract, SeveralStationsOneDocumentAndALinePerJob)
{
    const FLASH_RUN run = Run("--simulate 2 --host " + m_dir.HostPath() + " --remote " + m_dir.RemotePath());
    EXPECT_EQ(run.nExit, 0) << run.err;
    EXPECT_EQ(m_json["exit_status"], 0);
    ASSERT_EQ(m_json["stations"].size(), 2u);
    EXPECT_EQ(m_json["stations"][1]["station"], "sim2");
    const std::vector<JSON> lines = RecordLines();
    ASSERT_EQ(lines.size(), 4u);
    for (const JSON& line : lines) {
        EXPECT_EQ(line["version"], 2);
        EXPECT_EQ(line["outcome"], "succeeded");
        EXPECT_TRUE(line["station"] == "sim1" || line["station"] == "sim2") << line;
        EXPECT_EQ(line["sha256"].get<std::string>().size(), 64u);
    }
}

// The disk is full: the upgrade goes on and succeeds, the lost record is
// said once, the run fails; with room again the next lines read.
TEST(JsonContractOnAFullDisk, ALostRecordIsSaidOnceAndTheNextLinesRead)
{
    CSmallTmpfs disk;
    SKIP_UNLESS_MOUNTED(disk);
    CSampleDir dir;
    ASSERT_TRUE(dir.IsWritten());
    const std::string records = disk.Path("records");
    ASSERT_TRUE(disk.Fill("filler"));
    // Two stations, two jobs each: four lost lines, one word.
    const FLASH_RUN run = RunFlasher(dir.Dir(), "--simulate 2 --host " + dir.HostPath() + " --remote " +
                                                    dir.RemotePath() + " --json --record " + records);
    EXPECT_EQ(run.nExit, 1);
    std::string why;
    const auto document = ParseStrictJson(run.out, &why);
    ASSERT_TRUE(document) << why;
    EXPECT_EQ((*document)["exit_status"], 1);
    EXPECT_EQ((*document)["stations"][0]["result"], "success");
    EXPECT_EQ((*document)["stations"][1]["result"], "success");
    size_t nWords = 0;
    for (size_t at = run.err.find("not on record"); at != std::string::npos; at = run.err.find("not on record", at + 1)) {
        ++nWords;
    }
    EXPECT_EQ(nWords, 1u) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;

    fs::remove(disk.Path("filler"));
    ASSERT_EQ(RunFlasher(dir.Dir(), "--simulate --host " + dir.HostPath() + " --record " + records).nExit, 0);
    const std::string text = ReadWholeFile(records + "/" + fs::directory_iterator(records)->path().filename().string());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_TRUE(ParseStrictJson(text.substr(start, end - start))) << text.substr(start, end - start);
    }
}

} // namespace
