/*
 * Exercises a party of three character slots and the save block that stores it. The fixture boots
 * a small game data world and fetches three characters of one name and one of another, which the
 * tests place in parties. The save tests take a party through CStdPartySaveData into a file and
 * back. The restoring test has to use the global party and the global save data, because
 * RestorePartyInfo takes no arguments. The last test edits the stored bytes by offset and so pins
 * down the layout of the block.
 */
#include "Game/datachar/StdPartyInfo.h"

#include <gtest/gtest.h>

#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using namespace TestSupport;

// Expected for a wrong tag and for an entry that fails its CRC. A later version and a bad header
// CRC have results of their own.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

class StdPartyInfoTest : public ::testing::Test {
protected:
    StdPartyInfoTest() {
        m_world.WriteCast();
        EXPECT_EQ(m_world.Boot(), S_OK);
        // The reference writes each result into m_chars. The repeated name yields separate
        // characters, told apart later only by their ids.
        for (CCharData*& c : m_chars)
            EXPECT_EQ(GetCharacterData(u"灯", &c), S_OK);
        EXPECT_EQ(GetCharacterData(u"蓮", &m_ren), S_OK);
    }

    HRESULT Write(CStdPartySaveData& data) {
        CRWFile file;
        EXPECT_EQ(file.Open(m_path.c_str(), true, true, true), S_OK);
        return data.Write(&file);
    }
    HRESULT Read(CStdPartySaveData& data) {
        CRWFile file;
        EXPECT_EQ(file.Open(m_path.c_str(), true, false, false), S_OK);
        return data.Read(&file);
    }

    LogCapture m_log;
    CGameDataWorld m_world;
    // Built from m_world, so it must stay declared after it: members are initialised in
    // declaration order.
    std::u16string m_path = Platform::Utf8ToUtf16(m_world.File("party.bin").string());
    CCharData* m_chars[3] = {};
    CCharData* m_ren = nullptr;
};

TEST_F(StdPartyInfoTest, MembersFillFreeSlotsAndCompact) {
    CStdPartyInfo party;
    EXPECT_TRUE(party.IsEmpty());
    for (CCharData* c : m_chars)
        EXPECT_EQ(party.AddMember(c), S_OK);
    // The party is already full here, so S_OK also shows that membership is checked before free
    // space.
    EXPECT_EQ(party.AddMember(m_chars[1]), S_OK);  // already a member
    EXPECT_EQ(party.AddMember(m_ren), MakeHr(0x80070103));
    EXPECT_EQ(party.AddMember(nullptr), E_INVALIDARG);
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(party.GetMember(i), m_chars[i]);
    EXPECT_EQ(party.GetMember(3), nullptr);
    EXPECT_EQ(party.SetMember(3, m_ren), E_INVALIDARG);

    CCharData* a = m_chars[0];
    CCharData* b = m_chars[1];
    // Compact moves members towards slot 0 in their existing order and leaves the empty slots
    // last. The last case, b before a, shows that it does not sort.
    const struct {
        CCharData* before[3];
        CCharData* after[3];
    } cases[] = {
        {{nullptr, a, b}, {a, b, nullptr}},
        {{a, nullptr, b}, {a, b, nullptr}},
        {{nullptr, nullptr, b}, {b, nullptr, nullptr}},
        {{b, a, nullptr}, {b, a, nullptr}},
    };
    for (const auto& c : cases) {
        // All three slots are written, empty ones included, so nothing of the previous case
        // remains.
        for (DWORD i = 0; i < 3; ++i)
            party.SetMember(i, c.before[i]);
        party.Compact();
        for (DWORD i = 0; i < 3; ++i)
            EXPECT_EQ(party.GetMember(i), c.after[i]) << i;
    }
    party.Clear();
    EXPECT_TRUE(party.IsEmpty());
}

TEST_F(StdPartyInfoTest, TheBlockTellsSameNamesApartByIdAndLeavesDeletedMembersEmpty) {
    // Two 灯 in the party, the first of the name (id 1) left out.
    g_StdPartyInfo.SetMember(0, m_ren);
    g_StdPartyInfo.SetMember(2, m_chars[2]);
    g_StdPartyInfo.SetMember(1, m_chars[1]);
    CStdPartySaveData saved;
    ASSERT_EQ(saved.FromParty(&g_StdPartyInfo), S_OK);
    // The second 灯 carries 0xFFFF8002 and the third 0xFFFF8003, so the id separates them where the
    // name cannot.
    EXPECT_EQ(saved.GetEntry(1)->id, 0xFFFF8002u);
    ASSERT_EQ(Write(saved), S_OK);
    ASSERT_EQ(Read(*GetStdPartySaveData()), S_OK);

    // Emptied first, so the members found below can only come from the restore.
    g_StdPartyInfo.Clear();
    ASSERT_EQ(RestorePartyInfo(), S_OK);
    EXPECT_EQ(g_StdPartyInfo.GetMember(0), m_ren);
    EXPECT_EQ(g_StdPartyInfo.GetMember(1), m_chars[1]);
    EXPECT_EQ(g_StdPartyInfo.GetMember(2), m_chars[2]);

    // The save data still names the removed character. Restoring succeeds all the same, logs the
    // missing id and leaves that slot empty.
    ASSERT_EQ(RemoveCharacterEntry(m_chars[2]), S_OK);
    ASSERT_EQ(RestorePartyInfo(), S_OK);
    EXPECT_EQ(g_StdPartyInfo.GetMember(1), m_chars[1]);
    EXPECT_EQ(g_StdPartyInfo.GetMember(2), nullptr);  // not compacted, not another 灯
    EXPECT_TRUE(m_log.HasRecord("指定されたキャラクター \"灯\" 0xffff8003 は存在していません。"));
}

TEST_F(StdPartyInfoTest, AnEmptyPartyRoundTripsAndAFlippedByteIsCaught) {
    CStdPartySaveData saved;
    ASSERT_EQ(saved.FromParty(&g_StdPartyInfo), S_OK);
    ASSERT_EQ(Write(saved), S_OK);
    CScratchFile file(m_world.File("party.bin"));
    const std::string bytes = file.Bytes();
    // A 14-byte header and three entries of 54 bytes, 176 in all. An entry is 48 bytes of name, 4
    // of id and 2 of CRC.
    ASSERT_EQ(bytes.size(), 14u + 3 * 54u);
    // The names are stored masked: no zero bytes in an empty name.
    EXPECT_EQ(static_cast<BYTE>(bytes[14]), PARTY_NAME_MASK);
    CStdPartySaveData read;
    ASSERT_EQ(Read(read), S_OK);
    EXPECT_EQ(read.GetEntry(0)->name[0], 0);
    EXPECT_EQ(read.GetEntry(2)->id, 0u);

    const struct {
        size_t at;
        bool headerCrcMended;  // the chunk header's CRC made to match the change
        HRESULT expected;
    } cases[] = {
        {0, true, kCorrupt},                  // another tag
        {4, true, MakeHr(0x8004020A)},        // a later version
        {4, false, MakeHr(0x80040205)},       // the header's own CRC
        {14 + 3, false, kCorrupt},            // a name byte of the first entry
        {14 + 54 + 49, false, kCorrupt},      // the second entry's id
        {14 + 2 * 54 + 53, false, kCorrupt},  // the third entry's stored CRC
    };
    // A stored name that fills its field reads back ended inside it.
    std::string full = bytes;
    // Fills all 24 UTF-16 units with a masked A, low byte first, leaving no terminator in the
    // field. Reading gives 23 letters, since the last unit has to hold the terminator.
    for (size_t i = 0; i < 48; i += 2) {
        full[14 + i] = static_cast<char>('A' ^ PARTY_NAME_MASK);
        full[14 + i + 1] = static_cast<char>(PARTY_NAME_MASK);
    }
    // The entry's CRC covers its first 52 bytes and must match the new name, or the read would
    // stop at the CRC check.
    StoreCrc(full, 14, 14 + 52);
    file.SetBytes(full);
    ASSERT_EQ(Read(read), S_OK);
    EXPECT_EQ(std::u16string(read.GetEntry(0)->name), std::u16string(23, u'A'));

    for (const auto& c : cases) {
        std::string flipped = bytes;
        flipped[c.at] = static_cast<char>(flipped[c.at] ^ 0x04);
        // Without this the header's CRC check would answer first, as the unmended case at offset 4
        // shows, and the tag and version checks would not be reached.
        if (c.headerCrcMended) StoreCrc(flipped, 0, 12);
        file.SetBytes(flipped);
        EXPECT_EQ(Read(read), c.expected) << c.at;
    }
}

}  // namespace
