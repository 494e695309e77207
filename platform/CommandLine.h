#pragma once
// The program's arguments as UTF-8, whatever the system's code page. On
// Windows a narrow main gets them in the ANSI code page, where Chinese file
// names become "?" (or GBK bytes under code page 936): they are taken from
// the UTF-16 command line instead. Linux hands the bytes on as they are.
#include <string>
#include <vector>

// The arguments, argv[0] first, each in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The same as argc and argv, for a parser that takes those.
class CCommandLine {
public:
    CCommandLine(int argc, char** argv);
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    const std::vector<std::string>& Arguments() const { return m_args; }
    // argc and argv as a parser takes them; they live as long as this object.
    int Count() const { return static_cast<int>(m_args.size()); }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_pointers;
};
