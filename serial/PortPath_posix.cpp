#include "serial/PortPath.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The terminal this process runs in, as the kernel numbers it in
// /proc/self/stat (major in bits 8-15, minor in bits 0-7 and 20-31); 0: none.
bool ControllingTerminal(unsigned& nMajor, unsigned& nMinor)
{
    std::ifstream stat("/proc/self/stat");
    std::string text;
    std::getline(stat, text);
    // The program's name, in parentheses, may hold spaces: count fields after it.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return false;
    std::istringstream fields(text.substr(end + 1));
    std::string state;
    long parent = 0;
    long group = 0;
    long session = 0;
    long ttyNr = 0;
    if (!(fields >> state >> parent >> group >> session >> ttyNr) || ttyNr == 0) return false;
    const auto nr = static_cast<unsigned long>(ttyNr);
    nMajor = static_cast<unsigned>((nr >> 8) & 0xFFF);
    nMinor = static_cast<unsigned>((nr & 0xFF) | ((nr >> 12) & 0xFFF00));
    return true;
}

// A terminal that is no line to a device: the operator's own, where probes
// would go to the screen and a typed key would read as the device's answer.
std::string OwnTerminalProblem(dev_t device)
{
    const unsigned nMajor = major(device);
    const unsigned nMinor = minor(device);
    unsigned nOwnMajor = 0;
    unsigned nOwnMinor = 0;
    const bool bOwn = ControllingTerminal(nOwnMajor, nOwnMinor) && nOwnMajor == nMajor && nOwnMinor == nMinor;
    // /dev/tty names whichever terminal the opener runs in.
    if (bOwn || (nMajor == 5 && nMinor == 0)) return "the terminal this program runs in, not a serial line";
    // /dev/console, and the virtual consoles /dev/tty0 to /dev/tty63 (the
    // serial ports /dev/ttyS* share their major number from minor 64 on).
    if ((nMajor == 5 && nMinor == 1) || (nMajor == 4 && nMinor < 64)) return "a console, not a serial line";
    return {};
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
    return OwnTerminalProblem(st.st_rdev);
}
