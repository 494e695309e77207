#include "files/FileManage.h"


BOOL CFileManage::LoadHostFile(const CString& strPath)
{
    m_bHostFileReady = FALSE;
    m_lastFailure.Clear();
    if (strPath.IsEmpty()) return Refuse("no file name was given");
    if (GetFileExt(strPath).CompareNoCase("JV") != 0) return Refuse("the file name does not end in .JV");
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeBinary))
        return Refuse("the file cannot be opened: " + file.LastErrorText());
    const BOOL bParsed = ParseHexFile(file, &m_lastFailure);
    file.Close();
    if (!bParsed) return FALSE;
    m_bHostFileReady = TRUE;
    return TRUE;
}

BOOL CFileManage::Refuse(std::string strCheck)
{
    NoteFailure(&m_lastFailure, 0, std::move(strCheck));
    return FALSE;
}
