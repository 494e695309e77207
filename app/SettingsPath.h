#pragma once
// Where the Qt window keeps its settings file on Linux.
#include "platform/CString.h"

constexpr const char* SETTINGS_FILE_NAME = "plr_bl.sav";
constexpr const char* SETTINGS_FOLDER_NAME = "pelorun";

// $XDG_CONFIG_HOME/pelorun/plr_bl.sav, or ~/.config/pelorun/plr_bl.sav
// when the variable is unset, empty or not an absolute path.
CString DefaultSettingsPath();
