#include "flasher/Console.h"

#include <csignal>

void PrepareStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}
