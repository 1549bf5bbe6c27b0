/*
 * Writes the save data of a running game to a scratch file, checks the bytes chunk by chunk and
 * reads them back into fresh objects. The helpers Write, Read and Bytes share one scratch file, so
 * each write replaces what it held. Whole byte strings are often compared, which covers fields
 * that no test names. The refusal tests damage good bytes and, where a check behind the CRC is
 * meant, renew the CRC. The second fixture reuses the first for the global data.
 */
#include "Game/SaveData/PrivateSaveData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Game/GameMain/GameObjects.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/StoredFixture.h"

namespace {

using TestSupport::CScratchFile;
using TestSupport::GetAt;

// A chunk header in written bytes.
struct SChunkAt {
    std::string tag;
    DWORD version;
    DWORD size;
};
// A header is 14 bytes: tag at 0, version at 4, size at 8 and a CRC at 12, which is not returned.
SChunkAt ChunkAt(const std::string& bytes, size_t offset) {
    return {bytes.substr(offset, 4), GetAt<DWORD>(bytes, offset + 4), GetAt<DWORD>(bytes, offset + 8)};
}

// The game data booted with the fixture cast, the device made (the thumbnails are surfaces) and
// local variable names listed; a scratch file to write to and read from.
class PrivateSaveDataTest : public ::testing::Test {
protected:
    // Google Test's ASSERT macros cannot be used in a constructor, hence EXPECT. The name list is
    // global, so it is emptied before the names are added.
    PrivateSaveDataTest() {
        m_world.WriteCast();
        EXPECT_EQ(m_world.Boot(), S_OK);
        g_LocalVariableNames.Clear();
        EXPECT_EQ(g_LocalVariableNames.Add(u"lFlag", 0), S_OK);
        EXPECT_EQ(g_LocalVariableNames.Add(u"lCount", 499), S_OK);
    }
    ~PrivateSaveDataTest() override { g_LocalVariableNames.Clear(); }

    template <class T>
    HRESULT Write(T& object) {
        CRWFile file(m_file.OpenWrite());
        const HRESULT hr = object.Write(&file);
        m_file.Close();
        return hr;
    }
    template <class T>
    HRESULT Read(T& object) {
        CRWFile file(m_file.OpenRead());
        const HRESULT hr = object.Read(&file);
        m_file.Close();
        return hr;
    }
    // Leaves the bytes in the scratch file too, so a Read straight after it loads them; for other
    // content a test has to call SetBytes first.
    template <class T>
    std::string Bytes(T& object) {
        EXPECT_EQ(Write(object), S_OK);
        return m_file.Bytes();
    }
    // The block changed in every part that a test can reach without a running game.
    void Change(CLocalSavePrivateData& block, DWORD value) {
        // One number drives the changes: 7 stores 7, script offset 28, two separator lines, text
        // mode 1 and 灯; 8 stores 8, offset 32, three lines, mode 0 and 蓮.
        block.GetVariables().GetValues()[499] = value;
        block.GetSceneParam().SetSceneTitle(u"章", 1);
        block.GetSceneParam().SetScriptOffset(value * 4);
        EXPECT_EQ(block.GetTextRecord().AddSeparatorLines(value % 3 + 1), S_OK);
        block.GetAdvSaveData().textMode = static_cast<BYTE>(value & 1);
        CCharData* character = nullptr;
        EXPECT_EQ(block.GetCharData().CreateCharacterByName(value & 1 ? u"灯" : u"蓮", &character, false), S_OK);
    }

    TestSupport::LogCapture m_log;
    TestSupport::CGameDataWorld m_world;
    TestSupport::CGfxTestGraphics m_graphics{{.target = &g_Graphics}};
    CScratchFile m_file{m_world.File("local.bin")};
};

// The file is walked by the sizes it states, so a wrong size shows up as a wrong tag or a wrong
// end further on.
TEST_F(PrivateSaveDataTest, ANewGameIsOneSetOfFourBlocksAndAThumbnailThenAnEmptyHistory) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    ASSERT_EQ(data.Reset(), S_OK);
    const std::string bytes = Bytes(data);
    const SChunkAt local = ChunkAt(bytes, 0);
    EXPECT_EQ(local.tag, "LSD_");
    ASSERT_EQ(local.size, bytes.size() - SAVE_CHUNK_HEADER_SIZE);
    const SChunkAt set = ChunkAt(bytes, SAVE_CHUNK_HEADER_SIZE);
    EXPECT_EQ(set.tag, "LSPS");
    size_t at = 2 * SAVE_CHUNK_HEADER_SIZE;
    for (int i = 0; i < 4; ++i) {
        const SChunkAt block = ChunkAt(bytes, at);
        EXPECT_EQ(block.tag, "LSPD") << i;
        EXPECT_EQ(block.version, 0u);
        EXPECT_EQ(bytes.substr(at + SAVE_CHUNK_HEADER_SIZE, 4), "LSNP") << i;
        at += SAVE_CHUNK_HEADER_SIZE + block.size;
    }
    // The thumbnail is no chunk but a DWORD length followed by a PNG file. Its first byte is 0x89,
    // so the letters PNG start at 4 + 1.
    const DWORD thumbnail = GetAt<DWORD>(bytes, at);
    EXPECT_EQ(bytes.substr(at + 5, 3), "PNG");
    at += 4 + thumbnail;
    // The set's size counts from byte 28, after its header, and takes in the four blocks and the
    // thumbnail but not the history.
    EXPECT_EQ(at, 2 * SAVE_CHUNK_HEADER_SIZE + set.size);
    const SChunkAt history = ChunkAt(bytes, at);
    EXPECT_EQ(history.tag, "LSH_");
    // An empty history is only its head: tag 4, count 4, position 4 and CRC 2 make 14. From the
    // chunk's start, count is at 18 and position at 22.
    ASSERT_EQ(history.size, 14u);
    EXPECT_EQ(bytes.substr(at + SAVE_CHUNK_HEADER_SIZE, 4), "LSHH");
    EXPECT_EQ(GetAt<DWORD>(bytes, at + 18), 0u);
    EXPECT_EQ(GetAt<DWORD>(bytes, at + 22), 0u);
    EXPECT_EQ(at + SAVE_CHUNK_HEADER_SIZE + history.size, bytes.size());
}

TEST_F(PrivateSaveDataTest, ASavedGameReadsBackIntoAFreshOneTheSame) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    Change(data.GetCurrent(), 7);
    Change(data.GetSet().GetBlock(3), 8);
    ASSERT_EQ(data.GetSet().GetThumbnail()->FillArgb(0xFF336699), S_OK);
    const std::string saved = Bytes(data);
    CLocalSaveData fresh;
    ASSERT_EQ(fresh.Init(), S_OK);
    ASSERT_EQ(Read(fresh), S_OK);
    EXPECT_EQ(fresh.GetCurrent().GetVariables().GetValues()[499], 7u);
    EXPECT_EQ(fresh.GetSet().GetBlock(3).GetSceneParam().GetScriptOffset(), 32u);
    EXPECT_EQ(Bytes(fresh), saved);
}

// A block written by an earlier build reads back, part by part, and is written again unchanged.
TEST_F(PrivateSaveDataTest, AStoredBlockKeepsItsBytes) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    // The stored file holds a block changed with this very value, so altering what Change does
    // gives other bytes and fails here.
    Change(data.GetCurrent(), 7);
    const std::string stored = TestSupport::StoredFixture("saves/private-block.bin");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Bytes(data.GetCurrent()), stored);

    CLocalSaveData fresh;
    ASSERT_EQ(fresh.Init(), S_OK);
    m_file.SetBytes(stored);
    ASSERT_EQ(Read(fresh.GetCurrent()), S_OK);
    EXPECT_EQ(fresh.GetCurrent().GetVariables().GetValues()[499], 7u);
    EXPECT_EQ(fresh.GetCurrent().GetAdvSaveData().textMode, 1);
    EXPECT_EQ(Bytes(fresh.GetCurrent()), stored);
}

TEST_F(PrivateSaveDataTest, ARecoveryPointGivesTheBlockBackByteForByte) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    Change(data.GetCurrent(), 5);
    CLocalSavePrivateData& current = data.GetCurrent();
    const std::string before = Bytes(current);
    ASSERT_EQ(data.SetRecoveryPoint2(), S_OK);
    // 6 creates 蓮 where 5 had created 灯, so the restore has to take a character away again.
    Change(current, 6);
    // Change sets the same title each time and leaves startMode alone, so both are altered here by
    // hand.
    current.GetSceneParam().SetSceneTitle(u"別", 1);
    current.GetAdvSaveData().startMode = 3;
    ASSERT_NE(Bytes(current), before);
    ASSERT_EQ(data.RestoreRecoveryPoint2(), S_OK);
    EXPECT_EQ(Bytes(current), before);

    // A block that would resume at its stored command is kept as a repair start.
    current.GetAdvSaveData().startMode = 0;
    ASSERT_EQ(data.SetRecoveryPoint1(), S_OK);
    // The start mode goes from 0 to 2 only in the copy, which SetRecoveryPoint1 keeps in block 1.
    EXPECT_EQ(data.GetSet().GetBlock(1).GetAdvSaveData().startMode, 2);
    EXPECT_EQ(current.GetAdvSaveData().startMode, 0);
}

TEST_F(PrivateSaveDataTest, ScenarioStartRestartsAtMain2KeepingVariablesAndCharacters) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    // 9 gives script offset 36, the value 9 in variable 499 and the character 灯; the offset must
    // return to 0, the other two must stay.
    Change(data.GetCurrent(), 9);
    ASSERT_EQ(data.GetCurrent().GetSceneParam().SetScenarioName(u"ch03"), S_OK);
    ASSERT_EQ(data.ResetToScenarioStart(), S_OK);
    const CLocalSceneParam& scene = data.GetCurrent().GetSceneParam();
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), u"main2");
    EXPECT_EQ(scene.GetScriptOffset(), 0u);
    EXPECT_EQ(scene.GetScriptTaskValue(), 0u);
    EXPECT_EQ(data.GetCurrent().GetVariables().GetValues()[499], 9u);
    EXPECT_NE(data.GetCurrent().GetCharData().FindCharacter(u"灯", 0), nullptr);
}

TEST_F(PrivateSaveDataTest, InitInstallsTheCurrentBlockAsTheRunningGame) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    EXPECT_EQ(g_CurrentSceneParam, &data.GetCurrent().GetSceneParam());
    EXPECT_EQ(g_CurrentLocalVariables, &data.GetCurrent().GetVariables());
    EXPECT_EQ(g_CurrentTextInfoPacks, &data.GetCurrent().GetTextInfoPack());
    EXPECT_EQ(g_CurrentTextHistory, &data.GetCurrent().GetTextRecord());
    // data is a local object, so globals left set after Release would outlive the blocks they
    // point to.
    data.Release();
    EXPECT_EQ(g_CurrentSceneParam, nullptr);
    EXPECT_EQ(g_CurrentTextHistory, nullptr);
}

// The game's characters and party are the installed data's current block: a recovery point and
// the spare block set aside for another scenario take them along and give them back.
TEST_F(PrivateSaveDataTest, TheRunningGamesCharactersAndPartyLiveInTheCurrentBlock) {
    ASSERT_EQ(g_LocalSaveData.Init(), S_OK);
    CLocalSavePrivateData& current = g_LocalSaveData.GetCurrent();
    EXPECT_EQ(GetCharDataManager(), &current.GetCharData());
    EXPECT_EQ(GetStdPartySaveData(), &current.GetParty());
    ASSERT_NE(GetItemManager(), nullptr);

    CCharData* akari = nullptr;
    ASSERT_EQ(GetCharacterData(u"灯", &akari), S_OK);
    g_StdPartyInfo.Clear();
    g_StdPartyInfo.SetMember(0, akari);
    // Puts the live party into the block; without this step the saved bytes would not hold 灯 as
    // member 0.
    ASSERT_EQ(GetStdPartySaveData()->FromParty(&g_StdPartyInfo), S_OK);
    const std::string before = Bytes(current);

    ASSERT_EQ(g_LocalSaveData.SetRecoveryPoint3(), S_OK);
    ASSERT_EQ(g_SparePrivateData.Init(), S_OK);
    ASSERT_EQ(g_SparePrivateData.CopyFrom(&current), S_OK);
    ASSERT_EQ(current.Reset(), S_OK);
    EXPECT_EQ(FindCharacterData(u"灯", 0), nullptr);
    EXPECT_EQ(GetStdPartySaveData()->GetEntry(0)->name[0], 0);

    const struct {
        const char* name;
        std::function<HRESULT()> bringBack;
    } cases[] = {
        {"recovery point", [] { return g_LocalSaveData.RestoreRecoveryPoint3(); }},
        {"spare block", [&] { return current.CopyFrom(&g_SparePrivateData); }},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty block, or the second would pass on what the first had
        // brought back.
        ASSERT_EQ(current.Reset(), S_OK);
        ASSERT_EQ(c.bringBack(), S_OK) << c.name;
        EXPECT_EQ(Bytes(current), before) << c.name;
        CCharData* found = FindCharacterData(u"灯", 0);
        ASSERT_NE(found, nullptr) << c.name;
        // The live party is emptied so that member 0 can come only from RestorePartyInfo, which
        // has to point it at the character now in the block.
        g_StdPartyInfo.Clear();
        ASSERT_EQ(RestorePartyInfo(), S_OK);
        EXPECT_EQ(g_StdPartyInfo.GetMember(0), found) << c.name;
    }
    g_StdPartyInfo.Clear();
    g_SparePrivateData.Release();
    g_LocalSaveData.Release();
}

// Save data of another class.
class COtherSaveData : public ILocalSaveData {
public:
    // The overrides do nothing and report S_OK or null: the class is there to be handed to
    // CopyFrom, which must reject it by type.
    HRESULT Init() override { return S_OK; }
    void Release() override {}
    ILocalSavePrivateDataSet* GetPrivateDataSet() override { return nullptr; }
    const ILocalSavePrivateDataSet* GetPrivateDataSet() const override { return nullptr; }
    ILocalSaveHistory* GetHistory() override { return nullptr; }
    const ILocalSaveHistory* GetHistory() const override { return nullptr; }
    HRESULT StoreHeader(const SLocalSaveHeader*) override { return S_OK; }
    HRESULT AddHistory() override { return S_OK; }
    HRESULT Reset() override { return S_OK; }
    HRESULT CopyFrom(ILocalSaveData*) override { return S_OK; }
    HRESULT Read(IRFile*) override { return S_OK; }
    HRESULT Write(IRWFile*) override { return S_OK; }
    HRESULT OnInstall() override { return S_OK; }
    HRESULT ResetToScenarioStart() override { return S_OK; }
    HRESULT SetRecoveryPoint1() override { return S_OK; }
    HRESULT SetRecoveryPoint2() override { return S_OK; }
    HRESULT SetRecoveryPoint3() override { return S_OK; }
};

TEST_F(PrivateSaveDataTest, CopiesTakeOnlyTheirOwnClass) {
    CLocalSaveData data, other;
    ASSERT_EQ(data.Init(), S_OK);
    ASSERT_EQ(other.Init(), S_OK);
    COtherSaveData stranger;
    EXPECT_EQ(data.CopyFrom(&stranger), E_SAVE_BAD_CAST);
    EXPECT_EQ(data.GetSaveHistory().Add(nullptr), E_INVALIDARG);
    Change(other.GetCurrent(), 4);
    ASSERT_EQ(data.CopyFrom(&other), S_OK);
    EXPECT_EQ(Bytes(data), Bytes(other));
}

// A history head written by hand: count and position.
std::string HistoryChunk(DWORD count, DWORD position) {
    // A 14-byte chunk header and a 14-byte head. No entries follow, whatever count says, so it
    // serves only to try the checks on the head.
    std::string bytes(SAVE_CHUNK_HEADER_SIZE + 14, '\0');
    std::memcpy(bytes.data(), "LSH_", 4);
    TestSupport::PutAt<DWORD>(bytes, 8, 14);
    // Covers bytes 0 to 11 and is stored at 12, so tag and size have to be written before it.
    TestSupport::StoreCrc(bytes, 0, 12);
    std::memcpy(bytes.data() + 14, "LSHH", 4);
    TestSupport::PutAt<DWORD>(bytes, 18, count);
    TestSupport::PutAt<DWORD>(bytes, 22, position);
    TestSupport::StoreCrc(bytes, 14, 26);
    return bytes;
}

TEST_F(PrivateSaveDataTest, AHistoryTooLongOrPointingPastItsEntriesIsRefusedAndKept) {
    CLocalSaveHistory history;
    // One entry beforehand shows that a refused read leaves the history as it was.
    ASSERT_EQ(history.AddNewEntry(nullptr), S_OK);
    const struct {
        DWORD count, position;
    } cases[] = {{1001, 0}, {0, 1}, {2, 3}};
    for (const auto& c : cases) {
        m_file.SetBytes(HistoryChunk(c.count, c.position));
        EXPECT_EQ(Read(history), E_SAVE_BAD_CHUNK) << c.count << " " << c.position;
        EXPECT_EQ(history.GetCount(), 1u);
    }
    std::string badCrc = HistoryChunk(0, 0);
    badCrc.back() ^= 1;
    m_file.SetBytes(badCrc);
    EXPECT_EQ(Read(history), E_SAVE_BAD_CHUNK);
    m_file.SetBytes(HistoryChunk(0, 0));
    EXPECT_EQ(Read(history), S_OK);
    EXPECT_EQ(history.GetCount(), 0u);
}

TEST_F(PrivateSaveDataTest, WrongChunksAreRefusedWithTheirCodes) {
    CLocalSaveData data;
    ASSERT_EQ(data.Init(), S_OK);
    const std::string good = Bytes(data);
    const size_t block = 2 * SAVE_CHUNK_HEADER_SIZE;
    const struct {
        const char* name;
        size_t offset;
        char flip;
        HRESULT hr;
    } cases[] = {
        {"LSD_ tag", 0, 1, E_SAVE_CORRUPT},
        {"LSD_ version", 4, 1, E_SAVE_VERSION},
        {"LSPS tag", SAVE_CHUNK_HEADER_SIZE, 1, E_SAVE_CORRUPT},
        {"LSPD tag", block, 1, E_SAVE_CORRUPT},
        {"LSPD version", block + 4, 1, E_SAVE_VERSION},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        bytes[c.offset] ^= c.flip;
        // The CRC is renewed so that the tag or version is what gets refused. The headers start at
        // 0, 14 and 28, multiples of the header size, so rounding down finds the right one: 32 -
        // 32 % 14 = 28.
        TestSupport::StoreCrc(bytes, c.offset - c.offset % SAVE_CHUNK_HEADER_SIZE,
                              c.offset - c.offset % SAVE_CHUNK_HEADER_SIZE + 12);
        m_file.SetBytes(bytes);
        CLocalSaveData back;
        ASSERT_EQ(back.Init(), S_OK);
        EXPECT_EQ(Read(back), c.hr) << c.name;
    }
}

// ---- the game's global data

class GlobalSaveDataTest : public PrivateSaveDataTest {};

TEST_F(GlobalSaveDataTest, AnswersAreOneChunkOfTwoHundredRecordsFollowedByItemsSkillsAndRanking) {
    CGlobalSaveData global;
    ASSERT_EQ(global.Init(), S_OK);
    global.GetInquiry().Set(7, 1);
    global.GetInquiry().Set(199, 0);
    // Records run from 0 to 199, so 200 is past the end and must not lengthen the chunk.
    global.GetInquiry().Set(200, 0);
    ASSERT_EQ(global.GetItemTable().AddOwnedItemByName(u"鋼", true), S_OK);
    ASSERT_EQ(global.GetBattleRanking().InsertRanking(2, 900, 3, 4), S_OK);
    const std::string all = Bytes(global);

    const std::string answers = Bytes(global.GetInquiry());
    ASSERT_EQ(answers.size(), AdvPart::INQUIRY_CHUNK_SIZE);
    EXPECT_EQ(answers.substr(0, 4), "INQu");
    EXPECT_EQ(GetAt<DWORD>(answers, 8), 1600u);
    for (DWORD q : {0u, 7u, 199u}) {
        EXPECT_EQ(answers.substr(14 + 8 * q, 4), "INQd") << q;
        // The WORD is the answer plus one, which leaves 0 for a question without an answer: answer
        // 1 is stored as 2, answer 0 as 1.
        EXPECT_EQ(GetAt<WORD>(answers, 18 + 8 * q), q == 7 ? 2 : q == 199 ? 1 : 0) << q;
    }
    // Each part is written alone into the same scratch file, which is why the bytes of the whole
    // were taken first.
    const std::string items = [&] {
        const HRESULT hr = global.GetItemTable().WriteOwnedItems(m_file.OpenWrite());
        m_file.Close();
        EXPECT_EQ(hr, S_OK);
        return m_file.Bytes();
    }();
    const std::string skills = [&] {
        const HRESULT hr = global.GetSkillRegistry().WriteAll(m_file.OpenWrite());
        m_file.Close();
        EXPECT_EQ(hr, S_OK);
        return m_file.Bytes();
    }();
    const std::string ranking = [&] {
        const HRESULT hr = global.GetBattleRanking().WriteRanking(m_file.OpenWrite());
        m_file.Close();
        EXPECT_EQ(hr, S_OK);
        return m_file.Bytes();
    }();
    EXPECT_EQ(ranking.size(), BATTLE_RANKING_BLOCK_SIZE);
    EXPECT_EQ(all, answers + items + skills + ranking);

    m_file.SetBytes(all);
    CGlobalSaveData back;
    ASSERT_EQ(back.Init(), S_OK);
    ASSERT_EQ(Read(back), S_OK);
    EXPECT_TRUE(back.GetInquiry().Test(7, 1));
    EXPECT_FALSE(back.GetInquiry().Test(7, 0));
    INT score = 0;
    EXPECT_EQ(back.GetBattleRanking().GetRankingEntry(2, 0, &score, nullptr, nullptr), S_OK);
    EXPECT_EQ(score, 900);
}

TEST_F(GlobalSaveDataTest, BadAnswerRecordsAndRankingAreRefused) {
    AdvPart::CInquirySaveData answers;
    const std::string good = Bytes(answers);
    const struct {
        const char* name;
        size_t offset;
        bool fixRecordCrc;
        HRESULT hr;
    } cases[] = {
        {"record CRC", 14 + 8 * 5 + 7, false, E_SAVE_BAD_CHUNK},
        {"record tag", 14 + 8 * 5, true, E_SAVE_BAD_CHUNK},
        {"record entry", 14 + 8 * 9 + 4, false, E_SAVE_BAD_CHUNK},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        // After 14 header bytes come 8 per record, so the offsets hit the last CRC byte of record
        // 5 (61), its first tag byte (54) and the WORD of record 9 (90).
        bytes[c.offset] ^= 1;
        // Fits the tag case, whose offset is the start of a record: the CRC covers 6 bytes and
        // follows them. Once it is renewed, the tag itself is refused.
        if (c.fixRecordCrc) TestSupport::StoreCrc(bytes, c.offset, c.offset + 6);
        m_file.SetBytes(bytes);
        EXPECT_EQ(Read(answers), c.hr) << c.name;
    }
    std::string wrongChunk = good;
    wrongChunk[0] = 'X';
    // With the header's CRC renewed, a foreign chunk tag gives E_SAVE_CORRUPT, where a bad record
    // gives E_SAVE_BAD_CHUNK.
    TestSupport::StoreCrc(wrongChunk, 0, 12);
    m_file.SetBytes(wrongChunk);
    EXPECT_EQ(Read(answers), E_SAVE_CORRUPT);

    CBattleParam ranking;
    std::string block = [&] {
        EXPECT_EQ(ranking.WriteRanking(m_file.OpenWrite()), S_OK);
        m_file.Close();
        return m_file.Bytes();
    }();
    block[100] ^= 1;
    m_file.SetBytes(block);
    EXPECT_EQ(ranking.ReadRanking(m_file.OpenRead()), E_SAVE_CORRUPT);
    m_file.Close();
}

TEST(BattleRankingTest, EachListTakesAValueBelowItsEqualsAndDropsItsLast) {
    CBattleParam param;
    for (INT score : {900, 700, 500, 300, 200, 100, 90, 80, 70, 60})
        ASSERT_EQ(param.InsertRanking(0, score, static_cast<SHORT>(score / 10), 0), S_OK);
    // The three numbers of a call go into three lists, each sorted on its own. 500 lands below the
    // 500 already there and pushes out 60; -5 is above nothing in its list, which ends at 6; 1
    // goes to the top of a list of zeros.
    ASSERT_EQ(param.InsertRanking(0, 500, -5, 1), S_OK);
    ASSERT_EQ(param.InsertRanking(0, 60, -6, 0), S_OK);  // not above any: nothing changes
    ASSERT_EQ(param.InsertRanking(15, 1000, 1, 1), S_OK);
    const INT scores[] = {900, 700, 500, 500, 300, 200, 100, 90, 80, 70};
    for (DWORD e = 0; e < 10; ++e) {
        INT score = 0, first = 0, second = 0;
        ASSERT_EQ(param.GetRankingEntry(0, e, &score, &first, &second), S_OK);
        EXPECT_EQ(score, scores[e]) << e;
        // The 1 that came with the second 500 stands at place 0, not beside its score at place 3.
        EXPECT_EQ(second, e == 0 ? 1 : 0) << e;
        // The first values were score / 10, from 90 down to 6. As -5 did not get in, the 6 that
        // came with the dropped 60 is still last.
        if (e == 9) {
            EXPECT_EQ(first, 6);
        }
    }
}

}  // namespace
