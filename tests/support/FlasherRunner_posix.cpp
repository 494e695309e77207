#include "tests/support/FlasherRunner.h"

#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <sys/wait.h>

FLASH_RUN RunFlasher(const std::string& workDir, const std::string& args)
{
    const std::string out = workDir + "/out.txt";
    const std::string err = workDir + "/err.txt";
    const std::string command = std::string(PELORUN_FLASH_PATH) + " " + args + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    FLASH_RUN run;
    run.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}
