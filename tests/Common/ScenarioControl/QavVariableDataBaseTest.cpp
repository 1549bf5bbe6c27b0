/*
 * Tests reading a variable definition file into a name-ordered database, and the database's own
 * add, lookup and walk operations. Files are built in memory from a list of entries plus
 * deliberate faults, written to a temporary directory, then opened and parsed, so broken files
 * take the same path as good ones. Results are read back through the database's cursor or by name,
 * while refusals are matched by return code and, in part, by captured log text.
 */
#include "Common/ScenarioControl/QavVariableDataBase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VarDefsKit.h"

namespace {

using TestSupport::Join;
using TestSupport::VarRun;
using Tools::SVarFaults;
using Tools::SVarInput;

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

class VarFileTest : public ::testing::Test {
protected:
    // Leaves the result in m_database for the test to inspect. The builder has to succeed even for
    // a broken file, so trouble in building or opening shows up as a failure of its own beside the
    // returned parse result.
    HRESULT Parse(const std::vector<SVarInput>& entries, const SVarFaults& faults = {}) {
        std::vector<BYTE> bytes;
        EXPECT_TRUE(Tools::BuildVarFile(entries, faults, &bytes));
        m_dir.Write("defs.var", std::string(bytes.begin(), bytes.end()));
        CRWFile file;
        EXPECT_EQ(file.Open((m_dir.U16() + u"/defs.var").c_str(), true, false, false), S_OK);
        return ParseVarFile(&file, &m_database);
    }
    // Walks the whole database, which moves the cursor that GetFirst and GetNext share.
    size_t Count() {
        size_t n = 0;
        SQavVariable record;
        for (bool more = m_database.GetFirst(&record); more; more = m_database.GetNext(&record))
            ++n;
        return n;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CQavVariableDataBase m_database;
};

TEST_F(VarFileTest, EntriesReadBackInNameOrder) {
    const std::vector<SVarInput> entries = {
        {0x8001, u"rv"}, {3, u"nBootMovie"}, {0x8000, u"b名前"}, {7, std::u16string(64, u'x')}};
    ASSERT_EQ(Parse(entries), S_OK);
    EXPECT_EQ(m_dir.Read("defs.var").find("nBootMovie"), std::string::npos);  // stored scrambled

    std::vector<std::pair<WORD, std::u16string>> read;
    SQavVariable record;
    for (bool more = m_database.GetFirst(&record); more; more = m_database.GetNext(&record))
        read.emplace_back(record.id, record.name);
    // The order follows the names alone: id 0x8000 comes before 3, and neither the ids nor the
    // positions in the file matter.
    const std::vector<std::pair<WORD, std::u16string>> expected = {
        {0x8000, u"b名前"}, {3, u"nBootMovie"}, {0x8001, u"rv"}, {7, std::u16string(64, u'x')}};
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(m_database.GetNext(&record));

    // Lookups cut the name to 64 characters.
    ASSERT_NE(m_database.Find(std::u16string(70, u'x').c_str()), nullptr);
    EXPECT_EQ(m_database.Find(std::u16string(70, u'x').c_str())->id, 7);
    // A lookup needs the whole name; the beginning of nBootMovie is no match.
    EXPECT_EQ(m_database.Find(u"nBoot"), nullptr);
}

TEST_F(VarFileTest, BrokenFilesAreRefusedWithTheirCode) {
    // Entries that break the format go with this flag, because Parse expects the builder to return
    // true for them too.
    SVarFaults unchecked;
    unchecked.unchecked = true;
    auto withFault = [](auto change) {
        SVarFaults f;
        f.unchecked = true;
        change(f);
        return f;
    };
    // Header and checksum faults are applied to these two good entries, so only the changed field
    // can cause the refusal.
    const std::vector<SVarInput> two = {{0, u"a"}, {0x8000, u"b"}};
    // Limits are tried on both sides: 50 + 500 = 550 entries pass, 551 fail. The name limit counts
    // encoded bytes, not characters: 32 two-byte characters make 64 bytes and pass, 33 make 66 and
    // fail. An entry count of 3 over two entries is within the limit, so it gets past that check
    // and fails with a different code.
    const struct {
        const char* name;
        std::vector<SVarInput> entries;
        SVarFaults faults;
        HRESULT expected;
        // Text that exactly one new log line must contain; null leaves the wording unchecked.
        const char* logged;
    } cases[] = {
        {"550 entries", Join(VarRun("g", 50, false), VarRun("l", 500, true)), {}, S_OK, nullptr},
        {"551 entries", Join(VarRun("g", 51, false), VarRun("l", 500, true)), unchecked, kCorrupt,
         "シナリオ変数の個数が多すぎます。"},
        {"count far beyond the entries", two, withFault([](SVarFaults& f) { f.entryCount = 0xFFFFFFFF; }),
         kCorrupt, "シナリオ変数の個数が多すぎます。"},
        {"count beyond the entries", two, withFault([](SVarFaults& f) { f.entryCount = 3; }),
         MakeHr(0x80070026), nullptr},
        {"65-byte name",
         {{5, u"a"}, {7, std::u16string(65, u'y')}},
         unchecked,
         kCorrupt,
         "シナリオ変数 0x00000007 の名前が長すぎます。64 バイト以内にしてください。"},
        {"64 bytes of two-byte characters", {{1, std::u16string(32, u'漢')}}, {}, S_OK, nullptr},
        {"66 bytes of two-byte characters",
         {{1, std::u16string(33, u'漢')}},
         unchecked,
         kCorrupt,
         "の名前が長すぎます。"},
        {"name twice", {{0, u"rv"}, {0x8000, u"rv"}}, unchecked, MakeHr(0x80071392), "\"rv\""},
        {"NUL in a name",
         {{0x8000, std::u16string(u"rv\0x", 4)}},
         unchecked,
         kCorrupt,
         "variable 0x00008000 name holds a NUL"},
        {"id above 0xFFFF", {{0x10000, u"a"}}, unchecked, kCorrupt, "0x00010000"},
        {"CRC", two, withFault([](SVarFaults& f) { f.badCrc = true; }), kCorrupt, "crc"},
        {"magic", two, withFault([](SVarFaults& f) {
             // Assigning a C string stops at its terminator, so the NUL that forms the fourth byte
             // is appended separately.
             f.magic = "VAS";
             f.magic->push_back('\0');
         }),
         kCorrupt, "header"},
        {"version", two, withFault([](SVarFaults& f) { f.version = 0x00010001; }), kCorrupt, "header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing over the cases, so only lines after this mark belong to the
        // current one.
        const size_t before = m_log.Lines().size();
        EXPECT_EQ(Parse(c.entries, c.faults), c.expected);
        const auto lines = m_log.Lines();
        if (c.logged) {
            EXPECT_EQ(
                std::count_if(lines.begin() + before, lines.end(),
                              [&](const auto& l) { return l.text.find(c.logged) != std::string::npos; }),
                1);
        }
        if (FAILED(c.expected)) {
            EXPECT_GT(lines.size(), before);
        } else {
            // The cases share one database, so this also shows that a good parse leaves nothing
            // over from earlier ones: the one-entry case must count 1 although 550 entries were
            // read before it.
            EXPECT_EQ(Count(), c.entries.size());
        }
    }
}

TEST_F(VarFileTest, CrcCoversTheHeaderAndThePlainEntries) {
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Tools::BuildVarFile({{0, u"a"}, {0x8000, u"b"}}, {}, &bytes));
    for (size_t offset : {8u, 20u, 32u, 40u}) {  // reserved bytes, an id, a name
        SCOPED_TRACE(offset);
        std::string changed(bytes.begin(), bytes.end());
        // XOR flips one bit whatever the byte held, and the copy is fresh in each pass, so exactly
        // one byte differs from the good file.
        changed[offset] = static_cast<char>(changed[offset] ^ 0x40);
        m_dir.Write("defs.var", changed);
        CRWFile file;
        ASSERT_EQ(file.Open((m_dir.U16() + u"/defs.var").c_str(), true, false, false), S_OK);
        EXPECT_EQ(ParseVarFile(&file, &m_database), kCorrupt);
    }
}

TEST(QavVariableDataBaseTest, AddRefusesNullAndTakenNamesAndRewindsTheCursor) {
    CQavVariableDataBase database;
    EXPECT_EQ(database.Add(nullptr), E_INVALIDARG);
    SQavVariable record{1, u"b"};
    ASSERT_EQ(database.Add(&record), S_OK);
    record.id = 2;
    // The name is the key: a different id does not make this a new record.
    EXPECT_EQ(database.Add(&record), MakeHr(0x80071392));

    SQavVariable out;
    ASSERT_TRUE(database.GetFirst(&out));
    EXPECT_FALSE(database.GetNext(&out));
    SQavVariable first{3, u"a"};
    ASSERT_EQ(database.Add(&first), S_OK);
    // The cursor had reached the end after b. Adding a record sets it back, so GetNext yields a,
    // the first by name, instead of false.
    ASSERT_TRUE(database.GetNext(&out));  // from the start again
    EXPECT_EQ(out.id, 3);
    // Two records are present here, so the false comes from the null pointer and not from an empty
    // database.
    EXPECT_FALSE(database.GetFirst(nullptr));

    database.Clear();
    EXPECT_FALSE(database.GetFirst(&out));
    EXPECT_EQ(database.Find(u"a"), nullptr);
}

}  // namespace
