#pragma once
// The Windows window's own options, read from its arguments in UTF-8 (see
// platform/CommandLine.h): a window has no console to print a usage text
// on, so a wrong option is told in a message box.
//
// Threads: no state is kept.
#include <string>
#include <vector>

struct WINDOW_OPTIONS {
    std::string strPort;      // --port COMn: this port instead of the adapter's (empty: find it)
    bool bUnpaced = false;    // --unpaced: the device answers at once
    bool bSimulate = false;   // --simulate: the built-in simulated device, in this process
};

// The usage, for the message box that tells of a wrong option.
inline constexpr char WINDOW_USAGE[] = "用法: pelorun.exe [--port COMn] [--unpaced] [--simulate]";

// args as the program got them, its own name first. FALSE with the
// operator's text in strError (Chinese, the usage included) when an
// option is unknown or lacks its value.
bool ParseWindowOptions(const std::vector<std::string>& args, WINDOW_OPTIONS& options, std::string& strError);
