// A battle fighter: set-up from the sample's presets and scripts, its choices as tables, its
// faces, its animation modes and attachment, and its timers.
#include "Game/battlepart/battlecommon/BattleChar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Lib/app/ExitError.h"
#include "Platform/win/CodePage.h"
#include "tests/support/ActionAIKit.h"
#include "tests/support/BattleKit.h"
#include "tests/support/BattleScriptKit.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// A null skill gets a printable name, so a failed comparison shows it instead of crashing.
std::string NameOf(const SCharSkill* skill) { return skill ? Platform::Utf16ToUtf8(skill->current.name) : "<none>"; }

// The log is declared first and so captures from before the cast is built; the fighter is declared
// last and is destroyed before the cast whose task it was set up with.
class BattleCharSetupTest : public testing::Test {
protected:
    LogCapture m_log;
    CBattleCharCast m_cast;
    CBattleChar m_fighter;
};

// The member loads its rule file too, for a party the computer plays; as a player's character it
// chooses nothing until its menu does.
TEST_F(BattleCharSetupTest, APartyMemberLoadsItsRuleFileAndShowsColumnOneOfItsRowElseColumnZero) {
    // 灯_序章's grid: row 0 灯火の一撃 守りの灯 …; row 1 守りの灯 灯火の一撃 …; row 2 照らす光 灯籠結界 …,
    // whose column 1 is emptied here.
    const struct {
        // Column 1 is shown for rows 0 and 1. In row 2 that cell is emptied below, so the skill of
        // column 0 is shown instead.
        LONG row;
        const char* shown;
    } rows[] = {{0, "守りの灯"}, {1, "灯火の一撃"}, {2, "照らす光"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        CCharData* source = m_cast.Preset(u"灯_序章");
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->SetGridSkill(2, 1, nullptr), S_OK);
        // The same fighter is set up three times, so each set-up must also replace the row and the
        // shown skill of the one before.
        ASSERT_EQ(m_fighter.Setup(&m_cast.task, 0, row.row, source), S_OK);
        EXPECT_EQ(m_fighter.GetBattleFlags(), BATTLE_CHAR_SET_UP | BATTLE_CHAR_AI_LOADED);
        EXPECT_EQ(m_fighter.GetControl(), 0);
        EXPECT_EQ(m_fighter.GetSide(), 0);
        EXPECT_EQ(m_fighter.GetArea(), row.row);
        EXPECT_EQ(NameOf(m_fighter.GetShownSkill()), row.shown);
        // Showing a skill does not choose it: the selection stays empty after the set-up.
        EXPECT_EQ(m_fighter.GetSelectedSkill(), nullptr);
    }
}

TEST_F(BattleCharSetupTest, AnEnemyLoadsItsAiDecidesByItAndAsAPlayerLeavesTheChoice) {
    // Sized once and not resized later, because the situation is given pointers to its elements.
    // It is declared before the situation and so outlives it.
    std::vector<CBattleChar> party(AI_OPPONENTS);
    CActionAIDecisionFactor situation;
    const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
    for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
        // The index serves as the row too, so 朔 at index 2 stands in row 2, which is the target
        // row expected below.
        ASSERT_EQ(m_cast.Setup(&party[i], presets[i], 0, static_cast<LONG>(i)), S_OK);
        situation.SetOpponent(i, &party[i]);
    }
    ASSERT_EQ(m_cast.Setup(&m_fighter, u"影狼_戦闘", 1, 0), S_OK);
    EXPECT_EQ(m_fighter.GetBattleFlags(), BATTLE_CHAR_SET_UP | BATTLE_CHAR_AI_LOADED);
    EXPECT_EQ(m_fighter.GetControl(), 1);
    EXPECT_EQ(m_fighter.GetShownSkill(), nullptr) << "only the player's characters show a skill at once";
    EXPECT_EQ(Platform::Utf16ToUtf8(m_fighter.GetDefinitionText()), "Wolf");
    situation.SetRoutineId(1);
    situation.SetBattleTime(5);
    ASSERT_EQ(situation.SetSelf(&m_fighter), S_OK);

    ASSERT_EQ(m_fighter.DecideAction(&situation), S_OK);
    EXPECT_EQ(NameOf(m_fighter.GetSelectedSkill()), "影噛み");
    EXPECT_EQ(m_fighter.GetTarget(), &party[2]) << "the bite goes to 朔, the lowest HP";
    EXPECT_EQ(m_fighter.GetTargetRow(), 2);

    // The wolf's first choice has to go, or it could be taken for a result of the second call.
    // With control 0 that call still returns S_OK but selects nothing.
    m_fighter.SetSelectedSkill(nullptr);
    m_fighter.SetControl(0);
    EXPECT_EQ(m_fighter.DecideAction(&situation), S_OK);
    EXPECT_EQ(m_fighter.GetSelectedSkill(), nullptr) << "the player chooses";
}

// The motions queued into a mode: "file/component" of each node, with "+loop", "+hold" and
// "+camera" for the node's switches.
std::vector<std::string> Motions(CBattleESOCash* mode) {
    // Follows the linked nodes from the first, so the result is in the order of queueing and a
    // comparison checks order and number together.
    std::vector<std::string> out;
    for (const SEsoCashNode* node = mode->GetFirstNode(); node; node = node->next) {
        const CBattleESO* main = node->main;
        std::string text = Platform::Utf16ToUtf8(main->GetFileName()) + "/" + Platform::Utf16ToUtf8(main->GetComponentName());
        if (main->GetFlags() & BESO_LOOP) text += "+loop";
        if (main->GetFlags() & BESO_HOLD) text += "+hold";
        // This switch is stored the other way round: the suffix appears when the bit that turns
        // the camera off is clear.
        if (!(main->GetFlags() & BESO_NO_CAMERA)) text += "+camera";
        out.push_back(text);
    }
    return out;
}

// The sample's scripts hold the motions of nine labels; leaving, stepping and the cut-in are left
// out and skipped. Each skill's cast is queued by its label into the skill's mode behind the held
// ready motion that the bonus pose also shows.
TEST_F(BattleCharSetupTest, EveryFighterRunsEachAnimationLabelOfItsScriptIntoItsModeAtSetUp) {
    // The set-up asks for these labels as well; a script without them logs a skip that names the
    // label and the script, for example "OutESO@BtlAkari".
    const char* skipped[] = {"OutESO", "OutESO02", "ESCFrontESO", "ESCBackESO", "CutinESO"};
    const struct {
        LONG mode;
        const char* motion;
    } modes[] = {{BATTLE_MODE_IN, "entrance+hold"},     {BATTLE_MODE_IN2, "entrance+hold"},
                 {BATTLE_MODE_WAIT, "wait+loop"},       {BATTLE_MODE_DEFENCE_SKILL, "guard+hold"},
                 {BATTLE_MODE_DAMAGE, "hit+hold"},      {BATTLE_MODE_DEAD, "fall+hold+camera"},
                 {BATTLE_MODE_OFFENSIVE, "ready+hold"}, {BATTLE_MODE_DEFENSIVE, "guard+hold"},
                 {BATTLE_MODE_WIN, "win+loop"}};
    // These modes stay empty after the set-up. The leaving, stepping and cut-in modes lack their
    // label, and the skill mode is filled only when SkillStartESO runs for a selected skill.
    const LONG empty[] = {BATTLE_MODE_OUT, BATTLE_MODE_OUT2, 6, BATTLE_MODE_ESCAPE_FRONT, BATTLE_MODE_ESCAPE_BACK,
                          BATTLE_MODE_CUTIN, BATTLE_MODE_SKILL};
    const struct {
        const WCHAR* preset;
        const char* file;
        size_t skills;
    } rows[] = {{u"灯_序章", "Akari", 5}, {u"蓮_序章", "Ren", 5}, {u"朔_序章", "Saku", 5},
                {u"影狼_戦闘", "Wolf", 2}, {u"霧の番人_戦闘", "Warden", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        CBattleChar fighter;
        ASSERT_EQ(m_cast.Setup(&fighter, row.preset, 1, 0), S_OK);
        const std::string file = std::string(row.file) + ".eso/";
        // The expected list has a single entry, so a motion queued twice or into the wrong mode
        // fails here.
        for (const auto& m : modes)
            EXPECT_EQ(Motions(fighter.GetMode(m.mode)), std::vector<std::string>{file + m.motion}) << m.mode;
        for (LONG mode : empty)
            EXPECT_EQ(fighter.GetMode(mode)->GetFirstNode(), nullptr) << mode;
        for (const char* label : skipped)
            EXPECT_TRUE(m_log.HasRecord(std::string("Jump Scene Is Skip. [") + label + "@Btl" + row.file + "]")) << label;
        EXPECT_EQ(fighter.GetEditMode(), BATTLE_CHAR_NO_MODE);
        // The side given to the set-up must reach all the modes, including the empty ones.
        for (LONG mode = 0; mode < BATTLE_CHAR_MODES; ++mode)
            EXPECT_EQ(fighter.GetMode(mode)->GetSide(), 1) << mode;

        // Each skill of the grid: the ready motion and its cast in the skill's mode, after the set-up's
        // preload count.
        CWork_Battle work;
        // The edit mode is where a script's motions go. The set-up leaves none chosen, and without
        // one QueueMotion() queues nothing and returns 1.
        fighter.SetEditMode(BATTLE_MODE_SKILL);
        ASSERT_EQ(fighter.RunScript(&m_cast.task, &work, u"ActiveSkillSetup"), S_OK);
        EXPECT_EQ(fighter.GetMode(BATTLE_MODE_SKILL)->GetPreloadCount(), 4);
        std::vector<std::string> casts;
        for (DWORD r = 0; r < GRID_ROWS; ++r) {
            for (DWORD c = 0; c < GRID_COLUMNS; ++c) {
                SCharSkill* skill = fighter.GetGridSkill(r, c);
                if (!skill) continue;
                // The script picks the cast by the selected skill, so the selection must come
                // before the run. A skill with id 12 would give "cast12" in the fighter's own
                // file.
                fighter.SetSelectedSkill(skill);
                ASSERT_EQ(fighter.RunScript(&m_cast.task, &work, u"SkillStartESO"), S_OK);
                const std::string cast = file + "cast" + std::to_string(skill->current.id) + "+hold+camera";
                // The ready motion carries the camera here, while the same motion in
                // BATTLE_MODE_OFFENSIVE has it switched off.
                EXPECT_EQ(Motions(fighter.GetMode(BATTLE_MODE_SKILL)),
                          (std::vector<std::string>{file + "ready+hold+camera", cast}));
                casts.push_back(cast);
                // Empties the mode for the next skill; otherwise its list would begin with the
                // ready motion and cast of this one.
                ASSERT_EQ(fighter.ResetMode(BATTLE_MODE_SKILL), S_OK);
            }
        }
        // A skill may fill more than one cell of the grid, so distinct casts are counted. The sort
        // is needed because std::unique drops only neighbouring duplicates.
        std::sort(casts.begin(), casts.end());
        EXPECT_EQ(std::unique(casts.begin(), casts.end()) - casts.begin(), static_cast<ptrdiff_t>(row.skills));
    }
    // The opposite check: the wait label is present in the scripts, so a skip of it would mean
    // that labels are not found at all.
    EXPECT_FALSE(m_log.HasRecord("Jump Scene Is Skip. [WaitESO"));
    EXPECT_FALSE(HasExitError());
}

// The fighter is a copy of a character whose definition names a script of the test's own.
TEST_F(BattleCharSetupTest, AScriptWithoutALabelLeavesItsModeEmptyAndOnlyReportsTheSkip) {
    // The script holds the wait label alone, so the set-up must get past the others without
    // failing.
    WriteBattleScript(m_cast.world.Dir(), "BtlNoDead",
                      "*WaitESO\nMotion \"Nobody.eso\", \"wait\", 1, 0, 0\nEndSection\n");
    const Tools::Bytes eso = EsoBytes("version 1\npart wait\nsize 1 256 256\n"
                                      "0 0 0 object 0 0 0 0 0 10 10 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n");
    m_cast.world.Dir().Write("besp/Nobody.eso", std::string(eso.begin(), eso.end()));
    SCharDefineData define = {};
    // The record is zeroed and at most one unit less than the field is copied, so the name stays
    // terminated although copy() writes no terminator.
    std::u16string(u"無名").copy(define.name, CHAR_NAME_UNITS - 1);
    std::u16string(u"BtlNoDead").copy(define.tableFiles[2], DATA_FILE_UNITS - 1);
    CAiChar source;
    // The source keeps a pointer to the record: the script names changed further down take effect
    // without another SetDefine(). The record must therefore outlive the source.
    source.SetDefine(&define);
    ASSERT_EQ(m_fighter.Setup(&m_cast.task, 0, 0, &source), S_OK);
    EXPECT_EQ(m_fighter.GetMode(BATTLE_MODE_DEAD)->GetFirstNode(), nullptr);
    EXPECT_TRUE(m_log.HasRecord("Jump Scene Is Skip. [DeadESO@BtlNoDead]"));
    EXPECT_EQ(Motions(m_fighter.GetMode(BATTLE_MODE_WAIT)), std::vector<std::string>{"Nobody.eso/wait+loop"});
    EXPECT_FALSE(HasExitError()) << "a skipped label is no error";

    // A motion whose file is missing fails the set-up at its label.
    WriteBattleScript(m_cast.world.Dir(), "BtlNoFile", "*WaitESO\nMotion \"Nowhere.eso\", \"wait\", 1, 0, 0\nEndSection\n");
    // copy() adds no terminator, so a new name must not be shorter than the old one. "BtlNoFile"
    // has 9 units like "BtlNoDead", and "BtlMissing" has 10; a shorter name would keep the old
    // tail.
    std::u16string(u"BtlNoFile").copy(define.tableFiles[2], DATA_FILE_UNITS - 1);
    EXPECT_TRUE(FAILED(m_fighter.Setup(&m_cast.task, 0, 0, &source)));
    EXPECT_TRUE(m_log.HasRecord("Script Process Error. [WaitESO@BtlNoFile]"));
    // The first set-up of this fighter succeeded, so a failed one must also take the flag away
    // again.
    EXPECT_FALSE(m_fighter.GetBattleFlags() & BATTLE_CHAR_SET_UP);
    ResetExitErrorReport();

    std::u16string(u"BtlMissing").copy(define.tableFiles[2], DATA_FILE_UNITS - 1);
    EXPECT_TRUE(FAILED(m_fighter.Setup(&m_cast.task, 0, 0, &source)));
    EXPECT_TRUE(m_log.HasRecord("Failed BtlScript Load. [BtlMissing]"));
    EXPECT_FALSE(m_fighter.GetBattleFlags() & BATTLE_CHAR_SET_UP);
}

TEST_F(BattleCharSetupTest, ASideOrRowOutOfRangeOrAMissingTaskIsRefused) {
    CCharData* source = m_cast.Preset(u"蓮_序章");
    // Sides run from 0 to 1 and rows from 0 to 3, so side 2 and row 4 are the first values beyond
    // the range. Each entry breaks one argument and leaves the others valid.
    const struct {
        const char* what;
        CTaskInfo* task;
        LONG side, row;
        CCharData* source;
    } rows[] = {{"side 2", &m_cast.task, 2, 0, source},
                {"row 4", &m_cast.task, 0, 4, source},
                {"no task", nullptr, 0, 0, source},
                {"no source", &m_cast.task, 0, 0, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the error of the entry before, so that the check below can only see the one
        // raised by this call.
        ResetExitErrorReport();
        EXPECT_EQ(m_fighter.Setup(row.task, row.side, row.row, row.source), E_INVALIDARG);
        EXPECT_TRUE(HasExitError());
        EXPECT_FALSE(m_fighter.GetBattleFlags() & BATTLE_CHAR_SET_UP);
    }
    EXPECT_TRUE(m_log.HasRecord("Invalid Argument."));
    EXPECT_EQ(m_fighter.Setup(&m_cast.task, 1, 3, source), S_OK) << "row 3 stands behind the three rows";
}

TEST(BattleCharTextureTest, EveryFighterFindsItsTwoFacesByItsDefinitionAndAMissingOneFails) {
    CBattleCharCast cast;
    // Built on the cast's own folder, so the pictures are looked up beside the files the fighters
    // were set up from.
    CImageLoadWorld images(cast.world.Dir().Path().string() + "/");
    for (const WCHAR* preset : {u"灯_序章", u"蓮_序章", u"朔_序章", u"影狼_戦闘", u"霧の番人_戦闘"}) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(preset));
        CBattleChar fighter;
        ASSERT_EQ(cast.Setup(&fighter, preset), S_OK);
        ASSERT_EQ(fighter.LoadTextures(u"btg.arc", u"ic.vyk"), S_OK);
        for (DWORD i = 0; i < BATTLE_CHAR_TEXTURES; ++i) {
            EXPECT_NE(fighter.GetTexture(i)->GetVideoTexture(), nullptr);
            // The order is reversed: texture 0 bears the name battleFiles[1] and texture 1 the
            // name battleFiles[0].
            EXPECT_EQ(std::u16string(fighter.GetTexture(i)->GetName()), fighter.GetDefine()->battleFiles[1 - i]);
        }
    }
    SCharDefineData define = {};
    // Only battleFiles[0] is filled, which belongs to texture 1; that is why texture 1 is the one
    // checked for staying empty.
    std::u16string(u"NobodyIdle").copy(define.battleFiles[0], DATA_TEXT_UNITS - 1);
    CAiChar stranger;
    stranger.SetDefine(&define);
    EXPECT_TRUE(FAILED(stranger.LoadTextures(u"btg.arc", u"ic.vyk")));
    EXPECT_EQ(stranger.GetTexture(1)->GetVideoTexture(), nullptr);
    EXPECT_TRUE(images.log.HasRecord("NobodyIdle"));
}

// 灯 on side 0 and the wolf on side 1 wait in mode 4 with the sample's wait motions.
TEST(BattleCharModeTest, AQueuedMotionCarriesTheFighterTagAndPlaysInItsModeMirroredOnSideZero) {
    CBattleCharCast cast;
    CEsoWorld eso(cast.world.Dir().Path().string() + "/");
    const struct {
        const WCHAR* preset;
        const WCHAR* file;
        LONG side;
    } rows[] = {{u"灯_序章", u"Akari.eso", 0}, {u"影狼_戦闘", u"Wolf.eso", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.side);
        CBattleChar fighter;
        ASSERT_EQ(cast.Setup(&fighter, row.preset, row.side, 0), S_OK);
        SBattleEsoRequest wait;
        wait.fileName = row.file;
        wait.componentName = u"wait";
        wait.loop = true;
        // The result 1 is no failure code, so a caller that tests only with FAILED() does not
        // notice that nothing was queued.
        EXPECT_EQ(fighter.QueueMotion(&wait, nullptr), 1) << "no edit mode";
        fighter.SetEditMode(BATTLE_MODE_WAIT);
        ASSERT_EQ(fighter.QueueMotion(&wait, nullptr), S_OK);
        // QueueMotion() writes the tag back into the request: the mode in the low 16 bits and the
        // fighter's id above them. Id 3 in mode 4 gives 3 * 65536 + 4 = 196612.
        EXPECT_EQ(wait.ownerTag, BATTLE_MODE_WAIT + fighter.GetId() * 65536u);

        HRESULT error = S_OK;
        EXPECT_EQ(fighter.AreModesReady(nullptr, BATTLE_MODE_WAIT), E_INVALIDARG);
        EXPECT_EQ(fighter.AreModesReady(&error, BATTLE_CHAR_MODES), E_INVALIDARG);
        EXPECT_TRUE(HasExitError());
        // The two refused calls above have raised the exit error on purpose. It is cleared so that
        // the check at the end of the test sees only unexpected ones.
        ResetExitErrorReport();
        ASSERT_EQ(fighter.PrepareModes(false), S_OK);
        // Loading goes on after PrepareModes() returns, so readiness is polled with a short sleep
        // between. The result 1 means ready, and the load's own outcome comes through the error
        // argument.
        ASSERT_TRUE(StepUntil([&] { return fighter.AreModesReady(&error, BATTLE_CHAR_ALL_MODES) == 1; },
                              [] { Sleep(1); }));
        EXPECT_EQ(error, S_OK);

        EXPECT_EQ(fighter.StopPlaying(), 1) << "no playing mode";
        ASSERT_EQ(fighter.SetPlayMode(BATTLE_MODE_WAIT, true), S_OK);
        CBattleESO* playing = fighter.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain();
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(playing->GetOwnerTag(), wait.ownerTag);
        // The sign follows the side: the motion of side 0 is drawn mirrored and that of side 1 as
        // it was made.
        EXPECT_EQ((playing->GetFlags() & BESO_DRAW_MIRRORED) != 0, row.side == 0);
        EXPECT_EQ(fighter.UpdatePlaying(500), S_OK);
        EXPECT_FALSE(playing->IsStopped()) << "the wait loops";
        // The mode count is one past the last mode and is accepted here as leaving all modes: the
        // call succeeds, stops the old mode and ends with no play mode.
        ASSERT_EQ(fighter.SetPlayMode(BATTLE_CHAR_MODES, false), S_OK);
        EXPECT_EQ(fighter.GetPlayMode(), BATTLE_CHAR_NO_MODE);
        EXPECT_TRUE(playing->IsStopped()) << "the mode left is stopped";
    }
    EXPECT_FALSE(HasExitError());
}

// The host's part 1 runs right a pixel a frame through its first motion "p" (0.1 s), then stands
// at x 200 in "q"; the guest is 456 high, so it stands 100 above what it hangs from.
TEST(BattleCharModeTest, AnAttachedFighterHangsFromThePartOfItsLinkIndexAndFollowsTheHostOnward) {
    CEsoWorld eso;
    const std::string parts = "0 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 4 -1 -1 0\n"
                              "1 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 16777216 -1 -1 0\n";
    eso.world.Write("besp/host.eso",
                    EsoBytes("version 1\npart p\nsize 0.1 256 256\n" + parts +
                             "1 0 1 position 100 50 0 0 0 0 0 0 130 50 0\n"
                             "part q\nsize 2 256 256\n" + parts + "1 0 2 position 200 50 0 0 0 0 0 0 200 50 0\n"));
    eso.world.Write("besp/guest.eso", EsoBytes("version 1\npart tall\nsize 2 256 456\n"
                                               "0 0 0 object 0 0 0 0 0 10 10 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                               "0 0 9 visible 0 1\n"));
    CAiChar host, guest;
    auto queue = [](CBattleChar& c, const char16_t* file, std::vector<const char16_t*> components) {
        // These fighters do not go through Setup(), so the mode is given its side by hand. Side 1
        // plays unmirrored, which keeps the x positions as the motion data has them.
        c.GetMode(BATTLE_MODE_WAIT)->SetSide(1);
        c.SetEditMode(BATTLE_MODE_WAIT);
        for (const char16_t* component : components) {
            // A new request for each motion, since QueueMotion() writes its owner tag into the one
            // it is given.
            SBattleEsoRequest request;
            request.fileName = file;
            request.componentName = component;
            ASSERT_EQ(c.QueueMotion(&request, nullptr), S_OK);
        }
        ASSERT_EQ(c.PrepareModes(true), S_OK);
        HRESULT error = S_OK;
        ASSERT_TRUE(StepUntil([&] { return c.AreModesReady(&error, BATTLE_MODE_WAIT) == 1; }, [] { Sleep(1); }));
        ASSERT_EQ(c.SetPlayMode(BATTLE_MODE_WAIT, true), S_OK);
    };
    queue(host, u"host.eso", {u"p", u"q"});
    queue(guest, u"guest.eso", {u"tall"});
    host.SetSide(1);
    guest.SetSide(1);

    EXPECT_EQ(guest.Attach(&host, -1), S_OK) << "no link yet: nothing";
    EXPECT_EQ(host.GetAttached(1), nullptr);
    // The link index serves two purposes: it is the slot in the host's attached list and the
    // number of the part the guest follows.
    ASSERT_EQ(guest.Attach(&host, 1), S_OK);
    EXPECT_EQ(guest.GetLinkIndex(), 1);
    EXPECT_EQ(host.GetAttached(1), &guest);
    EXPECT_EQ(guest.GetMode(BATTLE_MODE_WAIT)->GetYOffset(), 100);

    const CTest3DObject* root = guest.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain()->GetPlayer().GetRootObject();
    ASSERT_NE(root, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(host.UpdatePlaying(33), S_OK);
        // The world matrices are brought up to date here; read before this, they would not show
        // the step just made. The guest gets no update of its own and moves only through the host.
        EsoUpdateTree(EsoGetSceneRoot());
        const CTest3DObject* part =
            EsoGetObject(host.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain()->GetPlayer().GetPartObjectIndex(1));
        ASSERT_NE(part, nullptr);
        const D3DXVECTOR3 at = part->m_Matrix.GetWorldPosition();
        EXPECT_NEAR(root->m_Matrix.GetWorldPosition().x, at.x, 1e-3) << frame;
        EXPECT_NEAR(root->m_Matrix.GetWorldPosition().y, at.y + 100, 1e-3) << frame;
    }

    // "p" ends within the next 100 ms: the guest hangs on under "q" and stands where the part was.
    const CBattleESO* first = host.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain();
    // Two steps of 33 ms have used 66 of the first motion's 100 ms, so about two more are enough.
    // The limit of 10 ends the loop if the host never moves on.
    for (int i = 0; i < 10 && host.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain() == first; ++i)
        ASSERT_EQ(host.UpdatePlaying(33), S_OK);
    ASSERT_NE(host.GetMode(BATTLE_MODE_WAIT)->GetCurrentMain(), first);
    // This is the position kept for part 1 when the motion changed, not its place in the new
    // motion, which is x 200. The casts below are needed because the mode holds whole numbers.
    const D3DXVECTOR3& was = host.GetMode(BATTLE_MODE_WAIT)->GetPartPosition(1);
    INT x = 0, y = 0, z = 0;
    guest.GetMode(BATTLE_MODE_WAIT)->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, static_cast<INT>(was.x));
    EXPECT_EQ(y, static_cast<INT>(was.y) + 100);
    EXPECT_EQ(host.GetAttached(1), &guest);
    EXPECT_EQ(guest.GetLinkIndex(), 1);

    // Attaching again must renew the link without dropping or changing the guest in the slot.
    EXPECT_EQ(host.ReattachAll(), S_OK);
    EXPECT_EQ(host.GetAttached(1), &guest);
    EXPECT_FALSE(HasExitError());
}

TEST(BattleCharChoiceTest, MoveRowStepsByTheColumnOfARowMoveSkill) {
    // Column 2 moves one row back and column 3 one row on, both wrapping within the three rows:
    // from row 0 they lead to 2 and 1. Columns 0 and 1, or a skill without the row move flag,
    // leave the fighter in place.
    const struct {
        DWORD column;
        DWORD flags;
        LONG from, to;
    } rows[] = {
        {2, SKILL_ROW_MOVE, 0, 2}, {2, SKILL_ROW_MOVE, 1, 0}, {2, SKILL_ROW_MOVE, 2, 1},
        {3, SKILL_ROW_MOVE, 0, 1}, {3, SKILL_ROW_MOVE, 1, 2}, {3, SKILL_ROW_MOVE, 2, 0},
        {0, SKILL_ROW_MOVE, 1, 1}, {1, SKILL_ROW_MOVE, 2, 2}, {2, 0x6, 0, 0},  {3, 0, 2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "column " << row.column << " flags " << row.flags << " row " << row.from);
        CAiChar c;
        c.SetArea(row.from);
        // Slots count along the rows, so row 1, column 2 is slot GRID_COLUMNS + 2.
        SCharSkill* skill = c.Equip(static_cast<DWORD>(row.from) * GRID_COLUMNS + row.column, 0);
        ASSERT_NE(skill, nullptr);
        // Changing the current record is enough here, because no other skill is placed afterwards
        // that would rebuild it from the base record.
        skill->current.targetFlags = row.flags;
        c.SetSelectedSkill(skill);
        EXPECT_EQ(c.MoveRow(), row.from == row.to ? 1 : S_OK);
        EXPECT_EQ(c.GetArea(), row.to);
    }
    CAiChar none;
    none.SetArea(0);
    EXPECT_EQ(none.MoveRow(), 1);
    EXPECT_EQ(none.GetArea(), 0);
}

// Opponents stand in rows 2, 0 and 1; the rule's selector gives the decision kind for a skill of
// the target kind in equipped slot 0.
TEST(BattleCharChoiceTest, DecideActionTakesTheCandidateOrAimsAtTheRowOfTheDecisionKind) {
    // Selectors 2 to 4 name opponent 0, 1 or 2, and the target row is where that one stands:
    // selector 3 gives opponent 1 in row 0. Selectors 5 to 7 aim at row 0, 1 or 2 and still keep
    // opponent 0, even though it stands in row 2.
    const struct {
        WORD selector;
        DWORD targetKind;
        int target;  // opponent index, -1 none
        LONG targetRow;
    } rows[] = {
        {2, SKILL_TARGET_SINGLE, 0, 2}, {3, SKILL_TARGET_SINGLE, 1, 0}, {4, SKILL_TARGET_SINGLE, 2, 1},
        {5, SKILL_TARGET_SINGLE, 0, 0}, {6, SKILL_TARGET_SINGLE, 0, 1}, {7, SKILL_TARGET_SINGLE, 0, 2},
        {1, SKILL_TARGET_SINGLE, 0, 2},  // open: by preference, at the target's own row
        {8, SKILL_TARGET_SINGLE, 0, 2},  // all, with a single-target skill: by preference
        {3, 3, -1, -1},                  // area A skill: aims at a row, no character
        {2, 0, 0, 2},                    // a self skill still takes the named candidate
        {1, 0, -1, -1},                  // an open target of another kind stays open
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "selector " << row.selector << " kind " << row.targetKind);
        SAiCast cast;
        cast.opponentArea = {2, 0, 1};
        CAiBattle battle(cast);
        SCharSkill* skill = battle.self.Equip(0, row.targetKind);
        ASSERT_NE(skill, nullptr);
        SAiRuleSpec rule;
        rule.selector = row.selector;
        rule.candidates = {1, 0, 0};
        ASSERT_EQ(AddAiRules(battle.self.GetAI(), {rule}), S_OK);
        // No rule file is loaded here, so the flag is set by hand; together with control 1 it lets
        // the fighter choose for itself.
        battle.self.AddBattleFlags(BATTLE_CHAR_AI_LOADED);
        battle.self.SetControl(1);
        ASSERT_EQ(battle.self.DecideAction(&battle.factor), S_OK);
        EXPECT_EQ(battle.self.GetSelectedSkill(), skill);
        EXPECT_EQ(battle.self.GetTarget(), row.target < 0 ? nullptr : &battle.opponents[row.target]);
        EXPECT_EQ(battle.self.GetTargetRow(), row.targetRow);
        EXPECT_EQ(battle.self.GetTargetSide(), row.target < 0 ? -1 : battle.opponents[row.target].GetSide());
    }
}

TEST(BattleCharChoiceTest, ChooseByPreferenceTakesTheHighestGroupValueAndKeepsTheFirstOnATie) {
    SCharDefineData defines[3] = {};
    const std::u16string names[3] = {u"CH002b", u"CH008", u"CH018a"};  // groups 0, 1 and 2
    // The entry {3, 7, 5} tells a true maximum from a comparison with the first value alone: 5
    // beats 3 but not the best so far, 7, so opponent 1 is kept.
    const struct {
        const char* what;
        std::array<SHORT, 3> groups;
        bool firstEmpty;
        int chosen;  // -1 none
    } rows[] = {
        {"all equal", {0, 0, 0}, false, 0},        {"a tie of the first two", {5, 5, 0}, false, 0},
        {"second highest", {1, 7, 4}, false, 1},   {"third above the best", {1, 7, 9}, false, 2},
        {"third above the first only", {3, 7, 5}, false, 1}, {"an empty first", {0, 0, 0}, true, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CAiBattle battle;
        for (DWORD i = 0; i < 3; ++i) {
            names[i].copy(defines[i].name, CHAR_NAME_UNITS - 1);
            battle.opponents[i].SetDefine(&defines[i]);
            battle.self.SetPreference(i, row.groups[i]);
        }
        // The highest value of all belongs to a group that none of the three opponents is in, so
        // it must not change the choice.
        battle.self.SetPreference(3, 100);  // no names: never chosen by
        // An empty first place ends the choice with nobody, although the other two opponents are
        // still there.
        if (row.firstEmpty) battle.factor.SetOpponent(0, nullptr);
        EXPECT_EQ(battle.self.ChooseByPreference(&battle.factor),
                  row.chosen < 0 ? nullptr : &battle.opponents[row.chosen]);
    }
}

TEST(BattleCharChoiceTest, SkillRowValueGoesByTheTargetRowForASingleTargetSkill) {
    // With a target row the entry is defence[index + 1 - row], held within 0 to 2: row 0 and index
    // 1 give 30, row 2 and index 1 give 10. Index -1 then counts as 0. Without a target row, or
    // for another kind, the index is used as it is and -1 gives 0. Index 3 gives 0 in each case.
    const struct {
        DWORD targetKind;
        LONG targetRow;
        std::array<SHORT, 5> values;  // index -1 .. 3
    } rows[] = {
        {SKILL_TARGET_SINGLE, 1, {10, 10, 20, 30, 0}},
        {SKILL_TARGET_SINGLE, 0, {20, 20, 30, 30, 0}},
        {SKILL_TARGET_SINGLE, 2, {10, 10, 10, 20, 0}},
        {SKILL_TARGET_SINGLE, -1, {0, 10, 20, 30, 0}},  // no target row: by index
        {3, 1, {0, 10, 20, 30, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.targetKind << " row " << row.targetRow);
        CAiChar c;
        EXPECT_EQ(c.GetSkillRowValue(0), 0) << "no skill";
        SCharSkill* skill = c.Equip(0, row.targetKind);
        ASSERT_NE(skill, nullptr);
        skill->current.defence[0] = 10;
        skill->current.defence[1] = 20;
        skill->current.defence[2] = 30;
        c.SetSelectedSkill(skill);
        c.SetTargetSideRow(1, row.targetRow);
        for (LONG index = -1; index <= 3; ++index)
            EXPECT_EQ(c.GetSkillRowValue(index), row.values[static_cast<size_t>(index + 1)]) << "index " << index;
    }
}

TEST(BattleCharChoiceTest, TheShownSkillOutlivesItsSelectionAndTheQueuedSkillIsTakenOnce) {
    CAiChar c;
    SCharSkill* first = c.Equip(0, 0);
    SCharSkill* second = c.Equip(1, 0);
    c.SetSelectedSkill(first);
    c.SetSelectedSkill(nullptr);
    EXPECT_EQ(c.GetShownSkill(), first);
    c.SetQueuedSkill(second);
    EXPECT_FALSE(c.TakeQueuedSkill());
    EXPECT_EQ(c.GetSelectedSkill(), second);
    EXPECT_EQ(c.GetShownSkill(), second);
    // The result tells whether the queue was already empty: false when a queued skill has just
    // become the selection, true when there was none, and then the selection is cleared.
    EXPECT_TRUE(c.TakeQueuedSkill());
    EXPECT_EQ(c.GetSelectedSkill(), nullptr);
    EXPECT_EQ(c.GetShownSkill(), second);
}

TEST(BattleCharChoiceTest, CollectRowSkillsFindsTheFlaggedSkillsOfTheRowOnly) {
    CAiChar c;
    c.SetArea(1);
    const DWORD flags[GRID_COLUMNS] = {0x2, 0x4, 0x6, 0x1};
    // The base record too: each placing scales every skill's record anew from it.
    auto flag = [](SCharSkill* skill, DWORD f) { skill->base.targetFlags = skill->current.targetFlags = f; };
    for (DWORD column = 0; column < GRID_COLUMNS; ++column)
        flag(c.Equip(GRID_COLUMNS + column, 0), flags[column]);
    flag(c.Equip(0, 0), 0x2);  // row 0
    SCharSkill* found[GRID_COLUMNS] = {};
    // A skill counts when it shares a bit with the mask, so 0x2 finds columns 0 and 2, whose flags
    // are 0x2 and 0x6. The matching skill in row 0 stays out because the fighter stands in row 1.
    EXPECT_EQ(c.CollectRowSkills(0x2, found), 2u);
    EXPECT_EQ(found[0], c.GetGridSkill(1, 0));
    EXPECT_EQ(found[1], c.GetGridSkill(1, 2));
    // Without a list the matches are only counted.
    EXPECT_EQ(c.CollectRowSkills(0x4, nullptr), 2u);
}

TEST(BattleCharTimerTest, WithTheTurnTheBlinkSwingsUpAndBackIn600Ms) {
    CAiChar c;
    c.TickBlink(100);
    EXPECT_EQ(c.GetBlinkValue(), 0) << "without the turn";
    c.AddBattleFlags(BATTLE_CHAR_ACTING);
    std::vector<INT> seen;
    // One step is 55705 / 65536, so 100 ms give 84.99 and show 84. The peak is set to exactly 255
    // at 300 ms; falling from there leaves 170.001, shown as 170. From an unset peak of 254.998 it
    // would be 169.
    for (int t = 100; t <= 600; t += 100) {
        c.TickBlink(100);
        seen.push_back(c.GetBlinkValue());
    }
    // 16.16 steps of 255 / 300 per millisecond, truncated.
    EXPECT_EQ(seen, (std::vector<INT>{84, 169, 255, 170, 85, 0}));
}

TEST(BattleCharTimerTest, AShakeOf150MsRunsThatLongAndPulsesEvery50Ms) {
    CAiChar c;
    EXPECT_FALSE(c.IsShakePulse());
    c.StartShake(150);
    EXPECT_EQ(c.GetShakeValue(), 150);
    std::vector<int> pulses;
    int end = 0;
    for (int t = 10; t <= 300 && !end; t += 10) {
        // The tick returns false at the step that uses up the time, which ends the loop; the limit
        // of 300 stops a shake that never ends.
        if (!c.TickShake(10)) end = t;
        // Read after the tick of the same step, because a pulse shows only in the step in which a
        // 50 ms mark is reached.
        if (c.IsShakePulse()) pulses.push_back(t);
    }
    EXPECT_EQ(end, 150);
    EXPECT_EQ(c.GetShakeValue(), 0);
    EXPECT_EQ(pulses, (std::vector<int>{50, 100})) << "the third falls on the shake's end";
}

TEST(BattleCharChainTest, AFighterThatGoesLeavesTheTurnChainClosed) {
    CAiChar first, last;
    {
        // The inner scope destroys this fighter while its neighbours live on; its destructor has
        // to join them, or both would keep a pointer to a dead object.
        CAiChar middle;
        middle.LinkAfter(&first);
        last.LinkAfter(&middle);
        EXPECT_EQ(first.GetNext(), &middle);
        EXPECT_EQ(last.GetPrev(), &middle);
    }
    EXPECT_EQ(first.GetNext(), &last);
    EXPECT_EQ(last.GetPrev(), &first);
    // Moving a linked fighter must first take it out of its old place. That is why the first one
    // has nothing behind it afterwards, and no ring is formed.
    last.LinkBefore(&first);
    EXPECT_EQ(last.GetNext(), &first);
    EXPECT_EQ(first.GetPrev(), &last);
    EXPECT_EQ(first.GetNext(), nullptr);
}

}  // namespace
