/*
 * Checks CMD5 against known digests and against itself, and MD5FromHex on good and bad texts. A
 * context goes through Init, then Update calls, then Final; DigestOf runs that path in one go and
 * serves as the reference where input was left over or refused. Bytes supplies repeatable input
 * sized around MD5's 64-byte block. Digests are compared as lowercase hex through Hex, so a failed
 * check prints readable text instead of raw bytes.
 */
#include "Lib/app/MD5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The high half of each byte comes first, so 0x90 gives "90". BYTE is unsigned, so the shift
// yields 0 to 15 and stays inside kDigits.
std::string Hex(const BYTE* digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < MD5_DIGEST_SIZE; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string DigestOf(const std::string& data) {
    CMD5 md5;
    md5.Init();
    EXPECT_TRUE(md5.Update(data.data(), static_cast<DWORD>(data.size())));
    BYTE digest[MD5_DIGEST_SIZE];
    EXPECT_TRUE(md5.Final(digest));
    return Hex(digest);
}

// 7 is odd, so the values repeat only after 256 bytes and a lost or swapped byte changes the
// input. A byte depends on its position alone, not on n: Bytes(130) begins with all of Bytes(100).
std::vector<BYTE> Bytes(size_t n) {
    std::vector<BYTE> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<BYTE>(i * 7 + 3);
    return data;
}

TEST(MD5Test, Rfc1321TestSuite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestOf(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5Test, PiecesGiveTheSameDigestAsOneCall) {
    const auto data = Bytes(100);
    CMD5 whole;
    whole.Init();
    ASSERT_TRUE(whole.Update(data.data(), 100));
    BYTE expected[MD5_DIGEST_SIZE];
    ASSERT_TRUE(whole.Final(expected));

    CMD5 pieces;
    pieces.Init();
    // 1 byte opens a block, 63 more fill it to exactly 64, and the last 36 remain as a partial
    // block for Final to pad.
    ASSERT_TRUE(pieces.Update(data.data(), 1));
    ASSERT_TRUE(pieces.Update(data.data() + 1, 63));
    ASSERT_TRUE(pieces.Update(data.data() + 64, 36));
    BYTE got[MD5_DIGEST_SIZE];
    ASSERT_TRUE(pieces.Final(got));
    EXPECT_EQ(Hex(got), Hex(expected));

    // Final leaves the context alone: twice the same, and the digest goes on afterwards.
    BYTE again[MD5_DIGEST_SIZE];
    ASSERT_TRUE(pieces.Final(again));
    EXPECT_EQ(Hex(again), Hex(expected));
    // The first 100 bytes equal those already hashed, so adding only bytes 100 to 129 must match
    // one pass over all 130.
    const auto more = Bytes(130);
    ASSERT_TRUE(pieces.Update(more.data() + 100, 30));
    CMD5 longer;
    longer.Init();
    ASSERT_TRUE(longer.Update(more.data(), 130));
    ASSERT_TRUE(pieces.Final(got));
    ASSERT_TRUE(longer.Final(expected));
    EXPECT_EQ(Hex(got), Hex(expected));
}

TEST(MD5Test, RestPointerTakesWholeBlocksOnly) {
    const auto data = Bytes(100);
    CMD5 md5;
    md5.Init();
    DWORD rest = 0xDEAD;
    // 100 is one block of 64 plus 36, so 36 comes back through the pointer.
    ASSERT_TRUE(md5.Update(data.data(), 100, &rest));
    EXPECT_EQ(rest, 36u);
    // The 36 bytes were not counted: offering them again gives the digest of all 100.
    ASSERT_TRUE(md5.Update(data.data() + 64, 36));
    BYTE got[MD5_DIGEST_SIZE];
    ASSERT_TRUE(md5.Final(got));
    EXPECT_EQ(Hex(got), DigestOf(std::string(data.begin(), data.end())));
}

TEST(MD5Test, RefusesNullDataAndMoreThan4GiB) {
    CMD5 md5;
    md5.Init();
    EXPECT_FALSE(md5.Update(nullptr, 1));
    const auto data = Bytes(64);
    // With 64 bytes counted, a further 0xFFFFFFC0 would make 0x100000000, one past the largest
    // 32-bit total.
    ASSERT_TRUE(md5.Update(data.data(), 64));
    // The total would pass 0xFFFFFFFF: refused without reading (the length is far beyond the buffer).
    EXPECT_FALSE(md5.Update(data.data(), 0xFFFFFFFFu - 63));
    BYTE got[MD5_DIGEST_SIZE];
    // Neither refused call may leave a trace: the digest is that of the 64 accepted bytes.
    ASSERT_TRUE(md5.Final(got));
    EXPECT_EQ(Hex(got), DigestOf(std::string(data.begin(), data.end())));
}

TEST(MD5Test, DigestTexts) {
    BYTE lower[MD5_DIGEST_SIZE], upper[MD5_DIGEST_SIZE];
    ASSERT_EQ(MD5FromHex(lower, u"900150983cd24fb0d6963f7d28e17f72"), S_OK);
    ASSERT_EQ(MD5FromHex(upper, u"900150983CD24FB0D6963F7D28E17F72 and more"), S_OK);
    EXPECT_EQ(Hex(lower), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(upper), Hex(lower));
    EXPECT_EQ(lower[0], 0x90);  // the first digit of a pair is the high half

    BYTE bad[MD5_DIGEST_SIZE];
    // The bad pair is the third, "g0"; 0x90 and 0x01 stand before it.
    EXPECT_EQ(MD5FromHex(bad, u"9001g0983cd24fb0d6963f7d28e17f72"), MakeHr(0x8007000D));
    EXPECT_EQ(bad[1], 0x01);  // the bytes before the bad one are kept, the rest cleared
    EXPECT_EQ(bad[2], 0x00);
    EXPECT_EQ(MD5FromHex(bad, u"9001"), MakeHr(0x8007000D));  // a short text stops at its end
    EXPECT_EQ(MD5FromHex(nullptr, u"00"), E_INVALIDARG);
    EXPECT_EQ(MD5FromHex(bad, nullptr), E_INVALIDARG);
}

}  // namespace
