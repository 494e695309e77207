#pragma once
// The folders of the window's files; the one a settings file goes into is
// made private to the user (0700 on Linux, as the XDG base directory rules
// ask). Linux and Windows spell a path differently (bytes as the system
// gave them; UTF-16), so each has its own twin.
#include "platform/CString.h"

// Creates every missing folder above path; a failure shows later, when the
// file itself cannot be created.
void MakeParentFolder(const CString& path);

// The folder that holds the file at path (empty for an empty path or a
// bare name).
CString FolderOfFile(const CString& path);
