#include "serial/PortPath.h"

#include <filesystem>

// A COM name ("COM5", "\\.\COM12") names a device, which only its open can
// judge; an existing file or folder can never be a line. sysfsRoot has no
// meaning here.
std::string PortPathProblem(const std::string& path, const std::string&)
{
    if (path.rfind("\\\\.\\", 0) == 0) return {};
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    if (error || !std::filesystem::exists(status)) return {};
    if (std::filesystem::is_regular_file(status)) return "a regular file, not a serial port";
    if (std::filesystem::is_directory(status)) return "a folder, not a serial port";
    return {};
}
