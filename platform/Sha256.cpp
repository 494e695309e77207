/*
 * Turns the digest into hex, high nibble first: the byte 0xA5 gives "a5".
 */
#include "platform/Sha256.h"

std::string CSha256::FinishHex()
{
    static const char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256_DIGEST_BYTES);
    for (const unsigned char b : Finish()) {
        text += HEX[b >> 4];
        text += HEX[b & 0x0F];
    }
    return text;
}
