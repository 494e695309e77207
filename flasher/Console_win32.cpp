#include "flasher/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void PrepareStandardStreams()
{
    // Only the console's own view changes; redirected output is bytes either way.
    ::SetConsoleOutputCP(CP_UTF8);
}
