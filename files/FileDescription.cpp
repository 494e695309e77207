/*
 * Describes the loaded host and remote files; each description stays empty unless the loader's
 * ready flag for that kind is set. The host part scans the global host image for slots that are
 * not blank, counting them and keeping the lowest and highest address. The remote part builds one
 * record per loaded remote entry, naming its fields, and copies the blocks.
 */
#include "files/FileDescription.h"

HOST_FILE_DESCRIPTION DescribeHostFile(const CFileManage& loader)
{
    HOST_FILE_DESCRIPTION host;
    if (!loader.m_bHostFileReady) return host;
    for (DWORD p = 0; p <= HOST_MAX_ADDRESS; ++p) {
        if (g_dwHostImage[p] == IMAGE_BLANK_SLOT) continue;
        // nWords is still zero only at the first slot that is not blank, so this takes the lowest
        // address once: with slots 0 to 3 blank and slot 4 written, dwLowest is 4.
        if (host.nWords == 0) host.dwLowest = p;
        host.dwHighest = p;
        ++host.nWords;
    }
    host.dwSlot0 = g_dwHostImage[0];
    host.dwResetTarget = HostResetTarget();
    return host;
}

REMOTE_FILE_DESCRIPTION DescribeRemoteFile(const CFileManage& loader)
{
    REMOTE_FILE_DESCRIPTION remote;
    if (!loader.m_bRemoteFileReady) return remote;
    for (int r = 0; r < loader.m_arrRemote.GetSize(); ++r) {
        REMOTE_RECORD_DESCRIPTION record;
        record.entry = ReadDirectoryEntry(r);
        record.strName = loader.m_arrRemote[r].strName;
        record.pszCodeType = RemoteCodeTypeName(record.entry.byCodeType);
        record.pszRemoteKind = RemoteKindName(record.entry.byRemoteKind);
        record.modeNames = RemoteModeNames(record.entry.byMode);
        remote.records.push_back(std::move(record));
    }
    remote.blocks.assign(loader.m_arrFile.begin(), loader.m_arrFile.end());
    remote.nImageWords = loader.m_nRemoteWords;
    return remote;
}
