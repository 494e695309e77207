#pragma once
// What a loaded upgrade file holds, in values and names a person can check
// before a run (pelorun-flash --check prints it). Read from the loader and
// the images after a load, through the loaders' own tables and layouts.
//
// Threads: the front-end thread, between loads, like the loader itself.
#include "files/FileManage.h"

#include <vector>

struct HOST_FILE_DESCRIPTION {
    // Slots the file wrote. A group of four 0xFF bytes cannot be told from a
    // slot it never wrote; the device receives the same erased word for either.
    int nWords = 0;
    DWORD dwLowest = 0;        // program address of the first such slot
    DWORD dwHighest = 0;       // and of the last
    DWORD dwSlot0 = 0;
    DWORD dwResetTarget = 0;   // HostResetTarget()
};

struct REMOTE_RECORD_DESCRIPTION {
    REMOTE_DIRECTORY_ENTRY entry;        // what the device reads for the record
    CString strName;                     // the name that chose its block
    const char* pszCodeType = "";        // RemoteCodeTypeName(entry.byCodeType)
    const char* pszRemoteKind = "";      // RemoteKindName(entry.byRemoteKind)
    std::vector<const char*> modeNames;  // RemoteModeNames(entry.byMode)
};

struct REMOTE_FILE_DESCRIPTION {
    std::vector<REMOTE_RECORD_DESCRIPTION> records;  // in file order
    std::vector<FILE_MESSAGE> blocks;                // in file order
    int nImageWords = 0;                             // words the device receives
};

// Empty (no words, no records) while the loader holds no loaded file of
// that kind: after a load that failed, nothing of it is described.
HOST_FILE_DESCRIPTION DescribeHostFile(const CFileManage& loader);
REMOTE_FILE_DESCRIPTION DescribeRemoteFile(const CFileManage& loader);
