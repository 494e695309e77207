/*
 * Appends record lines on Windows. The day's file is opened without following reparse points and
 * checked to be a plain disk file. It is then locked exclusively on one byte far past its end,
 * written in one write at its current size, and flushed. A failed or short write, or a failed
 * flush, cuts the file back to the size read before writing. The file also builds the record
 * folder from LOCALAPPDATA and renders a path's UTF-16 units as little-endian bytes.
 */
#include "record/RecordFile.h"

#include "platform/WinPath.h"

#include <windows.h>

#include <cwchar>

namespace {

// A byte far past any real end: the lock every writer takes is a lock of
// this byte, so readers of the lines themselves are never held up.
constexpr DWORD LOCK_OFFSET_HIGH = 0x7FFFFFFF;

std::string Why(DWORD nError)
{
    return " (" + WindowsErrorText(nError) + ")";
}

// Opens the day's file for appending, never through a link (a reparse
// point), and only when it is a regular file; INVALID_HANDLE_VALUE with why
// in error otherwise.
HANDLE OpenDayFile(const CString& path, std::string& error)
{
    const std::wstring wide = SystemPathW(path);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the attribute
    // check below can refuse it; the sharing flags let other writers and readers hold the file
    // open at once, with the byte lock putting the writers in turn; OPEN_ALWAYS creates a missing
    // file.
    const HANDLE hFile = CreateFileW(wide.c_str(), FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD nError = GetLastError();
        // A folder opens only for its own calls: it is refused as one.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "the record " + path.ToUtf8() + " is a folder, not a regular file";
        } else {
            error = "cannot open the record " + path.ToUtf8() + Why(nError);
        }
        return hFile;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const char* pszRefusal = nullptr;
    if (!GetFileInformationByHandle(hFile, &info)) {
        pszRefusal = "not a file that can be read";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        pszRefusal = "a link (a reparse point), and the record is never written through one";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        pszRefusal = "a folder, not a regular file";
    } else if (GetFileType(hFile) != FILE_TYPE_DISK) {
        pszRefusal = "a device or pipe, not a regular file";
    }
    if (pszRefusal) {
        error = "the record " + path.ToUtf8() + " is " + pszRefusal;
        CloseHandle(hFile);
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

OVERLAPPED At(LONGLONG offset)
{
    OVERLAPPED at{};
    // Splits the 64-bit offset into the two halves OVERLAPPED holds: 0x100000005 gives Offset 5
    // and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

bool EndsWithWholeLine(HANDLE hFile, LONGLONG size)
{
    if (size == 0) return true;
    char last = 0;
    DWORD got = 0;
    OVERLAPPED at = At(size - 1);
    // The read takes an explicit offset, so it gets the byte at size-1 whatever the handle's
    // current position.
    return ReadFile(hFile, &last, 1, &got, &at) && got == 1 && last == '\n';
}

bool CutBack(HANDLE hFile, LONGLONG size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    // Sets the end of file back to the size read before the write, which drops any partial line;
    // shrinking needs no new space.
    return SetFileInformationByHandle(hFile, FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool AppendLocked(HANDLE hFile, const std::string& path, const std::string& line, std::string& error)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(hFile, &size)) {
        error = "cannot read the size of the record " + path + Why(GetLastError());
        return false;
    }
    // The size is read under the lock, so no other writer can move the end between here and the
    // write; a file whose last byte is not a newline gets one first, so the new line starts whole.
    const std::string whole = (EndsWithWholeLine(hFile, size.QuadPart) ? "" : "\n") + line + "\n";
    OVERLAPPED at = At(size.QuadPart);
    DWORD put = 0;
    DWORD nError = 0;
    // The write goes at the explicit offset of the old end, not at the handle's position.
    if (!WriteFile(hFile, whole.data(), static_cast<DWORD>(whole.size()), &put, &at)) {
        nError = GetLastError();
    } else if (put != whole.size()) {
        nError = ERROR_DISK_FULL;
    } else if (!FlushFileBuffers(hFile)) {
        nError = GetLastError();
    }
    if (nError == 0) return true;
    error = "cannot append to the record " + path + Why(nError) +
            (CutBack(hFile, size.QuadPart) ? "; the file was cut back to its last whole line"
                                           : "; the file could not be cut back");
    return false;
}

} // namespace

bool AppendToDayFile(const CString& folder, const std::string& fileName, const std::string& line,
                     FOLDER_ACCESS access, std::string& error)
{
    (void)access;  // the file inherits the folder's access
    const CString path = folder + CString("\\") + CString(fileName);
    const HANDLE hFile = OpenDayFile(path, error);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    // 0x7FFFFFFF shifted left by 32 gives offset 0x7FFFFFFF00000000, the single byte that
    // LockFileEx and UnlockFileEx lock and unlock.
    OVERLAPPED lockAt = At(static_cast<LONGLONG>(LOCK_OFFSET_HIGH) << 32);
    bool bAppended = false;
    if (LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt)) {
        bAppended = AppendLocked(hFile, path.ToUtf8(), line, error);
        UnlockFileEx(hFile, 0, 1, 0, &lockAt);
    } else {
        error = "cannot lock the record " + path.ToUtf8() + Why(GetLastError());
    }
    CloseHandle(hFile);
    return bAppended;
}

CString WindowRecordDir()
{
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    // wchar_t is 16 bits on Windows, so the units carry over unchanged as char16_t, and wcslen
    // gives their count.
    return CString(std::u16string(reinterpret_cast<const char16_t*>(local), std::wcslen(local))) + CString("\\Pelorun\\records");
}

std::string SystemNameBytes(const CString& path)
{
    std::string bytes;
    for (const char16_t unit : path.Units()) {
        // Low byte first, so U+00E9 gives the bytes e9 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}
