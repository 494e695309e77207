#include "dialog/SettingsFolder.h"

#include <filesystem>

void MakeParentFolder(const CString& path)
{
    // From UTF-16: a narrow path would go through the ANSI code page and
    // lose every character outside it.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(path.Units().c_str()), path.Units().size());
    const std::filesystem::path folder = std::filesystem::path(wide).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
}
