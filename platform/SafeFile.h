#pragma once
// Folders made with the access a user expects, and small files replaced
// whole: a failure (a full disk, a pulled plug) leaves the old file as it
// was, never a torn one. Linux and Windows twins keep this contract.
//
// Threads: no state; any thread.
#include "platform/CString.h"
#include <cstdint>

#include <string>
#include <vector>

enum FOLDER_ACCESS {
    // The user's own state and settings: folders made 0700 and files 0600
    // on Linux, as the XDG base directory rules ask of state and settings.
    FOLDER_PRIVATE,
    // A folder the operator names, which others on the line may read:
    // made as mkdir makes it (0777 and files 0666, less the umask).
    FOLDER_SHARED,
};
// On Windows a new folder inherits its parent's access, which is what a
// user there expects of a folder under their profile; the access is ignored.

// Makes path and every missing folder above it with that access; folders
// that exist are left as they are. false, with why in error, when it could not.
bool MakeFolders(const CString& path, FOLDER_ACCESS access, std::string& error);

// Writes bytes to path whole or not at all: into a new file beside it,
// flushed to the disk, which then takes the old one's place in one step.
// The new file is private (0600 on Linux). false, with why in error, when
// it could not; the old file is then untouched.
bool ReplaceFileWhole(const CString& path, const std::vector<std::uint8_t>& bytes, std::string& error);
