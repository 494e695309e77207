// Where the Linux window keeps its settings file.
#include "app/SettingsPath.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

// Only an absolute XDG_CONFIG_HOME is taken, with pelorun/plr_bl.sav under it; unset, empty and
// relative values all fall back to HOME's .config.
TEST(SettingsPath, FollowsTheConfigFolderOfTheUser)
{
    struct ROW {
        const char* xdg;      // nullptr: unset
        const char* expected;
    };
    const ROW rows[] = {
        {"/srv/cfg", "/srv/cfg/pelorun/plr_bl.sav"},
        {nullptr, "/home/op/.config/pelorun/plr_bl.sav"},
        {"", "/home/op/.config/pelorun/plr_bl.sav"},
        {"relative/cfg", "/home/op/.config/pelorun/plr_bl.sav"},
    };
    CScopedEnv home("HOME", "/home/op");
    for (const ROW& row : rows) {
        // Made inside the loop so each row sets, or with nullptr unsets, the variable on its own
        // before the path is asked for.
        CScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
        EXPECT_EQ(DefaultSettingsPath().ToUtf8(), row.expected) << (row.xdg ? row.xdg : "(unset)");
    }
}

} // namespace
