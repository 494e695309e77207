#include "dialog/SettingsFolder.h"

#include "platform/SafeFile.h"

#include <filesystem>

namespace {

// From UTF-16: a narrow path would go through the ANSI code page and lose
// every character outside it.
std::filesystem::path WidePath(const CString& path)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(path.Units().c_str()), path.Units().size());
}

} // namespace

void MakeParentFolder(const CString& path)
{
    const std::wstring folder = WidePath(path).parent_path().wstring();
    std::string error;
    if (!folder.empty()) {
        MakeFolders(CString(std::u16string(reinterpret_cast<const char16_t*>(folder.data()), folder.size())),
                    FOLDER_PRIVATE, error);
    }
}

CString FolderOfFile(const CString& path)
{
    const std::wstring folder = WidePath(path).parent_path().wstring();
    return CString(std::u16string(reinterpret_cast<const char16_t*>(folder.c_str()), folder.size()));
}
