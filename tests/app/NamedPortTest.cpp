// pelorun --port PATH: why the named line cannot be used, said once per
// reason on standard error while the search goes on retrying in silence.
#include "app/NamedPort.h"
#include "engine/EngineTexts.h"
#include "tests/app/WindowTestSupport.h"
#include "devsim/DeviceSim.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int DEADLINE_MS = 20000;

// What the reporter wrote so far.
std::string ReadAll(std::FILE* pFile)
{
    std::fflush(pFile);
    std::rewind(pFile);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0) text.append(buffer, n);
    std::fseek(pFile, 0, SEEK_END);
    return text;
}

int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(PortAccess, TellsWhatStandsAtThePath)
{
    CTempFolder dir;
    WriteFileBytes(dir.Path("plain"), {0});
    CDeviceSim sim;
    ASSERT_TRUE(sim.Start());
    struct ROW {
        std::string path;
        PORT_ACCESS expected;
    };
    const ROW rows[] = {
        {dir.Path("ttyUSB9"), PORT_ACCESS_MISSING},
        {dir.Path("plain/below"), PORT_ACCESS_MISSING},
        {dir.Path("plain"), PORT_ACCESS_NOT_TTY},
        {"/dev/null", PORT_ACCESS_NOT_TTY},
        {dir.Root(), PORT_ACCESS_OTHER},   // a folder
        {sim.PortPath(), PORT_ACCESS_OK},
    };
    for (const ROW& row : rows) EXPECT_EQ(CheckPortAccess(row.path).access, row.expected) << row.path;
    sim.Stop();
}

TEST(PortAccess, APathTheUserMayNotOpenIsDenied)
{
    CTempFolder dir;
    const std::string path = dir.Path("locked");
    WriteFileBytes(path, {0});
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const PORT_ACCESS_CHECK check = CheckPortAccess(path);
    if (check.access == PORT_ACCESS_NOT_TTY) GTEST_SKIP() << "permissions do not bind this user (root)";
    EXPECT_EQ(check.access, PORT_ACCESS_DENIED);
}

TEST(PortAccess, EachReasonSaysWhatToDo)
{
    struct ROW {
        PORT_ACCESS access;
        int nErrno;
        const char* words;
    };
    const ROW rows[] = {
        {PORT_ACCESS_MISSING, ENOENT, "no such file"},
        {PORT_ACCESS_NOT_TTY, ENOTTY, "not a tty"},
        {PORT_ACCESS_DENIED, EACCES, "join the dialout group"},
        {PORT_ACCESS_DENIED, EACCES, "udev rule"},
        {PORT_ACCESS_BUSY, EBUSY, "another program"},
        {PORT_ACCESS_OTHER, EIO, "Input/output error"},
    };
    for (const ROW& row : rows) {
        const std::string text = DescribePortAccess("/dev/ttyUSB1", {row.access, row.nErrno});
        EXPECT_NE(text.find("/dev/ttyUSB1"), std::string::npos) << text;
        EXPECT_NE(text.find(row.words), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    EXPECT_TRUE(DescribePortAccess("/dev/ttyUSB1", {PORT_ACCESS_OK, 0}).empty());
}

TEST(PortAccessReporter, OnceForEachReasonAndAgainAfterAnOpen)
{
    std::FILE* pOut = std::tmpfile();
    ASSERT_NE(pOut, nullptr);
    CPortAccessReporter reporter("/dev/ttyUSB1", pOut);
    reporter.Report({PORT_ACCESS_MISSING, ENOENT});
    reporter.Report({PORT_ACCESS_MISSING, ENOENT});
    EXPECT_EQ(CountLines(ReadAll(pOut)), 1);
    reporter.Report({PORT_ACCESS_DENIED, EACCES});
    reporter.Report({PORT_ACCESS_DENIED, EACCES});
    EXPECT_EQ(CountLines(ReadAll(pOut)), 2);
    reporter.Report({PORT_ACCESS_OK, 0});
    EXPECT_EQ(CountLines(ReadAll(pOut)), 2) << "an open that works says nothing";
    reporter.Report({PORT_ACCESS_DENIED, EACCES});
    const std::string text = ReadAll(pOut);
    EXPECT_EQ(CountLines(text), 3);
    EXPECT_EQ(text.rfind("pelorun: cannot open /dev/ttyUSB1: no such file", 0), 0u) << text;
    EXPECT_NE(text.find("pelorun: cannot open /dev/ttyUSB1: permission denied"), std::string::npos) << text;
    std::fclose(pOut);
}

// The window on a named path that is first missing, then a plain file:
// one line for each, the log showing only the search.
TEST(NamedPortWindow, SaysWhyOnceWhileTheSearchRetriesSilently)
{
    CTempFolder dir;
    const std::string path = dir.Path("ttyUSB9");
    std::FILE* pOut = std::tmpfile();
    ASSERT_NE(pOut, nullptr);
    auto reporter = std::make_shared<CPortAccessReporter>(path, pOut);
    WINDOW_SETUP setup;
    setup.settingsReadPath = setup.settingsWritePath = CString(dir.Path("plr_bl.sav"));
    setup.timing.nCycleMs = 5;
    CPelorunDlg dlg(std::make_unique<CNamedSerialPort>(reporter), NamedPortFinder(reporter), std::move(setup));
    dlg.OnInitDialog();

    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(ReadAll(pOut)) == 1; }, DEADLINE_MS));
    EXPECT_NE(ReadAll(pOut).find("no such file"), std::string::npos) << ReadAll(pOut);
    WriteFileBytes(path, {0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(ReadAll(pOut)) == 2; }, DEADLINE_MS)) << ReadAll(pOut);
    EXPECT_NE(ReadAll(pOut).find("not a tty"), std::string::npos) << ReadAll(pOut);

    // Cycle after cycle: the open keeps failing, nothing more is said.
    QTest::qWait(20 * dlg.Core().Engine().Timing().nCycleMs);
    EXPECT_EQ(CountLines(ReadAll(pOut)), 2) << ReadAll(pOut);
    EXPECT_EQ(LogLines(dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
    dlg.Core().OnDialogEnding();
    std::fclose(pOut);
}

} // namespace
