#include "platform/CommandLine.h"

#include "platform/CString.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

// The command line as the system keeps it, in UTF-16, split by the same
// rule the C run time uses for argv.
std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
    int nCount = 0;
    LPWSTR* ppWide = ::CommandLineToArgvW(::GetCommandLineW(), &nCount);
    if (ppWide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < nCount; ++i) {
        args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(ppWide[i])));
    }
    ::LocalFree(ppWide);
    return args;
}
