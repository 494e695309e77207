// What Linux says of a path named with --port, found without disturbing a
// line that works, and the named line searched for as an adapter is: gone
// while its node is, found again when it comes back.
#include "serial/NamedPort.h"
#include "tests/support/TempFolder.h"
#include "devsim/DeviceSim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(PortAccess, TellsWhatStandsAtThePath)
{
    CTempFolder dir;
    const std::string plain = dir.WriteText("plain", "x");
    CDeviceSim sim;
    ASSERT_TRUE(sim.Start());
    struct ROW {
        std::string path;
        PORT_ACCESS expected;
    };
    const ROW rows[] = {
        {dir.Path("ttyUSB9"), PORT_ACCESS_MISSING},
        {dir.Path("plain/below"), PORT_ACCESS_MISSING},
        {plain, PORT_ACCESS_NOT_TTY},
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
    const std::string path = dir.WriteText("locked", "x");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const PORT_ACCESS_CHECK check = CheckPortAccess(path);
    if (check.access == PORT_ACCESS_NOT_TTY) GTEST_SKIP() << "permissions do not bind this user (root)";
    EXPECT_EQ(check.access, PORT_ACCESS_DENIED);
}

// An adapter pulled and plugged back: its node goes and comes again.
TEST(NamedPortFinder, LosesTheLineWhileItIsGoneAndFindsItAgain)
{
    CTempFolder dir;
    SIM_OPTIONS options;
    options.strLinkPath = dir.Path("ttyUSB9");
    CDeviceSim sim(options);
    ASSERT_TRUE(sim.Start());
    auto reporter = std::make_shared<CPortAccessReporter>(options.strLinkPath);
    const std::function<CString()> finder = NamedPortFinder(reporter);
    EXPECT_EQ(finder().ToUtf8(), options.strLinkPath);
    const std::filesystem::path pty = std::filesystem::read_symlink(options.strLinkPath);
    std::filesystem::remove(options.strLinkPath);
    EXPECT_TRUE(finder().IsEmpty());
    EXPECT_EQ(reporter->LastCheck().access, PORT_ACCESS_MISSING);
    std::filesystem::create_symlink(pty, options.strLinkPath);
    EXPECT_EQ(finder().ToUtf8(), options.strLinkPath);
    sim.Stop();
}

} // namespace
