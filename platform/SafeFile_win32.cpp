/*
 * Turns paths into the long form and system errors into text, makes folders with std::filesystem,
 * and replaces a file whole. It writes a new file beside the target, flushes it and moves it over
 * the target with MoveFileExW. The temp name joins the process id and a per-process atomic
 * counter, and CREATE_NEW refuses a name that already exists, so two writers of one target never
 * share a temp file.
 */
#include "platform/SafeFile.h"

#include "platform/LongPath.h"
#include "platform/WinPath.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

// In the long form (LongPath.h), so a record or settings file deep in a
// folder tree opens as any other.
std::wstring SystemPathW(const CString& path)
{
    const CString form = SystemPathForm(path);
    const std::u16string& units = form.Units();
    return std::wstring(reinterpret_cast<const wchar_t*>(units.c_str()), units.size());
}

std::string WindowsErrorText(unsigned long nError)
{
    // A failed FormatMessageA returns 0 characters, which leaves only the error number.
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nError,
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    std::string why(text, n);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
    return "error " + std::to_string(nError) + (why.empty() ? "" : ": " + why);
}

namespace {

bool WriteAll(HANDLE hFile, const std::vector<std::uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 2^30 bytes keep each count within a DWORD.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(hFile, bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

} // namespace

bool MakeFolders(const CString& path, FOLDER_ACCESS access, std::string& error)
{
    (void)access;  // a new folder inherits its parent's access
    std::error_code ec;
    const std::filesystem::path folder(SystemPathW(path));
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + path.ToUtf8() + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

bool ReplaceFileWhole(const CString& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    static std::atomic<unsigned> s_nNext{0};
    const std::wstring target = SystemPathW(path);
    const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(s_nNext++) + L".new";
    const HANDLE hFile = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        error = "cannot write beside " + path.ToUtf8() + " (" + WindowsErrorText(GetLastError()) + ")";
        return false;
    }
    DWORD nError = 0;
    if (!WriteAll(hFile, bytes) || !FlushFileBuffers(hFile)) nError = GetLastError();
    // The handle is closed before the move because it was opened with no sharing, which would stop
    // the file from being renamed.
    CloseHandle(hFile);
    if (nError == 0 &&
        !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        nError = GetLastError();
    }
    if (nError == 0) return true;
    // Reached on any failure; the temp file is deleted so no stray .new file is left beside the
    // target.
    DeleteFileW(temp.c_str());
    error = "cannot write " + path.ToUtf8() + "; it was left as it was (" + WindowsErrorText(nError) + ")";
    return false;
}
