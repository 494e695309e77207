#pragma once
// The application object: it builds the window with the line the options
// ask for, runs it modally and ends when it closes.
//
// Threads: the GUI thread only.
#include "platform/Types.h"

#include <string>

struct APP_OPTIONS {
    // A device path to use instead of looking for the adapter (empty: look).
    std::string strPortPath;
    // Start the built-in simulated device and use its line.
    bool bSimulate = false;
    // The device on a pseudo-terminal answers at once, faster than the line.
    bool bUnpaced = false;
};

class CPelorunApp {
public:
    CPelorunApp() = default;

    // Runs the window to its end; FALSE, so the program then ends.
    BOOL InitInstance();

    APP_OPTIONS m_options;
    // The program's exit status: not 0 when the window could not be run.
    int m_nExitStatus = 0;
};
