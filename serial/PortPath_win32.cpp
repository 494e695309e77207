#include "serial/PortPath.h"

#include <filesystem>

// A COM port is named by its device name ("COM5", "CNCA0"), written in full
// ("\\.\COM12"), or by an interface path of the port list ("\\?\..."); only
// its open can judge such a name. A name with a folder in it is a file's,
// never a port's (a path from another system, "/dev/ttyUSB0", included).
// sysfsRoot has no meaning here.
std::string PortPathProblem(const std::string& path, const std::string&)
{
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0) return {};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    if (!error && std::filesystem::is_regular_file(status)) return "a regular file, not a serial port";
    if (!error && std::filesystem::is_directory(status)) return "a folder, not a serial port";
    if (path.find_first_of("/\\:") != std::string::npos) return "a file path, not the name of a COM port";
    return {};
}
