/*
 * Chooses the settings paths: with no application-data folder both are the legacy path; otherwise
 * writing goes to appData\Pelorun\plr_bl.sav, and reading falls back to the legacy file only while
 * that one alone exists.
 */
#include "win/SettingsLocation.h"

SETTINGS_LOCATION ChooseSettingsLocation(const CString& appData, const std::function<bool(const CString&)>& fileExists,
                                         const CString& legacyPath)
{
    if (appData.IsEmpty()) return SETTINGS_LOCATION{legacyPath, legacyPath};
    CString folder = appData;
    // A backslash is added only when neither separator ends the folder, so "X:\Data" and
    // "X:\Data\" give the same path.
    if (folder.Right(1) != CString("\\") && folder.Right(1) != CString("/")) folder += CString("\\");
    const CString current = folder + CString(SETTINGS_APP_FOLDER) + CString("\\") + CString(SETTINGS_FILE);
    const bool bOnlyLegacy = !fileExists(current) && fileExists(legacyPath);
    return SETTINGS_LOCATION{current, bOnlyLegacy ? legacyPath : current};
}
