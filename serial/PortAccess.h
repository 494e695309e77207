#pragma once
// Why a serial device path cannot be opened, in words a person can act on.
// The search for the device retries a failed open without a word; a front
// end that was given the path asks this once the open has failed.
//
// Threads: any; nothing is shared.
#include <string>

enum PORT_ACCESS {
    PORT_ACCESS_OK,         // opens, and is a terminal
    PORT_ACCESS_MISSING,    // no such file
    PORT_ACCESS_NOT_TTY,    // opens, but is no serial line
    PORT_ACCESS_DENIED,     // the user may not open it
    PORT_ACCESS_BUSY,       // another program holds it exclusively
    PORT_ACCESS_OTHER,      // any other failure; nErrno says which
};

struct PORT_ACCESS_CHECK {
    PORT_ACCESS access = PORT_ACCESS_OK;
    int nErrno = 0;
};

// Whether anything is at the path; cheap enough for every search cycle.
bool PortPathExists(const std::string& path);

// Tries the path as the port would open it, and closes it again.
PORT_ACCESS_CHECK CheckPortAccess(const std::string& path);

// What is wrong with path and what to do about it, one English line without
// a trailing newline; empty for PORT_ACCESS_OK.
std::string DescribePortAccess(const std::string& path, const PORT_ACCESS_CHECK& check);
