/*
 * Builds argv-style pointers into the owned argument strings, ending in null.
 */
#include "platform/CommandLine.h"

CCommandLine::CCommandLine(int argc, char** argv) : m_args(CommandLineArguments(argc, argv))
{
    for (std::string& arg : m_args) m_pointers.push_back(arg.data());
    m_pointers.push_back(nullptr);
}
