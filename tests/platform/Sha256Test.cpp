// The standard test vectors, on Linux (libnettle) and Windows (BCrypt) alike.
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// input is passed to Update nRepeat times, and the result is compared with digest as lowercase
// hex.
struct SHA_CASE {
    const char* name;
    std::string input;
    int nRepeat;
    const char* digest;
};

class Sha256Vectors : public ::testing::TestWithParam<SHA_CASE> {};

TEST_P(Sha256Vectors, GivesTheStandardDigest)
{
    const SHA_CASE& c = GetParam();
    CSha256 sha;
    // Repeating the input lets one case cover 1000 * 1000 = 1,000,000 bytes. Since 1000 = 15 * 64
    // + 40, most Update calls start part-way into a block.
    for (int i = 0; i < c.nRepeat; ++i) sha.Update(c.input.data(), c.input.size());
    EXPECT_EQ(sha.FinishHex(), c.digest);
}

// Each case's name field becomes its test name, for example
// Cases/Sha256Vectors.GivesTheStandardDigest/MillionA.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256Vectors,
    ::testing::Values(
        SHA_CASE{"Empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        SHA_CASE{"Abc", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        SHA_CASE{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // A million 'a', fed in pieces that cross the 64-byte blocks.
        SHA_CASE{"MillionA", std::string(1000, 'a'), 1000,
                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// FinishHex must reset the state, so the "xyz" fed before the first digest leaves no trace and the
// second digest is that of "abc" alone.
TEST(Sha256, StartsAfreshAfterEachDigest)
{
    CSha256 sha;
    sha.Update("xyz", 3);
    sha.FinishHex();
    sha.Update("abc", 3);
    EXPECT_EQ(sha.FinishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
