/*
 * Implements CFile for Windows over C run-time descriptors, with the same buffering and digest
 * reporting as the POSIX side. The path passes through SystemPathForm before _wopen, so long and
 * relative paths reach the system in extended form. Descriptors are opened binary and are not
 * inherited. Open refuses anything but a regular file, and Close drops the digest and the buffer
 * state.
 */
#include "platform/CFile.h"

#include "platform/LongPath.h"

// The C run time's file calls, which take UTF-16 paths and need no
// <windows.h>; every file is opened binary, so nothing is translated, and
// in the long form, so a path may pass MAX_PATH.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(const CString& path, UINT flags)
{
    Close();
    m_bNotRegular = false;
    const bool create = (flags & modeCreate) != 0;
    const bool append = (flags & modeAppend) != 0;
    const int access = create || append || (flags & modeReadWrite) ? _O_RDWR : _O_RDONLY;
    const int extra = create ? (_O_CREAT | _O_TRUNC) : append ? (_O_CREAT | _O_APPEND) : 0;
    const CString systemPath = SystemPathForm(path);
    // char16_t units have wchar_t's size and encoding on Windows, so the cast hands _wopen the
    // UTF-16 path. systemPath is a named local, which keeps the pointer valid through the call.
    const auto* wide = reinterpret_cast<const wchar_t*>(systemPath.Units().c_str());
    // _S_IREAD | _S_IWRITE leave a newly created file writable; they matter only with _O_CREAT.
    m_fd = ::_wopen(wide, access | extra | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (m_fd < 0) {
        m_lastError = errno;
        return FALSE;
    }
    // Only a regular file is a file here: a device named like one (CON,
    // COM1) opens but is none.
    struct _stat64 info {};
    if (::_fstat64(m_fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        // If _fstat64 fails, info stays zeroed and the failure is reported as EINVAL, "not a
        // regular file".
        m_lastError = (info.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : EINVAL;
        m_bNotRegular = (info.st_mode & _S_IFMT) != _S_IFDIR;
        Close();
        return FALSE;
    }
    m_lastError = 0;
    m_bufferPos = m_bufferLen = 0;
    return TRUE;
}

UINT CFile::ReadDirect(BYTE* out, UINT count)
{
    UINT total = 0;
    while (total < count) {
        const int got = ::_read(m_fd, out + total, count - total);
        // A negative result is passed on as a failed read and ends the loop; 0 is the end of the
        // file.
        NoteRead(out + total, got);
        if (got <= 0) break;
        total += static_cast<UINT>(got);
    }
    return total;
}

BOOL CFile::Refill()
{
    if (!m_buffer) m_buffer = std::make_unique<BYTE[]>(kBufferSize);
    m_bufferPos = 0;
    m_bufferLen = 0;
    const int got = ::_read(m_fd, m_buffer.get(), kBufferSize);
    NoteRead(m_buffer.get(), got);
    if (got <= 0) return FALSE;
    m_bufferLen = static_cast<UINT>(got);
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0 || count == 0) return 0;
    auto* out = static_cast<BYTE*>(buffer);
    UINT total = 0;
    while (total < count) {
        if (m_bufferPos == m_bufferLen) {
            // Large reads skip the buffer; small ones are served from it.
            if (count - total >= kBufferSize) return total + ReadDirect(out + total, count - total);
            if (!Refill()) break;
        }
        const UINT take = std::min(count - total, m_bufferLen - m_bufferPos);
        std::memcpy(out + total, m_buffer.get() + m_bufferPos, take);
        m_bufferPos += take;
        total += take;
    }
    return total;
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0) return FALSE;
    const auto* in = static_cast<const BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        const int put = ::_write(m_fd, in + done, count - done);
        if (put <= 0) return FALSE;
        done += static_cast<UINT>(put);
    }
    return TRUE;
}

std::uint64_t CFile::GetLength() const
{
    struct _stat64 info {};
    // A negative size from _fstat64 is reported as 0, the same as a closed file.
    if (m_fd < 0 || ::_fstat64(m_fd, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string CFile::LastErrorText() const
{
    return m_bNotRegular ? "not a regular file" : std::strerror(m_lastError);
}

void CFile::Close()
{
    // Dropping the digest here means a FinishDigest after Close returns an empty record that is
    // not whole.
    m_pDigest.reset();
    if (m_fd >= 0) ::_close(m_fd);
    m_fd = -1;
    m_bufferPos = m_bufferLen = 0;
}
