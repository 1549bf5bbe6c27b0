/*
 * Writes global saves into a test folder, checks their byte layout, reads them back whole, damaged
 * and cut short, and tries the accessors of the global block. The file tests use an SGlobalState
 * of their own through the fixture's Write and Read; the accessor, reset and save folder tests
 * change the program's global objects, which the fixture prepares before each test. An
 * IGlobalSaveData object, real or double, supplies the game's part at the end of the file.
 */
#include "Common/SaveControl/GlobalSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::GetAt;
using TestSupport::PutAt;
using TestSupport::StoreCrc;

// Damage gives this result, while a file that ends too early gives 0x80070026, so the two can be
// told apart.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// Where the read flags begin: the "RMSN" tag at 214, its length at 218, 4 data bytes at 222 and a
// 2-byte CRC at 226 end at 228.
constexpr size_t kFixedPart = 228;

// The game's global data as a marker after "OTHR".
class CGameDataDouble : public IGlobalSaveData {
public:
    HRESULT Init() override { return S_OK; }
    void Release() override {}
    HRESULT LoadGameData() override { return S_OK; }
    // Passes the file's result on, so a marker cut short fails the whole read.
    HRESULT Read(IRFile* file) override {
        char marker[4] = {};
        const HRESULT hr = file->Read(marker, sizeof marker);
        read = std::string(marker, sizeof marker);
        return hr;
    }
    HRESULT Write(IRWFile* file) override { return file->Write("GAME", 4); }
    HRESULT Reset() override {
        ++resets;
        return resetResult;
    }

    std::string read;
    int resets = 0;
    HRESULT resetResult = S_OK;
};

// The global save's objects of one test, with one global variable "nBootMovie".
struct SGlobalState {
    SGlobalSaveBlock block{};
    CBitSwitchDynamic flags, flags2;
    CScenarioVariableNameList names;
    CScenarioVariable variables;

    // The name goes in before Init is handed the list; names is declared before variables, so it
    // also outlives them.
    SGlobalState() {
        names.Add(u"nBootMovie", 3);
        variables.Init(GLOBAL_VARIABLE_COUNT, &names);
    }
};

class GlobalSaveTest : public ::testing::Test {
protected:
    GlobalSaveTest() {
        g_GlobalVariableNames.Clear();
        g_GlobalVariableNames.Add(u"nBootMovie", 3);
        InitGlobalVariables(GLOBAL_VARIABLE_COUNT);
        g_ReadTextFlags.Clear();
    }
    ~GlobalSaveTest() override {
        // The test body's locals are already destroyed here, so a pointer to a registered data
        // object must be dropped before anything can call it.
        SetGlobalSaveData(nullptr);
        g_GlobalVariables.Release();
        g_GlobalVariableNames.Clear();
        // A reset makes every speaker known: the tests after these see the block they had.
        g_GlobalSaveBlock = m_blockBefore;
    }

    std::u16string Path() const { return m_folder.Dir().U16() + u"/g.bin"; }
    std::string Bytes() const { return m_folder.Dir().Read("g.bin"); }
    void Store(const std::string& bytes) const { m_folder.Dir().Write("g.bin", bytes); }
    HRESULT Write(SGlobalState& s, IGlobalSaveData* data = nullptr) {
        return WriteGlobalSaveFile(Path().c_str(), &s.block, &s.flags, &s.flags2, &s.variables, data);
    }
    HRESULT Read(SGlobalState& s, IGlobalSaveData* data = nullptr) {
        return ReadGlobalSaveFile(Path().c_str(), &s.block, &s.flags, &s.flags2, &s.variables, data);
    }

    TestSupport::LogCapture m_log;
    TestSupport::CSaveFolder m_folder;
    const SGlobalSaveBlock m_blockBefore = g_GlobalSaveBlock;
};

TEST_F(GlobalSaveTest, FixedPartAndRoundTrip) {
    SGlobalState saved;
    ASSERT_EQ(Write(saved), S_OK);
    std::string bytes = Bytes();
    // The header is 12 bytes of maker and product words, "GLBL" at 12, the version at 16, a second
    // value at 20 and, at 24, a 2-byte CRC of bytes 12 to 23. The first chunk starts at 26.
    EXPECT_EQ(bytes.substr(0, 16), "VELLTalvonexGLBL");
    EXPECT_EQ(bytes.substr(26, 4), std::string("CG\0\0", 4));
    EXPECT_EQ(GetAt<DWORD>(bytes, 30), 48u);
    EXPECT_EQ(bytes.substr(214, 4), "RMSN");
    EXPECT_EQ(GetAt<DWORD>(bytes, 218), 4u);
    EXPECT_EQ(bytes.substr(kFixedPart, 4), "SWTC");
    // Without game data the file ends with this 50-byte chunk, so the damage cases can find it
    // from the end.
    EXPECT_EQ(bytes.substr(bytes.size() - 50, 4), "OTHR");

    // Every byte of the block distinct, flags and variables set, and the game's data after it.
    for (size_t i = 0; i < sizeof saved.block; ++i)
        reinterpret_cast<BYTE*>(&saved.block)[i] = static_cast<BYTE>(i * 5 + 1);
    // Its neighbour 2048 must read back clear, which catches flags restored at a shifted position.
    ASSERT_EQ(saved.flags.SetBit(u"main", 2049), S_OK);
    ASSERT_EQ(saved.flags2.SetBit(u"other", 0), S_OK);
    *saved.variables.FindValuePtr(u"nBootMovie") = 0x12345678;
    CGameDataDouble game;
    ASSERT_EQ(Write(saved, &game), S_OK);

    SGlobalState read;
    ASSERT_EQ(Read(read, &game), S_OK);
    EXPECT_EQ(std::memcmp(&read.block, &saved.block, sizeof saved.block), 0);
    EXPECT_TRUE(read.flags.GetBit(u"main", 2049));
    EXPECT_FALSE(read.flags.GetBit(u"main", 2048));
    EXPECT_TRUE(read.flags2.GetBit(u"other", 0));
    EXPECT_EQ(*read.variables.FindValuePtr(u"nBootMovie"), 0x12345678u);
    EXPECT_EQ(game.read, "GAME");
}

TEST_F(GlobalSaveTest, DamagedFilesAreCorruptData) {
    SGlobalState saved;
    ASSERT_EQ(saved.flags.SetBit(u"main", 1), S_OK);
    ASSERT_EQ(Write(saved), S_OK);
    const std::string good = Bytes();
    const size_t other = good.size() - 50;
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
    } cases[] = {
        {"maker word", [](std::string& b) { b[1] = 'X'; }},
        {"product word", [](std::string& b) { b[11] = 'X'; }},
        {"GLBL", [](std::string& b) { b[12] = 'X'; }},
        {"header CRC", [](std::string& b) { b[24] ^= 1; }},
        {"version 0x20000",
         [](std::string& b) {
             // The CRC is made right again, so only the version is left as a reason to refuse the
             // file.
             PutAt<DWORD>(b, 16, 0x20000);
             StoreCrc(b, 12, 24);
         }},
        {"chunk tag", [](std::string& b) { b[84] = 'X'; }},
        // A length of 47 is refused before its data is read, whatever the CRC.
        {"chunk length 47",
         [](std::string& b) {
             // The chunk at 26 has 8 bytes of tag and length and 48 of data, so its CRC covers
             // bytes 26 to 81 and lies at 82.
             PutAt<DWORD>(b, 30, 47);
             StoreCrc(b, 26, 82);
         }},
        {"chunk data", [](std::string& b) { b[150] ^= 1; }},
        {"read flags", [](std::string& b) { b[kFixedPart + 12] ^= 1; }},
        {"variables", [&](std::string& b) { b[other - 3] ^= 1; }},
        {"OTHR tag", [&](std::string& b) { b[other] = 'X'; }},
        {"OTHR data", [&](std::string& b) { b[other + 40] ^= 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.edit(bytes);
        Store(bytes);
        SGlobalState read;
        EXPECT_EQ(Read(read), kCorrupt);
    }

    // The second header value is not checked.
    std::string bytes = good;
    PutAt<DWORD>(bytes, 20, 7);
    // Without a new CRC the file would be refused as a damaged header, whatever the value at 20
    // means to the reader.
    StoreCrc(bytes, 12, 24);
    Store(bytes);
    SGlobalState read;
    EXPECT_EQ(Read(read), S_OK);
}

TEST_F(GlobalSaveTest, TruncatedFilesEndWithoutOverrun) {
    SGlobalState saved;
    ASSERT_EQ(saved.flags.SetBit(u"main", 1), S_OK);
    CGameDataDouble game;
    ASSERT_EQ(Write(saved, &game), S_OK);
    const std::string good = Bytes();
    // The cuts run from an empty file through the product word (11), the header CRC (25) and a tag
    // without its length (30) to the end. With "GAME" behind it the "OTHR" chunk starts 54 bytes
    // from the end, so cutting 30 ends inside it and cutting 1 leaves "GAM".
    for (size_t length : {size_t{0}, size_t{11}, size_t{25}, size_t{30}, size_t{100}, kFixedPart + 5,
                          kFixedPart + 150, good.size() - 30, good.size() - 1}) {
        SCOPED_TRACE(length);
        Store(good.substr(0, length));
        SGlobalState read;
        EXPECT_EQ(Read(read, &game), MakeHr(0x80070026));
    }
}

TEST_F(GlobalSaveTest, AccessorsKeepTheirRanges) {
    ResetGlobalSave();
    for (DWORD n = 0; n < 16; ++n)
        EXPECT_TRUE(IsSpeakerKnown(n)) << n;
    EXPECT_FALSE(IsSpeakerKnown(16));
    EXPECT_EQ(std::u16string(g_GlobalSaveBlock.name1), u"--");
    EXPECT_FALSE(IsCgOpened(0));

    // The last valid index is 383 = 11 * 32 + 31, the top bit of cgOpened[11]; 384 is the first
    // one refused.
    SetCgOpened(383);
    SetCgOpened(384);
    EXPECT_TRUE(IsCgOpened(383));
    EXPECT_FALSE(IsCgOpened(384));
    EXPECT_EQ(g_GlobalSaveBlock.cgOpened[11], 0x80000000u);
    EXPECT_EQ(g_GlobalSaveBlock.cgViewed[0], 0u);  // nothing spilled over
    EXPECT_TRUE(m_log.HasRecord("error : index 384"));

    SetGlobalSaveFlag(2);
    EXPECT_EQ(g_GlobalSaveBlock.globalFlags, 0u);
    // The argument is a set of bits, not a flag number: 4 turns on completion flag 0.
    SetCompletionFlags(4);
    EXPECT_TRUE(IsCompletionFlag(0));
    // A name that is too long is cut to three characters and still counts as set.
    ASSERT_TRUE(SetGlobalSaveName1(u"ABCDE"));
    EXPECT_EQ(std::u16string(g_GlobalSaveBlock.name1), u"ABC");
    EXPECT_FALSE(SetGlobalSaveName2(nullptr));
    const LONG logo[2] = {3, -1};
    ASSERT_TRUE(SetBootLogoState(logo));
    LONG back[2] = {};
    ASSERT_TRUE(GetBootLogoState(back));
    EXPECT_EQ(back[1], -1);
    EXPECT_FALSE(GetBootLogoState(nullptr));
}

TEST_F(GlobalSaveTest, ResetRunsTheGameDataReset) {
    // The game's reset loads the item table of the data folder.
    const auto table = [](std::vector<TestSupport::LsRow> rows) {
        const std::vector<BYTE> bytes = TestSupport::BuildTable(TestSupport::Table(std::move(rows)));
        return std::string(bytes.begin(), bytes.end());
    };
    m_folder.Dir().Write("dc/ItemData.bin", table({TestSupport::ItemRow(1, u"灯芯", {})}));
    m_folder.Dir().Write("dc/ItemExp.bin",
                         table({TestSupport::ExplanationRow(u"灯芯", 1, {u"", u"", u"", u""})}));
    CGlobalSaveData game;
    SetGlobalSaveData(&game);
    *FindGlobalVariable(u"nBootMovie") = 7;
    SetCgViewed(5);
    ResetGlobalSave();
    EXPECT_FALSE(IsCgViewed(5));
    EXPECT_EQ(*FindGlobalVariable(u"nBootMovie"), 2u);

    // Without the variable the game's reset succeeds and sets nothing; its failure is only logged.
    g_GlobalVariables.Release();
    EXPECT_EQ(game.Reset(), S_OK);
    CGameDataDouble failing;
    failing.resetResult = E_FAIL;
    // Replaces game as the registered object, so resets counts the one call below.
    SetGlobalSaveData(&failing);
    ResetGlobalSave();
    EXPECT_EQ(failing.resets, 1);
    game.GetItemTable().Clear(true);
}

TEST_F(GlobalSaveTest, SaveAndLoadUseTheSaveFolder) {
    CGameDataDouble game;
    SetGlobalSaveData(&game);
    ResetGlobalSave();
    SetSongOpened(63);
    ASSERT_EQ(g_ReadTextFlags.SetBit(u"main", 10), S_OK);
    ASSERT_EQ(SaveGlobalSave(), S_OK);
    ASSERT_TRUE(m_folder.Exists("Talvonex000.bin"));

    // Block and read flags are emptied separately, so what the load brings back can only come from
    // the file.
    ResetGlobalSave();
    g_ReadTextFlags.Clear();
    ASSERT_EQ(LoadGlobalSave(), S_OK);
    EXPECT_TRUE(IsSongOpened(63));
    EXPECT_TRUE(g_ReadTextFlags.GetBit(u"main", 10));
    EXPECT_EQ(game.read, "GAME");
    // These flags are global and the fixture clears them only in its constructor, so bit 10 would
    // stay set for a later test outside it.
    g_ReadTextFlags.Clear();
}

TEST_F(GlobalSaveTest, VariablesWithoutNamesCannotBeWritten) {
    // Only the variables are released; the global name list still holds "nBootMovie", and the save
    // is refused all the same.
    g_GlobalVariables.Release();
    EXPECT_EQ(SaveGlobalSave(), MakeHr(0x80040203));
}

}  // namespace
