/*
 * Checks the adventure's save chunk by writing it to a scratch file, looking at the raw bytes and
 * reading them back into a second object. The chunk is a header, a block of fixed fields ending in
 * a two-byte checksum, and then one block for each running effect. Tests that damage a chunk patch
 * its bytes and, where a later check is meant to answer, store a fresh checksum first. Several
 * offsets are worked out by hand from the field order, so a change to the layout has to be
 * followed here.
 */
#include "Game/AdvPart/AdvSaveData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/StoredFixture.h"

namespace {

using TestSupport::CScratchFile;

// Every field and kept parameter compared; the names as whole fields.
void ExpectSame(const CAdvSaveData& a, const CAdvSaveData& b) {
// Compares raw bytes one field at a time, so padding between fields cannot cause a false
// difference, while characters behind a name's terminator do count. A new saved field has to be
// added to this list, or its loss goes unnoticed.
#define SAME(f) EXPECT_EQ(std::memcmp(&a.f, &b.f, sizeof a.f), 0) << #f
    SAME(startMode); SAME(outsideAdv); SAME(subAdv); SAME(reserved); SAME(jumpRestart); SAME(waitRestart);
    SAME(vibrateRunning); SAME(vibrateDrawPriority); SAME(shakeRunning); SAME(shakeDrawPriority);
    SAME(focusLineRunning); SAME(focusLineDrawPriority); SAME(smoothRunning); SAME(smoothDrawPriority);
    SAME(esoEffectRunning); SAME(esoEffectValue); SAME(esoEffectName1); SAME(esoEffectName2);
    SAME(object3DPresent); SAME(object3DDrawPriority); SAME(object3DName); SAME(object3DShown);
    SAME(subAnimName); SAME(subAnimLoop); SAME(blockIndicatorShown); SAME(blockIndicatorOption);
    SAME(blockIndicatorValue); SAME(blockIndicatorColour); SAME(jumpFile); SAME(jumpLabel);
    SAME(extraText1); SAME(extraText2); SAME(textMode); SAME(availability);
    SAME(vibrate); SAME(smooth);
    SAME(focusLine.options); SAME(focusLine.centreX); SAME(focusLine.centreY); SAME(focusLine.emitInterval);
    SAME(focusLine.linesPerBurst); SAME(focusLine.lifetime); SAME(focusLine.lengthMin); SAME(focusLine.lengthMax);
    SAME(focusLine.widthMin); SAME(focusLine.widthMax); SAME(focusLine.lineAlpha); SAME(focusLine.colour);
    SAME(focusLine.blurStrength); SAME(object3DState.values);
    SAME(shake.rangeX); SAME(shake.rangeY); SAME(shake.period); SAME(shake.cycles); SAME(shake.wave);
    SAME(shake.damping); SAME(esoEffect.reserved0); SAME(esoEffect.reserved1); SAME(esoEffect.loop);
    SAME(esoEffect.endWhenDone);
    SAME(object3DState.flag);
#undef SAME
}

class AdvSaveDataTest : public ::testing::Test {
protected:
    HRESULT Write(const CAdvSaveData& data) {
        CRWFile file(m_file.OpenWrite());
        const HRESULT hr = data.Write(&file);
        // Closed before the result is returned, on failure too, so that the next step can open the
        // file again.
        m_file.Close();
        return hr;
    }
    HRESULT Read(CAdvSaveData& data) {
        CRWFile file(m_file.OpenRead());
        const HRESULT hr = data.Read(&file);
        m_file.Close();
        return hr;
    }

    TestSupport::LogCapture m_log;
    // Has to stay above m_file, whose initializer asks this directory for its path; members are
    // built in declaration order.
    TestSupport::CTempDir m_dir;
    CScratchFile m_file{m_dir.File("adv.bin")};
};

TEST_F(AdvSaveDataTest, AResetBlockIsTheFieldsAloneAndReadsBackEqual) {
    CAdvSaveData data;
    // Moves a few values off their defaults so that Reset has something to undo.
    data.startMode = 0;
    data.textMode = 1;
    EXPECT_EQ(data.SetEsoEffect(5, u"fx", u"", &data.esoEffect), S_OK);
    data.ClearEsoEffect();
    data.Reset();
    EXPECT_EQ(data.startMode, 1);
    EXPECT_EQ(data.blockIndicatorColour, 0xFFFFFFu);
    for (DWORD i = 0; i < ADV_FUNCTION_COUNT; ++i)
        EXPECT_TRUE(data.IsFunctionAvailable(i)) << i;
    // Ten bytes are the four characters and their terminator, at two bytes each.
    std::memcpy(data.jumpLabel, u"@ラベル", 10);
    ASSERT_EQ(Write(data), S_OK);
    const std::string bytes = m_file.Bytes();
    // With no effect running nothing follows the fixed fields, so this is the smallest chunk.
    ASSERT_EQ(bytes.size(), ADV_SAVE_CHUNK_SIZE_IDLE);
    EXPECT_EQ(bytes.substr(0, 4), "ADVC");
    EXPECT_EQ(bytes.substr(SAVE_CHUNK_HEADER_SIZE, 4), "ADVs");

    CAdvSaveData back;
    // Values that differ from the written ones, so a read that skipped these fields would fail the
    // comparison.
    back.startMode = 9;
    back.availability = 0;
    ASSERT_EQ(Read(back), S_OK);
    ExpectSame(data, back);
}

// Each running effect adds its block alone; all of them read back.
TEST_F(AdvSaveDataTest, RunningEffectsAddTheirBlocksInOrder) {
    CAdvSaveData data;
    data.shakeRunning = 1;
    data.shake = {3, -4, 100, 6, 1, 1};
    ASSERT_EQ(Write(data), S_OK);
    const std::string shake = m_file.Bytes();
    // One effect adds exactly its own block, which starts where the idle chunk ended.
    ASSERT_EQ(shake.size(), ADV_SAVE_CHUNK_SIZE_IDLE + SHAKE_BLOCK_SIZE);
    EXPECT_EQ(shake.substr(ADV_SAVE_CHUNK_SIZE_IDLE, 4), "SHAK");

    // The shake set above is still running, so this write carries six blocks.
    data.vibrateRunning = data.focusLineRunning = data.smoothRunning = data.object3DPresent = 1;
    data.vibrate.speed = 0x20000;
    data.focusLine.colour = 0x00FF00;
    data.smooth.steps = 3;
    const SEsoEffectParam loop{0, 0, 1, 1};
    ASSERT_EQ(data.SetEsoEffect(0x5000, u"ef_star", u"出力", &loop), S_OK);
    // Gives the 17 values different contents, 0 to 48, so that a swapped or shifted one shows.
    for (DWORD i = 0; i < 17; ++i)
        data.object3DState.values[i] = i * 3;
    data.object3DState.flag = 1;
    ASSERT_EQ(Write(data), S_OK);
    const std::string all = m_file.Bytes();
    EXPECT_EQ(all.size(), ADV_SAVE_CHUNK_SIZE_IDLE + VIBRATE_BLOCK_SIZE + SHAKE_BLOCK_SIZE + FOCUS_LINE_BLOCK_SIZE +
                              SMOOTH_BLOCK_SIZE + ESO_EFFECT_BLOCK_SIZE + ADV_OBJECT_STATE_BLOCK_SIZE);
    // The vibration block now stands where the shake block stood before: the order in the file is
    // fixed and does not follow the order in which effects were switched on.
    EXPECT_EQ(all.substr(ADV_SAVE_CHUNK_SIZE_IDLE, 4), "VIBB");
    EXPECT_EQ(all.substr(all.size() - ADV_OBJECT_STATE_BLOCK_SIZE, 4), "AdWO");
    CAdvSaveData back;
    ASSERT_EQ(Read(back), S_OK);
    ExpectSame(data, back);
}

// A chunk written by an earlier build, every block present, reads back and is written unchanged.
TEST_F(AdvSaveDataTest, AStoredChunkWithEveryBlockKeepsItsBytes) {
    // The values set below have to match the stored file exactly; changing one of them breaks the
    // byte comparison.
    CAdvSaveData data;
    data.startMode = 2;
    data.jumpRestart = 1;
    data.blockIndicatorShown = 1;
    data.blockIndicatorColour = 0x123456;
    data.textMode = 1;
    data.SetFunctionAvailable(ADV_FUNCTION_QUICK_LOAD, false);
    // 14 bytes are the seven characters without a terminator; the end of the name comes from what
    // the new object already holds in the field. The four bytes of the next copy work the same
    // way.
    std::memcpy(data.jumpFile, u"scene03", 14);
    std::memcpy(data.extraText2, u"余白", 4);
    data.vibrateRunning = data.shakeRunning = data.focusLineRunning = data.smoothRunning = 1;
    data.object3DPresent = data.object3DShown = 1;
    data.vibrateDrawPriority = 0x100;
    data.vibrate.speed = 0x20000;
    data.shake = {3, -4, 100, 6, 1, 1};
    data.focusLine.colour = 0x00FF00;
    data.focusLine.lineAlpha = 0x80;
    data.smooth.steps = 3;
    const SEsoEffectParam loop{0, 0, 1, 1};
    ASSERT_EQ(data.SetEsoEffect(0x5000, u"ef_star", u"出力", &loop), S_OK);
    ASSERT_EQ(data.Set3DObjectName(u"room"), S_OK);
    ASSERT_EQ(data.SetSubAnimName(u"idle"), S_OK);
    // Runs from 1 to 113, so none of the values is zero and a dropped one cannot pass for an empty
    // one.
    for (DWORD i = 0; i < 17; ++i)
        data.object3DState.values[i] = i * 7 + 1;
    data.object3DState.flag = 1;
    const std::string stored = TestSupport::StoredFixture("saves/adventure-chunk.bin");
    ASSERT_FALSE(stored.empty());
    ASSERT_EQ(Write(data), S_OK);
    EXPECT_EQ(m_file.Bytes(), stored);

    CAdvSaveData back;
    ASSERT_EQ(Read(back), S_OK);
    ExpectSame(data, back);
    // Writing the object that was read shows that reading lost nothing the file holds.
    ASSERT_EQ(Write(back), S_OK);
    EXPECT_EQ(m_file.Bytes(), stored);
}

TEST_F(AdvSaveDataTest, BadChunksAndFieldsAreRefusedWithTheirCodes) {
    CAdvSaveData data;
    ASSERT_EQ(Write(data), S_OK);
    const std::string good = m_file.Bytes();
    const size_t fields = SAVE_CHUNK_HEADER_SIZE;
    // The last two bytes of an idle chunk are the checksum over the field block.
    const size_t crc = good.size() - 2;
    const struct {
        const char* name;
        size_t offset;
        // Combined with the stored byte by exclusive or, so a nonzero value is certain to change
        // it.
        char value;
        bool fixHeaderCrc;
        HRESULT hr;
    } cases[] = {
        {"first field byte", fields + 4, 7, false, E_SAVE_BAD_CHUNK},
        {"middle field byte", fields + 2000, 7, false, E_SAVE_BAD_CHUNK},
        {"last field byte", crc - 1, 7, false, E_SAVE_BAD_CHUNK},
        {"fields tag", fields + 1, 'X', false, E_SAVE_BAD_CHUNK},
        {"chunk tag", 0, 'X', true, E_SAVE_CORRUPT},
        {"chunk version 1", 4, 1, true, E_SAVE_VERSION},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ c.value);
        // The header's checksum covers its first 12 bytes. It is renewed for the tag and version
        // cases so that those checks give the answer; the field cases keep their stale checksum on
        // purpose.
        if (c.fixHeaderCrc) TestSupport::StoreCrc(bytes, 0, 12);
        m_file.SetBytes(bytes);
        CAdvSaveData back;
        EXPECT_EQ(Read(back), c.hr) << c.name;
    }
    // A running flag with no block behind it: the file's end.
    std::string bytes = good;
    // Behind the header come the 4-byte tag, seven one-byte fields from startMode to
    // vibrateRunning, and the 4-byte vibration priority; the shake flag is the next byte.
    const size_t shakeFlag = fields + 4 + 7 + 4;
    bytes[shakeFlag] = 1;
    // With a matching checksum the altered flag is accepted, and the reader goes on to look for a
    // shake block.
    TestSupport::StoreCrc(bytes, fields, crc);
    m_file.SetBytes(bytes);
    CAdvSaveData back;
    EXPECT_TRUE(FAILED(Read(back)));
}

TEST_F(AdvSaveDataTest, ObjectStateBlockIs75BytesAndChecked) {
    SAdvWedObjectState state{};
    state.values[16] = 0xABCDEF;
    state.flag = 1;
    ASSERT_EQ(CAdvSaveData::Write3DObjectState(m_file.OpenWrite(), &state), S_OK);
    m_file.Close();
    std::string bytes = m_file.Bytes();
    // 4 bytes of tag, 17 values of 4 bytes, 1 byte of flag and 2 of checksum make 75.
    ASSERT_EQ(bytes.size(), ADV_OBJECT_STATE_BLOCK_SIZE);
    SAdvWedObjectState back{};
    ASSERT_EQ(CAdvSaveData::Read3DObjectState(m_file.OpenRead(), &back), S_OK);
    m_file.Close();
    EXPECT_EQ(back.values[16], 0xABCDEFu);
    EXPECT_EQ(back.flag, 1);
    // Offset 72 is the flag, behind 4 + 68 bytes; flipping it leaves the checksum stale.
    bytes[72] ^= 1;
    m_file.SetBytes(bytes);
    EXPECT_EQ(CAdvSaveData::Read3DObjectState(m_file.OpenRead(), &back), E_SAVE_CORRUPT);
    m_file.Close();
    EXPECT_EQ(CAdvSaveData::Read3DObjectState(m_file.OpenRead(), nullptr), E_INVALIDARG);
}

// Names longer than 260 characters are not stored whole: nothing changes.
TEST(AdvSaveDataFields, EffectNamesAndFunctionBitsKeepTheirBounds) {
    TestSupport::LogCapture log;
    CAdvSaveData data;
    const SEsoEffectParam loop{1, 2, 1, 0};
    // One name at the limit and one a single character over it.
    const std::u16string fits(260, u'e'), tooLong(261, u'e');
    EXPECT_EQ(data.SetEsoEffect(1, tooLong.c_str(), u"", &loop), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(data.SetEsoEffect(1, u"", tooLong.c_str(), &loop), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    // Neither refused call may leave the effect marked as running, whichever name was too long.
    EXPECT_EQ(data.esoEffectRunning, 0);
    EXPECT_EQ(data.SetEsoEffect(1, nullptr, u"", &loop), E_INVALIDARG);
    EXPECT_EQ(data.SetEsoEffect(7, fits.c_str(), u"c", &loop), S_OK);
    EXPECT_EQ(std::u16string(data.esoEffectName1), fits);
    EXPECT_EQ(data.esoEffectValue, 7u);
    data.SetFunctionAvailable(ADV_FUNCTION_LOAD, false);
    // Index 5 is outside the functions: the mask keeps its bit 5, yet the query answers false. In
    // 0xFFFFFFFB bit 2 alone is cleared, by the call before.
    data.SetFunctionAvailable(5, false);
    EXPECT_EQ(data.availability, 0xFFFFFFFBu);
    EXPECT_FALSE(data.IsFunctionAvailable(5));
}

// A name field stored full reads back ending at its last unit.
TEST_F(AdvSaveDataTest, FullNameFieldsEndInsideThemWhenRead) {
    CAdvSaveData data;
    ASSERT_EQ(Write(data), S_OK);
    std::string bytes = m_file.Bytes();
    // After the 4-byte tag come 31 bytes: the seven one-byte fields, the vibration priority (4),
    // flag and priority of shake, focus line and smooth (3 x 5), and the effect's flag and value
    // (5).
    const size_t name1 = SAVE_CHUNK_HEADER_SIZE + 4 + 31;
    // Fills the field to its last unit, leaving no terminator in the file.
    for (size_t i = 0; i < ADV_NAME_UNITS; ++i)
        TestSupport::PutAt<WORD>(bytes, name1 + 2 * i, u'名');
    TestSupport::StoreCrc(bytes, SAVE_CHUNK_HEADER_SIZE, bytes.size() - 2);
    m_file.SetBytes(bytes);
    CAdvSaveData back;
    ASSERT_EQ(Read(back), S_OK);
    // The last character gives way to the terminator, so one fewer comes back than was stored.
    EXPECT_EQ(std::u16string(back.esoEffectName1), std::u16string(ADV_NAME_UNITS - 1, u'名'));
}

}  // namespace
