/*
 * Derives folders with std::filesystem from the path's bytes; MakeParentFolder creates them
 * private to the user and discards the error text.
 */
#include "dialog/SettingsFolder.h"

#include "platform/SafeFile.h"

#include <filesystem>

void MakeParentFolder(const CString& path)
{
    const std::filesystem::path folder = std::filesystem::path(path.ToPathBytes()).parent_path();
    std::string error;
    if (!folder.empty()) MakeFolders(CString::FromPathBytes(folder.string()), FOLDER_PRIVATE, error);
}

CString FolderOfFile(const CString& path)
{
    return CString::FromPathBytes(std::filesystem::path(path.ToPathBytes()).parent_path().string());
}
