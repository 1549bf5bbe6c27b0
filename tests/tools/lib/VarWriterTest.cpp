/*
 * Follows variable definitions from a text list to entries, from entries to file bytes, and from a
 * file on disk back into the program's own database. Parsing and building are tested apart, with
 * the refusals of each. The last test joins them through the varfile tool and reads its output
 * with ParseVarFile, so writer and reader have to agree on the format.
 */
#include "tools/lib/VarWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/ScenarioControl/QavVariableDataBase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/support/VarDefsKit.h"

namespace {

using Tools::SVarInput;

TEST(VarListTest, LinesGiveIdsAndNames) {
    std::vector<SVarInput> entries;
    ASSERT_TRUE(
        Tools::ParseVarList("# globals\n3 nBootMovie\r\n\n  0x8000\trv  \n0X8001 名前 二\n", &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, 3u);
    EXPECT_EQ(entries[0].name, u"nBootMovie");
    EXPECT_EQ(entries[1].id, 0x8000u);
    EXPECT_EQ(entries[1].name, u"rv");
    EXPECT_EQ(entries[2].id, 0x8001u);
    EXPECT_EQ(entries[2].name, u"名前 二");

    using namespace std::string_literals;
    // The s suffix keeps the NUL inside "1 r\0v"; a plain literal would end there and pass as the
    // valid name "r". 4294967296 is 2^32, one more than 32 bits hold.
    for (const std::string& bad : {"rv\n"s, "12\n"s, "x1 rv\n"s, "0x rv\n"s, "-1 rv\n"s, "4294967296 rv\n"s,
                                   "1e3 rv\n"s, "1 r\0v\n"s, "1 r\tv\n"s, "1 r\x1Bv\n"s, "1 r\x7Fv\n"s}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(Tools::ParseVarList(std::string("1 ok\n") + bad, &entries, &error));
        EXPECT_NE(error.find("line 2"), std::string::npos);
    }
}

TEST(VarWriterTest, RefusesWhatTheProgramRefusesUnlessUnchecked) {
    // Bit 0x8000 marks a local id and the low bits are its index, so 0x8000 | 500 is local index
    // 500. A name may not repeat even between a global and a local.
    const struct {
        const char* name;
        std::vector<SVarInput> entries;
    } cases[] = {
        {"65-byte name", {{1, std::u16string(65, u'x')}}},
        {"name twice", {{1, u"a"}, {0x8001, u"a"}}},
        {"id above 0xFFFF", {{0x10000, u"a"}}},
        {"global index 50", {{50, u"a"}}},
        {"local index 500", {{0x8000 | 500, u"a"}}},
        {"51 globals", TestSupport::VarRun("g", 51, false)},
        {"not cp932", {{1, u"\u00e9t\u00e9"}}},
        {"empty name", {{1, u""}}},
        {"NUL in a name", {{1, std::u16string(u"r\0v", 3)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes;
        std::string error;
        EXPECT_FALSE(Tools::BuildVarFile(c.entries, {}, &bytes, &error));
        EXPECT_FALSE(error.empty());
        Tools::SVarFaults unchecked;
        // The same entries must build once the checks are off, which shows that the refusal above
        // came from a check and not from an inability to write them.
        unchecked.unchecked = true;
        EXPECT_TRUE(Tools::BuildVarFile(c.entries, unchecked, &bytes));
    }
}

// The command line tool, as the sample game's build runs it.
TEST(VarFileToolTest, WritesAFileTheProgramReads) {
    TestSupport::LogCapture log;
    TestSupport::CTempDir dir;
    dir.Write("vars.txt", "3 nBootMovie\n0x8000 rv\n");
    const std::string tool = TestSupport::ToolPath("varfile");
    const std::string out = dir.File("defs.var").string();
    ASSERT_EQ(std::system((tool + " '" + out + "' '" + dir.File("vars.txt").string() + "'").c_str()), 0);

    CRWFile file;
    ASSERT_EQ(file.Open((dir.U16() + u"/defs.var").c_str(), true, false, false), S_OK);
    CQavVariableDataBase database;
    ASSERT_EQ(ParseVarFile(&file, &database), S_OK);
    ASSERT_NE(database.Find(u"rv"), nullptr);
    EXPECT_EQ(database.Find(u"rv")->id, 0x8000);
    ASSERT_NE(database.Find(u"nBootMovie"), nullptr);
    EXPECT_EQ(database.Find(u"nBootMovie")->id, 3);

    // Two ids share one name here, so the tool has to pass the builder's refusal on as a nonzero
    // exit status.
    dir.Write("bad.txt", "3 rv\n4 rv\n");
    EXPECT_NE(
        std::system((tool + " '" + out + "' '" + dir.File("bad.txt").string() + "' 2>/dev/null").c_str()), 0);
}

}  // namespace
