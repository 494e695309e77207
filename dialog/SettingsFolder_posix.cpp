#include "dialog/SettingsFolder.h"

#include <filesystem>

void MakeParentFolder(const CString& path)
{
    const std::filesystem::path folder = std::filesystem::path(path.ToPathBytes()).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
}

CString FolderOfFile(const CString& path)
{
    return CString::FromPathBytes(std::filesystem::path(path.ToPathBytes()).parent_path().string());
}
