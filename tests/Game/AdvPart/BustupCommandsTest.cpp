/*
 * Runs the Bustup family of script commands in a simulated scene and checks placement, fades,
 * refusals and the pixels drawn. A script ends in kRest, so marker g1 tells that it got past the
 * command under test; for a refused command the exit line in the log is awaited instead. Tests of
 * a fade watch the transition slot and the script's wait work while frames run, since the end
 * state does not show whether a fade took place. Skip mode and the screen effect option are
 * globals, so the tests that change them put them back.
 */
#include "Game/AdvPart/BustupCommands.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdvSceneKit.h"

namespace {

using AdvObject::CObject;
using TestSupport::CAdvSceneWorld;

// Nothing follows the marker but a long wait, so the scene stays as the tested command left it.
constexpr char kRest[] = "Set g1, 1\nWait 600000, 0\n";
// Bust-up 1 shows picture 1 with its origin at (300, 500), at once.
constexpr char kRedAt300[] = "Bustup 0, 1, 1, 1, 0, 300, 500\n";

// The script's wait work while a Bustup waits.
CQavWork_Bustup* BustupWork(const CAdvSceneWorld& w) {
    // Null without a scenario, without a wait work, or when the script waits for something else,
    // so null means that no Bustup is waiting.
    return w.world.Scenario() ? dynamic_cast<CQavWork_Bustup*>(w.world.Scenario()->GetWork()) : nullptr;
}

// A handler's failure is the frame's fatal error.
bool ScenarioEnded(const CAdvSceneWorld& w) {
    return w.Logged("ExitErrorReprot entry");
}

TEST(BustupCommandsTest, AnEntryCountThatDisagreesWithTheParametersFailsBeforeAnyChange) {
    struct SCase {
        WORD entries;
        int parameters;
        std::string logged;
    };
    // A count off the command's shape is refused at dispatch; a shape the word disagrees with, by
    // the handler.
    for (const SCase& c : {SCase{3, 20, "\"Bustup\" at 0x"}, SCase{11, 67, "\"Bustup\" at 0x"},
                           SCase{3, 13, "3 bust-ups with 13 parameters"}}) {
        SCOPED_TRACE(c.entries);
        CAdvSceneWorld w;
        // Compiled as a command of no fixed shape, then given Bustup's id and the announced count.
        std::string bad = "#300 0";
        // Parameters 2, 8 and 14 are the bust-up numbers of their entries, so the entries name
        // bust-up 2. Bust-up 1 is already there, and a number 2 appearing would show that an entry
        // had been applied.
        for (int i = 1; i < c.parameters; ++i)
            bad += i % 6 == 2 ? ", 2" : ", 1";
        w.world.WriteScript("main2", std::string(kRedAt300) + "Set g2, 1\n" + bad + "\n" + kRest,
                            [&](Tools::STevaImage& image, const std::vector<DWORD>& offsets) {
                                // Commands count from 0 here: the red bust-up, the g2 marker, then
                                // the bad one. Its id is stored low byte first, and 300 needs two
                                // bytes, so the high one is cleared as well.
                                BYTE* record = image.stream.data() + offsets[2];
                                record[0] = static_cast<BYTE>(SCMD_BUSTUP);
                                record[1] = 0;
                                record[4] = static_cast<BYTE>(c.entries);
                            });
        w.world.Block().GetAdvSaveData().Reset();
        ASSERT_EQ(w.world.Start(), S_OK);
        ASSERT_TRUE(w.world.RunUntilRunning());
        w.world.ui.FrameUntil([&] { return ScenarioEnded(w); }, 30);
        EXPECT_TRUE(ScenarioEnded(w));
        // With g2 set and g1 not, the script stopped at the bad command and neither before nor
        // after it.
        EXPECT_EQ(w.Marker(u"g2"), 1u);
        EXPECT_EQ(w.Marker(u"g1"), 0u);
        EXPECT_TRUE(w.Logged(c.logged));
        // Dispatch and handler word their messages differently, so either form will do.
        EXPECT_TRUE(w.Logged(" has " + std::to_string(c.parameters) + " parameters") ||
                    w.Logged("bust-ups with " + std::to_string(c.parameters) + " parameters"));
        ASSERT_NE(w.Bustup(1), nullptr);
        EXPECT_EQ(w.Bustup(1)->GetImageId(), 20000000) << "no bust-up changed";
        EXPECT_EQ(w.Bustup(2), nullptr);
    }
}

TEST(BustupCommandsTest, AShownBustUpStandsOnItsOriginWithTheResetLook) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run(std::string(kRedAt300) + kRest));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    CObject* red = w.Bustup(1);
    ASSERT_NE(red, nullptr);
    // Object ids 1 to 10 belong to the backgrounds, so bust-up n has id 10 + n.
    EXPECT_EQ(red->GetId(), 11u);
    EXPECT_EQ(red->GetName(), u"bustup-1");
    EXPECT_TRUE(red->IsShown());
    EXPECT_EQ(red->GetStyle() & 0x3F, 0x1Fu) << "layer 2, aligned by its origin";
    // The origin is a point within the picture. With (50, 190) placed on (300, 500), the picture's
    // top left corner is at (250, 310).
    EXPECT_EQ(red->GetOrigin().x, 50);
    EXPECT_EQ(red->GetOrigin().y, 190);
    EXPECT_EQ(red->GetPosition().x, 300);
    EXPECT_EQ(red->GetPosition().y, 500);
    EXPECT_EQ(red->GetTask()->GetDrPrio(), 0x04000000u);
}

TEST(BustupCommandsTest, AFadeAbove30000RunsFor30000WithAWarning) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("Bustup 40000, 1, 1, 1, 5, 300, 500\n" + std::string(kRest)));
    // The fade begins only after the picture has loaded, so frames run until the transition's task
    // exists.
    ASSERT_TRUE(w.world.ui.FrameUntilEvent([&] { return IsTaskAlive(w.TransitionSlot()); }));
    ASSERT_NE(BustupWork(w), nullptr);
    // The limited time has to reach both the script's wait and the cross-fade; otherwise one would
    // outlast the other.
    EXPECT_EQ(BustupWork(w)->fadeTime, 30000u);
    EXPECT_TRUE(w.Logged("warning : fade time 40000 ms runs 30000 ms"));
    auto* fade = dynamic_cast<CTWork_Trans_CrossFade*>(w.TransitionSlot()->GetWork());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->m_Duration, 30000u);
    EXPECT_EQ(w.TransitionSlot()->GetDrPrio(), BUSTUP_FADE_DRAW_PRIORITY);
}

TEST(BustupCommandsTest, KeepingTheLookKeepsModulesAndOpacityWhileMovingAndChangingThePicture) {
    struct SCase {
        DWORD flags;
        INT opacity;
        bool moduleKept;
    };
    // Flags 5 is 1, which shows the bust-up, plus 4, which keeps its look. Without the 4 the
    // opacity returns to 255 and the modules go. Picture, origin, position and priority change in
    // both cases.
    for (const SCase& c : {SCase{5, 128, true}, SCase{1, 255, false}}) {
        SCOPED_TRACE(c.flags);
        CAdvSceneWorld w;
        // The move is given a length of 600000 so that its module is still at work when the second
        // Bustup comes.
        ASSERT_TRUE(w.Run(std::string(kRedAt300) + "ObjectOpacity 2, 1, 0, 128\nObjectMove 2, 1, 1, 600000, 0, 10, 10\n" +
                          "Bustup 0, " + std::to_string(c.flags) + ", 1, 2, 3, 400, 450\n" + kRest));
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
        CObject* bustup = w.Bustup(1);
        ASSERT_NE(bustup, nullptr);
        EXPECT_EQ(bustup->GetImageId(), 20000001);
        EXPECT_EQ(bustup->GetPosition().x, 400);
        EXPECT_EQ(bustup->GetPosition().y, 450);
        EXPECT_EQ(bustup->GetOrigin().x, 60) << "the new picture's origin";
        EXPECT_EQ(bustup->GetPriority(), 3u);
        EXPECT_EQ(bustup->GetOpacity(), c.opacity);
        EXPECT_EQ(bustup->FindModule(11) != nullptr, c.moduleKept);
    }
}

TEST(BustupCommandsTest, HidingDeletesAnExistingBustUpAndPassesOverAMissingOne) {
    CAdvSceneWorld w;
    // Flag 0 hides. The missing bust-up 7 comes first, so the deletion of bust-up 1 proves that
    // the command carried on past it.
    ASSERT_TRUE(w.Run(std::string(kRedAt300) + "Bustup 0, 0, 7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0\n" + kRest));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_EQ(w.Bustup(1), nullptr);
    EXPECT_EQ(w.Bustup(7), nullptr);
    EXPECT_FALSE(w.Logged("error"));
}

TEST(BustupCommandsTest, WithATransitionRunningTheChangeShowsAtOnce) {
    CAdvSceneWorld w;
    // The transition still has most of its 5000 ms to run when the Bustup asks for a fade of 500.
    // The fade is dropped and the picture is not.
    ASSERT_TRUE(w.Run("Transition 0, 0, 0, 0, 5000\nBustup 500, 1, 1, 1, 0, 300, 500\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_TRUE(w.Logged("既にトランジションが動作中の為、フェードを行いません。"));
    ASSERT_NE(w.Bustup(1), nullptr);
    EXPECT_TRUE(w.Bustup(1)->IsShown());
    EXPECT_EQ(BustupWork(w), nullptr) << "stepped at once";
}

TEST(BustupCommandsTest, SkipModeNeverFadesBustupButBustupClearStillFades) {
    struct SCase {
        const char* command;
        bool fades;
    };
    for (const SCase& c : {SCase{"Bustup 500, 1, 1, 1, 0, 300, 500", false}, SCase{"BustupClear 500", true}}) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        // The short wait keeps the script from reaching the command before skip mode is switched
        // on below.
        ASSERT_TRUE(w.Run("Wait 100, 0\n" + std::string(c.command) + "\n" + kRest));
        g_ScenarioSkipMode = 1;
        bool faded = false;
        w.world.ui.FrameUntilEvent([&] {
            // The transition lives for some frames only, so having seen it once is remembered; by
            // the time g1 is set it is already gone.
            faded |= IsTaskAlive(w.TransitionSlot());
            return w.Marker(u"g1") == 1;
        });
        g_ScenarioSkipMode = 0;
        EXPECT_EQ(w.Marker(u"g1"), 1u);
        EXPECT_EQ(faded, c.fades);
    }
}

TEST(BustupCommandsTest, WithScreenEffectsOffAFadingBustupAppliesItsPicturesAndStepsAFrameLater) {
    CAdvSceneWorld w;
    g_SystemInf.SetScreenEffect(false);
    ASSERT_TRUE(w.Run("Bustup 500, 1, 1, 1, 0, 300, 500\n" + std::string(kRest)));
    bool shownBeforeStep = false;
    w.world.ui.FrameUntilEvent([&] {
        EXPECT_FALSE(IsTaskAlive(w.TransitionSlot()));
        // Seeing the bust-up while g1 is still 0 proves that the pictures are applied in an
        // earlier frame than the one in which the script steps on.
        if (w.Bustup(1) && w.Bustup(1)->IsShown() && w.Marker(u"g1") == 0) shownBeforeStep = true;
        return w.Marker(u"g1") == 1;
    });
    g_SystemInf.SetScreenEffect(true);
    EXPECT_EQ(w.Marker(u"g1"), 1u);
    EXPECT_TRUE(shownBeforeStep);
    ASSERT_NE(w.Bustup(1), nullptr);
    EXPECT_EQ(w.Bustup(1)->GetPictureSize().cx, 100) << "the held picture was applied";
}

TEST(BustupCommandsTest, AClickEndsTheCrossFadeAndTheScriptGoesOnNextFrame) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("Bustup 5000, 1, 1, 1, 0, 300, 500\n" + std::string(kRest)));
    // Load wait, then the apply frame under the running cross-fade.
    ASSERT_TRUE(w.world.ui.FrameUntilEvent([&] { return IsTaskAlive(w.TransitionSlot()) && w.Bustup(1)->IsShown(); }));
    // A fade of 5000 ms cannot run out in the two frames that follow, so its end comes from the
    // click. The first frame ends the fade, and the script moves on in the second.
    w.world.ui.Press(INPUT_LEFT_CLICK);
    w.world.Frame();
    EXPECT_FALSE(IsTaskAlive(w.TransitionSlot()));
    EXPECT_EQ(w.Marker(u"g1"), 0u);
    w.world.Frame();
    EXPECT_EQ(w.Marker(u"g1"), 1u);
}

TEST(BustupCommandsTest, BadEntriesAreReportedAndEndTheScenario) {
    struct SCase {
        const char* command;
        const char* report;
    };
    // Reports name an entry by its place in the command and not by its bust-up number: 101 in the
    // second row is called the second. That row's first entry only hides, so it raises no error of
    // its own.
    const SCase cases[] = {
        {"Bustup 0, 1, 1, 3, 0, 0, 0", "第 1 バストアップの画像番号 3 の画像のサイズが 1024 を超えています。\nw=1100, h=10"},
        {"Bustup 0, 0, 1, 0, 0, 0, 0, 1, 101, 1, 0, 0, 0",
         "第 2 バストアップのバッファ番号の指定が間違っています。\nバッファ番号は 1 ～ 100 の範囲で指定してください。"},
        {"Bustup 0, 1, 1, 0, 0, 0, 0", "第 1 バストアップの画像番号の指定が間違っています。"},
        {"Bustup 0, 1, 1, 9, 0, 0, 0", "第 1 バストアップの画像番号 9 の画像が存在していないか、破損しています。"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        ASSERT_TRUE(w.Run(std::string(c.command) + "\n" + kRest));
        w.world.ui.FrameUntil([&] { return ScenarioEnded(w); }, 30);
        EXPECT_TRUE(ScenarioEnded(w));
        EXPECT_TRUE(w.Logged(c.report));
        EXPECT_EQ(w.Bustup(1), nullptr);
    }
}

TEST(BustupCommandsTest, BustupClearWithoutFadeDeletesEveryBustUp) {
    CAdvSceneWorld w;
    // Bust-ups 1 and 100 are the two ends of the allowed range, so a clear that stopped short at
    // either end would leave one behind.
    ASSERT_TRUE(w.Run("Bustup 0, 1, 1, 1, 0, 300, 500, 1, 100, 2, 0, 500, 500\nBustupClear 0\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_EQ(w.Bustup(1), nullptr);
    EXPECT_EQ(w.Bustup(100), nullptr);
}

TEST(BustupCommandsTest, BustupAlignStoresTheModeOfBothAlignments) {
    struct SCase {
        int horizontal, vertical;
        DWORD mode;
    };
    // The mode is the horizontal value plus four times the vertical: 1 and 2 give 1 + 8 = 9. A 3
    // lies outside the known values and counts as 0, so 3 and 3 give 0.
    const SCase cases[] = {{0, 0, 0}, {1, 1, 5}, {2, 2, 10}, {1, 2, 9}, {2, 0, 2}, {3, 3, 0}};
    std::string source;
    // Each command is followed by a count in g2 and a yield, so that its mode can be read before
    // the next command overwrites it.
    for (const SCase& c : cases)
        source += "BustupAlign " + std::to_string(c.horizontal) + ", " + std::to_string(c.vertical) + "\nAdd g2, 1\nYield\n";
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run(source + kRest));
    for (DWORD i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(w.RunUntil(u"g2", i + 1));
        EXPECT_EQ(g_CurrentSceneParam->GetBustupMode(), cases[i].mode) << cases[i].horizontal << ", " << cases[i].vertical;
    }
}

TEST(BustupCommandsTest, ObjectBustupModeAlignsBustUpPicturesOnlyAndRefusesLocalIdZero) {
    struct SCase {
        const char* command;
        const char* report;  // null: none
    };
    // The command takes an object type, 1 for backgrounds, 2 for bust-ups and 3 for filters, and a
    // local id. Filter 3 has a picture with an origin and is aligned; filter 4 has one without,
    // which is reported.
    const SCase cases[] = {
        {"ObjectBustupMode 1, 1", "script ObjectBustupMode\nオブジェクト 1( 1, 1 ) の画像はバストアップ用ではありません。"},
        {"ObjectBustupMode 2, 0", "script ObjectBustupMode\nID に 0 を指定することはできません。"},
        {"ObjectBustupMode 3, 3", nullptr},
        {"ObjectBustupMode 3, 4", "画像に原点情報が添付されていないようです。: index=3"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CAdvSceneWorld w;
        // Background 1 and background 10 (which bust-up 0 would name) show pictures; filters 3
        // and 4 show bust-up pictures 1 and 4.
        ASSERT_TRUE(w.Run("bg 0, 1, 0\nBgSet 10, 1, 0, 2, 0, 0\n"
                          "ObjectCreate 3, 3, 2, 0, 0, 0, 0, 0, 0, 255, 0xFFFFFF, 1\nObjectImage 3, 3, 2, 1, 0\n"
                          "ObjectCreate 3, 4, 2, 0, 0, 0, 0, 0, 0, 255, 0xFFFFFF, 1\nObjectImage 3, 4, 2, 4, 0\n" +
                          std::string(c.command) + "\n" + kRest));
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
        if (c.report) {
            EXPECT_TRUE(w.Logged(c.report));
        }
        EXPECT_FALSE(w.Logged("オブジェクト 10(")) << "background 10 is left alone";
        // Bust-up ids start after 10, so bust-up 0 would come out as id 10, which is background
        // 10. The 0x3000 bits are among those the command sets, so they would give away a change
        // there.
        EXPECT_EQ(w.Bg(10)->GetStyle() & 0x3000, 0u);
        CObject* free = g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_FILTER, 3));
        ASSERT_NE(free, nullptr);
        // Filter 3 is looked at in every row, so the other rows show that a refused command, or
        // one for another object, leaves it as it was.
        const bool aligned = std::string(c.command) == "ObjectBustupMode 3, 3";
        EXPECT_EQ((free->GetStyle() & 0x300F) == 0x300F, aligned);
        if (aligned) {
            // 190 is the vertical origin of bust-up picture 1, taken over from the picture.
            EXPECT_EQ(free->GetOrigin().y, 190);
        }
    }
}

}  // namespace

namespace {

// Pixels lie row by row, 800 to a row, so (300, 207) is element 207 x 800 + 300 = 165900. The top
// byte is dropped before comparing.
DWORD At(const std::vector<DWORD>& screen, int x, int y) {
    return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
}

TEST(BustupCommandsScreenTest, BustUpsStandOnTheirPicturesOriginsOverTheBackground) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("bg 0, 1, 0\nBustup 0, 1, 1, 1, 0, 300, 400, 1, 2, 2, 1, 550, 380\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    // One more frame draws the state that stood when g1 was set.
    w.world.Frame();
    const std::vector<DWORD> screen = w.world.ui.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // Red: 100 x 200 with its origin (50, 190) on (300, 400); yellow: 120 x 180, (60, 170) on (550, 380).
    struct SPoint {
        int x, y;
        DWORD rgb;
    };
    // Red covers x 250 to 349 and y 210 to 409, yellow x 490 to 609 and y 210 to 389. The points
    // lie just within two opposite corners and just beyond all four sides, so a shift of a few
    // pixels in any direction turns one of them to the wrong colour.
    const SPoint points[] = {
        {252, 212, TestSupport::SCENE_BU_RED},    {347, 408, TestSupport::SCENE_BU_RED},
        {247, 300, TestSupport::SCENE_BG_BLUE},   {353, 300, TestSupport::SCENE_BG_BLUE},
        {300, 207, TestSupport::SCENE_BG_BLUE},   {300, 413, TestSupport::SCENE_BG_BLUE},
        {492, 212, TestSupport::SCENE_BU_YELLOW}, {607, 387, TestSupport::SCENE_BU_YELLOW},
        {487, 300, TestSupport::SCENE_BG_BLUE},   {613, 300, TestSupport::SCENE_BG_BLUE},
        {550, 207, TestSupport::SCENE_BG_BLUE},   {550, 393, TestSupport::SCENE_BG_BLUE},
        {50, 50, TestSupport::SCENE_BG_BLUE},
    };
    for (const SPoint& p : points)
        EXPECT_EQ(At(screen, p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

}  // namespace
