#include "Game/StatusWindow/StatusWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/ExitError.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/StatusScreenKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

// What the frame asked of the screens it started, and what it told its parent.
struct SStarted {
    DWORD kind;
    DWORD deckKind;
    DWORD returnCode;
    DWORD mode;
    WORD itemId;
    DWORD openTime;
    DWORD drawPriority;
};
std::vector<SStarted> g_Started;
std::vector<DWORD> g_ParentCodes;
CTaskInfo* g_Frame = nullptr;

// A screen of the tests: a bare task under the frame in the frame's slot, which the test makes
// speak.
HRESULT StartTestScreen(DWORD kind, const SStatusScreenStart& s) {
    g_Started.push_back({kind, s.deckKind, s.returnCode, s.mode, s.itemId, s.openTime, s.drawPriority});
    return TestSupport::StartBareStatusScreen(s, TaskDoneFunc);
}

int OpenerMessage(CTaskInfo*, DWORD msg, DWORD_PTR arg) {
    const auto* message = reinterpret_cast<const STaskResultMsg*>(arg);
    if (msg == TASKMSG_RESULT && message && message->task == g_Frame) g_ParentCodes.push_back(message->code);
    return 0;
}

// The sample's party and wolf from their presets, booted before the window world takes the
// registry over; gd.arc (and btg.arc, for the enemy's icon) in the window world's data folder; an
// opener task that records the frame's messages; the test screens in place of the game's.
class StatusWindowTest : public ::testing::Test {
protected:
    StatusWindowTest() : booted(Boot(data, members, &enemy)) {
        EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
        EXPECT_TRUE(world.CopySampleArchive("btg.arc"));
        EXPECT_TRUE(world.CopySampleArchive("dc.arc"));
        g_Started.clear();
        g_ParentCodes.clear();
        SetStatusScreenStarter(StartTestScreen);
        opener = CreateTask(SRC_LOC, &opener, u"opener");
        opener->SetMoveFunc(TaskDoneFunc, nullptr);
        opener->SetMessageFunc(OpenerMessage);
        AddTaskToParent(world.Root(), opener, 0);
    }
    ~StatusWindowTest() override {
        SetStatusScreenStarter(nullptr);
        EndTask(frame);
        EndTask(opener);
        world.Frame();
        g_Frame = nullptr;
        ResetExitErrorReport();
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members, CCharData** enemy) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
            EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        EXPECT_EQ(ApplyCharacterPreset(u"影狼_戦闘", enemy), S_OK);
        return !::testing::Test::HasFailure();
    }
    // The menu's request, on the screen kind.
    SStatusWindowRequest MenuRequest(DWORD kind) {
        SStatusWindowRequest r;
        r.parent = opener;
        r.drawPriority = 110;
        r.firstScreen = kind;
        r.lastScreen = &last;
        r.mode = STATUS_MODE_MENU_ENEMY;
        std::copy(std::begin(members), std::end(members), r.members);
        r.enemy = enemy;
        r.selected = &selected;
        r.openTime = 100;
        r.control = &g_UIControl;
        return r;
    }
    HRESULT Open(const SStatusWindowRequest& request) {
        const HRESULT hr = StartStatusWindow(&frame, &request);
        g_Frame = frame;
        work = frame ? dynamic_cast<CTWork_StatusWindow*>(frame->GetWork()) : nullptr;
        return hr;
    }
    // Opened on the kind, up to its first screen.
    void OpenOn(DWORD kind, SStatusWindowRequest request) {
        request.firstScreen = kind;
        ASSERT_EQ(Open(request), S_OK);
        ASSERT_NE(work, nullptr);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return work->m_pScreen != nullptr; })) << "no screen started";
    }
    // Message 16 from the task to the frame.
    void Tell(CTaskInfo* from, DWORD code) {
        STaskResultMsg message{from, code, 0};
        frame->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    }
    // The current screen asks for the code; frames until the next screen has started.
    void Switch(DWORD code) {
        const size_t started = g_Started.size();
        Tell(work->m_pScreen, code);
        ASSERT_TRUE(world.FrameUntil([&] { return g_Started.size() > started; })) << "code " << code;
    }
    bool FrameAlive() const { return frame && (frame->GetStateFlags() & TASK_ALIVE); }

    TestSupport::CGameDataWorld data;
    CCharData* members[STATUS_MEMBERS] = {};
    CCharData* enemy = nullptr;
    bool booted;
    TestSupport::CWindowUiWorld world;
    CTaskInfo* opener = nullptr;
    CTaskInfo* frame = nullptr;
    CTWork_StatusWindow* work = nullptr;
    DWORD last = 99;
    DWORD selected = 1;
};

// Without a resource the frame loads the window images and all four portraits itself; with the
// opener's loaded one it asks only for the enemy's portrait again, and the party's stay as they
// were. The name plates and the selected member's portrait reach the pages either way.
TEST_F(StatusWindowTest, LoadsItsOwnImagesOrOnlyTheEnemysPortrait) {
    ASSERT_TRUE(booted);
    ASSERT_EQ(Open(MenuRequest(STATUS_SCREEN_SKILL)), S_OK);
    EXPECT_EQ(work->m_pResource, &work->m_OwnResource);
    EXPECT_NE(work->m_OwnResource.GetWindowJob(), STATUS_NO_JOB);
    EXPECT_NE(work->m_OwnResource.GetPortraitJob(), STATUS_NO_JOB);
    EXPECT_FALSE(frame->GetStateFlags() & TASK_SHOWN) << "shown before its images";
    ASSERT_TRUE(world.FrameUntilEvent([&] { return work->m_pScreen != nullptr; }));
    EXPECT_TRUE(frame->GetStateFlags() & TASK_SHOWN);
    EXPECT_FALSE(world.log.HasRecord("name plate")) << "a name plate was not found";
    EXPECT_FALSE(world.log.HasRecord("enemy icon"));
    // Each plate's frame colour at its slot's corner: the members' on the character page, the
    // enemy's on the enemy page.
    for (DWORD slot = 0; slot < STATUS_PORTRAITS; ++slot) {
        const bool foe = slot == STATUS_PORTRAIT_ENEMY;
        CSTexture* image = work->m_pResource->GetWindowImage(foe ? 3 : 1);
        ASSERT_NE(image, nullptr);
        void* bits = nullptr;
        INT pitch = 0;
        ASSERT_EQ(image->LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
        const INT x = foe ? 304 : 376, y = foe ? 937 : 651 + 34 * static_cast<INT>(slot);
        const DWORD corner = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x];
        image->UnlockRect(0);
        EXPECT_EQ(corner & 0xFFFFFF, 0xA0B8E8u) << "slot " << slot;
    }
    EndTask(frame);
    world.Frame();

    CStatusWindowResource shared;
    const DWORD portraits[4] = {2, 1, 0, 0};  // the party's as the menu loaded them, no enemy
    ASSERT_EQ(shared.StartLoad(portraits, true), S_OK);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return shared.PollLoad() == S_OK; }));
    const auto* party = shared.GetPortrait(0)->GetTexture();
    ASSERT_NE(party, nullptr);
    SStatusWindowRequest request = MenuRequest(STATUS_SCREEN_CHARA);
    request.resource = &shared;
    ASSERT_EQ(Open(request), S_OK);
    EXPECT_EQ(work->m_pResource, &shared);
    EXPECT_EQ(shared.GetWindowJob(), STATUS_NO_JOB) << "the window images were loaded again";
    EXPECT_NE(shared.GetPortraitJob(), STATUS_NO_JOB);
    EXPECT_EQ(work->m_OwnResource.GetWindowJob(), STATUS_NO_JOB);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return work->m_pScreen != nullptr; }));
    EXPECT_EQ(shared.GetPortrait(0)->GetTexture(), party) << "a party portrait was loaded again";
    EXPECT_NE(shared.GetPortrait(3)->GetTexture(), nullptr);
    EndTask(frame);
    world.Frame();
}

// A message 16 counts only from the current screen: the same code from the opener or from a
// screen already ended changes nothing; from the screen it closes the frame, which writes the
// kind it showed back.
TEST_F(StatusWindowTest, OnlyTheCurrentScreenIsHeard) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_CHARA, MenuRequest(STATUS_SCREEN_CHARA)));
    CTaskInfo* first = work->m_pScreen;
    ASSERT_NO_FATAL_FAILURE(Switch(STATUS_CODE_SKILL));
    EXPECT_NE(work->m_pScreen, first);
    Tell(opener, STATUS_CODE_CLOSE);
    Tell(nullptr, STATUS_CODE_CLOSE);
    Tell(first, STATUS_CODE_ENEMY);
    frame->SendMessage(TASKMSG_RESULT, 0);
    world.Frame();
    world.Frame();
    EXPECT_EQ(work->m_Phase, STATUS_PHASE_IDLE);
    EXPECT_EQ(g_Started.size(), 2u);
    EXPECT_TRUE(FrameAlive());
    Tell(work->m_pScreen, 42);
    world.Frame();
    EXPECT_TRUE(FrameAlive()) << "an unknown code did something";

    Tell(work->m_pScreen, STATUS_CODE_CLOSE);
    ASSERT_TRUE(world.FrameUntil([&] { return frame == nullptr; }));
    EXPECT_EQ(last, STATUS_SCREEN_SKILL) << "the last kind was not written back";
    EXPECT_TRUE(g_ParentCodes.empty());
}

// The deck screen's sub-kind and return code by where it was asked for from: the first screen
// of kind 4 is the deck screen with sub-kind 3 and return code 0; codes 5 to 8 give sub-kind
// code - 5, return code 3 from the skill screen, 4 from the character status screen, and from the
// enemy status screen the code it had. Every switched screen opens in 200 ms.
TEST_F(StatusWindowTest, DeckScreenSubKindAndReturnCode) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_DECK_PARTY, MenuRequest(0)));
    ASSERT_EQ(g_Started.size(), 1u);
    EXPECT_EQ(g_Started[0].kind, STATUS_SCREEN_DECK_PARTY);
    EXPECT_EQ(g_Started[0].deckKind, 3u);
    EXPECT_EQ(g_Started[0].returnCode, STATUS_DECK_RETURN_NONE);
    EXPECT_EQ(g_Started[0].openTime, 100u);
    EXPECT_EQ(g_Started[0].drawPriority, 111u);

    struct SCase {
        DWORD from;  // the code that opens the sending screen
        DWORD code;
        DWORD deckKind;
        DWORD returnCode;
    };
    const SCase cases[] = {
        {STATUS_CODE_CHARA, 5, 0, STATUS_DECK_RETURN_CHARA},
        {STATUS_CODE_CHARA, 8, 3, STATUS_DECK_RETURN_CHARA},
        {STATUS_CODE_SKILL, 6, 1, STATUS_DECK_RETURN_SKILL},
        {STATUS_CODE_ENEMY, 7, 2, STATUS_DECK_RETURN_SKILL},
        {STATUS_CODE_CHARA, 6, 1, STATUS_DECK_RETURN_CHARA},
        {STATUS_CODE_ENEMY, 5, 0, STATUS_DECK_RETURN_CHARA},
    };
    for (const SCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Switch(c.from));
        ASSERT_NO_FATAL_FAILURE(Switch(c.code));
        const SStarted& deck = g_Started.back();
        EXPECT_EQ(deck.kind, STATUS_SCREEN_DECK) << "code " << c.code << " after " << c.from;
        EXPECT_EQ(deck.deckKind, c.deckKind) << "code " << c.code << " after " << c.from;
        EXPECT_EQ(deck.returnCode, c.returnCode) << "code " << c.code << " after " << c.from;
        EXPECT_EQ(deck.openTime, 200u);
    }
}

// Mode 3 gives every screen the item id 2001, whatever the request's; other modes pass it on.
TEST_F(StatusWindowTest, LockedBattleModeForcesItemId2001) {
    ASSERT_TRUE(booted);
    struct SCase {
        DWORD mode;
        WORD requested;
        WORD given;
    };
    for (const SCase& c :
         {SCase{STATUS_MODE_BATTLE_LOCKED, 2000, 2001}, SCase{STATUS_MODE_BATTLE_LOCKED, 0, 2001},
          SCase{STATUS_MODE_BATTLE, 2000, 2000}, SCase{STATUS_MODE_MENU, 7, 7}}) {
        SStatusWindowRequest request = MenuRequest(STATUS_SCREEN_SKILL);
        request.mode = c.mode;
        request.itemId = c.requested;
        ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_SKILL, request));
        ASSERT_NO_FATAL_FAILURE(Switch(STATUS_CODE_CHARA));
        for (const SStarted& started : g_Started) {
            EXPECT_EQ(started.itemId, c.given) << "mode " << c.mode;
            EXPECT_EQ(started.mode, c.mode);
        }
        g_Started.clear();
        EndTask(frame);
        world.Frame();
    }
}

// Codes 10 and 11 let both pages go for a while and reach the opener with the same code; 12
// makes them again and reaches it too.
TEST_F(StatusWindowTest, PageReleaseCodesReachTheOpener) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_SKILL, MenuRequest(0)));
    CVTexture* pages[2] = {work->m_pResource->GetPageTexture(0), work->m_pResource->GetPageTexture(1)};
    ASSERT_NE(pages[0], nullptr);
    ASSERT_NE(pages[1], nullptr);
    for (DWORD code : {STATUS_CODE_SUSPEND, STATUS_CODE_SUSPEND2}) {
        Tell(work->m_pScreen, code);
        EXPECT_EQ(g_ParentCodes.back(), code);
        world.Frame();  // a release asked for is done at the frame's end
        for (CVTexture* page : pages)
            EXPECT_TRUE(page->IsTempReleased()) << "code " << code;
        Tell(work->m_pScreen, STATUS_CODE_RESUME);
        for (CVTexture* page : pages)
            EXPECT_FALSE(page->IsTempReleased()) << "code " << code;
        EXPECT_EQ(g_ParentCodes.back(), STATUS_CODE_RESUME);
    }
    EXPECT_EQ(g_ParentCodes.size(), 4u);
    EXPECT_TRUE(FrameAlive());
}

// A screen that asks for training: the screen ends, the opener hears 10, the frame fades to black
// and runs the battle against the preset "training" (kind 1 without a limit, field 4, no music,
// the members on side 0) with the resource in its parameters; when the battle is over the opener
// hears 12 and the skill screen opens, whatever screen asked.
TEST_F(StatusWindowTest, TrainingBattleComesBackOnTheSkillScreen) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_CHARA, MenuRequest(0)));
    CTaskInfo* asking = work->m_pScreen;
    Tell(asking, STATUS_CODE_TRAINING);
    EXPECT_EQ(work->m_pScreen, nullptr);
    EXPECT_EQ(g_ParentCodes, std::vector<DWORD>{STATUS_CODE_SUSPEND});
    ASSERT_TRUE(world.FrameUntil([&] { return work->m_pBattle != nullptr; }, 200, 50)) << "no battle";
    EXPECT_NE(work->m_pFade, nullptr);
    const CBattleParam& param = work->m_BattleParam;
    EXPECT_EQ(param.GetModeKind(), 1);
    EXPECT_EQ(param.GetModeValue(), -1);
    EXPECT_EQ(param.GetField(), 4);
    EXPECT_EQ(param.GetBgm(), 0);
    EXPECT_EQ(param.GetSideControl(1), static_cast<LONG>(BATTLE_CONTROL_COMPUTER));
    for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
        EXPECT_EQ(param.GetMember(0, i), members[i]);
    const CCharData* opponent = param.GetMember(1, 0);
    ASSERT_NE(opponent, nullptr);
    EXPECT_EQ(std::u16string(opponent->GetNameText()), u"影狼");
    EXPECT_EQ(opponent->GetSide(), 1);
    EXPECT_EQ(param.GetStatusResource(), work->m_pResource);

    // The battle is over: ended here, as its player would end it.
    EndTask(work->m_pBattle);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return g_Started.size() == 2; })) << "no screen after the battle";
    EXPECT_EQ(g_Started.back().kind, STATUS_SCREEN_SKILL);
    EXPECT_EQ(g_ParentCodes, (std::vector<DWORD>{STATUS_CODE_SUSPEND, STATUS_CODE_RESUME}));
    EXPECT_EQ(work->m_pBattle, nullptr);
    EXPECT_EQ(work->m_pFade, nullptr);
    EXPECT_NE(work->m_pResource->GetPageTexture(1), nullptr) << "the pages were not made again";
    EXPECT_TRUE(FrameAlive());
}

// A member whose portrait "StatusCharaImage.vyk" lacks fails the start, which leaves no task.
TEST_F(StatusWindowTest, MissingPortraitFailsTheStart) {
    ASSERT_TRUE(booted);
    SCharDefineData stranger = *members[1]->GetDefine();
    std::u16string(u"Nobody.png").copy(stranger.texts[2], 16);
    stranger.texts[2][10] = 0;
    CCharData character;
    ASSERT_EQ(character.Setup(&stranger, nullptr, u"dc.arc"), S_OK);
    SStatusWindowRequest request = MenuRequest(STATUS_SCREEN_SKILL);
    request.members[1] = &character;
    EXPECT_TRUE(FAILED(Open(request)));
    EXPECT_EQ(frame, nullptr);
    EXPECT_TRUE(world.log.HasRecord("Nobody.png"));
    request.members[1] = members[1];
    request.enemy = &character;
    EXPECT_TRUE(FAILED(Open(request)));
    EXPECT_EQ(frame, nullptr);
    world.Frame();
}

// Opened from a battle on the enemy status screen: the background below the frame covers the
// battle's picture with the dawn scene once it has loaded, and the frame stands above it. The
// background follows the switches to and from the enemy screen.
TEST_F(StatusWindowTest, BackgroundCoversTheBattleBehindTheFrame) {
    ASSERT_TRUE(booted);
    // The battle's picture: the screen painted white below the frame.
    opener->SetDrPrio(5010);
    opener->SetDrawFunc(
        [](CTaskInfo*) {
            static constexpr RECT kScreen{0, 0, 800, 600};
            g_Graphics.DrawScene(
                [] { return DrawFillRect(&g_Graphics, &kScreen, 0, 0, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 255, 0); });
            return TASK_DONE;
        },
        nullptr);
    ShowTask(opener);
    SStatusWindowRequest request = MenuRequest(STATUS_SCREEN_ENEMY);
    request.movePriority = STATUS_BATTLE_MOVE_PRIORITY;
    request.drawPriority = STATUS_BATTLE_DRAW_PRIORITY;
    request.mode = STATUS_MODE_BATTLE;
    request.createBackground = 1;
    request.openTime = 500;
    request.lastScreen = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOn(STATUS_SCREEN_ENEMY, request));
    CTaskInfo* background = work->m_pBackground;
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetDrPrio(), STATUS_BATTLE_DRAW_PRIORITY - 1);
    EXPECT_EQ(selected, 0u) << "the enemy screen starts on member 0";
    auto* scene = dynamic_cast<GameMenu::CTWork_MenuBg*>(background->GetWork());
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return scene->m_Phase == GameMenu::MENU_BG_SHOWN; }));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    // Sample the screen on a grid: nothing of the white battle shows, and the scene is lit.
    int lit = 0, white = 0, samples = 0;
    for (INT y = 20; y < 600; y += 40)
        for (INT x = 20; x < 800; x += 40) {
            const DWORD p = screen.at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF;
            const int sum = static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF));
            ++samples;
            if (p == 0xFFFFFF) ++white;
            if (sum > 60) ++lit;
        }
    EXPECT_EQ(white, 0) << "the battle shows through the background";
    EXPECT_GT(lit, samples / 4) << "the scene is dark";
    // The dawn scene's lamp glows orange at the middle, above its post.
    const DWORD lamp = screen.at(160 * 800 + 390) & 0xFFFFFF;
    EXPECT_GT(lamp >> 16, 180u) << std::hex << lamp;
    EXPECT_GT((lamp >> 16) - (lamp & 0xFF), 60u) << std::hex << lamp;

    // Leaving the enemy screen turns the background to the first scene, and the next screen waits
    // until the change is done; coming back turns it to the dawn again.
    const size_t started = g_Started.size();
    Tell(work->m_pScreen, STATUS_CODE_SKILL);
    EXPECT_TRUE(IsMenuBgChanging(background));
    EXPECT_EQ(std::u16string(scene->m_pSceneName), u"汎用背景.vgs");
    world.Frame();
    EXPECT_EQ(g_Started.size(), started) << "a screen started while the background changed";
    ASSERT_TRUE(world.FrameUntilEvent([&] { return g_Started.size() > started; }));
    EXPECT_FALSE(IsMenuBgChanging(background));
    ASSERT_NO_FATAL_FAILURE(Switch(STATUS_CODE_CHARA));
    EXPECT_FALSE(IsMenuBgChanging(background)) << "a switch between party screens changed the background";
    Tell(work->m_pScreen, STATUS_CODE_ENEMY);
    EXPECT_EQ(std::u16string(scene->m_pSceneName), u"汎用背景02.vgs");
}

// Opened by the battle: its side-0 fighters packed over a gap, the acting one shown first, side
// 1's first fighter the enemy, the battle's priorities, mode 2, item id 2000 and a background.
TEST_F(StatusWindowTest, TheBattleOpensItOverItsFighters) {
    ASSERT_TRUE(booted);
    g_BattleCtrl.ResetAll();
    const struct {
        DWORD side, slot;
        CCharData* source;
    } fighters[] = {{0, 0, members[0]}, {0, 2, members[2]}, {1, 0, enemy}};
    for (const auto& f : fighters) {
        CBattleChar* c = g_BattleCtrl.GetCharacterSlot(f.side, f.slot);
        ASSERT_EQ(c->CopyFrom(f.source), S_OK);
        c->SetSide(static_cast<LONG>(f.side));
    }
    CBattleChar* acting = g_BattleCtrl.GetCharacter(0, 2);
    ASSERT_EQ(g_BattleCtrl.SetTurnOrNone(acting), S_OK);
    ASSERT_EQ(StartBattleStatusWindow(&frame, opener, STATUS_SCREEN_DECK_PARTY), S_OK);
    g_Frame = frame;
    work = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->m_Members[0], g_BattleCtrl.GetCharacter(0, 0));
    EXPECT_EQ(work->m_Members[1], acting);
    EXPECT_EQ(work->m_Members[2], nullptr);
    EXPECT_EQ(*work->m_pSelected, 1u);
    EXPECT_EQ(work->m_pEnemy, g_BattleCtrl.GetCharacter(1, 0));
    EXPECT_EQ(frame->GetDrPrio(), STATUS_BATTLE_DRAW_PRIORITY);
    EXPECT_EQ(frame->GetMvPrio(), STATUS_BATTLE_MOVE_PRIORITY);
    EXPECT_NE(work->m_pBackground, nullptr);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return !g_Started.empty(); }));
    EXPECT_EQ(g_Started[0].kind, STATUS_SCREEN_DECK_PARTY);
    EXPECT_EQ(g_Started[0].mode, STATUS_MODE_BATTLE);
    EXPECT_EQ(g_Started[0].itemId, STATUS_BATTLE_ITEM_ID);
    EXPECT_EQ(g_Started[0].openTime, STATUS_BATTLE_OPEN_MS);
    EndTask(frame);
    world.Frame();
    g_BattleCtrl.ResetAll();
}

}  // namespace
