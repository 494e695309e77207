#pragma once
// `pelorun-flash --host FILE --remote FILE [--port PATH | --simulate]`: loads
// the files, connects, runs the chosen jobs and reports.
#include "flasher/FlashOptions.h"

#include <iosfwd>

// Exit status: FLASH_EXIT_OK, FLASH_EXIT_FAILED or FLASH_EXIT_USAGE.
int RunFlashCommand(const FLASH_OPTIONS& options, std::ostream& out, std::ostream& err, bool bBar);
