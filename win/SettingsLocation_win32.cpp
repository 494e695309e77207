#include "win/SettingsLocation.h"

// The C run time's calls, which take UTF-16 names and need no <windows.h>.
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool IsFile(const CString& path)
{
    struct _stat64 info {};
    const auto* wide = reinterpret_cast<const wchar_t*>(path.Units().c_str());
    return ::_wstat64(wide, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

} // namespace

CString UserAppDataFolder()
{
    const wchar_t* folder = ::_wgetenv(L"APPDATA");
    return folder ? CString(reinterpret_cast<const char16_t*>(folder)) : CString();
}

SETTINGS_LOCATION UserSettingsLocation()
{
    return ChooseSettingsLocation(UserAppDataFolder(), IsFile);
}
