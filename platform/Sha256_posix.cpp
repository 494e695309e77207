/*
 * Wraps a nettle sha256_ctx behind the private state pointer. Update feeds bytes into the context
 * and Finish reads the digest out of it.
 */
#include "platform/Sha256.h"

#include <nettle/sha2.h>

struct CSha256::STATE {
    sha256_ctx ctx;
};

CSha256::CSha256() : m_pState(std::make_unique<STATE>())
{
    sha256_init(&m_pState->ctx);
}

CSha256::~CSha256() = default;

void CSha256::Update(const void* pData, size_t nLen)
{
    // nettle takes the length before the data pointer.
    sha256_update(&m_pState->ctx, nLen, static_cast<const uint8_t*>(pData));
}

std::array<unsigned char, SHA256_DIGEST_BYTES> CSha256::Finish()
{
    std::array<unsigned char, SHA256_DIGEST_BYTES> digest{};
    // nettle's digest call also starts the context afresh.
    sha256_digest(&m_pState->ctx, SHA256_DIGEST_SIZE, digest.data());
    return digest;
}
