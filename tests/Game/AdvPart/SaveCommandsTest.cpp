/*
 * Runs the save, recovery, staff roll and ending script commands inside a complete test adventure
 * and checks what each leaves behind. A test hands its script cases to the world, jumps to one of
 * them and advances frames. The case counter reads 0 while the case is still under way and its
 * index plus one once the script has run past its end. Commands that open another scene are
 * followed through the scene depth, and commands that end the adventure through the world's list
 * of recorded ends. The auto save deque, the settings and the log outlive a single jump, so
 * several checks compare against a value read just before it.
 */
#include "Game/AdvPart/SaveCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SndObject.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/DialogKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/StaffRollKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// Reads the front entry, which is where a new auto save appears. An empty deque gives 0, so the
// first save shows up as a change just like later ones.
DWORD NewestAutoSlot() {
    return g_AutoSaveDeque.GetValidCount() ? g_AutoSaveDeque.GetAt(0)->GetSlot() : 0;
}

// Holds the world in which the scripts run, plus the dialog art and auto save deque that these
// commands need. The destructor body runs before the members are destroyed, so the deque and the
// dialog textures are let go while the world still exists.
class SaveCommandsTest : public ::testing::Test {
protected:
    SaveCommandsTest() {
        TestSupport::SetUpDialogArt(world.ui);
        // EXPECT is used because a fatal ASSERT returns from its function, which a constructor
        // does not allow.
        EXPECT_EQ(g_AutoSaveDeque.Init(10, 101, u"auto"), S_OK);
    }
    ~SaveCommandsTest() override {
        g_AutoSaveDeque.Clear();
        ReleaseDialogTextures();
    }
    void Start(const std::vector<std::string>& cases) { ASSERT_TRUE(world.StartCases(cases)); }
    void Jump(size_t i) { ASSERT_EQ(world.JumpToCase(i), S_OK); }
    // Compares with i + 1 because 0 stands for a case that has not finished. The result is false
    // when the limit runs out first, so a caller can pass a small limit to demand that the script
    // goes on promptly.
    bool Reached(size_t i, int limit = 200) {
        return world.ui.FrameUntil([&] { return world.CaseReached() == i + 1; }, limit);
    }
    // 0 means the adventure's own scene is on top, and 1 means a command has pushed a dialog, save
    // screen or staff roll over it.
    static DWORD Depth() { return g_pTaskController->GetSceneDepth(); }
    // The query dialog of the pushed scene, once it waits for the player.
    bool QueryWaiting() {
        return world.ui.FrameUntil([] {
            if (Depth() != 1) return false;
            auto* inter = dynamic_cast<CTaskWork_QueryDialogInter*>(g_pTaskController->GetCurrentRoot()->GetWork());
            // The scene's root can be there before its dialog, so both pointers are tested and the
            // poll simply goes on with the next frame.
            auto* dialog = inter && inter->m_pDialog ? dynamic_cast<CTWork_QueryDialog*>(inter->m_pDialog->GetWork())
                                                     : nullptr;
            return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
        });
    }
    bool SaveScreenShown() {
        return world.ui.FrameUntil([] {
            return Depth() == 1 &&
                   dynamic_cast<CTWork_SaveDataWindowInter*>(g_pTaskController->GetCurrentRoot()->GetWork());
        });
    }
    // Cancel until the save screen's scene has gone.
    bool CloseSaveScreen() {
        return world.ui.FrameUntil(
            [&] {
                // The depth is tested before the press, so no further cancel is sent once the
                // adventure is back on top.
                if (Depth() == 0) return true;
                world.ui.Press(INPUT_CANCEL);
                return false;
            },
            300);
    }

    // Game data only for the cases that make characters (before the world, whose data folder the
    // adventure reads).
    TestSupport::CGameDataWorld data;
    CAdvWorld world;
};

// The command is spread over frames: the first captures the picture, the second saves or passes,
// and the third runs what follows. Both passes go through the same case, which shows that the
// capture does not depend on saving being available.
TEST_F(SaveCommandsTest, AutoSavePointCapturesInItsFrameAndSavesInTheNextOnlyWhenSavingIsAvailable) {
    Start({"AutoSavePoint"});
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available);
        ASSERT_EQ(world.Work()->SetFunctionAvailable(0, available), S_OK);
        // Emptied on each pass, so a width other than 0 can only come from a capture made after
        // this point.
        g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].Release();
        // The second pass starts with the save and log lines of the first, so slot and counts are
        // read afresh and only the differences are checked.
        const DWORD newest = NewestAutoSlot();
        const int saved = world.CountLog("script : auto save point saved");
        const int passed = world.CountLog("script : auto save point passed");
        Jump(0);
        world.Frame();
        EXPECT_NE(g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].GetWidth(), 0u) << "captured in the command's frame";
        EXPECT_EQ(NewestAutoSlot(), newest) << "nothing saved yet";
        world.Frame();
        EXPECT_EQ(NewestAutoSlot() != newest, available);
        EXPECT_EQ(world.CountLog("script : auto save point saved"), saved + (available ? 1 : 0));
        EXPECT_EQ(world.CountLog("script : auto save point passed"), passed + (available ? 0 : 1));
        if (available) {
            EXPECT_TRUE(IsTaskAlive(g_AutoSaveNoticeTask)) << "the notice shows";
        }
        EXPECT_EQ(world.CaseReached(), 0u) << "the next command runs in the next frame";
        world.Frame();
        EXPECT_EQ(world.CaseReached(), 1u);
    }
}

// The clear-data question's confirmation (27) has no switch in the settings: it asks even with
// every confirmation the player can switch off switched off.
TEST_F(SaveCommandsTest, GameClearAsksAndOpensTheSaveScreenOnYesWithTheClearTitle) {
    Start({"SceneTitle \"章\"\nGameClear"});
    // Switches off each confirmation from 0 to CONFIRM_LAST_ID and puts the old values back in its
    // destructor. The settings are global, and a failed ASSERT leaves the test early, so the
    // restoring must not depend on reaching the last line.
    struct SConfirmationsOff {
        SConfirmationsOff() {
            for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id) {
                was[id] = g_SystemInf.IsConfirm(id);
                g_SystemInf.SetConfirm(id, false);
            }
        }
        ~SConfirmationsOff() {
            for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
                g_SystemInf.SetConfirm(id, was[id]);
        }
        // The loops include CONFIRM_LAST_ID itself, hence the one extra element.
        bool was[CONFIRM_LAST_ID + 1] = {};
    } confirmationsOff;
    // The question opens with yes selected: decide alone accepts, while right and then decide
    // declines.
    const struct {
        const char* what;
        std::vector<ULONGLONG> keys;
        bool opens;
    } rows[] = {{"いいえ", {INPUT_RIGHT, INPUT_DECIDE}, false}, {"はい", {INPUT_DECIDE}, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int opened = world.CountLog("script : save screen opened");
        Jump(0);
        ASSERT_TRUE(QueryWaiting());
        // The case first sets the title 章, so finding the clear title here proves that GameClear
        // replaced it before the question was answered.
        EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetSceneTitle()), u"クリアデータ");
        // Each key gets a frame of its own, so the move to the other button is handled before the
        // decision.
        for (const ULONGLONG key : row.keys) {
            world.ui.Press(key);
            world.Frame();
        }
        if (row.opens) {
            ASSERT_TRUE(SaveScreenShown());
            EXPECT_EQ(world.CaseReached(), 0u) << "the script waits under the screen";
            ASSERT_TRUE(CloseSaveScreen());
        }
        // Either answer lets the script go on. After yes this holds only once the save screen has
        // been closed.
        EXPECT_TRUE(Reached(0));
        EXPECT_EQ(world.CountLog("script : save screen opened"), opened + (row.opens ? 1 : 0));
    }
}

// The command moves the script on before the screen covers it, but the next command cannot run
// while the pushed scene is on top. The counter therefore stays at 0 until the screen is closed.
TEST_F(SaveCommandsTest, SaveScreenStepsFirstSoTheNextCommandRunsOnceItHasClosed) {
    Start({"SaveScreen"});
    Jump(0);
    ASSERT_TRUE(SaveScreenShown());
    auto* inter = dynamic_cast<CTWork_SaveDataWindowInter*>(g_pTaskController->GetCurrentRoot()->GetWork());
    ASSERT_NE(inter, nullptr);
    EXPECT_EQ(inter->m_pParam->mode, SAVE_WINDOW_SAVE);
    EXPECT_EQ(inter->m_pParam->flags, SCRIPT_SAVE_SCREEN_FLAGS);
    // A few idle frames show that the script really stands still beneath the screen and was not
    // just slow to go on.
    for (int i = 0; i < 5; ++i)
        world.Frame();
    EXPECT_EQ(world.CaseReached(), 0u);
    ASSERT_TRUE(CloseSaveScreen());
    EXPECT_TRUE(Reached(0, 5));
}

TEST_F(SaveCommandsTest, RecoveryNamesTooLongForASaveAreReportedAndStillKept) {
    // 65 characters of two bytes each in the Japanese code page make 130 bytes, though the same
    // string is 195 bytes in UTF-8.
    const std::string kanji65 = [] {
        std::string s;
        for (int i = 0; i < 65; ++i)
            s += "灯";
        return s;
    }();
    // The rows fix the border between 64 and 65 characters. 65 one-byte letters are reported as
    // well as 65 two-byte ones, so the number of characters decides here and not the number of
    // bytes.
    const struct {
        const char* what;
        std::string name;
        bool reported;
    } rows[] = {
        {"64 characters", std::string(64, 'a'), false},
        {"65 characters in 65 bytes", std::string(65, 'b'), true},
        {"130 bytes", kanji65, true},
    };
    std::vector<std::string> cases;
    for (const auto& row : rows)
        cases.push_back("RecoveryPoint1 \"" + row.name + "\"");
    Start(cases);
    auto& data = *dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const int reports = world.CountLog("名前が長すぎます。128 文字（半角換算）以内にしてください。");
        // Row i became case i above, so one index serves both the script and its expectation.
        Jump(i);
        ASSERT_TRUE(Reached(i, 3));
        EXPECT_EQ(world.CountLog("名前が長すぎます。128 文字（半角換算）以内にしてください。"),
                  reports + (rows[i].reported ? 1 : 0));
        const std::u16string name = Platform::Utf8ToUtf16(rows[i].name);
        // The whole name is expected even in the reported rows: the message is a warning and
        // neither rejects nor shortens the name.
        EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetRecoveryName()), name);
        EXPECT_EQ(std::u16string(data.GetSet().GetBlock(1).GetSceneParam().GetRecoveryName()), name)
            << "recovery point 1 holds the name";
    }
}

// RollBack brings back recovery point 2's scene and adventure block, keeps the variables, and the
// part restarts at the point's label; RecoveryPoint3Restore brings back point 3 whole.
TEST_F(SaveCommandsTest, RollBackAndRecoveryPoint3RestartFromTheirPoints) {
    // Both points carry the label of the third case, "c2", so a restart shows itself by running
    // that Nop. The variable l7 is 1 when the points are set, 5 before RollBack and 9 before
    // RecoveryPoint3Restore, so its value tells which state survived.
    Start({"SceneTitle \"戻る所\"\nSet l7, 1\nRecoveryPoint2 \"c2\"\nRecoveryPoint3 \"c2\"",
           "SceneTitle \"先\"\nAvailability 1, 0\nSet l7, 5\nRollBack", "Nop",
           "Set l7, 9\nRecoveryPoint3Restore"});
    Jump(0);
    ASSERT_TRUE(Reached(0, 3));
    Jump(1);
    // RollBack ends the adventure, so the wait is for a recorded end and not for the case counter.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 10));
    EXPECT_EQ(world.ends.back(), std::make_pair(ADV_END_RESTART, DWORD{0}));
    EXPECT_EQ(world.CaseReached(), 0u) << "RollBack does not step";
    EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetSceneTitle()), u"戻る所");
    // The second case switched function 1 off after the point was set, so finding it on again
    // shows that the block was restored.
    EXPECT_TRUE(world.Block().GetAdvSaveData().IsFunctionAvailable(1)) << "the adventure block of the point";
    EXPECT_EQ(*world.Variable(u"l7"), 5u) << "variables stay";
    // Cleared so that the next wait cannot be satisfied by the end already recorded.
    world.ends.clear();
    ASSERT_EQ(world.Start(), S_OK);
    EXPECT_TRUE(Reached(2)) << "the restart begins at the point's label";

    Jump(3);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 10));
    EXPECT_EQ(world.ends.back(), std::make_pair(ADV_END_RESTART, DWORD{0}));
    // The 9 set just before the command has gone and the 1 from the time of the point is back,
    // whereas RollBack left the 5 standing.
    EXPECT_EQ(*world.Variable(u"l7"), 1u) << "point 3 is restored whole";
    world.ends.clear();
    ASSERT_EQ(world.Start(), S_OK);
    EXPECT_TRUE(Reached(2)) << "the restart begins at point 3's label";
}

// RollBack takes the text, the screen objects and the sound back to recovery point 2, each on its
// own: what the script showed and played after the point is gone once the part restarts, while
// the variables, the text history and the party keep it.
TEST_F(SaveCommandsTest, RollBackTakesTextObjectsAndSoundBackToPoint2AndKeepsTheHistory) {
    // Without a sound device the registered banks are muted, so a BGM object lives on without a
    // stream to open.
    ASSERT_TRUE(RegisterSoundStateInterfaces(&g_SndManager));
    data.WriteCast();
    // The adventure reads the world's folder, so the cast written to the data folder is copied
    // there. Files the world already has are skipped and stay as they are.
    std::filesystem::copy(data.Dir().Path(), world.ui.dir.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    ASSERT_EQ(data.Boot(), S_OK);
    // The first case builds a state and sets point 2. The second changes the same kinds of things
    // with other numbers, so each check below can tell the state of the point from the later one.
    Start({"BgColor 1, 1, 1, 0x102030\nBgmPlay 3, 0, 256\nText 1, 0, \"戻る所の行\"\nWindowPosition 40, 400\n"
           "CharFromPreset \"灯_1\"\nPartyAdd \"灯\"\nRecoveryPoint2 \"c2\"",
           "BgColor 2, 1, 2, 0x304050\nBgmPlay 5, 0, 256\nText 2, 0, \"先の行\"\nWindowPosition 60, 300\nSet l7, 5\n"
           "CharFromPreset \"蓮_1\"\nPartyAdd \"蓮\"\nRollBack",
           "Nop"});
    world.ui.Pointer(400, 300);
    // Runs case i, clicking the texts on, until it has run through or the adventure has ended.
    const auto run = [&](size_t i) {
        Jump(i);
        return world.ui.FrameUntil(
            [&] {
                // RollBack never reaches the end of its case, so a recorded end counts as finished
                // too. Testing before the click keeps a further click from being sent after that.
                if (world.CaseReached() == i + 1 || !world.ends.empty()) return true;
                world.ui.Press(INPUT_LEFT_CLICK);
                return false;
            },
            300);
    };
    const auto bg = [](DWORD n) {
        return g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BG, n));
    };
    const auto bgm = [](LONG n) { return g_SndManager.FindObject(AdvSound::MakeSoundId(AdvSound::SND_BANK_BGM, n)); };
    // A closed page leaves no line in the text pack; the window's place is what it carries on.
    const auto windowAt = [] {
        const POINT at = g_CurrentTextInfoPacks->GetWindowPosition();
        return std::make_pair(at.x, at.y);
    };
    ASSERT_TRUE(run(0));
    ASSERT_EQ(windowAt(), std::make_pair(40, 400));
    // Taken after the first case, so a larger count at the end can only include lines added after
    // the point.
    const size_t linesAtThePoint = g_CurrentTextHistory->GetLineCount();
    ASSERT_TRUE(run(1));
    ASSERT_FALSE(world.ends.empty());
    EXPECT_EQ(world.ends.back(), std::make_pair(ADV_END_RESTART, DWORD{0}));
    world.ends.clear();
    world.Frame();
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    ASSERT_TRUE(Reached(2));

    EXPECT_EQ(windowAt(), std::make_pair(40, 400)) << "text: the point's window place";
    EXPECT_NE(bg(1), nullptr) << "objects: the point's background";
    EXPECT_EQ(bg(2), nullptr) << "objects: none of the later ones";
    EXPECT_NE(bgm(3), nullptr) << "sound: the point's BGM";
    EXPECT_EQ(bgm(5), nullptr) << "sound: not the later one";
    EXPECT_GT(g_CurrentTextHistory->GetLineCount(), linesAtThePoint) << "history: kept";
    EXPECT_EQ(*world.Variable(u"l7"), 5u) << "variables: kept";
    // An empty slot gives "-", so a lost second member would read 灯- and fail the comparison with
    // a clear text.
    const auto member = [](DWORD slot) {
        const CCharData* character = g_StdPartyInfo.GetMember(slot);
        return std::u16string(character ? character->GetNameText() : u"-");
    };
    EXPECT_EQ(member(0) + member(1), u"灯蓮") << "party: kept";
}

TEST_F(SaveCommandsTest, StaffRollClearsTheSceneAndStepsWhenItReturns) {
    // The pack has to be in the world's folder before the command looks for it.
    TestSupport::WriteStaffRollPack(world.ui.dir);
    Start({"StaffRoll 2"});
    Jump(0);
    // The first frame logs the start, releases the textures and hides the bar and the message
    // window. The roll's own scene is on top only after the second.
    world.Frame();
    CTWork_Adventure* work = world.Work();
    EXPECT_EQ(world.CountLog("staff roll : start : kind=2"), 1);
    EXPECT_TRUE(work->Scene().texturesReleased);
    EXPECT_TRUE(work->Scene().releaseForced);
    EXPECT_EQ(work->Windows().systemTray->GetStateFlags() & TASK_SHOWN, 0u) << "the bar is hidden";
    EXPECT_FALSE(AdvWindow::IsWindowShown(work->Windows().message));
    world.Frame();
    EXPECT_EQ(Depth(), 1u);
    EXPECT_EQ(world.CaseReached(), 0u);
    // Decide skips the roll into its closing fade.
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            // Decide is pressed on each poll until the pushed scene has gone, which covers both
            // the roll itself and its closing fade.
            world.ui.Press(INPUT_DECIDE);
            return Depth() == 0;
        },
        60, 100));
    EXPECT_EQ(world.CountLog("staff roll : end : kind=2"), 1);
    EXPECT_TRUE(Reached(0, 5));
    EXPECT_FALSE(work->Scene().texturesReleased) << "restored on the return";
}

// Start type 0 is the main adventure, where SubAdventureEnd merely steps. With start type 1 the
// same command ends the adventure towards the scene selection. AdventureEnd leads to the title.
TEST_F(SaveCommandsTest, AdventureEndLeavesForTheTitleAndSubAdventureEndOnlyOutsideTheMainAdventure) {
    Start({"SubAdventureEnd", "AdventureEnd"});
    const struct {
        const char* what;
        size_t caseIndex;
        DWORD startType;
        int endKind;  // -1: steps on
    } rows[] = {
        {"SubAdventureEnd in the main adventure", 0, 0, -1},
        {"SubAdventureEnd of a scene started at a label", 0, 1, static_cast<int>(ADV_END_SCENE_SELECT)},
        {"AdventureEnd", 1, 0, static_cast<int>(ADV_END_TITLE)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // An end left by the row before would satisfy this row's wait at once.
        world.ends.clear();
        // A row that ends the adventure leaves none behind, so the next row starts a new one. The
        // first row only steps, and the second goes on with the same adventure.
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        // Set after a possible restart and before the jump, so the command meets the start type of
        // its own row.
        world.Work()->SetStartType(row.startType);
        Jump(row.caseIndex);
        if (row.endKind < 0) {
            world.Frame();
            EXPECT_EQ(world.CaseReached(), row.caseIndex + 1) << "steps in the same frame";
            continue;
        }
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 100));
        EXPECT_EQ(world.ends.back().first, static_cast<DWORD>(row.endKind));
        EXPECT_EQ(world.CaseReached(), 0u);
    }
}

}  // namespace
