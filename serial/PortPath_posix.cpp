#include "serial/PortPath.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

std::string KindOf(mode_t mode)
{
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "a character device";
}

// Every terminal the kernel makes, serial lines and pseudo-terminals
// alike, belongs to the tty class.
bool IsTtyDevice(dev_t device, const std::string& sysfsRoot)
{
    const std::filesystem::path node =
        std::filesystem::path(sysfsRoot) / "dev" / "char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::error_code error;
    const std::filesystem::path subsystem = std::filesystem::read_symlink(node / "subsystem", error);
    if (error) return true;  // nothing to say otherwise: let the open decide
    return subsystem.filename() == "tty";
}

} // namespace

std::string PortPathProblem(const std::string& path, const std::string& sysfsRoot)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return std::strerror(errno);
    }
    if (!S_ISCHR(st.st_mode)) return KindOf(st.st_mode) + ", not a terminal";
    if (!IsTtyDevice(st.st_rdev, sysfsRoot)) return "a character device that is not a terminal";
    return {};
}
