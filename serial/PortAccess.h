#pragma once
// Why a serial line named by the operator cannot be opened, in words a
// person can act on, in the terms of the system it runs on. The search for
// the device retries a failed open without a word; a front end that was
// given the name asks this once the open has failed.
//
// Threads: any; nothing is shared.
#include <string>

enum PORT_ACCESS {
    PORT_ACCESS_OK,         // opens, and is a serial line (a terminal on Linux)
    PORT_ACCESS_MISSING,    // no such file (Linux), no such port (Windows)
    PORT_ACCESS_NOT_TTY,    // opens, but is no serial line
    PORT_ACCESS_DENIED,     // the user may not open it
    PORT_ACCESS_BUSY,       // another program holds it exclusively
    PORT_ACCESS_OTHER,      // any other failure; nErrno says which
};

struct PORT_ACCESS_CHECK {
    PORT_ACCESS access = PORT_ACCESS_OK;
    int nErrno = 0;         // the system's code: errno on Linux, GetLastError on Windows
};

// Whether the system has the line now, cheap enough for every search
// cycle: on Linux anything at the path; on Windows a device of that name
// among the system's DOS devices ("COM5", "\\.\COM12"), which a USB
// adapter's driver adds when it is plugged in and removes when it is pulled.
bool PortPathExists(const std::string& path);

// Tries the path as the port would open it, and closes it again.
PORT_ACCESS_CHECK CheckPortAccess(const std::string& path);

// What is wrong and what to do about it, without the path: "no such file;
// plug the adapter in, ...". Empty for PORT_ACCESS_OK.
std::string PortAccessReason(const PORT_ACCESS_CHECK& check);

// "cannot open PATH: " and the reason, one line without a trailing
// newline; empty for PORT_ACCESS_OK.
std::string DescribePortAccess(const std::string& path, const PORT_ACCESS_CHECK& check);
