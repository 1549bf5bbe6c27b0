/*
 * Checks the battle parameter block in two parts: its setters and resets in memory, and the
 * ranking it saves as a block of fixed layout. The table-driven tests give each row a fresh object
 * and compare both the returned code and the values left behind. The ranking tests fill the tables
 * with values that tell their own place, write them to a scratch file and compare the bytes with a
 * stored fixture. Reading takes bytes put into that same file, so a test can damage them in
 * between.
 */
#include "Game/battlepart/BattleParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/StoredFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Each setter refuses what lies outside its range and leaves the value it had.
TEST(BattleParamTest, SettersRefuseValuesOutsideTheirRanges) {
    // Each length sits at or just past a limit: 64 units of a field name fit and a 65th is
    // dropped, while a script name keeps 128 of its 129. The rows capture these strings by
    // reference.
    const std::u16string name64(64, u'名'), name65(65, u'名'), script129(129, u's');
    const struct {
        const char* what;
        std::function<HRESULT(CBattleParam&)> set;
        HRESULT hr;
        std::function<bool(const CBattleParam&)> holds;
    } rows[] = {
        {"field 27", [](CBattleParam& p) { return p.SetField(27); }, S_OK, [](auto& p) { return p.GetField() == 27; }},
        {"field 28", [](CBattleParam& p) { return p.SetField(28); }, E_INVALIDARG,
         [](auto& p) { return p.GetField() == -1; }},
        {"field -2", [](CBattleParam& p) { return p.SetField(-2); }, E_INVALIDARG,
         [](auto& p) { return p.GetField() == -1; }},
        {"custom field names of 64", [&](CBattleParam& p) { return p.SetField(-1, name64.c_str(), u"b"); }, S_OK,
         [](auto& p) { return p.GetField() == -1; }},
        {"a custom field name of 65 is cut", [&](CBattleParam& p) { return p.SetField(-1, u"a", name65.c_str()); },
         S_OK, [&](auto& p) { return std::u16string(p.GetFieldName(1)) == name64; }},
        {"active side 2", [](CBattleParam& p) { return p.SetActiveSide(2); }, E_INVALIDARG,
         [](auto& p) { return p.GetActiveSide() == -1; }},
        {"kind 2", [](CBattleParam& p) { return p.SetMode(2, 5); }, E_INVALIDARG,
         [](auto& p) { return p.GetModeKind() == -1; }},
        {"member 3", [](CBattleParam& p) { return p.SetMember(0, 3, nullptr); }, E_INVALIDARG,
         [](auto&) { return true; }},
        {"control 2", [](CBattleParam& p) { return p.SetSideControl(1, 2); }, E_INVALIDARG,
         [](auto& p) { return p.GetSideControl(1) == 0; }},
        {"side 2", [](CBattleParam& p) { return p.SetSideControl(2, 1); }, E_INVALIDARG,
         [](auto& p) { return p.GetSideControl(2) == -1; }},
        {"a script name of 129 is cut", [&](CBattleParam& p) { return p.SetScriptName(script129.c_str()); }, S_OK,
         [&](auto& p) { return std::u16string(p.GetScriptName()) == script129.substr(0, 128); }},
        {"no script name", [](CBattleParam& p) { return p.SetScriptName(nullptr); }, S_OK,
         [](auto& p) { return p.GetScriptName()[0] == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new object for each row, since a refused call is checked against the initial value:
        // with a shared one, field 28 would find the 27 of the row before instead of -1.
        CBattleParam param;
        EXPECT_EQ(row.set(param), row.hr);
        EXPECT_TRUE(row.holds(param));
    }
}

TEST(BattleParamTest, ResetClearsTheBattleAndKeepsTheRanking) {
    CBattleParam param;
    ASSERT_EQ(param.InsertRanking(0, 50, 1, 2), S_OK);
    ASSERT_EQ(param.SetMode(1, 4), S_OK);
    ASSERT_EQ(param.SetField(3), S_OK);
    ASSERT_EQ(param.SetSideControl(0, BATTLE_CONTROL_COMPUTER), S_OK);
    // Index -1 adds a name without replacing index 3, so Reset has both an index and a name to
    // clear.
    ASSERT_EQ(param.SetField(-1, u"森"), S_OK);
    param.SetEnd(BATTLE_END_VICTORY);
    param.SetResult(8);
    param.SetBgm(0);
    param.SetRankingIndex(3);
    StatusWindow::CStatusWindowResource resource;
    param.SetStatusResource(&resource);
    param.Reset();
    EXPECT_EQ(param.GetModeKind(), -1);
    EXPECT_EQ(param.GetModeValue(), 0);
    EXPECT_EQ(param.GetField(), -1);
    EXPECT_EQ(param.GetFieldName(0)[0], 0);
    EXPECT_EQ(param.GetSideControl(0), static_cast<LONG>(BATTLE_CONTROL_PLAYER));
    EXPECT_EQ(param.GetBgm(), BATTLE_DEFAULT_BGM);
    EXPECT_EQ(param.GetRankingIndex(), -1);
    EXPECT_EQ(param.GetStatusResource(), nullptr);
    EXPECT_EQ(param.GetEnd(), BATTLE_END_NONE);
    EXPECT_EQ(param.GetResult(), -1);
    INT score = 0;
    ASSERT_EQ(param.GetRankingEntry(0, 0, &score, nullptr, nullptr), S_OK);
    EXPECT_EQ(score, 50);
}

// Index -1 takes new names and keeps the index; a refused index leaves no names either.
TEST(BattleParamTest, SetFieldEmptiesTheNamesFirst) {
    const struct {
        const char* what;
        LONG field;
        const WCHAR* name1;
        HRESULT hr;
        LONG index;
        std::u16string names[2];
    } rows[] = {
        {"-1 without names", -1, nullptr, S_OK, 5, {u"", u""}},
        {"-1 with one name", -1, u"浜辺", S_OK, 5, {u"浜辺", u""}},
        {"27", 27, u"浜辺", S_OK, 27, {u"", u""}},
        {"28", 28, nullptr, E_INVALIDARG, 5, {u"", u""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBattleParam param;
        // The index goes in first because setting one empties the names. Each row then starts from
        // index 5 with two names, and 27 ends with none although it passes one: names are taken
        // with -1, not with 27.
        ASSERT_EQ(param.SetField(5), S_OK);
        ASSERT_EQ(param.SetField(-1, u"森", u"夜の森"), S_OK);
        EXPECT_EQ(param.SetField(row.field, row.name1), row.hr);
        EXPECT_EQ(param.GetField(), row.index);
        EXPECT_EQ(std::u16string(param.GetFieldName(0)), row.names[0]);
        EXPECT_EQ(std::u16string(param.GetFieldName(1)), row.names[1]);
    }
}

TEST(BattleParamTest, ClearResultLeavesTheBattleUndecidedWithoutATimeLimit) {
    CBattleParam param;
    ASSERT_EQ(param.SetMode(1, -1), S_OK);
    param.SetEnd(BATTLE_END_DEFEAT);
    EXPECT_EQ(param.ClearResult(), S_OK);
    EXPECT_EQ(param.GetEnd(), BATTLE_END_NONE);
    EXPECT_EQ(param.GetModeValue(), 0);
    EXPECT_EQ(param.GetModeKind(), 1);
}

// Values at the corners of the block: table t entry e holds score 1000 t + e (the last entry of
// table 14 the lowest score), first value -t and second value 100 e.
void FillRanking(CBattleParam& param) {
    SBattleRankingRecord records[BATTLE_RANKING_TABLES] = {};
    for (DWORD t = 0; t < BATTLE_RANKING_TABLES; ++t) {
        for (DWORD e = 0; e < BATTLE_RANKING_ENTRIES; ++e) {
            // Table 7 entry 3, for example, gets 7003, -7 and 300, so a swapped index or a
            // misplaced value shows at once.
            records[t].score[e] = static_cast<INT>(1000 * t + e);
            records[t].first[e] = static_cast<SHORT>(-static_cast<INT>(t));
            records[t].second[e] = static_cast<SHORT>(100 * e);
        }
    }
    records[14].score[9] = INT_MIN;
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_EQ(param.CopyRankingRecords(records), S_OK);
}

class BattleRankingBlockTest : public ::testing::Test {
protected:
    std::string Written(const CBattleParam& param) {
        // Checked with EXPECT because a function that returns a value cannot use ASSERT; the file
        // is closed before its bytes are taken.
        EXPECT_EQ(param.WriteRanking(m_file.OpenWrite()), S_OK);
        m_file.Close();
        return m_file.Bytes();
    }
    // Replaces the file's content first and hands the code back unchecked, so that tests can
    // expect a failure as well as S_OK.
    HRESULT Read(CBattleParam& param, const std::string& bytes) {
        m_file.SetBytes(bytes);
        const HRESULT hr = param.ReadRanking(m_file.OpenRead());
        m_file.Close();
        return hr;
    }

    // Declared before the file, whose path comes from it; members are destroyed in reverse order,
    // so the directory also outlives the file.
    TestSupport::CTempDir m_dir;
    TestSupport::CScratchFile m_file{m_dir.File("ranking.bin")};
};

// A block written by an earlier build: entries interleaved at 80 t + 8 e, the CRC high byte first.
TEST_F(BattleRankingBlockTest, AStoredBlockKeepsItsBytesAndLayout) {
    const std::string stored = TestSupport::StoredFixture("saves/battle-ranking.bin");
    // The offsets below rely on this size: 15 tables of 10 entries at 8 bytes make 1200, followed
    // by 2 bytes of CRC.
    ASSERT_EQ(stored.size(), BATTLE_RANKING_BLOCK_SIZE);
    CBattleParam param;
    FillRanking(param);
    EXPECT_EQ(Written(param), stored);

    const struct {
        DWORD table, entry;
    } corners[] = {{0, 0}, {0, 9}, {7, 3}, {14, 0}, {14, 9}};
    for (const auto& c : corners) {
        SCOPED_TRACE(testing::Message() << c.table << "/" << c.entry);
        // Table 7 entry 3 starts at 560 + 24 = 584, with its score there, the first value at 588
        // and the second at 590.
        const size_t at = 80 * c.table + 8 * c.entry;
        EXPECT_EQ(TestSupport::GetAt<INT>(stored, at), c.table == 14 && c.entry == 9 ? INT_MIN : INT(1000 * c.table + c.entry));
        EXPECT_EQ(TestSupport::GetAt<SHORT>(stored, at + 4), -static_cast<SHORT>(c.table));
        EXPECT_EQ(TestSupport::GetAt<SHORT>(stored, at + 6), static_cast<SHORT>(100 * c.entry));
    }
    std::string recomputed = stored;
    // Computing the CRC again over the 1200 entry bytes must change nothing, which ties the
    // fixture's last two bytes to its content.
    TestSupport::StoreCrc(recomputed, 0, 1200);
    EXPECT_EQ(recomputed, stored);

    CBattleParam back;
    ASSERT_EQ(Read(back, stored), S_OK);
    INT score = 0, first = 0, second = 0;
    ASSERT_EQ(back.GetRankingEntry(14, 9, &score, &first, &second), S_OK);
    EXPECT_EQ(score, INT_MIN);
    EXPECT_EQ(first, -14) << "sign-extended";
    EXPECT_EQ(second, 900);
    EXPECT_EQ(Written(back), stored);
}

TEST_F(BattleRankingBlockTest, AnyFlippedByteIsACorruptBlock) {
    CBattleParam param;
    FillRanking(param);
    const std::string good = Written(param);
    // The first and last entry bytes, both CRC bytes and one in the middle: 517 = 480 + 32 + 5
    // falls in the first value of table 6 entry 4.
    for (size_t at : {size_t{0}, size_t{517}, size_t{1199}, size_t{1200}, size_t{1201}}) {
        SCOPED_TRACE(at);
        std::string bad = good;
        bad[at] ^= 0x10;
        CBattleParam back;
        EXPECT_EQ(Read(back, bad), E_SAVE_CORRUPT);
    }
    CBattleParam back;
    // One byte short, the block lacks half its CRC; just a failure is asked for here, not a
    // particular code.
    EXPECT_NE(Read(back, good.substr(0, 1201)), S_OK) << "a block cut short";
    EXPECT_EQ(param.WriteRanking(INVALID_HANDLE_VALUE), E_INVALIDARG);
    EXPECT_EQ(back.ReadRanking(INVALID_HANDLE_VALUE), E_INVALIDARG);
}

}  // namespace
