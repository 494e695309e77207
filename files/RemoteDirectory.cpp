/*
 * Converts between remote records and their six-word directory entries in g_dwRemoteImage.
 * MakeDirectoryEntry copies a record's fields and finds its block by name. WriteDirectoryEntry
 * packs the entry into twelve bytes and stores them two per word, low byte first, and
 * ReadDirectoryEntry undoes that packing from the same words.
 */
#include "files/RemoteDirectory.h"

#include "files/Images.h"

namespace {

constexpr int ENTRY_BYTES = 2 * REMOTE_DIRECTORY_ENTRY_WORDS;
constexpr BYTE LOW_HALF = 0x0F;

DWORD* EntryWords(int nRecord)
{
    // Entry n starts at word 2 + 6n, so entry 0 is at word 2 and entry 3 at word 20.
    return g_dwRemoteImage + REMOTE_DIRECTORY_FIRST_ENTRY + REMOTE_DIRECTORY_ENTRY_WORDS * nRecord;
}

} // namespace

REMOTE_DIRECTORY_ENTRY MakeDirectoryEntry(const REMOTE_MESSAGE& rec, const CFileArray& arrFile)
{
    REMOTE_DIRECTORY_ENTRY entry;
    entry.byCodeType = rec.byCodeType;
    entry.byRemoteKind = rec.byRemoteKind;
    entry.byValue = rec.byValue;
    entry.byMode = rec.byMode;
    for (int j = 0; j < arrFile.GetSize(); ++j) {
        if (arrFile[j].strName == rec.strName) {
            // The search stops at the first match; with no match the entry keeps REMOTE_NO_BLOCK.
            entry.byBlock = static_cast<BYTE>(j);
            break;
        }
    }
    for (int i = 0; i < REMOTE_DATA_BYTES; ++i) entry.abyData[i] = rec.abyData[i];
    return entry;
}

// Bytes in order, two to a word, the first in the low half.
void WriteDirectoryEntry(int nRecord, const REMOTE_DIRECTORY_ENTRY& entry)
{
    // The value goes into the high half of the third byte and the mode's low four bits into the
    // low half: value 3 and mode 5 give 0x35.
    const BYTE abyEntry[ENTRY_BYTES] = {
        entry.byCodeType, entry.byRemoteKind, static_cast<BYTE>(entry.byValue << 4 | (entry.byMode & LOW_HALF)),
        entry.byBlock,
        entry.abyData[0], entry.abyData[1], entry.abyData[2], entry.abyData[3],
        entry.abyData[4], entry.abyData[5], entry.abyData[6], entry.abyData[7],
    };
    DWORD* pWords = EntryWords(nRecord);
    for (int h = 0; h < REMOTE_DIRECTORY_ENTRY_WORDS; ++h)
        pWords[h] = static_cast<DWORD>(abyEntry[2 * h] | abyEntry[2 * h + 1] << 8);
}

REMOTE_DIRECTORY_ENTRY ReadDirectoryEntry(int nRecord)
{
    BYTE abyEntry[ENTRY_BYTES];
    const DWORD* pWords = EntryWords(nRecord);
    for (int h = 0; h < REMOTE_DIRECTORY_ENTRY_WORDS; ++h) {
        abyEntry[2 * h] = static_cast<BYTE>(pWords[h]);
        abyEntry[2 * h + 1] = static_cast<BYTE>(pWords[h] >> 8);
    }
    REMOTE_DIRECTORY_ENTRY entry;
    entry.byCodeType = abyEntry[0];
    entry.byRemoteKind = abyEntry[1];
    entry.byValue = static_cast<BYTE>(abyEntry[2] >> 4);
    entry.byMode = static_cast<BYTE>(abyEntry[2] & LOW_HALF);
    entry.byBlock = abyEntry[3];
    for (int i = 0; i < REMOTE_DATA_BYTES; ++i) entry.abyData[i] = abyEntry[4 + i];
    return entry;
}
