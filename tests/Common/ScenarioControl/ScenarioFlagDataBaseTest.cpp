/*
 * Tests reading scenario flag definitions into sets, from plain text and from the compiled form,
 * and the rules a single set keeps on its own. Definitions are written as UTF-8 here, converted to
 * code page 932, compiled if asked, and handed to the database through a file handle. The checks
 * then find a set by a key made of its name, description and number, and compare its flags in
 * definition order.
 */
#include "Common/ScenarioControl/ScenarioFlagDataBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempDir.h"
#include "tools/lib/DtfaWriter.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// Returned for a repeated set and for a repeated name within one set.
constexpr HRESULT kTaken = MakeHr(0x80071392);
constexpr HRESULT kTooLong = MakeHr(0x8007007A);

class ScenarioFlagDataBaseTest : public ::testing::Test {
protected:
    // Reads the bytes of a definition file into the database.
    HRESULT ReadBytes(const std::string& bytes, bool compiled) {
        m_dir.Write("flags", bytes);
        const HANDLE file = CreateFileW((m_dir.U16() + u"/flags").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // The handle stays owned by this helper, which closes it whatever the result of the read.
        const HRESULT hr = m_db.Read(file, static_cast<DWORD>(bytes.size()), compiled);
        CloseHandle(file);
        return hr;
    }
    // UTF-8 definition text, in its text form or compiled.
    HRESULT Read(const std::string& utf8, bool compiled = false) {
        // Both forms start from the same converted text, so a difference between them comes from
        // compiling or from reading compiled data.
        std::string cp932, error;
        EXPECT_TRUE(Tools::DefinitionTextFromUtf8(utf8, &cp932, &error)) << error;
        if (!compiled) return ReadBytes(cp932, false);
        std::vector<BYTE> out;
        EXPECT_TRUE(Tools::CompileDefinitionText(cp932, {}, &out, &error)) << error;
        // Building the string from both iterators keeps NUL bytes in the compiled data.
        return ReadBytes(std::string(out.begin(), out.end()), true);
    }
    // "name=id" of the set's flags in their order.
    static std::vector<std::string> Flags(const CScenarioFlagInfoSet* set) {
        std::vector<std::string> out;
        // Follows GetOrder, so the result shows definition order and includes separators, which
        // carry the id -1.
        for (const SScenarioFlagInfo* flag : set->GetOrder())
            out.push_back(Platform::Utf16ToUtf8(flag->name) + "=" + std::to_string(flag->id));
        return out;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CScenarioFlagDatabase m_db;
};

TEST_F(ScenarioFlagDataBaseTest, FlagsAreNumberedInOrderAndRenumberedByIndex) {
    const char* text =
        "flags \"序章\" \"灯が消えた夜\" 3 {\n"
        "  flag \"P\"; flag \"Q\"; index 10; comment \"蓮が来た\";\n"
        "  separator \"--\"; flag \"R\";\n"
        "}\n"
        "flags \"終章\" \"\" -2 { flag \"S\"; }\n";
    for (bool compiled : {false, true}) {
        SCOPED_TRACE(compiled);
        // Without this the compiled pass would define the same sets again and be refused with
        // kTaken.
        m_db.Clear();
        ASSERT_EQ(Read(text, compiled), S_OK);
        EXPECT_EQ(m_db.GetSetCount(), 2u);
        // The key is the quoted name, an @, the description and the number in brackets. With an
        // empty description the brackets follow the @ and its space directly.
        CScenarioFlagInfoSet* set = m_db.FindSet(u"\"序章\" @ 灯が消えた夜[3]");
        ASSERT_NE(set, nullptr);
        // An index renumbers the latest flag and counting goes on from there: Q would be 1 but
        // becomes 10, so R gets 11. The separator between them uses up no number.
        EXPECT_EQ(Flags(set), (std::vector<std::string>{"P=0", "Q=10", "--=-1", "R=11"}));
        EXPECT_EQ(std::u16string(set->FindFlag(u"Q")->comment), u"蓮が来た");
        EXPECT_EQ(std::u16string(set->FindFlag(u"R")->comment), u"");
        EXPECT_EQ(std::u16string(set->GetDescription()), u"灯が消えた夜");
        EXPECT_EQ(set->GetNumber(), 3);
        EXPECT_EQ(set->FindFlag(u"T"), nullptr);
        // A new block numbers from 0 again.
        CScenarioFlagInfoSet* last = m_db.FindSet(u"\"終章\" @ [-2]");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(Flags(last), std::vector<std::string>{"S=0"});
    }
}

TEST_F(ScenarioFlagDataBaseTest, BadDefinitionsStopTheReading) {
    const std::string name63(63, 'n'), name64(64, 'n');
    // Flags and separators share one namespace, so a name clashes across the two kinds. Both index
    // and comment apply to the latest flag, and a separator ends that: a comment after it is
    // refused even though flag x stands earlier in the set.
    const struct {
        const char* name;
        std::string text;
        HRESULT expected;
        const char* logged;
    } cases[] = {
        {"the same set twice", "flags \"a\" \"b\" 1 { }\nflags \"a\" \"b\" 1 { }\n", kTaken, nullptr},
        {"the same flag twice", "flags \"a\" \"b\" 1 { flag \"x\"; flag \"x\"; }\n", kTaken, nullptr},
        {"a separator named as a flag", "flags \"a\" \"b\" 1 { flag \"x\"; separator \"x\"; }\n", kTaken,
         nullptr},
        {"comment after a separator", "flags \"a\" \"b\" 1 { flag \"x\"; separator \"-\"; comment \"c\"; }\n",
         kCorrupt, "flag が定義されていません。"},
        {"index before a flag", "flags \"a\" \"b\" 1 { index 4; }\n", kCorrupt,
         "flag が定義されていません。"},
        {"a 64-character name", "flags \"a\" \"b\" 1 { flag \"" + name64 + "\"; }\n", kTooLong, nullptr},
        {"a 64-character description", "flags \"a\" \"" + name64 + "\" 1 { }\n", kTooLong, nullptr},
        {"a flag outside a set", "flag \"x\";\n", E_FAIL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases define the same set, so leftovers from an earlier one could turn into a
        // duplicate here.
        m_db.Clear();
        EXPECT_EQ(Read(c.text), c.expected);
        if (c.logged) {
            EXPECT_GE(TestSupport::CountLines(m_log, c.logged), 1u);
        }
    }

    // Limits of one set, by its own operations.
    CScenarioFlagInfoSet set;
    // 63 characters still fit in a name, and a null comment is accepted, unlike a null name.
    EXPECT_EQ(set.AddFlag(Platform::Utf8ToUtf16(name63).c_str(), 1, nullptr), S_OK);
    EXPECT_NE(set.FindFlag(Platform::Utf8ToUtf16(name63).c_str()), nullptr);
    // The lookup does not cut a longer name down to 63 characters, or it would find the flag added
    // above.
    EXPECT_EQ(set.FindFlag(Platform::Utf8ToUtf16(name64).c_str()), nullptr);
    EXPECT_EQ(set.AddFlag(nullptr, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(set.AddFlag(u"c", 1, Platform::Utf8ToUtf16(name64).c_str()), kTooLong);
    EXPECT_EQ(set.SetDescription(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_db.FindSet(nullptr), nullptr);
    EXPECT_EQ(m_db.AddSet(nullptr), E_INVALIDARG);
}

TEST_F(ScenarioFlagDataBaseTest, ACopiedSetKeepsItsOwnOrder) {
    // The names run backwards, so an order rebuilt by sorting them would be noticed.
    ASSERT_EQ(Read("flags \"a\" \"b\" 7 { flag \"z\"; flag \"y\"; separator \"x\"; }\n"), S_OK);
    CScenarioFlagInfoSet copy;
    {
        // This line uses copy construction and the next copy assignment. The original is destroyed
        // at the end of the block, before the copy is read.
        const CScenarioFlagInfoSet original = *m_db.FindSet(u"\"a\" @ b[7]");
        copy = original;
    }
    EXPECT_EQ(Flags(&copy), (std::vector<std::string>{"z=0", "y=1", "x=-1"}));
    // The order holds pointers to flags, and they must lead to the copy's own. Pointers taken over
    // from the original would dangle by now.
    EXPECT_EQ(copy.GetOrder()[1], copy.FindFlag(u"y"));
    EXPECT_EQ(std::u16string(copy.GetDescription()), u"b");
    EXPECT_EQ(copy.GetNumber(), 7);
}

// The sample game's flag definitions, compiled by the build.
TEST_F(ScenarioFlagDataBaseTest, TheSampleDefinitionsRead) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    // A null result has to end the test here, because the path below cannot be built from it.
    ASSERT_NE(binDir, nullptr);
    const std::filesystem::path path = std::filesystem::path(binDir) / "data" / "flags.bin";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the sample data is not built: " << path;
    std::string bytes;
    {
        // Binary mode keeps the bytes unchanged, so their count matches the data that ReadBytes
        // writes out again.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(ReadBytes(bytes, true), S_OK);
    // Asks for at least one set and nothing about its content, so the sample definitions can
    // change without touching this test.
    EXPECT_GT(m_db.GetSetCount(), 0u);
}

}  // namespace
