/*
 * Copies each of the argc arguments' bytes unchanged into strings.
 */
#include "platform/CommandLine.h"

std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
