#pragma once
// The loader of both upgrade files. It fills the two global images in place
// and keeps the flags the start command tests before it selects a job.
//
// Threads: every call comes from the front-end thread; the engine reads the
// images and m_nRemoteWords on the same thread, between replies. No lock.
// Several engines may share one loader (one per station, each on its own
// thread): it is then loaded before any of them starts and only read after.
#include "files/FileTexts.h"
#include "files/HexFile.h"
#include "files/Images.h"
#include "files/LoadFailure.h"
#include "files/RemoteDirectory.h"
#include "files/RemoteFile.h"
#include "platform/CArray.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>

constexpr int REMOTE_BLOCK_WORDS = 2320;             // one data block in the image
constexpr int REMOTE_IMAGE_MAX_WORDS = 1048575;      // words the image may count
constexpr int REMOTE_MIN_BLOCKS = 5;                 // fewer: a file of the old format
constexpr int REMOTE_MAX_BLOCKS = 16;                // more is refused
constexpr int REMOTE_NAME_CHARS_IN_IMAGE = 16;

// The largest data file that can load, refused unread when larger. Every
// text is a count and at most REMOTE_TEXT_MAX_UNITS units; the header text
// has 19 units; at most REMOTE_MAX_RECORDS records of a field count and ten
// texts; at most REMOTE_MAX_BLOCKS blocks of a name, a raw size and the raw
// area. The image's capacity does not bind first: 6 x 255 + 2 + 2320 x 16
// words is far below REMOTE_IMAGE_MAX_WORDS. Bytes after the last block are
// not read, and they count against the same bound. About 5.6 MiB.
constexpr long long REMOTE_HEADER_UNITS = std::char_traits<char>::length(DATA_FILE_HEADER);
constexpr long long REMOTE_TEXT_MAX_BYTES = 4 + 2LL * REMOTE_TEXT_MAX_UNITS;
constexpr long long REMOTE_FILE_MAX_BYTES =
    (4 + 2 * REMOTE_HEADER_UNITS) + 4 + REMOTE_MAX_RECORDS * (4 + REMOTE_RECORD_FIELDS * REMOTE_TEXT_MAX_BYTES) +
    4 + REMOTE_MAX_BLOCKS * (REMOTE_TEXT_MAX_BYTES + 4 + REMOTE_BLOCK_RAW_BYTES);
static_assert(6 * REMOTE_MAX_RECORDS + 2 + REMOTE_BLOCK_WORDS * REMOTE_MAX_BLOCKS <= REMOTE_IMAGE_MAX_WORDS);

// The file a loader took into its image, as it read it: the record names
// these bytes, whatever happens to the file's name afterwards.
struct LOADED_FILE {
    CString strPath;
    FILE_DIGEST digest;
};

class CFileManage {
public:
    CFileManage() = default;
    virtual ~CFileManage() = default;
    CFileManage(const CFileManage&) = delete;
    CFileManage& operator=(const CFileManage&) = delete;

    // Loads a ".JV" file into g_dwHostImage. TRUE: loaded and valid.
    BOOL LoadHostFile(const CString& strPath);
    // Loads a ".dat" file into g_dwRemoteImage, with its message boxes.
    BOOL LoadRemoteFile(const CString& strPath);

    // Writes one data block into the image from word nFirstWord and appends
    // its FILE_MESSAGE. Slots past the image's end are not written.
    void StoreDataBlock(int nFirstWord, int nBlock, const CString& strName,
                        const BYTE (&abyRaw)[REMOTE_BLOCK_RAW_BYTES]);
    // Writes words 0 ... 6n + 1 from m_arrRemote and m_arrFile.
    BOOL BuildDirectory();

    // Why the last load failed; empty after a load that succeeded.
    const LOAD_FAILURE& LastFailure() const { return m_lastFailure; }

    BOOL m_bHostFileReady = FALSE;
    BOOL m_bRemoteFileReady = FALSE;
    // Beside each ready flag: the file that made it ready (empty otherwise).
    LOADED_FILE m_hostLoaded;
    LOADED_FILE m_remoteLoaded;
    int m_nRemoteWords = 0;
    CRemoteArray m_arrRemote;
    CFileArray m_arrFile;

private:
    // Notes why, without a message box: the callers log the failure.
    BOOL Refuse(std::string strCheck);
    // Shows the message box, notes why, and answers FALSE.
    BOOL FailRemote(const char* pszMessage, std::string strCheck);
    BOOL CheckRemoteCounts(CFile& file, int& nBlocks);
    BOOL ReadAndStoreBlocks(CFile& file, int nBlocks);
    // Reads the rest of the loaded file for its digest; FALSE (refused) when
    // it could not be read to its end.
    BOOL KeepLoaded(CFile& file, const CString& strPath, long long nMaxBytes, LOADED_FILE& loaded);

    LOAD_FAILURE m_lastFailure;
};
