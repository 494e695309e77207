/*
 * Turns the two saved paths into counted little-endian UTF-16 strings and replaces the file whole;
 * reading takes the two strings back in the same order.
 */
#include "dialog/Settings.h"

#include "dialog/SettingsFolder.h"
#include "files/RemoteFile.h"
#include "platform/CFile.h"
#include "platform/SafeFile.h"

namespace {

void AppendCount(std::vector<BYTE>& out, std::int32_t nCount)
{
    const auto value = static_cast<std::uint32_t>(nCount);
    // The low byte comes first: a count of 300 (0x12C) gives the bytes 2C 01 00 00.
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

std::vector<BYTE> EncodeSettings(const SETTINGS_PATHS& paths)
{
    std::vector<BYTE> out;
    // Two 4-byte counts plus two bytes per unit: paths of 10 and 20 units need 68 bytes.
    out.reserve(8 + 2 * static_cast<size_t>(paths.remoteFile.GetLength() + paths.hostFile.GetLength()));
    AppendCountedString(out, paths.remoteFile);
    AppendCountedString(out, paths.hostFile);
    return out;
}

// Never emptied first: a full disk would leave a torn file and lose both paths.
BOOL WriteSettingsFile(const CString& path, const SETTINGS_PATHS& paths)
{
    MakeParentFolder(path);
    std::string error;
    return ReplaceFileWhole(path, EncodeSettings(paths), error) ? TRUE : FALSE;
}

BOOL ReadSettingsFile(const CString& path, SETTINGS_PATHS& paths)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return FALSE;
    int nOverCount = 0;
    paths.remoteFile = ReadCountedString(file, SETTINGS_PATH_MAX_UNITS, &nOverCount);
    // When the first count was over the limit, the host path is not read and stays empty.
    paths.hostFile = nOverCount > 0 ? CString() : ReadCountedString(file, SETTINGS_PATH_MAX_UNITS);
    file.Close();
    return TRUE;
}
