// The flasher's output pieces, in-process: the log lines, the bar and the
// JSON strings.
#include "flasher/FlashOutput.h"
#include "flasher/JsonReport.h"
#include "flasher/TerminalText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// An identical line logged right after the log was emptied is printed only once, so five find-port
// cycles print one line.
TEST(FlashOutput, ALineRepeatedRightAfterTheLogWasEmptiedIsPrintedOnce)
{
    std::ostringstream log;
    std::ostringstream err;
    // The third argument silences the log and bar, the fourth draws the bar; neither is set here.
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

TEST(TerminalText, ControlsAndBrokenUtf8AreEscapedTheRestIsKept)
{
    // Bytes that are controls or not valid UTF-8 become \xNN with lower-case hex; printable UTF-8,
    // spaces and other characters stay.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"固件 v2.JV", "固件 v2.JV"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7f"},
        {"csi\xc2\x9b", "csi\\xc2\\x9b"},   // U+009B: a terminal's CSI
        {"latin\xe9", "latin\\xe9"},          // not UTF-8
        {"long\xc0\xaf", "long\\xc0\\xaf"},  // an overlong '/'
        {"cut\xe5\x9b", "cut\\xe5\\x9b"},    // a character cut short
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(TerminalText(text), shown) << shown;
}

TEST(FlashOutput, BarIsDrawnOnlyWhenAskedAndClearedAroundLines)
{
    std::ostringstream log;
    std::ostringstream err;
    // Bar enabled: Progress draws it on the error stream.
    CFlashOutput output(log, err, false, true);
    output.JobStarted("host");
    output.Progress(50);
    // The bar is 30 characters wide, so 50% fills 15 with '#'.
    EXPECT_NE(err.str().find("host   [###############---------------]  50%"), std::string::npos) << err.str();
    output.LogLine("主机升级成功.");
    EXPECT_EQ(log.str(), "主机升级成功.\n");
    // Before a log line is printed the bar line is erased with a carriage return and
    // clear-to-end-of-line.
    EXPECT_NE(err.str().find("\r\033[K"), std::string::npos);
    output.Finish();
    const size_t nBefore = err.str().size();
    output.Progress(60);
    // After Finish, progress draws nothing more.
    EXPECT_EQ(err.str().size(), nBefore);
}

// A new job's bar starts from the last job's 100%, not from 0%.
TEST(FlashOutput, AJobThatFollowsAnotherStartsFromItsHundred)
{
    std::ostringstream log;
    std::ostringstream err;
    CFlashOutput output(log, err, false, true);
    output.Progress(10);
    output.JobStarted("remote");
    output.Progress(100);
    // Empties the error stream so only what the second JobStarted draws is checked.
    err.str("");
    output.JobStarted("host");
    EXPECT_NE(err.str().find("100%"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find(" 0%"), std::string::npos) << err.str();
}

TEST(FlashOutput, QuietKeepsOnlyTheFailure)
{
    std::ostringstream log;
    std::ostringstream err;
    // Quiet: the log line and bar are dropped; only the failure message and the tool's error line
    // reach the error stream.
    CFlashOutput output(log, err, true, true);
    output.LogLine("开始升级遥控器...");
    output.Progress(10);
    output.JobStarted("remote");
    output.Progress(40);
    output.Failure("读数据失败,请重新升级", "the remote upgrade failed");
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(err.str(), "读数据失败,请重新升级\npelorun-flash: the remote upgrade failed\n");
}

// A report left at its defaults writes one line: both jobs not run, result failed with exit status
// 1, and null for each value never set.
TEST(JsonReport, OneLineWithNullsForWhatIsMissing)
{
    FLASH_REPORT report;
    report.remote.pszName = "remote";
    report.host.pszName = "host";
    std::ostringstream out;
    WriteJsonReport(out, report);
    EXPECT_EQ(out.str(),
              "{\"version\":1,\"result\":\"failed\",\"exit_status\":1,\"port\":null,\"simulated\":false,"
              "\"duration_s\":0.000,\"jobs\":[{\"job\":\"remote\",\"requested\":false,\"file\":null,\"file_bytes_hex\":null,"
              "\"outcome\":\"not-run\",\"blocks_sent\":0,\"blocks_resent\":0,\"duration_s\":0.000,"
              "\"sha256\":null,\"size_bytes\":null},"
              "{\"job\":\"host\",\"requested\":false,\"file\":null,\"file_bytes_hex\":null,\"outcome\":\"not-run\",\"blocks_sent\":0,"
              "\"blocks_resent\":0,\"duration_s\":0.000,\"sha256\":null,\"size_bytes\":null}],"
              "\"failure_line\":null,\"error\":null,\"station\":null,\"started\":null}\n");
}

} // namespace

#include "flasher/FailureAdvice.h"

namespace {

// One device reply, with parts of the text JobFailureAdvice must hold for it.
struct ADVICE_CASE {
    const char* name;
    REPLY_SEEN reply;
    const char* says;   // what the device did, as the person must read it
    const char* check;  // what the advice sends the person to check
};

// Builds a reply from its state, byte count received, count expected and first bytes; head bytes
// not given are left as REPLY_SEEN starts them.
REPLY_SEEN Reply(BYTE nState, int nLen, int nExpectedLen, std::initializer_list<BYTE> head)
{
    REPLY_SEEN reply;
    reply.nState = nState;
    reply.nLen = nLen;
    reply.nExpectedLen = nExpectedLen;
    std::copy(head.begin(), head.end(), reply.abHead);
    return reply;
}

class JobFailureAdviceTest : public ::testing::TestWithParam<ADVICE_CASE> {};

TEST_P(JobFailureAdviceTest, NamesWhatTheDeviceDid)
{
    const std::string advice = JobFailureAdvice(GetParam().reply, "host");
    EXPECT_NE(advice.find(GetParam().says), std::string::npos) << advice;
    EXPECT_NE(advice.find(GetParam().check), std::string::npos) << advice;
    // A failure the device caused never sends the person to the file.
    if (GetParam().reply.nState != STATE_WRITE) {
        EXPECT_EQ(advice.find("file"), std::string::npos) << advice;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, JobFailureAdviceTest,
    ::testing::Values(
        ADVICE_CASE{"ShortIdentification", Reply(STATE_IDENTIFY, 6, 8, {7, 4, 0, 0, 0, 0}),
                    "answered the identification with 6 bytes where 8 were expected", "check the cable"},
        ADVICE_CASE{"LateAnswers", Reply(STATE_IDENTIFY, 8, 8, {0x61, 0x61, 7, 4, 0, 0, 0, 0}),
                    "answers late: its identification began with 2 ready answer(s)", "check the cable and the adapter"},
        ADVICE_CASE{"OtherModel", Reply(STATE_IDENTIFY, 8, 8, {0x12, 0x34, 0, 0, 0, 0, 0, 0}),
                    "answered 12 34 00 00 00 00 00 00, where 07 04 was expected", "check that this is the right device"},
        ADVICE_CASE{"ShortRead", Reply(STATE_READ_CHECK, 100, 1536, {0, 0x30, 0}),
                    "answered the memory read with 100 bytes where 1536 were expected", "check the cable"},
        ADVICE_CASE{"UnknownFrameForm", Reply(STATE_READ_CHECK, 1536, 1536, {0x00, 0x10, 0x00}),
                    "memory read began 00 10 00", "check that the device is the model this tool upgrades"},
        ADVICE_CASE{"RefusedBlock", Reply(STATE_WRITE, 1, 1, {0x00}), "refused a host block (answered 00)", "check the host file and the device"}),
    [](const auto& param) { return std::string(param.param.name); });

// Five bytes of eight is told as a short answer then silence; zero bytes as no reply from the
// port. The last argument adds the advice about stray bytes and --unpaced.
TEST(SilenceAdvice, TellsAShortAnswerFromNoAnswer)
{
    const std::string partial = SilenceAdvice(STATE_IDENTIFY, 5, 8, "/dev/ttyUSB0", "2 s", "host firmware");
    EXPECT_NE(partial.find("answered the identification with 5 bytes where 8 were expected, then nothing for 2 s"),
              std::string::npos)
        << partial;
    const std::string none = SilenceAdvice(STATE_WRITE, 0, 1, "/dev/ttyUSB0", "2 s", "host firmware");
    EXPECT_NE(none.find("/dev/ttyUSB0 gave no reply for 2 s during the host firmware upgrade"), std::string::npos)
        << none;
    EXPECT_EQ(none.find("--unpaced"), std::string::npos) << none;
    const std::string early = SilenceAdvice(STATE_WRITE, 0, 1, "/dev/pts/3", "2 s", "host firmware", true);
    EXPECT_NE(early.find("dropped as stray"), std::string::npos) << early;
    EXPECT_NE(early.find("needs --unpaced"), std::string::npos) << early;
}

// In the write state a reply of only 0x61 is noise; 0x00 and 0x01 are real answers, and the probe
// state has no noise.
TEST(NoiseAdvice, ABlockAnsweredOnlyByBytesThatAnswerNothingIsNoSilence)
{
    EXPECT_TRUE(IsNoiseReply(Reply(STATE_WRITE, 1, 1, {0x61})));
    EXPECT_FALSE(IsNoiseReply(Reply(STATE_WRITE, 1, 1, {0x00})));
    EXPECT_FALSE(IsNoiseReply(Reply(STATE_WRITE, 1, 1, {0x01})));
    EXPECT_FALSE(IsNoiseReply(Reply(STATE_PROBE, 1, 1, {0x61})));
    const std::string advice = NoiseAdvice(Reply(STATE_WRITE, 1, 1, {0x61}), "/dev/ttyUSB0", "3 s", "host firmware");
    EXPECT_NE(advice.find("gave no answer to the block for 3 s during the host firmware upgrade, only bytes that "
                          "answer nothing (61)"),
              std::string::npos)
        << advice;
}

} // namespace
