#include "Game/StatusWindow/DeckSelect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/DialogKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

std::vector<DWORD> g_Codes;

// The screen's parent: it hears the results.
int RecordResult(CTaskInfo*, DWORD msg, DWORD_PTR arg) {
    const auto* message = reinterpret_cast<const STaskResultMsg*>(arg);
    if (msg == TASKMSG_RESULT && message) g_Codes.push_back(message->code);
    return 0;
}

// The sample's party from its presets (booted before the window world takes the registry over),
// gd.arc's status images loaded, the dialog art, the system sounds, and a parent task that records
// the screen's results. Open starts the screen in a mode and waits until it takes input.
class DeckSelectTest : public ::testing::Test {
protected:
    DeckSelectTest() : booted(Boot(data, members)) {
        EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
        TestSupport::SetUpDialogArt(world);
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
        g_Codes.clear();
        parent = CreateTask(SRC_LOC, &parent, u"status frame");
        parent->SetMoveFunc(TaskDoneFunc, nullptr);
        parent->SetMessageFunc(RecordResult);
        AddTaskToParent(world.Root(), parent, 0);
        const DWORD portraits[4] = {0, 1, 2, 3};
        EXPECT_EQ(resource.StartLoad(portraits, true), S_OK);
        EXPECT_TRUE(world.FrameUntilEvent([&] { return resource.PollLoad() != S_FALSE; }));
        EXPECT_EQ(resource.CreatePages(), S_OK);
    }
    ~DeckSelectTest() override {
        EndTask(screen);
        EndTask(parent);
        world.Frame();
        TestSupport::StopTestSystemSounds();
        ReleaseDialogTextures();
        g_SystemInf = CSystemInf();
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i) EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        return !::testing::Test::HasFailure();
    }
    HRESULT Start(DWORD mode, DWORD returnCode = STATUS_DECK_RETURN_NONE, DWORD opening = STATUS_MODE_MENU,
                  DWORD openMs = 100) {
        const HRESULT hr = StartDeckSelectScreen(&screen, parent, nullptr, openMs, 0, 110, &resource,
                                                 &g_UserControlGuide, &g_UIControl, nullptr, 0, &pointerMode,
                                                 party, &current, mode, returnCode, opening, &requested);
        work = screen ? dynamic_cast<CTWork_DeckSelect*>(screen->GetWork()) : nullptr;
        return hr;
    }
    // Started and waiting for the player (or holding the pre-built deck).
    void Open(DWORD mode, DWORD returnCode = STATUS_DECK_RETURN_NONE, DWORD opening = STATUS_MODE_MENU) {
        ASSERT_EQ(Start(mode, returnCode, opening), S_OK);
        ASSERT_NE(work, nullptr);
        const DWORD ready = mode == DECK_SELECT_PREBUILT ? DECK_PHASE_PREBUILT_CONFIRM : DECK_PHASE_INPUT;
        ASSERT_TRUE(world.FrameUntilEvent([&] { return work->GetPhase() == ready; }));
        Heard();
    }
    void WaitPhase(DWORD phase) {
        ASSERT_TRUE(world.FrameUntilEvent([&] { return work->GetPhase() == phase; }))
            << "waiting for phase " << phase << ", in " << work->GetPhase();
    }
    // Focuses the item (quietly) and decides it by key. A frame first, so that a hit test the
    // screen asked for after a click has run.
    void Decide(WORD id) {
        ASSERT_NE(work->m_Buttons[id].item, nullptr) << id;
        world.Frame();
        ASSERT_TRUE(work->m_Buttons[id].item->SetFocus(0)) << id;
        world.Frame();
        Heard();
        world.Press(INPUT_DECIDE);
        world.Frame();
    }
    void WaitResult() {
        ASSERT_TRUE(world.FrameUntilEvent([&] { return !g_Codes.empty(); }));
    }
    // The system sounds played since the last call.
    static std::vector<ESystemSe> Heard() {
        std::vector<ESystemSe> playing;
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            if (IsStaticSePlaying(i)) playing.push_back(static_cast<ESystemSe>(i));
        StopStaticSe(STATIC_SE_ALL);
        return playing;
    }
    // The member's set in grid order.
    static std::vector<SCharSkill*> SetOf(const CCharData* member) {
        return {member->GetGrid().set, member->GetGrid().set + DECK_CELLS};
    }

    TestSupport::CGameDataWorld data;
    CCharData* members[STATUS_MEMBERS] = {};
    bool booted;
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    TestSupport::CSoundWorld sound{false};
    CStatusWindowResource resource;
    CCharData* party[STATUS_MEMBERS] = {members[0], members[1], members[2]};
    CTaskInfo* parent = nullptr;
    CTaskInfo* screen = nullptr;
    CTWork_DeckSelect* work = nullptr;
    BYTE pointerMode = 0;
    DWORD current = 0;
    INT requested = -1;
};

// An empty slot takes the set at once; a used one asks first, unless the deck-write confirmation is
// off. Either way the screen stays in save mode, the panel showing the stored deck.
TEST_F(DeckSelectTest, SaveStoresIntoTheDecidedSlotAndStays) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_SAVE));
    ASSERT_EQ(work->Scroll(2), S_OK);
    EXPECT_TRUE(work->m_Buttons[DECK_CELLS + 4].item->IsDisabled()) << "an empty slot's cell can be focused";
    // Panel 1 stands for slot 3 (top 2): the stored deck must land there, not in slot 2.
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_FIRST_HEADER + 1));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    EXPECT_EQ(work->m_pQuery, nullptr) << "an empty slot asked before storing";
    EXPECT_TRUE(work->m_Slots[3].used);
    EXPECT_FALSE(work->m_Slots[2].used);
    EXPECT_EQ(std::vector<SCharSkill*>(work->m_Slots[3].skills, work->m_Slots[3].skills + DECK_CELLS), SetOf(members[0]));
    EXPECT_EQ(work->m_Mode, DECK_SELECT_SAVE);
    EXPECT_TRUE(work->m_Panels[1].m_Used);
    EXPECT_EQ(work->m_Buttons[DECK_CELLS + 1].skill, members[0]->GetSetSkill(0)) << "display position 1 is grid 0";
    SSkillGrid stored{};
    ASSERT_EQ(members[0]->LoadDeck(3, &stored), S_OK);
    EXPECT_EQ(stored.set[0], members[0]->GetSetSkill(0)) << "the character's own deck 3";

    // A used slot asks the overwrite query.
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_FIRST_HEADER + 1));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_QUERY));
    EXPECT_TRUE(IsTaskAlive(work->m_pQuery));
    EXPECT_EQ(work->m_YesPhase, DECK_PHASE_SAVE_ASKED);
    KillTask(work->m_pQuery);
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));

    // Without the confirmation it stores at once into the used slot.
    g_SystemInf.SetConfirm(15, false);
    ASSERT_EQ(members[0]->SetEquippedSkill(0, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_FIRST_HEADER + 1));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    EXPECT_EQ(work->m_Slots[3].skills[0], nullptr) << "the second store did not reach slot 3";
    EXPECT_TRUE(g_Codes.empty()) << "storing ended the screen";
}

// An empty slot refuses with sound 5 alone; a used one slides beside the current set, goes back
// on cancel or a right click anywhere, and on decide and yes loads the deck and leaves for the
// skill screen with a fade-out.
TEST_F(DeckSelectTest, LoadHoldsTheDeckBesideTheSetAndLoadsItOnYes) {
    ASSERT_TRUE(booted);
    ASSERT_EQ(members[0]->SaveDeck(1), S_OK);
    const std::vector<SCharSkill*> saved = SetOf(members[0]);
    ASSERT_EQ(members[0]->SetEquippedSkill(2, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_LOAD));

    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_FIRST_HEADER + 0));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
    EXPECT_FALSE(work->m_DeckHeld);
    EXPECT_FALSE(work->m_Panels[DECK_SET_PANEL].m_Shown);

    struct SGoBack {
        const char* how;
        ULONGLONG input;
    };
    for (const SGoBack& back : {SGoBack{"cancel", INPUT_CANCEL}, SGoBack{"right click", INPUT_RIGHT_CLICK}}) {
        ASSERT_NO_FATAL_FAILURE(Decide(DECK_CELLS * 1 + 3));
        ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_LOAD_CONFIRM));
        EXPECT_EQ(work->m_Panels[1].GetX(), DECK_HELD_X) << back.how;
        EXPECT_EQ(work->m_Panels[1].GetY(), DECK_PANEL_Y);
        EXPECT_EQ(work->m_Panels[DECK_SET_PANEL].GetX(), DECK_SET_X);
        EXPECT_TRUE(work->m_Panels[DECK_SET_PANEL].m_Shown);
        EXPECT_EQ(work->m_Panels[DECK_SET_PANEL].GetBrightness(), 255u);
        world.Press(back.input);
        world.Frame();
        ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
        EXPECT_EQ(work->m_Panels[1].GetX(), 300) << back.how;
        EXPECT_FALSE(work->m_Panels[DECK_SET_PANEL].m_Shown) << back.how;
    }
    EXPECT_TRUE(g_Codes.empty());

    g_SystemInf.SetConfirm(16, false);
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_CELLS * 1 + 3));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_LOAD_CONFIRM));
    world.Press(INPUT_DECIDE);
    world.Frame();
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_FADE_OUT));
    EXPECT_EQ(SetOf(members[0]), saved) << "deck 1 (panel 1 at top 0) was not loaded";
    EXPECT_TRUE(g_Codes.empty()) << "the result came before the fade-out";
    ASSERT_NO_FATAL_FAILURE(WaitResult());
    EXPECT_EQ(g_Codes, std::vector<DWORD>{STATUS_CODE_SKILL});
}

// The pre-built deck is held beside the set from the start; cancel returns to the skill screen
// without a fade-out, and yes rebuilds the set from the member's own deck.
TEST_F(DeckSelectTest, PrebuiltIsHeldFromTheStartAndCancelReturnsAtOnce) {
    ASSERT_TRUE(booted);
    const DWORD openMs = 2000;
    ASSERT_EQ(Start(DECK_SELECT_PREBUILT, STATUS_DECK_RETURN_SKILL, STATUS_MODE_MENU, openMs), S_OK);
    ASSERT_NE(work, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_PREBUILT_CONFIRM));
    EXPECT_EQ(work->m_Panels[0].GetX(), DECK_HELD_X);
    EXPECT_EQ(work->m_Panels[0].GetY(), DECK_PANEL_Y);
    EXPECT_TRUE(work->m_Panels[DECK_SET_PANEL].m_Shown);
    EXPECT_FALSE(work->m_Panels[1].m_Shown);
    EXPECT_EQ(work->m_HeldPanel, 0);
    EXPECT_TRUE(work->m_DeckHeld);
    world.Press(INPUT_CANCEL);
    DWORD elapsed = 0;
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        elapsed += 16;
        return !g_Codes.empty();
    }));
    EXPECT_LT(elapsed, openMs) << "the result waited for a fade-out";
    EXPECT_EQ(g_Codes, std::vector<DWORD>{STATUS_CODE_SKILL});
}

// With one member the other two panels are empty: their cells can't be focused, their headers
// can and refuse. A cell of a member reports the member and the cell, a header no cell.
TEST_F(DeckSelectTest, PartyPicksTheMemberAndTheCell) {
    ASSERT_TRUE(booted);
    party[1] = party[2] = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_PARTY, STATUS_DECK_RETURN_SKILL));
    for (DWORD p : {1u, 2u}) {
        EXPECT_FALSE(work->m_Panels[p].m_Used);
        EXPECT_EQ(work->m_Panels[p].m_CharId, -1);
        EXPECT_TRUE(work->m_Buttons[DECK_CELLS * p].item->IsDisabled()) << p;
        EXPECT_FALSE(work->m_Buttons[DECK_ID_FIRST_HEADER + p].item->IsDisabled()) << p;
    }
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_FIRST_HEADER + 2));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
    EXPECT_TRUE(g_Codes.empty());
}

TEST_F(DeckSelectTest, PartyReportsTheMemberAndCellItWasDecidedOn) {
    ASSERT_TRUE(booted);
    struct SPick {
        WORD id;
        DWORD member;
        INT cell;
    };
    for (const SPick& pick : {SPick{DECK_CELLS * 2 + 5, 2, 5}, SPick{DECK_ID_FIRST_HEADER + 1, 1, -1}}) {
        g_Codes.clear();
        current = 0;
        requested = 7;
        ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_PARTY, STATUS_DECK_RETURN_SKILL));
        ASSERT_NO_FATAL_FAILURE(Decide(pick.id));
        ASSERT_NO_FATAL_FAILURE(WaitResult());
        EXPECT_EQ(g_Codes, std::vector<DWORD>{STATUS_CODE_SKILL}) << pick.id;
        EXPECT_EQ(current, pick.member) << pick.id;
        EXPECT_EQ(requested, pick.cell) << pick.id;
        EndTask(screen);
        world.Frame();
    }
}

// Rows: in opening modes 0 and 1 previous and next turn the focused member's row and the row
// selectors exist; in 2 and 3 neither.
TEST_F(DeckSelectTest, PartyRowsTurnOnlyWhereTheMenuOpenedTheScreen) {
    ASSERT_TRUE(booted);
    struct SCase {
        DWORD opening;
        bool rows;
    };
    for (const SCase c : {SCase{STATUS_MODE_MENU, true}, SCase{STATUS_MODE_BATTLE, false},
                          SCase{STATUS_MODE_BATTLE_LOCKED, false}}) {
        members[1]->SetArea(0);
        ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_PARTY, STATUS_DECK_RETURN_NONE, c.opening));
        EXPECT_EQ(work->m_Buttons[DECK_ID_FIRST_ROW_SELECTOR + 3].item != nullptr, c.rows) << c.opening;
        ASSERT_TRUE(work->m_Buttons[DECK_CELLS + 2].item->SetFocus(0));
        world.Frame();
        world.Press(INPUT_NEXT);
        world.Frame();
        EXPECT_EQ(members[1]->GetArea(), c.rows ? 1 : 0) << c.opening;
        world.Press(INPUT_PREVIOUS);
        world.Frame();
        world.Press(INPUT_PREVIOUS);
        world.Frame();
        EXPECT_EQ(members[1]->GetArea(), c.rows ? 2 : 0) << c.opening;
        EndTask(screen);
        world.Frame();
    }
}

// A requested cell r of member k starts the screen decided on r + 12k, and the focus lands there.
TEST_F(DeckSelectTest, ARequestedCellOfAMemberIsFocusedFirst) {
    ASSERT_TRUE(booted);
    current = 1;
    requested = 5;
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_PARTY, STATUS_DECK_RETURN_SKILL));
    EXPECT_TRUE(work->m_Buttons[DECK_CELLS + 5].item->HasFocus());
    EXPECT_EQ(work->m_FocusedPanel, 1);
}

// The top stays within 0..7: the keys and the wheel stop silently at the ends, the arrow still
// plays its decision.
TEST_F(DeckSelectTest, ScrollTopStaysInRange) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_LOAD));
    world.Press(INPUT_PREVIOUS);
    world.Frame();
    EXPECT_EQ(work->m_Top, 0);
    world.Wheel(1);
    world.Frame();
    EXPECT_EQ(work->m_Top, 0);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{});
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_ARROW_PREVIOUS));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    EXPECT_EQ(work->m_Top, 0);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_DECIDE});
    world.Press(INPUT_NEXT);
    world.Frame();
    EXPECT_EQ(work->m_Top, 1);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_FOCUS});
    EXPECT_EQ(work->m_Panels[0].GetNumberLabel(), 2u);
    ASSERT_EQ(work->Scroll(20), S_OK);
    EXPECT_EQ(work->m_Top, static_cast<INT>(DECK_SCROLL_MAX));
    EXPECT_EQ(work->m_Panels[2].GetNumberLabel(), 10u);
    ASSERT_EQ(work->Scroll(-3), S_OK);
    EXPECT_EQ(work->m_Top, 0);

    EXPECT_EQ(work->SetPhase(DECK_PHASES), E_INVALIDARG);
    EXPECT_EQ(work->GetPhase(), DECK_PHASE_INPUT);
    EXPECT_EQ(work->SaveSlot(DECK_SLOTS), E_FAIL);
    EXPECT_EQ(work->LoadSlot(DECK_SLOTS), E_FAIL);
    EXPECT_EQ(work->LoadSlot(4), E_FAIL) << "an empty slot loaded";
}

// Cancel returns to the skill screen when the screen came from a status screen, and closes the
// window, with the pointer flag, when it was opened directly.
TEST_F(DeckSelectTest, CancelGoesWhereTheScreenCameFrom) {
    ASSERT_TRUE(booted);
    struct SCase {
        DWORD returnCode;
        ULONGLONG input;
        DWORD code;
        BYTE pointer;
    };
    for (const SCase c : {SCase{STATUS_DECK_RETURN_CHARA, INPUT_CANCEL, STATUS_CODE_SKILL, 0},
                          SCase{STATUS_DECK_RETURN_NONE, INPUT_RIGHT_CLICK, STATUS_CODE_CLOSE, 1}}) {
        g_Codes.clear();
        pointerMode = 0;
        requested = 3;
        ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_SAVE, c.returnCode));
        world.Press(c.input);
        world.Frame();
        ASSERT_NO_FATAL_FAILURE(WaitResult());
        EXPECT_EQ(g_Codes, std::vector<DWORD>{c.code}) << c.returnCode;
        if (c.code == STATUS_CODE_CLOSE) {
            EXPECT_EQ(pointerMode, c.pointer);
        } else {
            EXPECT_EQ(requested, -1);
        }
        EndTask(screen);
        world.Frame();
    }
}

// A panel moved in 0 ms arrives on its first update; a panel faded to 0 keeps its items enabled.
TEST(DeckWindowTest, AZeroMoveArrivesAtOnceAndFadingKeepsTheItems) {
    CMoveTarget move;
    EXPECT_FALSE(move.IsMoving());
    move.Start(10, 20, 110, 220, 0);
    EXPECT_TRUE(move.IsMoving());
    ASSERT_EQ(move.Update(0), S_OK);
    EXPECT_TRUE(move.HasArrived());
    EXPECT_FALSE(move.IsMoving());
    INT x = 0, y = 0;
    move.GetPosition(&x, &y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 220);
    move.Start(0, 0, 100, 50, 160);
    ASSERT_EQ(move.Update(80), S_OK);
    move.GetPosition(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 25);
    ASSERT_EQ(move.Update(200), S_OK);
    move.GetPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(move.HasArrived());
}

TEST_F(DeckSelectTest, AFadedPanelKeepsItsItemsAndAHiddenOneIsSkipped) {
    ASSERT_TRUE(booted);
    ASSERT_EQ(members[0]->SaveDeck(0), S_OK);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_LOAD));
    CDeckWindow& panel = work->m_Panels[0];
    panel.FadeTo(0, 0);
    world.Frame();
    EXPECT_EQ(panel.GetBrightness(), 0u);
    EXPECT_FALSE(work->m_Buttons[0].item->IsDisabled()) << "a dark panel lost its items";
    // A 0-brightness panel still draws, with alpha 0: the screen shows nothing of it.
    const std::vector<DWORD> dark = world.Screen();
    panel.FadeTo(255, 0);
    world.Frame();
    const std::vector<DWORD> lit = world.Screen();
    EXPECT_NE(dark[static_cast<size_t>(200) * 800 + 150], lit[static_cast<size_t>(200) * 800 + 150]);
}

// The screenshot by regions: a held deck at (470, 74) beside the current set at (130, 74), the
// space between them dark, the frames lit.
TEST_F(DeckSelectTest, AHeldDeckStandsBesideTheCurrentSet) {
    ASSERT_TRUE(booted);
    ASSERT_EQ(members[0]->SaveDeck(0), S_OK);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_LOAD));
    ASSERT_NO_FATAL_FAILURE(Decide(0));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_LOAD_CONFIRM));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    auto lit = [&](INT x0, INT y0, INT w, INT h) {
        DWORD n = 0;
        for (INT y = y0; y < y0 + h; ++y)
            for (INT x = x0; x < x0 + w; ++x) {
                const DWORD p = screen[static_cast<size_t>(y) * 800 + x];
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 120) ++n;
            }
        return n;
    };
    // The cells of both panels (x 15.. of each), and the middle column between them.
    const DWORD held = lit(470 + 15, 74 + 43, 170, 30), set = lit(130 + 15, 74 + 43, 170, 30);
    EXPECT_GT(held, 170u * 30 / 3) << "the held deck's first cell is dark";
    EXPECT_GT(set, 170u * 30 / 3) << "the current set's first cell is dark";
    EXPECT_LT(lit(0, 590, 30, 8), 30u) << "the corner outside the frame is lit";
    // Each cell's kind label stands on the name's line right of the name, clear of the attribute
    // icons in the backdrop (x 4..60), inside the cell.
    for (DWORD id : {0u, 5u, 36u, 44u}) {
        const SDeckSelectButton& b = work->m_Buttons[id];
        ASSERT_NE(b.skill, nullptr) << id;
        const INT x = b.item->GetAbsoluteX();
        const CTextField& name = b.texts[0]->Field();
        const CTextField& kind = b.texts[1]->Field();
        const INT nameRight = name.GetX() + (name.GetCellBounds().right - name.GetCellBounds().left);
        const INT kindWidth = kind.GetCellBounds().right - kind.GetCellBounds().left;
        EXPECT_GT(kindWidth, 0) << id;
        EXPECT_GE(kind.GetX(), x + 61) << "cell " << id << ": the kind label over the icons";
        EXPECT_LE(kind.GetX() + kindWidth, x + 170) << "cell " << id << ": the kind label leaves the cell";
        EXPECT_LE(nameRight, kind.GetX()) << "cell " << id << ": the name runs into the kind label";
    }
}

}  // namespace

namespace {

// Under the status window itself: the party view opened from the menu picks Saku's cell 5, and the
// window goes on to the skill screen on Saku with that cell's list open.
TEST_F(DeckSelectTest, ThePartyViewLandsOnThePickedCellOfTheSkillScreen) {
    ASSERT_TRUE(booted);
    SStatusWindowRequest request;
    request.parent = parent;
    request.drawPriority = 110;
    request.firstScreen = STATUS_SCREEN_DECK_PARTY;
    request.mode = STATUS_MODE_MENU;
    std::copy(std::begin(members), std::end(members), request.members);
    request.selected = &current;
    request.openTime = 100;
    request.control = &g_UIControl;
    CTaskInfo* frame = nullptr;
    ASSERT_EQ(StartStatusWindow(&frame, &request), S_OK);
    auto* window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
    ASSERT_NE(window, nullptr);
    auto screenOf = [&]() -> ITaskWork* { return window->m_pScreen ? window->m_pScreen->GetWork() : nullptr; };
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        work = dynamic_cast<CTWork_DeckSelect*>(screenOf());
        return work && work->GetPhase() == DECK_PHASE_INPUT;
    }));
    EXPECT_EQ(work->m_Mode, DECK_SELECT_PARTY);
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_CELLS * 2 + 5));
    CTWork_SkillSelect* skill = nullptr;
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        skill = dynamic_cast<CTWork_SkillSelect*>(screenOf());
        return skill && skill->m_SelectedCell >= 0;
    }));
    EXPECT_EQ(current, 2u) << "the window is not on Saku";
    EXPECT_EQ(skill->m_SelectedCell, static_cast<INT>(SKILL_ID_CELL + 5));
    EndTask(frame);
    world.Frame();
}

}  // namespace

namespace {

// The card: the bare card and its labels for an empty cell; a skill with uses adds the uses'
// two labels and its numbers; a reloading one shows the reload bar instead of the uses.
TEST_F(DeckSelectTest, TheCardDrawsForAnEmptyCellAndShowsUsesOrTheReload) {
    ASSERT_TRUE(booted);
    CVTexture* page = resource.GetPageTexture(2);
    ASSERT_NE(page, nullptr);
    CTextFieldCharTextureBuffer glyphs;
    const UINT side = 256;
    ASSERT_EQ(glyphs.Create(&g_Graphics, 1, &side), S_OK);
    CFloatWindow_Deck card;
    ASSERT_EQ(card.Setup(&glyphs), S_OK);
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(100), S_OK);
    sprite.SetAutoClear(false);
    auto quads = [&](const SCharSkill* skill) {
        sprite.Clear();
        EXPECT_EQ(card.Draw(&sprite, page, skill, 255), S_OK);
        return sprite.GetCount();
    };
    // Whether a queued quad takes its picture from (x, y) of the page.
    auto drawsFrom = [&](INT x, INT y) {
        const float side = static_cast<float>(page->GetSize());
        for (UINT q = 0; q < sprite.GetCount(); ++q) {
            const SSpriteVertex& v = sprite.GetVertices()[6 * q];
            if (std::abs(v.u * side - x) < 0.5f && std::abs(v.v * side - y) < 0.5f) return true;
        }
        return false;
    };
    constexpr POINT kUsesLabel = {48, 834}, kReloadFill = {600, 888};
    const UINT bare = quads(nullptr);
    EXPECT_EQ(bare, 11u) << "the card and its ten labels";
    SCharSkill skill = *members[0]->GetSetSkill(0);
    ASSERT_TRUE(skill.HasUses());
    EXPECT_GT(quads(&skill), bare + 2) << "the uses' labels and the numbers";
    EXPECT_TRUE(drawsFrom(kUsesLabel.x, kUsesLabel.y));
    EXPECT_FALSE(drawsFrom(kReloadFill.x, kReloadFill.y));
    skill.uses = 0;
    skill.reload = 3;
    skill.current.reloadTime = 6;
    quads(&skill);
    EXPECT_FALSE(drawsFrom(kUsesLabel.x, kUsesLabel.y)) << "a skill without uses shows the uses' label";
    EXPECT_TRUE(drawsFrom(kReloadFill.x, kReloadFill.y)) << "no reload bar";
    glyphs.ReleaseTextures();
}

}  // namespace

namespace {

// A start without its images, guide, control or pointer-mode byte, or with a deck kind past the
// party view, is refused and leaves no task under the frame.
TEST_F(DeckSelectTest, AStartWithoutItsPartsLeavesNoTask) {
    ASSERT_TRUE(booted);
    struct SCase {
        const char* what;
        bool resource, guide, control, pointer;
        DWORD kind;
    };
    for (const SCase& c : {SCase{"no images", false, true, true, true, DECK_SELECT_SAVE},
                           SCase{"no guide", true, false, true, true, DECK_SELECT_SAVE},
                           SCase{"no control", true, true, false, true, DECK_SELECT_SAVE},
                           SCase{"no pointer-mode byte", true, true, true, false, DECK_SELECT_SAVE},
                           SCase{"deck kind 4", true, true, true, true, 4}}) {
        CTaskInfo* slot = nullptr;
        const HRESULT hr = StartDeckSelectScreen(
            &slot, parent, nullptr, 100, 0, 110, c.resource ? &resource : nullptr, c.guide ? &g_UserControlGuide : nullptr,
            c.control ? &g_UIControl : nullptr, nullptr, 0, c.pointer ? &pointerMode : nullptr, party, &current, c.kind,
            STATUS_DECK_RETURN_NONE, STATUS_MODE_MENU, &requested);
        EXPECT_EQ(hr, E_INVALIDARG) << c.what;
        EXPECT_EQ(slot, nullptr) << c.what;
        world.Frame();
        EXPECT_FALSE(parent->Children().IsLinked()) << c.what << ": a task stayed under the frame";
    }
}

}  // namespace

namespace {

// Opening the side menu of the party view dims the screen's own title and frame to grey 55.
TEST_F(DeckSelectTest, TheSideMenuDimsTheTitleAndTheFrame) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(DECK_SELECT_PARTY, STATUS_DECK_RETURN_SKILL));
    world.Frame();
    const std::vector<DWORD> before = world.Screen();
    ASSERT_NO_FATAL_FAILURE(Decide(DECK_ID_SIDE_TAB));
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_MENU_WAIT));
    world.Frame();
    const std::vector<DWORD> after = world.Screen();
    // Over black every pixel of the title and of the big frame's left edge scales by 55 / 255 (the
    // panels' focus highlights and the side menu itself change otherwise).
    size_t compared = 0;
    const RECT regions[] = {{40, 0, 400, 40}, {29, 100, 45, 250}};  // the side tab stands from y 252
    for (const RECT& r : regions)
        for (INT y = r.top; y < r.bottom; ++y)
            for (INT x = r.left; x < r.right; ++x) {
                const size_t at = static_cast<size_t>(y) * 800 + x;
                for (int shift : {0, 8, 16}) {
                    const int b = static_cast<int>((before[at] >> shift) & 0xFF);
                    const int a = static_cast<int>((after[at] >> shift) & 0xFF);
                    if (b < 16 || b == 255) continue;  // 255: the lit passes saturate
                    ++compared;
                    ASSERT_NEAR(a, b * 55 / 255, 2) << "at (" << x << ", " << y << ") before " << b;
                }
            }
    EXPECT_GT(compared, 2000u) << "too little of the title and frame lit to compare";
    // Closed again, the title is back at full brightness.
    world.Press(INPUT_CANCEL);
    world.Frame();
    ASSERT_NO_FATAL_FAILURE(WaitPhase(DECK_PHASE_INPUT));
    world.Frame();
    EXPECT_EQ(world.Screen()[static_cast<size_t>(10) * 800 + 100], before[static_cast<size_t>(10) * 800 + 100]);
}

}  // namespace
