#pragma once
// pelorun-flash as a separate process, as a script runs it: its exit status
// and both outputs, with standard input closed.
#include <string>

struct FLASH_RUN {
    int nExit = -1;    // -1: it did not exit by itself (a signal ended it)
    std::string out;
    std::string err;
};

// Runs the flasher built beside the tests with args (a shell command line);
// its outputs go through files in workDir.
FLASH_RUN RunFlasher(const std::string& workDir, const std::string& args);
