#pragma once
// The directory at the head of the remote data image: two count words, then
// one entry of six words per record, which the device reads to find each
// remote's codes and data block. The loader writes it; whoever needs to
// know what the device will read decodes it here, by the same layout.
#include "files/RemoteFile.h"
#include "platform/Types.h"

constexpr int REMOTE_DIRECTORY_ENTRY_WORDS = 6;      // 12 bytes per record
constexpr int REMOTE_DIRECTORY_FIRST_ENTRY = 2;      // after the record and block counts
constexpr BYTE REMOTE_NO_BLOCK = 0xFF;               // no block bears the record's name

// One record's entry, as the device reads it.
struct REMOTE_DIRECTORY_ENTRY {
    BYTE byCodeType = REMOTE_CODE_NONE;
    BYTE byRemoteKind = REMOTE_KIND_NONE;
    BYTE byValue = 0;                  // 0 ... 15: the high half of the entry's third byte
    BYTE byMode = 0;                   // its low half: the REMOTE_MODE_... bits
    BYTE byBlock = REMOTE_NO_BLOCK;    // number of the record's data block
    BYTE abyData[REMOTE_DATA_BYTES] = {};

    bool operator==(const REMOTE_DIRECTORY_ENTRY&) const = default;
};

// The entry of a record: its block is the first of arrFile whose name is
// the record's whole name.
REMOTE_DIRECTORY_ENTRY MakeDirectoryEntry(const REMOTE_MESSAGE& rec, const CFileArray& arrFile);

// Entry nRecord (from 0, below 256) in g_dwRemoteImage, written or read back.
void WriteDirectoryEntry(int nRecord, const REMOTE_DIRECTORY_ENTRY& entry);
REMOTE_DIRECTORY_ENTRY ReadDirectoryEntry(int nRecord);
