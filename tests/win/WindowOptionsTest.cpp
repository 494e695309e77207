// pelorun.exe's own options, as the UTF-16 command line gives them in UTF-8.
#include "win/WindowOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One case. The args follow the program name. strPort, bUnpaced and bSimulate are checked only
// when the args are accepted, and errorHas only when they are rejected. bSimulate defaults to
// false, so most cases leave it out.
struct OPTIONS_CASE {
    const char* name;
    std::vector<std::string> args;
    bool bAccepted;
    std::string strPort;
    bool bUnpaced;
    const char* errorHas;
    bool bSimulate = false;
};

class WindowOptions : public ::testing::TestWithParam<OPTIONS_CASE> {};

TEST_P(WindowOptions, TakesItsOwnAndTellsAWrongOneWithTheUsage)
{
    const OPTIONS_CASE& c = GetParam();
    // The program name goes first, as on a real command line, so the cases list only options.
    std::vector<std::string> args{"pelorun.exe"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    WINDOW_OPTIONS options;
    std::string error;
    // The error is printed so an unexpected verdict shows why, and the test stops before fields
    // that would not apply.
    ASSERT_EQ(ParseWindowOptions(args, options, error), c.bAccepted) << error;
    if (c.bAccepted) {
        EXPECT_EQ(options.strPort, c.strPort);
        EXPECT_EQ(options.bUnpaced, c.bUnpaced);
        EXPECT_EQ(options.bSimulate, c.bSimulate);
        return;
    }
    // A rejection must carry both its own message and the usage text.
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
    EXPECT_NE(error.find(WINDOW_USAGE), std::string::npos) << error;
}

// Rejected cases: --port with no name, the misspelt --simulat, and --simulate with a port.
// --port=value is accepted like --port value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOptions,
    ::testing::Values(OPTIONS_CASE{"None", {}, true, "", false, ""},
                      OPTIONS_CASE{"Port", {"--port", "COM5"}, true, "COM5", false, ""},
                      OPTIONS_CASE{"PortInFullAndUnpaced", {"--unpaced", "--port=\\\\.\\COM12"}, true,
                                   "\\\\.\\COM12", true, ""},
                      OPTIONS_CASE{"PortWithoutName", {"--port"}, false, "", false, "--port"},
                      OPTIONS_CASE{"Unknown", {"--simulat"}, false, "", false, "未知的选项: --simulat"},
                      OPTIONS_CASE{"Simulate", {"--simulate"}, true, "", false, "", true},
                      OPTIONS_CASE{"SimulateWithAPort", {"--simulate", "--port", "COM5"}, false, "", false,
                                   "--simulate"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
