// pelorun --port PATH: why the named line cannot be used, said once per
// reason on standard error while the search goes on retrying in silence.
// (What the reporter says and finds: tests/serial.)
#include "serial/NamedPort.h"
#include "engine/EngineTexts.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/CapturedStream.h"

#include <QTest>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int DEADLINE_MS = 20000;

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

    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(ReadAllWritten(pOut)) == 1; }, DEADLINE_MS));
    EXPECT_NE(ReadAllWritten(pOut).find("no such file"), std::string::npos) << ReadAllWritten(pOut);
    WriteFileBytes(path, {0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(ReadAllWritten(pOut)) == 2; }, DEADLINE_MS)) << ReadAllWritten(pOut);
    EXPECT_NE(ReadAllWritten(pOut).find("not a tty"), std::string::npos) << ReadAllWritten(pOut);

    // Cycle after cycle: the open keeps failing, nothing more is said.
    QTest::qWait(20 * dlg.Core().Engine().Timing().nCycleMs);
    EXPECT_EQ(CountLines(ReadAllWritten(pOut)), 2) << ReadAllWritten(pOut);
    EXPECT_EQ(LogLines(dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
    dlg.Core().OnDialogEnding();
    std::fclose(pOut);
}

} // namespace
