/*
 * Ignores SIGPIPE and tests whether standard error is a terminal.
 */
#include "flasher/Console.h"

#include <csignal>
#include <unistd.h>

void PrepareStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool ErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}
