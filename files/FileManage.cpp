/*
 * Loads the host firmware file into CFileManage's state. It clears the ready flag, the loaded
 * record and the last failure, then checks the name and its ".JV" ending and opens the file. It
 * starts a digest, parses the file into the host image, and keeps the path and digest only when
 * the whole file was read.
 */
#include "files/FileManage.h"


BOOL CFileManage::LoadHostFile(const CString& strPath)
{
    // These are cleared first, so any refusal below leaves the flag FALSE, the record empty and
    // only the new reason in m_lastFailure.
    m_bHostFileReady = FALSE;
    m_hostLoaded = {};
    m_lastFailure.Clear();
    if (strPath.IsEmpty()) return Refuse("no file name was given");
    if (GetFileExt(strPath).CompareNoCase("JV") != 0) return Refuse("the file name does not end in .JV");
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeBinary))
        return Refuse("the file cannot be opened: " + file.LastErrorText());
    // The digest starts before ParseHexFile reads, so it covers every byte the parse takes in.
    file.StartDigest();
    if (!ParseHexFile(file, &m_lastFailure)) return FALSE;
    if (!KeepLoaded(file, strPath, HOST_FILE_MAX_BYTES, m_hostLoaded)) return FALSE;
    m_bHostFileReady = TRUE;
    return TRUE;
}

BOOL CFileManage::KeepLoaded(CFile& file, const CString& strPath, long long nMaxBytes, LOADED_FILE& loaded)
{
    const FILE_DIGEST digest = file.FinishDigest(static_cast<std::uint64_t>(nMaxBytes));
    file.Close();
    if (!digest.bWhole) return Refuse("the file could not be read to its end, or grew while it was read");
    loaded.strPath = strPath;
    loaded.digest = digest;
    return TRUE;
}

BOOL CFileManage::Refuse(std::string strCheck)
{
    NoteFailure(&m_lastFailure, 0, std::move(strCheck));
    return FALSE;
}
