#pragma once
// SHA-256 of a byte stream, fed in pieces. Linux uses libnettle, Windows its
// own BCrypt provider; both keep this contract.
//
// Threads: one object on one thread; separate objects are independent.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

constexpr int SHA256_DIGEST_BYTES = 32;

class CSha256 {
public:
    CSha256();
    ~CSha256();
    CSha256(const CSha256&) = delete;
    CSha256& operator=(const CSha256&) = delete;

    void Update(const void* pData, size_t nLen);
    // The digest of everything fed; the object starts afresh after it.
    std::array<unsigned char, SHA256_DIGEST_BYTES> Finish();
    // Finish, as 64 lower-case hex digits.
    std::string FinishHex();

private:
    struct STATE;
    std::unique_ptr<STATE> m_pState;
};
