// The line named with --port: the reason it cannot be used, in the words
// of the system the program runs on, kept for a front end to ask and told
// once per reason. The system's own answers are checked beside the port
// (PortAccessTest on Linux, WinSerialPortTest under wine).
#include "serial/NamedPort.h"

#include "tests/support/CapturedStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
constexpr char PORT[] = "COM77";
constexpr int ERROR_NOT_FOUND = 2;         // ERROR_FILE_NOT_FOUND
constexpr int ERROR_DENIED = 5;            // ERROR_ACCESS_DENIED
constexpr int ERROR_OTHER = 31;            // ERROR_GEN_FAILURE
#else
constexpr char PORT[] = "/dev/ttyUSB1";
constexpr int ERROR_NOT_FOUND = 2;         // ENOENT
constexpr int ERROR_DENIED = 13;           // EACCES
constexpr int ERROR_OTHER = 5;             // EIO
#endif

struct REASON_ROW {
    PORT_ACCESS access;
    int nError;
    std::vector<const char*> words;
};

// What each system says, and what it never says.
#ifdef _WIN32
const REASON_ROW REASONS[] = {
    {PORT_ACCESS_MISSING, ERROR_NOT_FOUND, {"no such port", "Device Manager", "Ports (COM & LPT)"}},
    {PORT_ACCESS_NOT_TTY, 1, {"not a serial port", "COM5"}},
    {PORT_ACCESS_BUSY, ERROR_DENIED, {"another program holds it"}},
    {PORT_ACCESS_OTHER, ERROR_OTHER, {}},
};
const char* const FOREIGN[] = {"/dev", "tty", "dialout", "udev", "sudo"};
#else
const REASON_ROW REASONS[] = {
    {PORT_ACCESS_MISSING, ERROR_NOT_FOUND, {"no such file", "/dev/serial/by-id"}},
    {PORT_ACCESS_NOT_TTY, 25, {"not a tty"}},
    {PORT_ACCESS_DENIED, ERROR_DENIED, {"join the dialout group", "udev rule"}},
    {PORT_ACCESS_BUSY, 16, {"another program"}},
    {PORT_ACCESS_OTHER, ERROR_OTHER, {"Input/output error"}},
};
const char* const FOREIGN[] = {"COM", "Device Manager"};
#endif

TEST(PortAccess, EachReasonSaysWhatToDoInTheWordsOfThisSystem)
{
    for (const REASON_ROW& row : REASONS) {
        const std::string text = DescribePortAccess(PORT, {row.access, row.nError});
        EXPECT_EQ(text.rfind(std::string("cannot open ") + PORT + ": ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("cannot open : ").size() + std::string(PORT).size()) << text;
        for (const char* words : row.words) EXPECT_NE(text.find(words), std::string::npos) << text;
        const std::string reason = PortAccessReason({row.access, row.nError});
        for (const char* foreign : FOREIGN) EXPECT_EQ(reason.find(foreign), std::string::npos) << reason;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    EXPECT_TRUE(DescribePortAccess(PORT, {PORT_ACCESS_OK, 0}).empty());
}

TEST(PortAccessReporter, OnceForEachReasonAndAgainAfterAnOpen)
{
    std::FILE* pOut = std::tmpfile();
    ASSERT_NE(pOut, nullptr);
    CPortAccessReporter reporter(PORT, pOut);
    reporter.Report({PORT_ACCESS_MISSING, ERROR_NOT_FOUND});
    reporter.Report({PORT_ACCESS_MISSING, ERROR_NOT_FOUND});
    EXPECT_EQ(CountLines(ReadAllWritten(pOut)), 1);
    reporter.Report({PORT_ACCESS_BUSY, ERROR_DENIED});
    reporter.Report({PORT_ACCESS_BUSY, ERROR_DENIED});
    EXPECT_EQ(CountLines(ReadAllWritten(pOut)), 2);
    reporter.Report({PORT_ACCESS_OK, 0});
    EXPECT_EQ(CountLines(ReadAllWritten(pOut)), 2) << "an open that works says nothing";
    reporter.Report({PORT_ACCESS_BUSY, ERROR_DENIED});
    const std::string text = ReadAllWritten(pOut);
    EXPECT_EQ(CountLines(text), 3);
    EXPECT_EQ(text.rfind(std::string("pelorun: cannot open ") + PORT + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("another program"), std::string::npos) << text;
    EXPECT_NE(text.find("(still trying)\n"), std::string::npos) << text;
    std::fclose(pOut);
}

// A front end without a stream of its own (the flasher, the Windows
// window) asks for the reason instead.
TEST(PortAccessReporter, KeepsTheLastReasonForAFrontEndToAsk)
{
    CPortAccessReporter reporter(PORT);
    EXPECT_TRUE(reporter.Problem().empty());
    reporter.Report({PORT_ACCESS_MISSING, ERROR_NOT_FOUND});
    EXPECT_EQ(reporter.LastCheck().access, PORT_ACCESS_MISSING);
    EXPECT_EQ(reporter.Problem(), DescribePortAccess(PORT, {PORT_ACCESS_MISSING, ERROR_NOT_FOUND}));
    reporter.Report({PORT_ACCESS_OK, 0});
    EXPECT_TRUE(reporter.Problem().empty()) << "the line opened";
}

} // namespace
