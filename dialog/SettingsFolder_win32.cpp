#include "dialog/SettingsFolder.h"

#include "platform/SafeFile.h"

#include <filesystem>

void MakeParentFolder(const CString& path)
{
    // From UTF-16: a narrow path would go through the ANSI code page and
    // lose every character outside it.
    const std::wstring wide(reinterpret_cast<const wchar_t*>(path.Units().c_str()), path.Units().size());
    const std::wstring folder = std::filesystem::path(wide).parent_path().wstring();
    std::string error;
    if (!folder.empty()) {
        MakeFolders(CString(std::u16string(reinterpret_cast<const char16_t*>(folder.data()), folder.size())),
                    FOLDER_PRIVATE, error);
    }
}
