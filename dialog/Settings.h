#pragma once
// The settings file: the paths of the last remote data file and host
// firmware file, as two counted UTF-16 strings (a little-endian 32-bit
// count, then that many little-endian code units), nothing else. Both
// windows keep it in this form; where it lives is each one's own choice.
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

// The longest path the file may hold, in UTF-16 units: the longest path
// Windows accepts at all (its long-path form). A path Linux can open has
// fewer than PATH_MAX (4,096) bytes, and never more units than bytes, so
// every path either system can open fits; a larger count is not a path.
constexpr int SETTINGS_PATH_MAX_UNITS = 32767;

struct SETTINGS_PATHS {
    CString remoteFile;
    CString hostFile;
};

// The file's bytes: exactly 8 + 2 × (R + H).
std::vector<BYTE> EncodeSettings(const SETTINGS_PATHS& paths);

// Writes the file whole, making its folder (private to the user) when
// missing: a new copy takes the old one's place in one step, so a write
// that fails leaves the old file as it was. FALSE when it could not.
BOOL WriteSettingsFile(const CString& path, const SETTINGS_PATHS& paths);

// FALSE when the file cannot be opened. A count of 0 or less, or one cut
// short, reads as an empty path; bytes after the second string are ignored.
// A count above SETTINGS_PATH_MAX_UNITS reads as an empty path and ends the
// reading: the file is not one this program wrote, and nothing after the
// count is worth a read.
BOOL ReadSettingsFile(const CString& path, SETTINGS_PATHS& paths);
