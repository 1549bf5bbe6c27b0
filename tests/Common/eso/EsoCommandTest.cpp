// The animation commands as the player runs them: interpolation at the edges of a window, wrapped
// angles, scales, curves at even speed, markers, option switches, round shadows and sound effects.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/eso/EsoPlayer.h"
#include "Lib/dx/OVStatic.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogLines.h"
#include "tests/support/SoundKit.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::EsoPart;

// A 10 x 10 sprite on layer 0 (kind 0, no texture), set up at frame 0.
const std::string kSprite = "0 0 0 object 0 0 0 0 0 10 10 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n";

// Plays one-part animations made from command lines. Play rewrites the file and starts the player
// anew, so a test can call it once per case; frames is the number of steps already run when it
// returns, and with 0 the first Update is left to the test.
class EsoCommandTest : public ::testing::Test {
protected:
    void Play(const std::string& commands, INT frames, float seconds = 4) {
        TestSupport::WriteEffectFile(eso, "anim.eso", EsoPart(seconds, commands));
        ASSERT_EQ(player.Init(false), S_OK);
        ASSERT_EQ(player.Load(u"anim.eso", u"p"), S_OK);
        ASSERT_EQ(player.Start(), S_OK);
        for (INT i = 0; i < frames; ++i) player.Update(-1);
    }
    CTest3DObject* Layer(INT layer) { return EsoGetObject(player.GetLayerObject(layer)); }

    // Declared before player, so it still exists when the player is destroyed.
    CEsoWorld eso;
    CTestESOPlay player;
};

// At 30 frames a second, 16 steps end on frame 15, the middle of a one-second window, and 31 on
// frame 30, its end. The wrap case goes 20 degrees forward from 350 and is at 360 halfway. Canvas
// x 100 becomes 100 - 400 = -300, scales are given in percent, and rotz changes sign.
TEST_F(EsoCommandTest, LinearCommandsMeetTheirEnds) {
    const struct {
        const char* name;
        std::string line;
        INT frames;  // steps run: the last one ran frame frames - 1
        float D3DXVECTOR3::*axis;
        D3DXVECTOR3 CTest3DMatrix::*field;
        float expected;
    } cases[] = {
        // A window of one frame applies the start value.
        {"s = e", "0 0.5 0.5 position 100 0 0 0 0 0 0 0 300 0 0", 16, &D3DXVECTOR3::x, &CTest3DMatrix::m_Position,
         100 - 400},
        // 350 to 10 goes through 0 (360), not 180.
        {"wrap", "0 0 1 baserot 0 350 0 0 0 0 0 0 0 10 0", 16, &D3DXVECTOR3::y, &CTest3DMatrix::m_BaseRotation, 360},
        {"scale end", "0 0 1 scale 100 100 100 0 0 0 0 0 200 200 200", 31, &D3DXVECTOR3::z, &CTest3DMatrix::m_Scale,
         2},
        {"scale middle", "0 0 1 scale 100 100 100 0 0 0 0 0 200 200 200", 16, &D3DXVECTOR3::x,
         &CTest3DMatrix::m_Scale, 1.5f},
        {"rotation z", "0 0 1 rotz 0 0 0 0 0 0 90", 31, &D3DXVECTOR3::z, &CTest3DMatrix::m_Rotation, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(kSprite + c.line + "\n", c.frames);
        ASSERT_NE(Layer(0), nullptr);
        // The first member pointer picks a vector of the matrix, the second a component of that
        // vector.
        EXPECT_NEAR(Layer(0)->m_Matrix.*c.field.*c.axis, c.expected, 1e-3);
    }
}

// At 30 frames a second 0.134 s is 4 frames, so five samples give four steps of 800 / 4 = 200. The
// tolerance of 2 percent allows 4 units a step.
TEST_F(EsoCommandTest, ABezierMovesAtEvenSpeed) {
    // From canvas x 0 to 800 over 4 frames, the control points pulled so that equal steps of the
    // curve's parameter would move 47 % unevenly.
    Play(kSprite + "0 0 0.134 curve 0 300 0 0 0 0 0 0 800 300 0 0 0 0 0 0 600 0 0 -600 0 0\n", 0);
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        player.Update(-1);
        xs.push_back(Layer(0)->m_Matrix.m_Position.x);
    }
    EXPECT_NEAR(xs.front(), -400, 1e-3);
    EXPECT_NEAR(xs.back(), 400, 1e-3);
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], 200, 200 * 0.02) << i;
}

// The last word counts markers from 1: 2 writes marker 1 and 3 writes marker 2, while 0 and 4 fall
// back to marker 0. The other markers have to read 0, so what an earlier case wrote must be gone
// after Play.
TEST_F(EsoCommandTest, MarkerPositionsOutsideTheirRangeWriteMarker0) {
    const struct {
        INT w4;
        INT marker;
    } cases[] = {{0, 0}, {4, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w4);
        Play("-1 0 0 markerpos 0 0 17 23 " + std::to_string(c.w4) + "\n", 1);
        for (INT k = 0; k < 3; ++k) {
            const D3DXVECTOR3 p = player.GetMarkerPosition(k);
            EXPECT_EQ(p.x, k == c.marker ? 17 : 0) << k;
            EXPECT_EQ(p.y, k == c.marker ? 23 : 0) << k;
        }
    }
    // The last case left 17 in marker 2; with the flag set it reads as -17 without another step.
    player.SetFrameStepFlag(true);
    EXPECT_EQ(player.GetMarkerPosition(2).x, -17);
}

// The 512 in the object line is bit 9. Of the second option word just bit 0 counts then: 3
// switches on, 2 does not.
TEST_F(EsoCommandTest, AnOptionSwitchWithBit9IsOnOnlyWithBit0OfTheSecondWord) {
    const struct {
        DWORD second;
        bool on;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        TestSupport::WriteEffectFile(
            eso, "anim.eso", EsoPart(2, "0 0 0 object 0 0 0 0 0 0 0 3 0 \"\" 0 1 1 1 1 512 -1 -1 0\n"));
        ASSERT_EQ(player.Init(false), S_OK);
        ASSERT_EQ(player.Load(u"anim.eso", u"p"), S_OK);
        // The words are set after the load and before the first Update, a place that Play does not
        // offer.
        player.SetOptionWords(0, c.second);
        player.Update(-1);
        EXPECT_EQ(Layer(0)->m_SwitchedOn, c.on);
    }
}

TEST_F(EsoCommandTest, ATexturedObjectWithOptionBit0CastsAShadowThatIsDrawn) {
    eso.world.Write("ef/pic.png", TestSupport::CImageLoadWorld::KnownPng(64, 64));
    eso.world.Write("ef/丸影.png", TestSupport::CImageLoadWorld::KnownPng(128, 128));
    Play("0 0 0 object 0 0 0 0 0 64 64 0 0 \"\" 0 1 1 1 1 1 -1 -1 0\n0 0 0 texture pic\n0 0 1 visible 0 1\n", 1);
    // The object holds its shadow by index; the shadow is an object of its own, which Stop gives
    // back.
    CTest3DObject* shadow = EsoGetObject(Layer(0)->m_ShadowIndex);
    ASSERT_NE(shadow, nullptr);
    // Shown with its object and drawn: an inactive shadow would never be.
    EXPECT_TRUE(shadow->m_Visible);
    EXPECT_TRUE(shadow->m_Active);
    EXPECT_EQ(shadow->m_DrawGroup, 1u);
    EXPECT_TRUE(shadow->m_Borrowed);
    player.Stop();
    EXPECT_FALSE(shadow->m_InUse) << "the shadow goes back with its object";
    player.ReleaseTextureList();
}

// Sound effects on a started sound device (the stand-in on its test clock).
class EsoSoundTest : public EsoCommandTest {
protected:
    // The sound member is built before this body runs, so it exists when the device starts. se0000
    // takes the place of a name that cannot be loaded.
    EsoSoundTest() {
        const std::vector<BYTE>& tone = TestSupport::TestToneOgg(4410);
        eso.world.Write("BtlSe/boom.ogg", tone);
        eso.world.Write("BtlSe/se0000.ogg", TestSupport::TestToneOgg(2205));
        EXPECT_TRUE(StartSoundDevice(nullptr));
        // g_SystemInf outlives the test, so the old volume is kept for the destructor to put back.
        m_Volume = g_SystemInf.GetVolume(1);
        g_SystemInf.SetVolume(1, 200);
    }
    ~EsoSoundTest() override {
        g_SystemInf.SetVolume(1, static_cast<LONG>(m_Volume));
        // The eso side is shut down before the sound device that its sounds play on.
        ShutdownEso();
        ShutdownSoundDevice();
    }
    static bool AnyPlaying(COVlist* list) {
        for (DWORD i = 0; list && i < list->GetCount(); ++i)
            if (list->Get(i)->IsPlaying()) return true;
        return false;
    }

    TestSupport::CSoundWorld sound{false};
    DWORD m_Volume = 0;
};

// Layer 1 is an option switch that plays what it loaded; layer 2 loads the same name again.
const std::string kSounds = "1 0 0 object 0 0 0 0 0 0 0 3 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                            "1 0 0 seload boom\n2 0 0 seload boom\n1 0.1 0.1 se 0 0 0\n";

// The loads run on frame 0 and se at 0.1 s falls on frame 3, so nothing plays after one step and
// something does after three more. The volume of 200 reaches the buffer as 140, seven tenths of
// it.
TEST_F(EsoSoundTest, ANameLoadsOnceIntoASlotOfThreeAndPlaysAtTheEffectVolume) {
    ASSERT_TRUE(IsSoundOn());
    Play(kSounds, 1);
    const INT slot = EsoFindSoundSlot(u"boom");
    ASSERT_EQ(slot, 0);
    COVlist* list = EsoSoundList(slot);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), ESO_SOUND_COPIES);
    EXPECT_EQ(EsoSoundList(1), nullptr) << "the second load of the name reuses the slot";
    EXPECT_FALSE(AnyPlaying(list));
    for (int i = 0; i < 3; ++i) player.Update(-1);
    ASSERT_TRUE(AnyPlaying(list));
    LONG volume = 0;
    ASSERT_EQ(list->Get(0)->GetBuffer()->GetVolume(&volume), S_OK);
    EXPECT_EQ(EsoSoundVolume(), VolumeToDecibels(140));
    EXPECT_EQ(volume, VolumeToDecibels(140));
}

TEST_F(EsoSoundTest, AMutedPlayerPlaysNothing) {
    Play(kSounds, 0);
    // Four steps reach frame 3, where se would otherwise play.
    for (int i = 0; i < 4; ++i) player.Update(-1, true);
    EXPECT_FALSE(AnyPlaying(EsoSoundList(EsoFindSoundSlot(u"boom"))));
}

// Both names get a slot of their own filled with the substitute sound, one because its file is
// absent, the other because its path leads out of the data folder.
TEST_F(EsoSoundTest, AMissingOrOutsideNameLoadsTheStandIn) {
    Play("1 0 0 seload nothing\n2 0 0 seload ..\\..\\boom\n", 1);
    for (const char16_t* name : {u"nothing", u"..\\..\\boom"}) {
        const INT slot = EsoFindSoundSlot(name);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(EsoSoundList(slot)->GetCount(), ESO_SOUND_COPIES);
    }
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "SE load failed : nothing"), 1u);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "leaves the data folder"), 1u);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "代わりのＳＥをロードします"), 2u);
    // Without the stand-in there is no slot.
    std::filesystem::remove(eso.world.dir.File("BtlSe/se0000.ogg"));
    // A new name is needed, since the two above already have their slots.
    Play("1 0 0 seload other\n", 1);
    EXPECT_EQ(EsoFindSoundSlot(u"other"), -1);
}

// The names boom0 to boom256 have no files here, so the accepted ones take the substitute sound
// and still use up a slot. boom255 is the 256th name and fits; boom256 finds no slot left.
TEST_F(EsoSoundTest, The257thNameIsRefused) {
    std::string commands;
    for (int i = 0; i < ESO_SOUND_SLOT_COUNT + 1; ++i) commands += "1 0 0 seload boom" + std::to_string(i) + "\n";
    Play(commands, 1);
    EXPECT_GE(EsoFindSoundSlot(u"boom255"), 0);
    EXPECT_EQ(EsoFindSoundSlot(u"boom256"), -1);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "all 256 sound slots are taken"), 1u);
}

}  // namespace
