#include "platform/LongPath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace {

// The system's own rule for the full path: the current folder of the
// drive, "/" as "\", "." and ".." resolved, trailing dots and spaces gone,
// device names such as CON made "\\.\CON".
std::u16string FullPath(const std::u16string& path)
{
    const auto* pszPath = reinterpret_cast<const wchar_t*>(path.c_str());
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD dwLength = ::GetFullPathNameW(pszPath, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (dwLength == 0) return path;  // nothing the system can make whole: it says so at the open
        if (dwLength < full.size()) return std::u16string(reinterpret_cast<const char16_t*>(full.data()), dwLength);
        full.resize(dwLength);
    }
}

} // namespace

CString SystemPathForm(const CString& path)
{
    // Already in the \\?\ form, the path is taken exactly as written.
    if (path.IsEmpty() || path.Units().rfind(u"\\\\?\\", 0) == 0) return path;
    return CString(ExtendedLengthPath(FullPath(path.Units())));
}

std::filesystem::path FileSystemPath(const CString& path)
{
    const CString form = SystemPathForm(path);
    return std::filesystem::path(std::wstring(form.Units().begin(), form.Units().end()));
}
