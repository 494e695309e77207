#pragma once
// Where the Windows window keeps its settings file. The old place,
// c:\plr_bl.sav, is closed to an ordinary user since Windows Vista (the
// root of C: takes no new files from them), so the paths were silently
// never remembered there. The file now lives in the user's application
// data, in the same format; the old file is still read while it is the
// only one, so an upgrade from the old program keeps its paths.
//
// Threads: no state is kept; every call may come from any thread.
#include "platform/CString.h"

#include <functional>

inline constexpr char SETTINGS_LEGACY_PATH[] = "c:\\plr_bl.sav";
inline constexpr char SETTINGS_APP_FOLDER[] = "Pelorun";
inline constexpr char SETTINGS_FILE[] = "plr_bl.sav";

struct SETTINGS_LOCATION {
    CString strWritePath;  // %APPDATA%\Pelorun\plr_bl.sav
    CString strReadPath;   // the same, or the old file when only that one exists
};

// appData is the user's application-data folder; when it is unknown
// (empty) the old place is all there is, for reading and writing.
SETTINGS_LOCATION ChooseSettingsLocation(const CString& appData,
                                         const std::function<bool(const CString&)>& fileExists,
                                         const CString& legacyPath = CString(SETTINGS_LEGACY_PATH));

// Windows only: the folder %APPDATA% names, or empty.
CString UserAppDataFolder();
// Windows only: ChooseSettingsLocation for this user, with the files as they are.
SETTINGS_LOCATION UserSettingsLocation();
