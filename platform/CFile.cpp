#include "platform/CFile.h"

void CFile::StartDigest()
{
    m_pDigest = std::make_unique<CSha256>();
    m_nDigestBytes = 0;
    m_bReadFailed = false;
}

void CFile::NoteRead(const BYTE* data, long long got)
{
    if (got < 0) m_bReadFailed = true;
    if (!m_pDigest || got <= 0) return;
    m_pDigest->Update(data, static_cast<size_t>(got));
    m_nDigestBytes += static_cast<std::uint64_t>(got);
}

// The reader may stop before the end (bytes after the last block of a data
// file mean nothing to it), yet the record names the whole file: the rest
// comes from the same open file, never from a second open of its name.
FILE_DIGEST CFile::FinishDigest(std::uint64_t nMaxBytes)
{
    FILE_DIGEST digest;
    if (!m_pDigest) return digest;
    const auto rest = std::make_unique<BYTE[]>(kBufferSize);
    while (m_nDigestBytes <= nMaxBytes && !m_bReadFailed) {
        if (Read(rest.get(), kBufferSize) == 0) break;
    }
    digest.nSize = m_nDigestBytes;
    digest.strSha256 = m_pDigest->FinishHex();
    digest.bWhole = !m_bReadFailed && m_nDigestBytes <= nMaxBytes;
    m_pDigest.reset();
    return digest;
}
