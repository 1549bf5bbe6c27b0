/*
 * Checks how the sounds of the manager are turned into bytes and back, and how a stack of such
 * states is pushed, popped, copied and stored. A state is a preset block followed by an object
 * block, each opened by a ten-byte header; objects add a record and, while fading, a module entry.
 * SaveBlock passes a state through a second manager to get the form kept in files, and OpenFile
 * turns bytes into a handle for the readers. The live sounds belong to g_SndManager, which many
 * tests empty before they restore into it.
 */
#include "Common/SoundControl/SoundStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/SoundControl/SoundRequest.h"
#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "tests/support/SoundManagerKit.h"
#include "tests/support/StoredFixture.h"

namespace {

using AdvSound::CSndManager;
using AdvSound::CSndObject;
using AdvSound::CSoundStack;
using AdvSound::MakeSoundId;
using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_SE;
using AdvSound::SND_BANK_VOICE;
using namespace AdvSound;

// The two codes tell the checks apart: kCorrupt answers a wrong tag, CRC, module kind or stack
// count, kInvalidData a state that is too short or names a sound twice.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kInvalidData = MakeHr(0x8007000D);

// Builds the ten bytes that open a block: four of tag, four of count, then the CRC of those eight
// with its high byte first. The count is copied in the machine's byte order, while the CRC is
// split by hand.
std::vector<BYTE> Header(const char* tag, DWORD count) {
    std::vector<BYTE> bytes(tag, tag + 4);
    bytes.resize(8);
    std::memcpy(bytes.data() + 4, &count, 4);
    const DWORD crc = Crc16Update(bytes.data(), 8, nullptr);
    bytes.push_back(static_cast<BYTE>(crc >> 8));
    bytes.push_back(static_cast<BYTE>(crc));
    return bytes;
}

class SoundStackTest : public ::testing::Test {
protected:
    // The body runs after m_world and m_stack are built, so the world stands before the stack is
    // tied to the manager.
    SoundStackTest() { EXPECT_EQ(m_stack.Init(&g_SndManager), S_OK); }

    // The live state serialised.
    static std::vector<BYTE> LiveState() {
        std::vector<BYTE> state;
        EXPECT_EQ(g_SndManager.SaveState(&state), S_OK);
        return state;
    }

    // The bytes as a file, opened for reading; the handle stays with the test.
    HANDLE OpenFile(const std::vector<BYTE>& bytes) {
        // Each call writes the same block.bin and opens it through m_file, so a handle has to be
        // used up before the next call.
        EXPECT_TRUE(Tools::WriteFileBytes(m_world.dir.File("block.bin").string(), bytes));
        EXPECT_EQ(m_file.Open((m_world.dir.U16() + u"/block.bin").c_str(), true, false, false), S_OK);
        return m_file.GetHandle();
    }

    // The "AdvM" block of a state, written as the manager writes it.
    std::vector<BYTE> SaveBlock(const std::vector<BYTE>& state) {
        // The state goes through a separate manager, so writing the block leaves the sounds of
        // g_SndManager as they are.
        CSndManager detached;
        EXPECT_EQ(detached.Attach(nullptr, false), S_OK);
        EXPECT_EQ(detached.RestoreState(&state, nullptr, nullptr), S_OK);
        CRWFile out;
        EXPECT_EQ(out.Open((m_world.dir.U16() + u"/save.bin").c_str(), true, true, true), S_OK);
        EXPECT_EQ(detached.WriteSaveBlock(out.GetHandle()), S_OK);
        // Closed before the file is read back by name, so that the read meets the finished file.
        out.Close();
        const std::string text = m_world.dir.Read("save.bin");
        return std::vector<BYTE>(text.begin(), text.end());
    }

    TestSupport::CSoundManagerWorld m_world;
    CSoundStack m_stack;
    CRWFile m_file;
};

TEST_F(SoundStackTest, AnEmptyManagerSavesTwentyBytes) {
    // Two headers with a count of 0, ten bytes each, make up the twenty; the presets come before
    // the objects.
    std::vector<BYTE> expected = Header("AdPr", 0);
    const std::vector<BYTE> objects = Header("AdvO", 0);
    expected.insert(expected.end(), objects.begin(), objects.end());
    EXPECT_EQ(LiveState(), expected);
    EXPECT_EQ(expected.size(), AdvSound::SND_EMPTY_STATE_SIZE);
}

TEST_F(SoundStackTest, LoopingAndHeldSoundsAreSavedWithTheirFadesAndFadeOutsAreNot) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 800, 200), S_OK);  // fading in
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_STOP, 2, false, 800, 256), S_FALSE);  // fading out to a stop
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 1, false, 0, 256), S_OK);        // once
    m_world.Frames(3, 100);
    const LONG volume = m_world.Object(SND_BANK_BGM, 3)->GetVolume();
    ASSERT_GT(volume, 0);
    // Of the three sounds only BGM 3 is saved: BGM 2 is on its way to a stop, and SE 1 plays once
    // without looping.
    const std::vector<BYTE> state = LiveState();
    // One object: its record and one fade entry.
    ASSERT_EQ(state.size(), 20u + 98 + 37);
    // The object header begins at byte 10, so its count lies at 14. The record begins at 20 and
    // holds the id four bytes in, at 24.
    DWORD objects = 0;
    std::memcpy(&objects, state.data() + 14, 4);
    EXPECT_EQ(objects, 1u);
    DWORD id = 0;
    std::memcpy(&id, state.data() + 24, 4);
    EXPECT_EQ(id, MakeSoundId(SND_BANK_BGM, 3));
    // The fade entry follows the record at 20 + 98 = 118: its tag, then the kind byte 0x64, which
    // is 100.
    EXPECT_EQ(std::memcmp(state.data() + 20 + 98, "OMod\x64", 5), 0);

    // Read back into the live manager: the same sound with its fade, held until restarted.
    g_SndManager.DeleteAllObjects();
    // The live manager must be empty here, since a restore makes the sounds anew under their old
    // ids.
    ASSERT_EQ(g_SndManager.RestoreState(&state, nullptr, nullptr), S_OK);
    CSndObject* restored = m_world.Object(SND_BANK_BGM, 3);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetName(), u"BGM-2");
    EXPECT_EQ(restored->GetVolume(), volume);
    ASSERT_TRUE(HasFadeModule(&g_SndManager, restored));
    EXPECT_TRUE(restored->GetTask()->GetStateFlags() & TASK_SUSPENDED);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2), nullptr);
    // Restarting lifts the suspension and sets the fade back to its start, so the volume reached
    // before the save is heard no more.
    ASSERT_EQ(g_SndManager.RestartAll(), S_OK);
    EXPECT_FALSE(restored->GetTask()->GetStateFlags() & TASK_SUSPENDED);
    EXPECT_TRUE(restored->Player().IsPlaying());
    EXPECT_EQ(restored->GetVolume(), 0);  // the fade starts again from its beginning
    // 900 ms outlast the 800 ms fade. Its module entry is then gone, and the state shrinks from
    // 155 to 118 bytes.
    m_world.Frames(9, 100);
    EXPECT_EQ(restored->GetVolume(), 200);
    EXPECT_EQ(LiveState().size(), 20u + 98);
}

TEST_F(SoundStackTest, TheStackHoldsTenStatesAndPopsOnlyWhatItHolds) {
    EXPECT_EQ(m_stack.Pop(SOUND_POP_BGM, 0), MakeHr(0x80070103));
    for (DWORD i = 0; i < AdvSound::SOUND_STACK_DEPTH; ++i)
        ASSERT_EQ(m_stack.Push(), S_OK) << i;
    // The eleventh push fails, and the count of ten shows that no older state was dropped to make
    // room.
    EXPECT_EQ(m_stack.Push(), E_FAIL);
    EXPECT_EQ(m_stack.GetCount(), 10u);
    ASSERT_EQ(m_stack.Pop(SOUND_POP_BGM, 0), S_OK);
    EXPECT_EQ(m_stack.GetCount(), 9u);
    m_stack.Clear();
    EXPECT_EQ(m_stack.GetCount(), 0u);
    // Without Init the stack has no manager to save from, and a push answers with a code of its
    // own instead of E_FAIL.
    CSoundStack uninitialised;
    EXPECT_EQ(uninitialised.Push(), MakeHr(0x80040203));
}

TEST_F(SoundStackTest, APopFadesTheRestoredBanksAndDropsTheOthers) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 160), S_OK);  // plays at the push, not after
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);  // plays on both sides
    ASSERT_EQ(m_stack.Push(), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_STOP, 3, false, 0, 256), S_FALSE);
    // Two frames let the stopped BGM 3 leave the manager, so the pop has to make it anew from the
    // saved state.
    m_world.Frames(2, 16);
    ASSERT_EQ(m_world.Object(SND_BANK_BGM, 3), nullptr);
    const LONG bgmOnlyNow = 1;
    // BGM 1, SE 3 and voice 2 start after the push, so the saved state knows none of them. BGM 1
    // borrows entry 2 as its source.
    ASSERT_EQ(PlaySoundObject(&g_SndManager, MakeSoundId(SND_BANK_BGM, bgmOnlyNow),
                              static_cast<LONG>(MakeSoundId(SND_BANK_BGM, 2)), 0, 0, 256, true, false),
              S_OK);
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 2, 0, true, 0), S_OK);
    CSndObject* both = m_world.Object(SND_BANK_BGM, 2);

    // Only the BGM bank is restored. BGM 2 is on both sides and keeps its object and its stream,
    // BGM 1 fades out, and BGM 3 returns at its saved 160. The SE and voice banks are outside the
    // flags, so their sounds go at once, without a fade.
    ASSERT_EQ(m_stack.Pop(SOUND_POP_BGM, 1000), S_OK);
    EXPECT_EQ(m_stack.GetCount(), 0u);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2), both);
    EXPECT_FALSE(HasFadeModule(&g_SndManager, both));
    EXPECT_EQ(GetSoundState(bgmOnlyNow, SND_BANK_BGM), SOUND_STATE_FADING);
    CSndObject* back = m_world.Object(SND_BANK_BGM, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVolume(), 160);
    EXPECT_TRUE(back->Player().IsPlaying());
    EXPECT_EQ(m_world.Object(SND_BANK_SE, 3), nullptr);
    EXPECT_EQ(m_world.Object(SND_BANK_VOICE, 2), nullptr);

    // 1200 ms outlast the 1000 ms fade: BGM 1 is gone, and BGM 3 has risen from 160 to 256.
    m_world.Frames(12, 100);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, bgmOnlyNow), nullptr);
    EXPECT_EQ(back->GetVolume(), 256);
    EXPECT_TRUE(both->Player().IsPlaying());
}

TEST_F(SoundStackTest, APopKeepsLiveSoundsItIsToldToKeep) {
    ASSERT_EQ(m_stack.Push(), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    // The pushed state was empty, so both sounds count as live only. The keep flag exempts the SE,
    // while the BGM takes the 500 ms fade.
    ASSERT_EQ(m_stack.Pop(SOUND_POP_BGM_SE | SOUND_POP_KEEP_SE, 500), S_OK);
    EXPECT_EQ(GetSoundState(2, SND_BANK_BGM), SOUND_STATE_FADING);
    EXPECT_EQ(GetSoundState(2, SND_BANK_SE), SOUND_STATE_PLAYING);
    // Without a fade time a live sound that is not kept stops at once.
    ASSERT_EQ(m_stack.Push(), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    ASSERT_EQ(m_stack.Pop(SOUND_POP_BGM, 0), S_OK);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3), nullptr);
}

TEST_F(SoundStackTest, StacksAreWrittenAndReadAsBlocks) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 100), S_OK);
    ASSERT_EQ(m_stack.Push(), S_OK);
    // The second sound makes the two slots differ, so a reader that swapped them or read one twice
    // would be caught below.
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 2, true, 0, 90), S_OK);
    ASSERT_EQ(m_stack.Push(), S_OK);
    CRWFile out;
    ASSERT_EQ(out.Open((m_world.dir.U16() + u"/stack.bin").c_str(), true, true, true), S_OK);
    ASSERT_EQ(m_stack.Write(out.GetHandle()), S_OK);
    out.Close();

    CSoundStack read;
    ASSERT_EQ(read.Init(&g_SndManager), S_OK);
    const std::string text = m_world.dir.Read("stack.bin");
    ASSERT_EQ(read.Read(OpenFile(std::vector<BYTE>(text.begin(), text.end()))), S_OK);
    ASSERT_EQ(read.GetCount(), 2u);
    // The slots are compared byte for byte, with slot 0 as the older push.
    for (DWORD i = 0; i < 2; ++i)
        EXPECT_EQ(read.GetSlot(i)->GetSavedState(), m_stack.GetSlot(i)->GetSavedState()) << i;

    CSoundStack copy;
    ASSERT_EQ(copy.Init(&g_SndManager), S_OK);
    // The copy is made from the stack that was read, yet compared with the one first written, so
    // it covers both steps.
    ASSERT_EQ(copy.CopyFrom(&read), S_OK);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(copy.GetSlot(1)->GetSavedState(), m_stack.GetSlot(1)->GetSavedState());
}

// A state written by an earlier build restores into a live sound and is saved again unchanged.
// One sound: the order of several in the manager's list is not part of the record.
TEST_F(SoundStackTest, AStoredStateWithAFadeKeepsItsBytes) {
    // These arguments and the 300 ms of frames have to match the stored bytes: the volume reached
    // so far is part of the record, and another frame count would change it.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 800, 200), S_OK);  // fading in
    m_world.Frames(3, 100);
    const std::string text = TestSupport::StoredFixture("saves/sound-state.bin");
    ASSERT_FALSE(text.empty());
    const std::vector<BYTE> stored(text.begin(), text.end());
    EXPECT_EQ(SaveBlock(LiveState()), stored);

    g_SndManager.DeleteAllObjects();
    // The sound is saved again while still held. RestartAll in between would set the fade back to
    // volume 0, and the bytes would no longer match.
    ASSERT_EQ(g_SndManager.ReadSaveBlock(OpenFile(stored), nullptr, nullptr), S_OK);
    ASSERT_NE(m_world.Object(SND_BANK_BGM, 3), nullptr);
    EXPECT_TRUE(HasFadeModule(&g_SndManager, m_world.Object(SND_BANK_BGM, 3)));
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3)->GetName(), u"BGM-2");
    EXPECT_EQ(SaveBlock(LiveState()), stored);
}

// Damaged states and blocks: each read fails with its code and leaves what it read into as it was.
TEST_F(SoundStackTest, DamagedStatesAndBlocksAreRefused) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 600, 256), S_OK);
    const std::vector<BYTE> good = LiveState();
    ASSERT_EQ(good.size(), 20u + 98 + 37);
    const std::vector<BYTE> goodBlock = SaveBlock(good);
    g_SndManager.DeleteAllObjects();

    struct SCase {
        const char* name;
        std::function<void(std::vector<BYTE>*)> damage;
        HRESULT expected;
    };
    // Turns over one bit of one byte and leaves every CRC as it was, so the nearest check has to
    // notice.
    const auto flip = [](size_t at) { return [at](std::vector<BYTE>* b) { (*b)[at] ^= 0x40; }; };
    // Bytes of the state: 0 preset block, 10 object block, 20 record, 118 module entry.
    const SCase states[] = {
        {"preset tag", flip(0), kCorrupt},
        {"object block CRC", flip(18), kCorrupt},
        {"record CRC", flip(30), kCorrupt},
        {"record cut short", [](std::vector<BYTE>* b) { b->resize(20 + 60); }, kInvalidData},
        {"module tag", flip(118), kCorrupt},
        {"module kind 101",
         [](std::vector<BYTE>* b) {
             (*b)[122] = 101;
             // The CRC is made right again over tag and kind, bytes 118 to 122, so the refusal
             // comes from the kind and not from the sum.
             const DWORD crc = Crc16Update(b->data() + 118, 5, nullptr);
             (*b)[123] = static_cast<BYTE>(crc >> 8);
             (*b)[124] = static_cast<BYTE>(crc);
         },
         kCorrupt},
        {"module parameters", flip(140), kCorrupt},
        {"under ten bytes", [](std::vector<BYTE>* b) { b->resize(9); }, kInvalidData},
        {"the same sound twice",
         [](std::vector<BYTE>* b) {
             // The 135 bytes of record and fade are copied out first, because a vector must not
             // insert from its own range. With the count at 2 and the header CRC renewed, the
             // state is well formed and 290 bytes long; only the repeated id is wrong.
             const std::vector<BYTE> record(b->begin() + 20, b->end());
             b->insert(b->end(), record.begin(), record.end());
             (*b)[14] = 2;
             const DWORD crc = Crc16Update(b->data() + 10, 8, nullptr);
             (*b)[18] = static_cast<BYTE>(crc >> 8);
             (*b)[19] = static_cast<BYTE>(crc);
         },
         kInvalidData},
    };
    for (const SCase& c : states) {
        // Each case damages its own copy, so no damage carries over into the next.
        std::vector<BYTE> state = good;
        c.damage(&state);
        EXPECT_EQ(g_SndManager.RestoreState(&state, nullptr, nullptr), c.expected) << c.name;
        // Empties the manager, so that the next case does not meet a sound from this one.
        g_SndManager.DeleteAllObjects();
    }

    const SCase blocks[] = {
        {"block tag", flip(1), kCorrupt},
        {"block header CRC", flip(9), kCorrupt},
        {"block data CRC", flip(40), kCorrupt},
        {"a size past the file",
         [](std::vector<BYTE>* b) {
             // The header CRC is renewed to fit the huge size, so the header passes and the read
             // fails at the end of the file.
             const DWORD size = 0x7FFFFFF0;
             std::memcpy(b->data() + 4, &size, 4);
             const DWORD crc = Crc16Update(b->data(), 8, nullptr);
             (*b)[8] = static_cast<BYTE>(crc >> 8);
             (*b)[9] = static_cast<BYTE>(crc);
         },
         HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
        {"cut short", [](std::vector<BYTE>* b) { b->resize(b->size() - 3); },
         HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
    };
    for (const SCase& c : blocks) {
        std::vector<BYTE> block = goodBlock;
        c.damage(&block);
        // A new manager for each block: its saved state must still have the twenty bytes of an
        // empty one after the failure.
        CSndManager detached;
        ASSERT_EQ(detached.Attach(nullptr, false), S_OK);
        EXPECT_EQ(detached.ReadSaveBlock(OpenFile(block), nullptr, nullptr), c.expected) << c.name;
        EXPECT_EQ(detached.GetSavedState().size(), AdvSound::SND_EMPTY_STATE_SIZE) << c.name;
    }

    // A stack block: a count above ten, or a slot that does not read, leaves the stack as it was.
    std::vector<BYTE> eleven = Header("ASSk", 11);
    EXPECT_EQ(m_stack.Read(OpenFile(eleven)), kCorrupt);
    std::vector<BYTE> broken = Header("ASSk", 2);
    broken.insert(broken.end(), goodBlock.begin(), goodBlock.end());
    // The second slot gets its whole ten-byte header but just two bytes of data. The first slot
    // reads well, yet the stack must stay at 0: slots count only when all have been read.
    broken.insert(broken.end(), goodBlock.begin(), goodBlock.begin() + 12);
    EXPECT_EQ(m_stack.Read(OpenFile(broken)), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    EXPECT_EQ(m_stack.GetCount(), 0u);

    // The good block reads into the live manager.
    ASSERT_EQ(g_SndManager.ReadSaveBlock(OpenFile(goodBlock), nullptr, nullptr), S_OK);
    EXPECT_NE(m_world.Object(SND_BANK_BGM, 3), nullptr);
}

}  // namespace
