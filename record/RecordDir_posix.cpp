/*
 * Chooses the record folder from XDG_STATE_HOME, else HOME; a variable that is unset or empty is
 * skipped, and with neither the result is empty.
 */
#include "record/UpgradeRecord.h"

#include <cstdlib>

std::string WindowRecordDir()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/pelorun";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/pelorun";
    return "";
}
