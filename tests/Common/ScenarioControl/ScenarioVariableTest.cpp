/*
 * Writes sets of scenario variables to a file as blocks, reads them back and checks that damaged
 * or cut blocks change nothing. A block holds a tag, the number of names, then for each name its
 * length, its masked characters and its value, and last a CRC. A set gets its size and name list
 * from Init, which has to come before reading or writing. Since values are stored under names, a
 * list with other indices can read them. The last tests cover the name list and copying between
 * sets.
 */
#include "Common/ScenarioControl/ScenarioVariable.h"

#include <gtest/gtest.h>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::PutAt;

// The two names sit at indices 0 and 5, which is why the tests below look at those two values.
class ScenarioVariableTest : public ::testing::Test {
protected:
    ScenarioVariableTest() {
        m_names.Add(u"rv", 0);
        m_names.Add(u"nBootMovie", 5);
    }
    HRESULT Write(const CScenarioVariable& set, DWORD* size) {
        // The file object is local to the helper, so it is gone before a test looks at the bytes.
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        return set.Write(file.GetHandle(), size);
    }
    HRESULT Read(CScenarioVariable* set, DWORD* size) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return set->Read(file.GetHandle(), size);
    }
    std::u16string Path() const { return m_dir.U16() + u"/svar.bin"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CScenarioVariableNameList m_names;
};

TEST_F(ScenarioVariableTest, BlockRestoresValuesByName) {
    CScenarioVariable set;
    ASSERT_EQ(set.Init(50, &m_names), S_OK);
    *set.FindValuePtr(u"rv") = 11;
    *set.FindValuePtr(u"nBootMovie") = 0xFFFFFFFF;
    DWORD written = 0;
    ASSERT_EQ(Write(set, &written), S_OK);
    const std::string bytes = m_dir.Read("svar.bin");
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(bytes.find("nBootMovie"), std::string::npos);  // names are masked

    // A second list orders the same names to other indices: values follow the names.
    CScenarioVariableNameList other;
    other.Add(u"nBootMovie", 1);
    other.Add(u"rv", 2);
    CScenarioVariable read;
    // Three values are enough for a block written by a set of 50, as it stores named variables
    // only and both names have an index below 3 here.
    ASSERT_EQ(read.Init(3, &other), S_OK);
    DWORD consumed = 0;
    ASSERT_EQ(Read(&read, &consumed), S_OK);
    EXPECT_EQ(consumed, written);
    EXPECT_EQ(*read.GetValuePtr(2), 11u);
    EXPECT_EQ(*read.GetValuePtr(1), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetValuePtr(3), nullptr);
}

TEST_F(ScenarioVariableTest, BadBlocksAreRefused) {
    CScenarioVariable set;
    // Before Init there is nothing to write, and a set whose list has no names is refused with a
    // different code.
    EXPECT_EQ(Write(set, nullptr), MakeHr(0x80040203));
    CScenarioVariableNameList empty;
    ASSERT_EQ(set.Init(1, &empty), S_OK);
    EXPECT_EQ(Write(set, nullptr), MakeHr(0x8007000D));
    ASSERT_EQ(set.Init(50, &m_names), S_OK);
    ASSERT_EQ(Write(set, nullptr), S_OK);
    const std::string good = m_dir.Read("svar.bin");

    CScenarioVariableNameList onlyRv;
    onlyRv.Add(u"rv", 0);
    // Each case overwrites four bytes of a good block. The tag is "SVAR" read as a little-endian
    // number. The "unknown name" case writes the right tag back, so its bytes stay good and only
    // the shorter name list makes it fail. Offset 32 is the value of "nBootMovie", stored first: 8
    // bytes of tag and count, 4 of length and 20 of name. No field looks wrong there, so only the
    // CRC can tell.
    const struct {
        const char* name;
        size_t offset;
        DWORD value;
        const CScenarioVariableNameList* names;
    } cases[] = {
        {"tag", 0, 0x52415653 ^ 1, &m_names},
        {"count", 4, 0x10000000, &m_names},
        {"name length", 8, 1025, &m_names},
        {"unknown name", 0, 0x52415653, &onlyRv},
        {"value under the CRC", 32, 0x12345678, &m_names},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        PutAt<DWORD>(bytes, c.offset, c.value);
        m_dir.Write("svar.bin", bytes);
        CScenarioVariable read;
        ASSERT_EQ(read.Init(50, c.names), S_OK);
        *read.GetValuePtr(0) = 7;
        *read.GetValuePtr(5) = 8;
        EXPECT_EQ(Read(&read, nullptr), MakeHr(0x8007049C));
        // A damaged block changes no value, also those read before the damage was found.
        EXPECT_EQ(*read.GetValuePtr(0), 7u);
        EXPECT_EQ(*read.GetValuePtr(5), 8u);
    }
}

// A block of one name as stored: the name's UTF-16 units, every byte masked, then its value.
std::string OneNameBlock(const std::u16string& units, DWORD value) {
    std::string fields;
    const auto put = [&fields](const void* data, size_t size) {
        fields.append(static_cast<const char*>(data), size);
    };
    // The length counts bytes, not characters, and there is no terminator: "rv" gives 4.
    const DWORD bytes = static_cast<DWORD>(units.size() * 2);
    put(&bytes, sizeof bytes);
    for (const char16_t unit : units) {
        // Low byte first, each byte masked on its own.
        const BYTE masked[2] = {static_cast<BYTE>((unit & 0xFF) ^ SVAR_NAME_MASK),
                                static_cast<BYTE>((unit >> 8) ^ SVAR_NAME_MASK)};
        put(masked, sizeof masked);
    }
    put(&value, sizeof value);
    // The CRC runs over length, masked name and value, but not over the tag or the count.
    WORD crc = Crc16Init();
    Crc16Update(fields.data(), static_cast<DWORD>(fields.size()), &crc);
    const DWORD count = 1;
    // The CRC is stored high byte first, unlike the fields before it.
    return "SVAR" + std::string(reinterpret_cast<const char*>(&count), 4) + fields +
           static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

TEST_F(ScenarioVariableTest, ReadingEndsAtTheBlocksLastByte) {
    // The padded name is built with an explicit length, so its zeros are kept. All five units are
    // stored, but the name ends at the first zero, so it is found as "rv".
    const struct {
        const char* name;
        std::u16string stored;
        HRESULT hr;
    } cases[] = {
        {"the name", u"nBootMovie", S_OK},
        {"the name padded with zero units", std::u16string(u"rv\0\0x", 5), S_OK},
        {"a name not in the list", u"nBoot", MakeHr(0x8007049C)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string block = OneNameBlock(c.stored, 42);
        // The extra bytes stand for whatever follows the block in a larger file.
        m_dir.Write("svar.bin", block + "next");
        CScenarioVariable read;
        ASSERT_EQ(read.Init(50, &m_names), S_OK);
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        DWORD consumed = 0;
        ASSERT_EQ(read.Read(file.GetHandle(), &consumed), c.hr);
        if (FAILED(c.hr)) continue;
        EXPECT_EQ(consumed, block.size());
        // The first letter tells the two names apart: "rv" is index 0, "nBootMovie" index 5.
        EXPECT_EQ(*read.GetValuePtr(c.stored[0] == u'r' ? 0 : 5), 42u);
        // The block's reader leaves the file where its last byte ends.
        char next[4];
        ASSERT_EQ(file.Read(next, sizeof next), S_OK);
        EXPECT_EQ(std::string(next, sizeof next), "next");
    }

    // A block cut anywhere is the file's end: nothing changes.
    const std::string block = OneNameBlock(u"rv", 42);
    // The block for "rv" is 22 bytes: 8 for tag and count, 4 each for length, name and value, and
    // 2 for the CRC. Cuts from 1 to 21 therefore end inside every field.
    for (size_t cut = 1; cut < block.size(); ++cut) {
        m_dir.Write("svar.bin", block.substr(0, cut));
        CScenarioVariable read;
        ASSERT_EQ(read.Init(50, &m_names), S_OK);
        EXPECT_EQ(Read(&read, nullptr), MakeHr(0x80070026)) << "cut at " << cut;
        EXPECT_EQ(*read.GetValuePtr(0), 0u);
    }
}

TEST_F(ScenarioVariableTest, NameListForgetsEveryNameOnClear) {
    EXPECT_EQ(m_names.Find(u"nBootMovie"), 5);
    // The view is ten characters long and leaves out the X, so the search must go by the view's
    // length and not look for a terminator.
    EXPECT_EQ(m_names.Find(std::u16string_view(u"nBootMovieX", 10)), 5);
    EXPECT_EQ(m_names.Add(u"rv", 9), E_FAIL);
    EXPECT_EQ(m_names.Find(u"rv"), 0);  // the first index stays
    m_names.Clear();
    EXPECT_EQ(m_names.Find(u"rv"), -1);
    EXPECT_TRUE(m_names.Names().empty());
    EXPECT_EQ(m_names.Add(u"rv", 3), S_OK);
    EXPECT_EQ(m_names.Find(u"rv"), 3);
}

TEST_F(ScenarioVariableTest, CopyFromNeedsASetOfTheSameCount) {
    CScenarioVariable source, same, smaller, empty;
    ASSERT_EQ(source.Init(3, &m_names), S_OK);
    ASSERT_EQ(same.Init(3, &m_names), S_OK);
    ASSERT_EQ(smaller.Init(2, &m_names), S_OK);
    *source.GetValuePtr(0) = 5;
    *source.GetValuePtr(2) = 0xFFFFFFFF;
    *smaller.GetValuePtr(1) = 9;

    // Null and the set itself are refused as arguments, while sets that do not match give a data
    // error.
    EXPECT_EQ(same.CopyFrom(nullptr), E_INVALIDARG);
    EXPECT_EQ(same.CopyFrom(&same), E_INVALIDARG);
    // A set without Init has no values to copy into, and one of 2 cannot take 3.
    EXPECT_EQ(empty.CopyFrom(&source), MakeHr(0x8007000D));
    EXPECT_EQ(smaller.CopyFrom(&source), MakeHr(0x8007000D));
    EXPECT_EQ(*smaller.GetValuePtr(1), 9u);  // untouched

    ASSERT_EQ(same.CopyFrom(&source), S_OK);
    EXPECT_EQ(*same.GetValuePtr(0), 5u);
    EXPECT_EQ(*same.GetValuePtr(1), 0u);
    EXPECT_EQ(*same.GetValuePtr(2), 0xFFFFFFFFu);
}

}  // namespace
