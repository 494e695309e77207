/*
 * Implements CFile for POSIX over a raw file descriptor. Open refuses anything but a regular file
 * and keeps errno for LastError. Read serves small requests from a 64 KiB buffer filled by Refill
 * and hands large ones to ReadDirect. Both report every system read to NoteRead, so a running
 * digest sees exactly the bytes taken. Close drops the digest and the buffered bytes, so a
 * reopened file starts with neither.
 */
#include "platform/CFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(const CString& path, UINT flags)
{
    Close();
    m_bNotRegular = false;
    const std::string bytes = path.ToPathBytes();
    const bool create = (flags & modeCreate) != 0;
    const bool append = (flags & modeAppend) != 0;
    // Create and append open read-write; only a plain modeRead opens read-only.
    const int access = create || append || (flags & modeReadWrite) ? O_RDWR : O_RDONLY;
    const int extra = create ? (O_CREAT | O_TRUNC) : append ? (O_CREAT | O_APPEND) : 0;
    // Non-blocking for the open only: a named pipe would otherwise hold the
    // caller until a writer comes.
    do {
        // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal
        // from becoming the controlling one. Mode 0644, less the umask, applies only when O_CREAT
        // makes the file.
        m_fd = ::open(bytes.c_str(), access | extra | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_lastError = errno;
        return FALSE;
    }
    // Only a regular file is a file here: a folder, pipe or device named like
    // one cannot be opened as such.
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If fstat itself fails, info stays zeroed, so the failure is reported as EINVAL with the
        // "not a regular file" text.
        m_lastError = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        m_bNotRegular = !S_ISDIR(info.st_mode);
        Close();
        return FALSE;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    m_lastError = 0;
    m_bufferPos = m_bufferLen = 0;
    return TRUE;
}

UINT CFile::ReadDirect(BYTE* out, UINT count)
{
    UINT total = 0;
    while (total < count) {
        const ssize_t got = ::read(m_fd, out + total, count - total);
        // An interrupted read is retried before NoteRead sees it, so it does not mark the digest
        // as failed.
        if (got < 0 && errno == EINTR) continue;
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
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.get(), kBufferSize);
        if (got < 0 && errno == EINTR) continue;
        NoteRead(m_buffer.get(), got);
        // End of file (0) and an error both end the refill; NoteRead has already recorded an
        // error, so FinishDigest can tell the two apart.
        if (got <= 0) return FALSE;
        m_bufferLen = static_cast<UINT>(got);
        return TRUE;
    }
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
        const ssize_t put = ::write(m_fd, in + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return FALSE;
        done += static_cast<UINT>(put);
    }
    return TRUE;
}

std::uint64_t CFile::GetLength() const
{
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) return 0;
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
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_bufferPos = m_bufferLen = 0;
}
