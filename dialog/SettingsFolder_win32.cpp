#include "dialog/SettingsFolder.h"

#include "platform/LongPath.h"

#include <filesystem>

void MakeParentFolder(const CString& path)
{
    // From UTF-16: a narrow path would go through the ANSI code page and
    // lose every character outside it; in the long form, for a deep folder.
    const std::filesystem::path folder = FileSystemPath(path).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
}
