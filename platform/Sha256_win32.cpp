#include "platform/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

// BCrypt's hash objects are reusable after BCryptFinishHash, so one object
// serves every digest of this CSha256.
struct CSha256::STATE {
    BCRYPT_ALG_HANDLE hAlg = nullptr;
    BCRYPT_HASH_HANDLE hHash = nullptr;
};

CSha256::CSha256() : m_pState(std::make_unique<STATE>())
{
    if (BCryptOpenAlgorithmProvider(&m_pState->hAlg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return;
    BCryptCreateHash(m_pState->hAlg, &m_pState->hHash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG);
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
    // BCryptHashData counts in ULONG; feed larger pieces in parts.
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
    return digest;
}
