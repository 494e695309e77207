// The flasher's output pieces, in-process: the log lines, the bar and the
// JSON strings.
#include "tools/flash/FlashOutput.h"
#include "tools/flash/JsonReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Five emptyings, each followed by the same port-search line, must print that line only once. A
// line equal to the last one printed is dropped only right after LogCleared, so the repeated host
// line at 467 still prints, and the line at 469 prints because it differs from the last printed
// line.
TEST(FlashOutput, ALineRepeatedRightAfterTheLogWasEmptiedIsPrintedOnce)
{
    std::ostringstream log;
    std::ostringstream err;
    // With the fourth flag false, nothing at all is expected on err.
    CFlashOutput output(log, err, false, false);
    for (int cycle = 0; cycle < 5; ++cycle) {
        output.LogCleared();
        output.LogLine("正在寻找通讯口....");
    }
    output.LogLine("正在寻找主机....");
    output.LogLine("正在寻找主机....");  // not after an emptying: a line of its own
    output.LogCleared();
    output.LogLine("正在寻找通讯口....");  // differs from the last line printed
    EXPECT_EQ(log.str(), "正在寻找通讯口....\n正在寻找主机....\n正在寻找主机....\n正在寻找通讯口....\n");
    EXPECT_EQ(err.str(), "");
}

TEST(FlashOutput, BarIsDrawnOnlyWhenAskedAndClearedAroundLines)
{
    std::ostringstream log;
    std::ostringstream err;
    CFlashOutput output(log, err, false, true);
    output.JobStarted("host");
    output.Progress(50);
    // At 50% half of the 30 cells are '#' (15 of them), and the job name is padded before the
    // bracket.
    EXPECT_NE(err.str().find("host   [###############---------------]  50%"), std::string::npos) << err.str();
    output.LogLine("主机升级成功.");
    EXPECT_EQ(log.str(), "主机升级成功.\n");
    // A carriage return followed by the erase-to-end-of-line escape must reach err, so the bar is
    // wiped before the log line is printed.
    EXPECT_NE(err.str().find("\r\033[K"), std::string::npos);
    output.Finish();
    // Once Finish has run, later progress must add no byte to err.
    const size_t nBefore = err.str().size();
    output.Progress(60);
    EXPECT_EQ(err.str().size(), nBefore);
}

TEST(FlashOutput, AJobThatFollowsAnotherStartsFromItsHundred)
{
    std::ostringstream log;
    std::ostringstream err;
    CFlashOutput output(log, err, false, true);
    // Progress arrives before any job starts, then the remote job reaches 100. Starting the host
    // job must redraw the bar at 100%, not fall back to 0%.
    output.Progress(10);
    output.JobStarted("remote");
    output.Progress(100);
    err.str("");
    output.JobStarted("host");
    EXPECT_NE(err.str().find("100%"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find(" 0%"), std::string::npos) << err.str();
}

TEST(FlashOutput, QuietKeepsOnlyTheFailure)
{
    std::ostringstream log;
    std::ostringstream err;
    // With the third flag set, the log stays empty and err gets only the failure line and the
    // message after the program-name prefix.
    CFlashOutput output(log, err, true, true);
    output.LogLine("开始升级遥控器...");
    output.Progress(10);
    output.JobStarted("remote");
    output.Progress(40);
    output.Failure("读数据失败,请重新升级", "the remote upgrade failed");
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(err.str(), "读数据失败,请重新升级\npelorun-flash: the remote upgrade failed\n");
}

TEST(JsonReport, StringsEscapeQuotesBackslashesAndControlsAndKeepUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\u000ad\\u0001\"");
    EXPECT_EQ(JsonString("主机升级成功."), "\"主机升级成功.\"");
}

TEST(JsonReport, OneLineWithNullsForWhatIsMissing)
{
    FLASH_REPORT report;
    report.jobs[0].pszName = "remote";
    report.jobs[1].pszName = "host";
    std::ostringstream out;
    WriteJsonReport(out, report);
    // A default report is a failure with exit status 1, and every unset string field comes out as
    // JSON null.
    EXPECT_EQ(out.str(),
              "{\"version\":1,\"result\":\"failed\",\"exit_status\":1,\"port\":null,\"simulated\":false,"
              "\"duration_s\":0.000,\"jobs\":[{\"job\":\"remote\",\"requested\":false,\"file\":null,"
              "\"outcome\":\"not-run\",\"blocks_sent\":0,\"blocks_resent\":0,\"duration_s\":0.000},"
              "{\"job\":\"host\",\"requested\":false,\"file\":null,\"outcome\":\"not-run\",\"blocks_sent\":0,"
              "\"blocks_resent\":0,\"duration_s\":0.000}],\"failure_line\":null,\"error\":null}\n");
}

} // namespace
