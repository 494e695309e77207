#pragma once
// Paths of any length. Windows opens a path of 260 characters or more
// (MAX_PATH) only in its extended form: absolute, in its own spelling, and
// begun with \\?\ (a share's as \\?\UNC\server\share\...). Every place that
// hands a path to the system goes through SystemPathForm, so a file deep in
// a folder tree opens as any other. Linux has no such limit.
//
// Threads: no state is kept; the Windows form of a relative path depends
// on the current folder at the call.
#include "platform/CString.h"

#include <filesystem>
#include <string>

// The path as the system should be handed it: on Windows absolute (from
// the current folder and drive), "/" read as "\", "." and ".." resolved,
// and in the \\?\ form; a device ("\\.\COM5", "CON") stays a device. On
// Linux the path as it is.
CString SystemPathForm(const CString& path);

// The same for std::filesystem.
std::filesystem::path FileSystemPath(const CString& path);

// The \\?\ form of a full Windows path as GetFullPathNameW gives it:
// "C:\a" becomes "\\?\C:\a", "\\server\share\a" becomes
// "\\?\UNC\server\share\a"; a path already in the \\?\ or the device form
// ("\\.\...") and anything not absolute stay as they are. Pure, so that
// it is tested on any system.
std::u16string ExtendedLengthPath(const std::u16string& fullPath);
