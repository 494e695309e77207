/*
 * Reads and writes the settings file that holds the two file paths, and works out its default
 * location. EncodeSettings lays out each path as a 32-bit little-endian count of UTF-16 units
 * followed by the units, low byte first, remote path before host path. WriteSettingsFile writes
 * that image after making the folder, and ReadSettingsFile reads the two counted strings back in
 * the same order.
 */
#include "app/Settings.h"

#include "platform/CFile.h"
#include "files/RemoteFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

// HOME when set and non-empty, else the password entry's folder for the current user, else the
// working folder.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : ".";
}

void AppendCount(std::vector<BYTE>& out, std::int32_t nCount)
{
    const auto value = static_cast<std::uint32_t>(nCount);
    // Low byte first: a count of 5 gives 05 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(value >> shift));
}

void AppendCountedString(std::vector<BYTE>& out, const CString& text)
{
    AppendCount(out, text.GetLength());
    for (const char16_t unit : text.Units()) {
        out.push_back(static_cast<BYTE>(unit & 0xFF));
        out.push_back(static_cast<BYTE>(unit >> 8));
    }
}

} // namespace

CString DefaultSettingsPath()
{
    std::filesystem::path folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome && std::filesystem::path(configHome).is_absolute()) {
        folder = configHome;
    } else {
        folder = std::filesystem::path(HomeFolder()) / ".config";
    }
    return CString::FromPathBytes((folder / SETTINGS_FOLDER_NAME / SETTINGS_FILE_NAME).string());
}

std::vector<BYTE> EncodeSettings(const SETTINGS_PATHS& paths)
{
    std::vector<BYTE> out;
    // Two 4-byte counts plus two bytes per unit; a remote path "ab" encodes as 02 00 00 00 61 00
    // 62 00.
    out.reserve(8 + 2 * static_cast<size_t>(paths.remoteFile.GetLength() + paths.hostFile.GetLength()));
    AppendCountedString(out, paths.remoteFile);
    AppendCountedString(out, paths.hostFile);
    return out;
}

BOOL WriteSettingsFile(const CString& path, const SETTINGS_PATHS& paths)
{
    const std::filesystem::path folder = std::filesystem::path(path.ToPathBytes()).parent_path();
    std::error_code error;
    // A folder that cannot be made is not reported here; the open below then fails and the call
    // gives FALSE.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary)) return FALSE;
    const std::vector<BYTE> bytes = EncodeSettings(paths);
    const BOOL bWritten = file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    return bWritten;
}

BOOL ReadSettingsFile(const CString& path, SETTINGS_PATHS& paths)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return FALSE;
    int nOverCount = 0;
    paths.remoteFile = ReadCountedString(file, SETTINGS_PATH_MAX_UNITS, &nOverCount);
    // When the first count is over the limit, the host path is not read and comes back empty; the
    // call still gives TRUE once the file has opened.
    paths.hostFile = nOverCount > 0 ? CString() : ReadCountedString(file, SETTINGS_PATH_MAX_UNITS);
    file.Close();
    return TRUE;
}
