#pragma once
// The folders of the window's files. Linux and Windows spell a path
// differently (bytes as the system gave them; UTF-16), so each has its own
// twin.
#include "platform/CString.h"

// Creates every missing folder above path; a failure shows later, when the
// file itself cannot be created.
void MakeParentFolder(const CString& path);

// The folder that holds the file at path (empty for an empty path or a
// bare name).
CString FolderOfFile(const CString& path);
