#include "platform/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

// A hash object serves one digest; Finish makes the next. (Reusable hash
// objects are missing from older Windows and from wine.)
struct CSha256::STATE {
    BCRYPT_ALG_HANDLE hAlg = nullptr;
    BCRYPT_HASH_HANDLE hHash = nullptr;

    void NewHash()
    {
        if (hHash) BCryptDestroyHash(hHash);
        hHash = nullptr;
        if (hAlg) BCryptCreateHash(hAlg, &hHash, nullptr, 0, nullptr, 0, 0);
    }
};

CSha256::CSha256() : m_pState(std::make_unique<STATE>())
{
    if (BCryptOpenAlgorithmProvider(&m_pState->hAlg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
        m_pState->hAlg = nullptr;
    }
    m_pState->NewHash();
}

CSha256::~CSha256()
{
    if (m_pState->hHash) BCryptDestroyHash(m_pState->hHash);
    if (m_pState->hAlg) BCryptCloseAlgorithmProvider(m_pState->hAlg, 0);
}

void CSha256::Update(const void* pData, size_t nLen)
{
    if (!m_pState->hHash) return;
    auto* p = static_cast<PUCHAR>(const_cast<void*>(pData));
    // BCryptHashData counts in ULONG; larger pieces go in parts.
    while (nLen > 0) {
        const ULONG nPart = nLen > 0x40000000u ? 0x40000000u : static_cast<ULONG>(nLen);
        BCryptHashData(m_pState->hHash, p, nPart, 0);
        p += nPart;
        nLen -= nPart;
    }
}

std::array<unsigned char, SHA256_DIGEST_BYTES> CSha256::Finish()
{
    std::array<unsigned char, SHA256_DIGEST_BYTES> digest{};
    if (m_pState->hHash) BCryptFinishHash(m_pState->hHash, digest.data(), SHA256_DIGEST_BYTES, 0);
    m_pState->NewHash();
    return digest;
}
