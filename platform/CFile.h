#pragma once
// A binary file, read and written as bytes with no text translation.
// Reads are buffered: the line reader takes one byte per call, and a
// system call per byte would make loading a firmware file slow.
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <string>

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

    // Why the last Open failed (an errno value), for messages a person can act on.
    int LastError() const { return m_lastError; }
    // The same as a short English text.
    std::string LastErrorText() const;

private:
    static constexpr UINT kBufferSize = 64 * 1024;

    UINT ReadDirect(BYTE* out, UINT count);
    BOOL Refill();

    int m_fd = -1;
    int m_lastError = 0;
    bool m_bNotRegular = false;
    std::unique_ptr<BYTE[]> m_buffer;
    UINT m_bufferPos = 0;
    UINT m_bufferLen = 0;
};
