#pragma once
// Makes the folder a settings file goes into, private to the user (0700 on
// Linux, as the XDG base directory rules ask). Linux and Windows spell a
// path differently (bytes as the system gave them; UTF-16), so each has
// its own twin.
#include "platform/CString.h"

// Creates every missing folder above path; a failure shows later, when the
// file itself cannot be created.
void MakeParentFolder(const CString& path);
