// The remote data image: a directory of the records, then the data blocks.
#include "files/FileManage.h"

#include "platform/MessageBox.h"

#include <memory>

namespace {

// A block's words, counted from its first: 8 name words, then the raw entries from word 8, then
// two runs laid over that copy. With these offsets the packed run covers the copies of entries
// 2048 to 2175, and the low-word run covers those of entries 2176 to 2183.
constexpr int BLOCK_NAME_WORDS = 8;
constexpr int BLOCK_RAW_COPY_OFFSET = 8;        // entry k goes to block word 8 + k
constexpr int BLOCK_PACKED_BYTES_OFFSET = 2056; // 128 words of two low bytes each
constexpr int BLOCK_PACKED_BYTES_WORDS = 128;
constexpr int RAW_PACKED_BYTES_FIRST = 8448;
constexpr int BLOCK_LOW_WORDS_OFFSET = 2184;    // 8 words of low 16 bits
constexpr int BLOCK_LOW_WORDS_COUNT = 8;
constexpr int RAW_LOW_WORDS_FIRST = 8192;

// Wraps the 34,816-byte raw area in a type so that ReadAndStoreBlocks can hold one on the heap
// with make_unique.
struct RAW_AREA {
    BYTE aby[REMOTE_BLOCK_RAW_BYTES];
};

// Entry k is the four bytes starting at 4*k, low byte first: bytes 01 02 03 04 give 0x04030201. k
// must be below REMOTE_BLOCK_RAW_ENTRIES.
DWORD RawEntry(const BYTE (&abyRaw)[REMOTE_BLOCK_RAW_BYTES], int k)
{
    const BYTE* p = abyRaw + 4 * k;
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Slots past the image's end are not written.
void PutSlot(long long nSlot, DWORD dwValue)
{
    if (nSlot >= 0 && nSlot < IMAGE_SLOTS) g_dwRemoteImage[nSlot] = dwValue;
}

// Makes a 16-bit word from two bytes, the first argument in the low byte: (0x34, 0x12) gives
// 0x1234.
WORD PairWord(BYTE byLow, BYTE byHigh)
{
    return static_cast<WORD>(byLow | byHigh << 8);
}

} // namespace

BOOL CFileManage::LoadRemoteFile(const CString& strPath)
{
    // Readiness, the kept load and the last failure are reset first, so every early return below
    // leaves the manager marked not ready.
    m_bRemoteFileReady = FALSE;
    m_remoteLoaded = {};
    m_lastFailure.Clear();
    if (strPath.IsEmpty()) return Refuse("no file name was given");
    if (GetFileExt(strPath).CompareNoCase("DAT") != 0) return Refuse("the file name does not end in .dat");
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeBinary))
        return Refuse("the file cannot be opened: " + file.LastErrorText());
    file.StartDigest();

    // The old arrays and image are emptied only once the file has opened, so a refused name or an
    // unopenable file leaves them as they were.
    m_arrFile.RemoveAll();
    m_arrRemote.RemoveAll();
    BlankImage(g_dwRemoteImage);

    // Message boxes are shown while the file is still open; it closes on return.
    if (file.GetLength() > static_cast<std::uint64_t>(REMOTE_FILE_MAX_BYTES))
        return FailRemote(TEXT_FILE_FORMAT_ERROR,
                          DescribeCheck("the file has %llu bytes, more than the %lld of the largest data file",
                                        static_cast<unsigned long long>(file.GetLength()), REMOTE_FILE_MAX_BYTES));
    int nBlocks = 0;
    if (!CheckRemoteCounts(file, nBlocks)) return FALSE;
    if (!ReadAndStoreBlocks(file, nBlocks)) return FALSE;
    // The directory up to its last entry, then one full block span per block, which is the word at
    // which ReadAndStoreBlocks stopped.
    m_nRemoteWords =
        REMOTE_DIRECTORY_FIRST_ENTRY + REMOTE_DIRECTORY_ENTRY_WORDS * m_arrRemote.GetSize() + REMOTE_BLOCK_WORDS * nBlocks;
    BuildDirectory();  // cannot fail here: 1 ... 255 records were read
    if (!KeepLoaded(file, strPath, REMOTE_FILE_MAX_BYTES, m_remoteLoaded)) return FALSE;
    m_bRemoteFileReady = TRUE;
    return TRUE;
}

BOOL CFileManage::CheckRemoteCounts(CFile& file, int& nBlocks)
{
    // An empty check text keeps the failure the reader noted in m_lastFailure, because FailRemote
    // notes only a non-empty one.
    if (!ReadHeaderAndRecords(file, m_arrRemote, &m_lastFailure))
        return FailRemote(TEXT_FILE_FORMAT_ERROR, "");
    const int nRecords = m_arrRemote.GetSize();  // at most REMOTE_MAX_RECORDS: the reader refuses more
    if (nRecords < 1) return FailRemote(TEXT_NO_REMOTE_DATA, "the file holds no remote record");

    // Bytes of the count that do not come count as 0.
    BYTE aby[4] = {};
    // The count is little-endian: bytes 05 00 00 00 give 5, and a file that ends after 05 00 also
    // gives 5.
    file.Read(aby, sizeof aby);
    nBlocks = static_cast<int>(static_cast<DWORD>(aby[0]) | static_cast<DWORD>(aby[1]) << 8 |
                               static_cast<DWORD>(aby[2]) << 16 | static_cast<DWORD>(aby[3]) << 24);
    if (nBlocks < REMOTE_MIN_BLOCKS)
        return FailRemote(TEXT_OLD_REMOTE_FILE,
                          DescribeCheck("the file holds %d data blocks, fewer than %d: a file of the old format",
                                        nBlocks, REMOTE_MIN_BLOCKS));
    if (nBlocks > REMOTE_MAX_BLOCKS)
        return FailRemote(TEXT_TOO_MANY_BLOCKS,
                          DescribeCheck("the file holds %d data blocks, more than %d", nBlocks, REMOTE_MAX_BLOCKS));
    return TRUE;
}

BOOL CFileManage::ReadAndStoreBlocks(CFile& file, int nBlocks)
{
    // One raw area is reused by every block in turn: ReadDataBlock fills it and StoreDataBlock
    // copies it into the image.
    const auto pRaw = std::make_unique<RAW_AREA>();
    int nWord = REMOTE_DIRECTORY_FIRST_ENTRY + REMOTE_DIRECTORY_ENTRY_WORDS * m_arrRemote.GetSize();
    for (int i = 0; i < nBlocks; ++i) {
        CString strName;
        LOAD_FAILURE blockFailure;
        if (!ReadDataBlock(file, strName, pRaw->aby, &blockFailure))
            return FailRemote(TEXT_OLD_REMOTE_FILE,
                              DescribeCheck("data block %d of %d: %s", i + 1, nBlocks, blockFailure.strCheck.c_str()));
        // The capacity check comes before storing, so a refused block writes nothing, while the
        // blocks stored before it stay in the image and in m_arrFile.
        if (nWord + REMOTE_BLOCK_WORDS > REMOTE_IMAGE_MAX_WORDS)
            return FailRemote(TEXT_IMAGE_FULL,
                              DescribeCheck("data block %d of %d would end past word %d, the image's capacity",
                                            i + 1, nBlocks, REMOTE_IMAGE_MAX_WORDS));
        StoreDataBlock(nWord, i, strName, pRaw->aby);
        nWord += REMOTE_BLOCK_WORDS;
    }
    return TRUE;
}

BOOL CFileManage::FailRemote(const char* pszMessage, std::string strCheck)
{
    // The box is shown for every failure, and the check text is noted only when it is not empty.
    AfxMessageBox(pszMessage, MB_OK);
    if (!strCheck.empty()) NoteFailure(&m_lastFailure, 0, std::move(strCheck));
    return FALSE;
}

void CFileManage::StoreDataBlock(int nFirstWord, int nBlock, const CString& strName,
                                 const BYTE (&abyRaw)[REMOTE_BLOCK_RAW_BYTES])
{
    const long long W = nFirstWord;
    WORD awName[BLOCK_NAME_WORDS] = {};
    // Two characters go in each word, the first in the low byte, each cut to its low 8 bits: the
    // name "AB" gives 0x4241. A short name leaves the remaining words zero.
    for (int p = 0; p < strName.GetLength() && p < REMOTE_NAME_CHARS_IN_IMAGE; ++p) {
        const auto byChar = static_cast<WORD>(strName[p] & 0xFF);
        awName[p / 2] = static_cast<WORD>(awName[p / 2] | (p % 2 == 0 ? byChar : byChar << 8));
    }
    for (int w = 0; w < BLOCK_NAME_WORDS; ++w) PutSlot(W + w, awName[w]);

    // The whole raw area goes in; the words that follow overwrite parts of it,
    // and the next block the rest, except behind the last block.
    for (int k = 0; k < REMOTE_BLOCK_RAW_ENTRIES; ++k) PutSlot(W + BLOCK_RAW_COPY_OFFSET + k, RawEntry(abyRaw, k));

    for (int k = 0; k < BLOCK_PACKED_BYTES_WORDS; ++k) {
        // Only the low byte of two neighbouring raw entries is kept: entries 8448+2k and 8449+2k
        // become block word 2056+k.
        const auto byLow = static_cast<BYTE>(RawEntry(abyRaw, RAW_PACKED_BYTES_FIRST + 2 * k));
        const auto byHigh = static_cast<BYTE>(RawEntry(abyRaw, RAW_PACKED_BYTES_FIRST + 2 * k + 1));
        PutSlot(W + BLOCK_PACKED_BYTES_OFFSET + k, PairWord(byLow, byHigh));
    }
    // The low 16 bits of raw entries 8192 to 8199 become block words 2184 to 2191.
    for (int k = 0; k < BLOCK_LOW_WORDS_COUNT; ++k)
        PutSlot(W + BLOCK_LOW_WORDS_OFFSET + k, RawEntry(abyRaw, RAW_LOW_WORDS_FIRST + k) & 0xFFFF);

    // m_arrFile keeps the whole name, and byIndex holds the block's place in file order cut to 8
    // bits.
    FILE_MESSAGE block;
    block.byIndex = static_cast<BYTE>(nBlock);
    block.strName = strName;
    m_arrFile.Add(block);
}

BOOL CFileManage::BuildDirectory()
{
    // The directory counts in 8 bits. With 1 to 255 records read, the remainder equals the size
    // and is never 0.
    const int nCount = m_arrRemote.GetSize() % 256;
    if (nCount == 0) {
        AfxMessageBox(TEXT_NO_REMOTE_RECORDS, MB_OK);
        return FALSE;
    }
    const auto byBlocks = static_cast<BYTE>(m_arrFile.GetSize() % 256);
    // Each header word repeats its count in both bytes: 3 records give 0x0303, and 2 blocks give
    // 0x0202.
    g_dwRemoteImage[0] = PairWord(static_cast<BYTE>(nCount), static_cast<BYTE>(nCount));
    g_dwRemoteImage[1] = PairWord(byBlocks, byBlocks);
    for (int r = 0; r < nCount; ++r) WriteDirectoryEntry(r, MakeDirectoryEntry(m_arrRemote[r], m_arrFile));
    return TRUE;
}
