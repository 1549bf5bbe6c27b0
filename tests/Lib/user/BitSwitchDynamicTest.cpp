/*
 * Saves named sets of bits to a file, loads them back, and checks the limits on names and sizes.
 * The two fixture helpers write and read the same flags.bin in a temporary directory, so Save has
 * to come before Load. One test edits the saved bytes in between, which ties it to the layout of
 * the file.
 */
#include "Lib/user/BitSwitchDynamic.h"

#include <gtest/gtest.h>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::PutAt;
using TestSupport::StoreCrc;

class BitSwitchDynamicTest : public ::testing::Test {
protected:
    HRESULT Save(const CBitSwitchDynamic& flags) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        return flags.Save(file.GetHandle());
    }
    HRESULT Load(CBitSwitchDynamic* flags) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return flags->Load(file.GetHandle());
    }
    std::u16string Path() const { return m_dir.U16() + u"/flags.bin"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

TEST_F(BitSwitchDynamicTest, BitsGrowAndSurviveSaveAndLoad) {
    CBitSwitchDynamic flags;
    EXPECT_FALSE(flags.GetBit(u"never", 0));
    EXPECT_EQ(flags.GetEntryCount(), 0u);
    ASSERT_EQ(Save(flags), S_OK);
    EXPECT_EQ(m_dir.Read("flags.bin").size(), 10u);
    CBitSwitchDynamic none;
    ASSERT_EQ(Load(&none), S_OK);
    EXPECT_EQ(none.GetEntryCount(), 0u);

    const std::u16string name64(64, u'a'), name65(65, u'b');
    ASSERT_EQ(flags.SetBit(name64.c_str(), 0), S_OK);
    // Bit 2048 is the first bit of word 64, one past the 64 words that an entry starts with.
    ASSERT_EQ(flags.SetBit(name64.c_str(), 2048), S_OK);  // 64 words grow to 128
    ASSERT_EQ(flags.SetBit(u"main", 5), S_OK);
    // A name the block could not keep whole is refused, so every saved name loads back as it was.
    EXPECT_EQ(flags.SetBit(name65.c_str(), 5), E_INVALIDARG);
    EXPECT_EQ(flags.AddEntry(name65.c_str()), E_INVALIDARG);
    EXPECT_EQ(flags.GetEntryCount(), 2u);
    ASSERT_EQ(Save(flags), S_OK);
    // After the 10-byte header each entry has a head of 134 bytes (128 for the name, 4 for the
    // size, 2 for the checksum), then its words and 2 more bytes. 128 words take 512 bytes, and
    // the 64 words of "main" take 256.
    EXPECT_EQ(m_dir.Read("flags.bin").size(), 10u + (134 + 512 + 2) + (134 + 256 + 2));

    CBitSwitchDynamic read;
    ASSERT_EQ(Load(&read), S_OK);
    EXPECT_TRUE(read.GetBit(name64.c_str(), 0));
    EXPECT_TRUE(read.GetBit(name64.c_str(), 2048));
    EXPECT_FALSE(read.GetBit(name64.c_str(), 2047));
    EXPECT_TRUE(read.GetBit(u"main", 5));
    EXPECT_FALSE(read.GetBit(u"main", 4));

    // The first bit past the limit of 640000 words; the next test sets the one just before it.
    EXPECT_EQ(flags.SetBit(u"x", 640000u * 32), E_FAIL);
}

// The largest entry that can grow is saved and loaded back: one limit serves both.
TEST_F(BitSwitchDynamicTest, TheLargestEntryLoadsBack) {
    CBitSwitchDynamic flags;
    const DWORD last = 640000u * 32 - 1;
    ASSERT_EQ(flags.SetBit(u"main", last), S_OK);
    ASSERT_EQ(Save(flags), S_OK);
    CBitSwitchDynamic read;
    ASSERT_EQ(Load(&read), S_OK);
    EXPECT_TRUE(read.GetBit(u"main", last));
    EXPECT_FALSE(read.GetBit(u"main", last - 1));
}

TEST_F(BitSwitchDynamicTest, BadSizesAreRefused) {
    CBitSwitchDynamic flags;
    ASSERT_EQ(flags.SetBit(u"main", 0), S_OK);
    ASSERT_EQ(Save(flags), S_OK);
    const std::string good = m_dir.Read("flags.bin");
    // 100 bytes are fewer than the 256 of the smallest entry, and the other size lies 64 bytes
    // past the largest.
    for (DWORD size : {100u, 640000u * 4 + 64}) {
        SCOPED_TRACE(size);
        std::string bytes = good;
        PutAt<DWORD>(bytes, 10 + 128, size);
        // The head's checksum is made to match the changed size, so that the size itself is what
        // gets refused.
        StoreCrc(bytes, 10, 10 + 132);
        m_dir.Write("flags.bin", bytes);
        CBitSwitchDynamic read;
        EXPECT_EQ(Load(&read), MakeHr(0x8007049C));
    }
}

}  // namespace
