#include "tools/flash/Console.h"

// A Linux terminal takes UTF-8 as it is.
void PrepareConsoleForUtf8() {}
