#pragma once
// A binary file, read and written as bytes with no text translation.
// Reads are buffered: the line reader takes one byte per call, and a
// system call per byte would make loading a firmware file slow.
#include "platform/CString.h"
#include "platform/Sha256.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <string>

// The size and SHA-256 of the bytes one reader took from a file: the very
// bytes it loaded, even when the file is replaced while or after it reads.
struct FILE_DIGEST {
    bool bWhole = false;        // every byte to the file's end was read
    std::uint64_t nSize = 0;    // bytes
    std::string strSha256;      // 64 lower-case hex digits
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,   // create, emptying an existing file
        modeAppend = 0x0008,   // create when missing; every write goes to the end as it is then
        typeBinary = 0x8000,   // accepted for the callers' sake; every file is binary
    };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file is missing or cannot be opened as asked.
    BOOL Open(const CString& path, UINT flags);
    BOOL IsOpen() const { return m_fd >= 0; }

    // Number of bytes read: fewer at the end of the file, 0 there or on error.
    UINT Read(void* buffer, UINT count);
    // Writes every byte; FALSE when that could not be done.
    BOOL Write(const void* buffer, UINT count);
    void Close();
    // Size of the open file in bytes; 0 when none is open. A loader compares
    // it with the largest file it could accept before reading anything.
    std::uint64_t GetLength() const;

    // Every byte read from the system from now on counts towards the
    // digest; called right after Open, the digest is the whole file's.
    void StartDigest();
    // Reads on to the end of the file, at most nMaxBytes counted in all, and
    // gives the digest of every byte read since StartDigest. bWhole is false
    // when a read failed or the file held more than nMaxBytes.
    FILE_DIGEST FinishDigest(std::uint64_t nMaxBytes);

    // Why the last Open failed (an errno value), for messages a person can act on.
    int LastError() const { return m_lastError; }
    // The same as a short English text.
    std::string LastErrorText() const;

private:
    static constexpr UINT kBufferSize = 64 * 1024;

    UINT ReadDirect(BYTE* out, UINT count);
    BOOL Refill();
    // The twins call it after every read from the system (got < 0: it failed).
    void NoteRead(const BYTE* data, long long got);

    int m_fd = -1;
    int m_lastError = 0;
    bool m_bNotRegular = false;
    std::unique_ptr<BYTE[]> m_buffer;
    UINT m_bufferPos = 0;
    UINT m_bufferLen = 0;
    std::unique_ptr<CSha256> m_pDigest;   // null: no digest asked for
    std::uint64_t m_nDigestBytes = 0;
    bool m_bReadFailed = false;
};
