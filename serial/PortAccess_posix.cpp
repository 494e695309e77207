/*
 * Answers on POSIX systems whether a named line exists and why it cannot be opened: stat separates
 * a missing path, a trial open classifies the refusal by errno, and isatty tells a terminal from
 * another file. PortAccessReason turns each kind into advice, and any other code into strerror's
 * text.
 */
#include "serial/PortAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PortPathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

PORT_ACCESS_CHECK CheckPortAccess(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int nErrno = errno;
        // ENOTDIR, a path part that is not a directory, counts as missing too.
        return {nErrno == ENOENT || nErrno == ENOTDIR ? PORT_ACCESS_MISSING : PORT_ACCESS_OTHER, nErrno};
    }
    // Non-blocking: a line without carrier must not hold the caller.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int nErrno = errno;
        // EPERM is taken like EACCES, as the user being refused.
        if (nErrno == EACCES || nErrno == EPERM) return {PORT_ACCESS_DENIED, nErrno};
        if (nErrno == EBUSY) return {PORT_ACCESS_BUSY, nErrno};
        return {PORT_ACCESS_OTHER, nErrno};
    }
    const bool bTerminal = ::isatty(fd) == 1;
    ::close(fd);
    // A file that opens but is no terminal reports ENOTTY as its code.
    return {bTerminal ? PORT_ACCESS_OK : PORT_ACCESS_NOT_TTY, bTerminal ? 0 : ENOTTY};
}

std::string PortAccessReason(const PORT_ACCESS_CHECK& check)
{
    switch (check.access) {
    case PORT_ACCESS_OK:
        return std::string();
    case PORT_ACCESS_MISSING:
        return "no such file; plug the adapter in, or name its device (ls /dev/ttyUSB* /dev/serial/by-id)";
    case PORT_ACCESS_NOT_TTY:
        return "not a tty, so not a serial line; name the adapter's device, such as /dev/ttyUSB0";
    case PORT_ACCESS_DENIED:
        return "permission denied; join the dialout group (sudo usermod -aG dialout $USER, then log in again) "
               "or install the udev rule (make install)";
    case PORT_ACCESS_BUSY:
        return "another program holds it; close that program";
    case PORT_ACCESS_OTHER:
        break;
    }
    // Only PORT_ACCESS_OTHER reaches here, described by the system's text for its errno.
    return std::strerror(check.nErrno);
}
