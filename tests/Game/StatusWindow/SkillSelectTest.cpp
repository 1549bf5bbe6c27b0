#include "Game/StatusWindow/SkillSelect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/StatusScreenKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

std::vector<DWORD> g_Started;  // the kinds the frame started besides the skill screen
CTaskInfo* g_Frame = nullptr;
std::vector<DWORD> g_ParentCodes;

// The game's skill screen; every other screen a bare task that the test only counts.
HRESULT StartScreen(DWORD kind, const SStatusScreenStart& s) {
    if (kind == STATUS_SCREEN_SKILL)
        return StartSkillSelectScreen(s.slot, s.frame, s.background, s.openTime, s.movePriority, s.drawPriority,
                                      s.resource, s.guide, s.control, s.parentItem, s.itemId, s.pointerMode,
                                      s.members, s.selected, s.mode, s.requestedCell);
    g_Started.push_back(kind);
    return TestSupport::StartBareStatusScreen(s, TaskDoneFunc);
}

int OpenerMessage(CTaskInfo*, DWORD msg, DWORD_PTR arg) {
    const auto* message = reinterpret_cast<const STaskResultMsg*>(arg);
    if (msg == TASKMSG_RESULT && message && message->task == g_Frame) g_ParentCodes.push_back(message->code);
    return 0;
}

// The screen in the status window over the sample's prologue party (灯, 蓮 and 朔), Ren shown
// first, in the menu with an enemy; the training battle offered.
class SkillSelectTest : public ::testing::Test {
protected:
    SkillSelectTest() : booted(Boot(data, members)) {
        EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
        EXPECT_TRUE(world.CopySampleArchive("btg.arc"));
        EXPECT_TRUE(world.CopySampleArchive("dc.arc"));
        EXPECT_TRUE(world.CopySampleArchive("qav.arc"));
        EXPECT_TRUE(world.CopySampleArchive("wnd.arc"));
        EXPECT_EQ(InitDialogResources(), S_OK);
        EXPECT_EQ(UploadDialogTextures(), S_OK);
        g_SystemInf.SetInterfaceAnimation(false);
        EXPECT_EQ(LoadScenarioVariableDefs(), S_OK);
        if (DWORD* training = GetScenarioVariable(u"bTrainingEnable")) *training = 1;
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
        g_Started.clear();
        g_ParentCodes.clear();
        SetStatusScreenStarter(StartScreen);
        opener = CreateTask(SRC_LOC, &opener, u"opener");
        opener->SetMoveFunc(TaskDoneFunc, nullptr);
        opener->SetMessageFunc(OpenerMessage);
        AddTaskToParent(world.Root(), opener, 0);
    }
    ~SkillSelectTest() override {
        SetStatusScreenStarter(nullptr);
        EndTask(frame);
        EndTask(opener);
        world.Frame();
        g_Frame = nullptr;
        TestSupport::StopTestSystemSounds();
        ReleaseDialogTextures();
        ReleaseScenarioVariableDefs();
        ResetExitErrorReport();
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i) EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        return !::testing::Test::HasFailure();
    }
    SStatusWindowRequest Request() {
        SStatusWindowRequest r;
        r.parent = opener;
        r.drawPriority = 110;
        r.firstScreen = STATUS_SCREEN_SKILL;
        r.mode = STATUS_MODE_MENU_ENEMY;
        std::copy(std::begin(members), std::end(members), r.members);
        r.enemy = members[0];
        r.selected = &selected;
        r.openTime = 100;
        r.control = &g_UIControl;
        r.pointerMode = &pointerMode;
        return r;
    }
    // Opened and in grid mode (or, with a requested cell, in the list).
    void Open(const SStatusWindowRequest& request, INT requestedCell = -1) {
        ASSERT_EQ(StartStatusWindow(&frame, &request), S_OK);
        g_Frame = frame;
        window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
        ASSERT_NE(window, nullptr);
        window->m_RequestedCell = requestedCell;
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            screen = window->m_pScreen ? dynamic_cast<CTWork_SkillSelect*>(window->m_pScreen->GetWork()) : nullptr;
            return screen != nullptr;
        })) << "no skill screen";
        EXPECT_TRUE(screen->m_pBaseItem->IsDisabled()) << "input before grid mode";
        const DWORD mode = requestedCell >= 0 ? SKILL_PHASE_LIST : SKILL_PHASE_GRID;
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            EXPECT_TRUE(screen->m_Phase >= SKILL_PHASE_GRID_ENTER || screen->m_pBaseItem->IsDisabled());
            return screen->m_Phase == mode;
        })) << "phase " << screen->m_Phase;
        Heard();
    }
    // One frame with the actions pressed.
    void Step(ULONGLONG actions = 0) {
        world.Press(actions);
        world.Frame();
    }
    bool StepUntilPhase(DWORD phase) {
        return world.FrameUntilEvent([&] { return screen->m_Phase == phase; });
    }
    // The item focused by the keys, then decided.
    void Decide(WORD id) {
        ASSERT_NE(screen->Button(id).item, nullptr) << id;
        ASSERT_TRUE(screen->Button(id).item->SetFocus(0)) << "item " << id << " takes no focus";
        Step(INPUT_DECIDE);
    }
    static std::vector<DWORD> Heard() {
        std::vector<DWORD> playing;
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            if (IsStaticSePlaying(i)) playing.push_back(i);
        StopStaticSe(STATIC_SE_ALL);
        return playing;
    }
    static bool HasSound(const std::vector<DWORD>& heard, DWORD se) {
        return std::find(heard.begin(), heard.end(), se) != heard.end();
    }
    SCharSkill* Skill(DWORD member, const WCHAR* name) { return members[member]->FindOwnedSkill(name); }
    // Every grid slot of the member holds a skill.
    void FillGrid(DWORD member) {
        SCharSkill* any = static_cast<SCharSkill*>(members[member]->GetOwnedSkills().GetAt(0));
        for (DWORD slot = 0; slot < GRID_CELLS; ++slot)
            if (!members[member]->GetSetSkill(slot)) members[member]->SetEquippedSkill(static_cast<LONG>(slot), any);
    }
    // The menu opened from the tab, entry `id` decided; frames until the menu has closed again.
    void ChooseMenuEntry(WORD id) {
        Decide(SKILL_ID_DECK_TAB);
        ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_MENU));
        for (DWORD i = 0; i < screen->m_DeckMenu.GetCount(); ++i) {
            if (screen->m_DeckMenu.GetEntry(i).id != id) continue;
            ASSERT_TRUE(screen->m_DeckMenu.GetEntryItem(i)->SetFocus(0));
            Step(INPUT_DECIDE);
            ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->m_Phase != SKILL_PHASE_MENU &&
                                                           screen->m_Phase != SKILL_PHASE_MENU_CLOSING; }));
            return;
        }
        FAIL() << "no menu entry " << id;
    }

    TestSupport::CGameDataWorld data;
    CCharData* members[STATUS_MEMBERS] = {};
    bool booted;
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CTaskInfo* opener = nullptr;
    CTaskInfo* frame = nullptr;
    CTWork_StatusWindow* window = nullptr;
    CTWork_SkillSelect* screen = nullptr;
    DWORD selected = 1;
    BYTE pointerMode = 0;
};

// The 48 controls with their ids and places; the right cells lead right to the active row's
// selector; bad ids and phases are refused.
TEST_F(SkillSelectTest, ControlsHaveTheirIdsPlacesAndLinks) {
    ASSERT_TRUE(booted);
    members[1]->SetArea(2);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    for (DWORD id = 0; id < SKILL_BUTTONS; ++id) {
        ASSERT_NE(screen->Button(id).item, nullptr) << id;
        EXPECT_EQ(screen->Button(id).item->GetDesc().id, id);
    }
    const struct {
        WORD id;
        INT x, y, width, height;
    } places[] = {
        {18, 139, 69, 236, 40},  {19, 21, 109, 236, 40},  {20, 257, 109, 236, 40}, {21, 139, 149, 236, 40},
        {25, 139, 313, 236, 40}, {28, 257, 435, 236, 40}, {0, 354, 85, 18, 21},    {30, 530, 118, 236, 39},
        {35, 530, 348, 236, 39}, {17, 745, 364, 18, 21},  {36, 539, 389, 261, 36}, {37, 524, 72, 246, 40},
        {40, 252, 537, 132, 41}, {42, 533, 40, 24, 27},   {44, 0, 290, 23, 140},   {45, 396, 541, 92, 32},
        {47, 769, 114, 32, 275},
    };
    for (const auto& p : places) {
        const GsUIF::CItem* item = screen->Button(p.id).item;
        EXPECT_EQ(item->GetAbsoluteX(), p.x) << p.id;
        EXPECT_EQ(item->GetAbsoluteY(), p.y) << p.id;
        EXPECT_EQ(item->GetDesc().width, p.width) << p.id;
        EXPECT_EQ(item->GetDesc().height, p.height) << p.id;
    }
    for (WORD right : {20, 24, 28}) EXPECT_EQ(screen->Button(right).item->GetDesc().linkRight, 43u) << right;
    EXPECT_EQ(screen->RunPhase(SKILL_PHASES, 16), E_INVALIDARG);
    EXPECT_EQ(screen->SelectCell(17), E_FAIL);
    EXPECT_EQ(screen->SelectCell(30), E_FAIL);
    EXPECT_EQ(screen->ChooseListRow(29), E_FAIL);
    EXPECT_EQ(screen->ChooseListRow(38), E_FAIL);
    EXPECT_EQ(screen->m_Phase, SKILL_PHASE_GRID) << "a refused call changed the phase";
}

// Cancel closes the window: a right click writes 1 into the pointer byte, a key 0.
TEST_F(SkillSelectTest, CancelWritesTheInputSourceIntoThePointerByte) {
    ASSERT_TRUE(booted);
    FillGrid(1);
    for (const auto& c : {std::pair<ULONGLONG, BYTE>{INPUT_RIGHT_CLICK, 1}, {INPUT_CANCEL, 0}}) {
        pointerMode = 1 - c.second;
        ASSERT_NO_FATAL_FAILURE(Open(Request()));
        Step(c.first);
        EXPECT_TRUE(HasSound(Heard(), SYSTEM_SE_CLOSE));
        ASSERT_TRUE(world.FrameUntilEvent([&] { return frame == nullptr; })) << "the window stayed";
        EXPECT_EQ(pointerMode, c.second) << "action " << c.first;
    }
}

// Each cell shows its grid slot by the display map, and the member's own skill there.
TEST_F(SkillSelectTest, CellsShowTheirSlotsByTheDisplayMap) {
    ASSERT_TRUE(booted);
    const DWORD map[SKILL_CELLS] = {2, 0, 1, 3, 6, 4, 5, 7, 10, 8, 9, 11};
    for (DWORD i = 0; i < SKILL_CELLS; ++i) EXPECT_EQ(SkillCellSlot(i), map[i]) << i;
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    for (DWORD i = 0; i < SKILL_CELLS; ++i)
        EXPECT_EQ(screen->Button(SKILL_ID_CELL + i).skill, members[1]->GetSetSkill(map[i])) << i;
    // Ren's row 0 is 一閃, 見切り, 踏み込み, 飛び退き by slot; his moves sit in row 1 too, and a
    // record tells the first cell that holds its skill.
    const struct {
        WORD id;
        const WCHAR* name;
        INT row;
        SkillColumnKind column;
    } cells[] = {
        {18, u"踏み込み", 0, SKILL_COLUMN_MOVE},  {19, u"一閃", 0, SKILL_COLUMN_ATTACK},
        {20, u"見切り", 0, SKILL_COLUMN_DEFENCE}, {21, u"飛び退き", 0, SKILL_COLUMN_MOVE},
        {22, u"踏み込み", 0, SKILL_COLUMN_MOVE},  {23, u"連斬", 1, SKILL_COLUMN_ATTACK},
        {24, u"一閃", 0, SKILL_COLUMN_ATTACK},    {25, u"飛び退き", 0, SKILL_COLUMN_MOVE},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(screen->Button(c.id).skill, Skill(1, c.name)) << c.id;
        EXPECT_EQ(screen->Button(c.id).row, c.row) << c.id;
        EXPECT_EQ(screen->Button(c.id).column, c.column) << c.id;
    }
}

// The eight sort orders of Ren's normal list, built in the owned-skill map's order 一閃, 見切り,
// 連斬, with 一閃 placed in row 1 and the rest unplaced (power 35/60/0, cost 35/40/30, attribute
// 2/1/0 for 連斬/一閃/見切り); his moves 踏み込み and 飛び退き make the move list. After mode 7
// the sort button goes back to the default order.
TEST_F(SkillSelectTest, SortModesOrderUnplacedThenPlacedRowByRow) {
    ASSERT_TRUE(booted);
    CCharData* ren = members[1];
    for (DWORD slot = 0; slot < GRID_CELLS; ++slot) ren->SetEquippedSkill(static_cast<LONG>(slot), nullptr);
    ren->SetEquippedSkill(4, Skill(1, u"一閃"));
    for (const WCHAR* name : {u"連斬", u"一閃"}) Skill(1, name)->SetNew(false);
    Skill(1, u"見切り")->SetNew(true);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    const std::vector<std::u16string> orders[SKILL_SORT_MODES] = {
        {u"見切り", u"連斬", u"一閃"}, {u"連斬", u"見切り", u"一閃"}, {u"見切り", u"連斬", u"一閃"},
        {u"見切り", u"連斬", u"一閃"}, {u"見切り", u"連斬", u"一閃"}, {u"連斬", u"見切り", u"一閃"},
        {u"見切り", u"連斬", u"一閃"}, {u"連斬", u"見切り", u"一閃"},
    };
    auto names = [&] {
        std::vector<std::u16string> out;
        for (const SCharSkill* s : screen->m_NormalList) out.emplace_back(s->current.name);
        return out;
    };
    for (DWORD mode = 0; mode < SKILL_SORT_MODES; ++mode) {
        ASSERT_EQ(screen->BuildSkillLists(), S_OK);
        ASSERT_EQ(mode ? screen->SortByKey(mode) : screen->SortDefault(), S_OK);
        EXPECT_EQ(names(), orders[mode]) << "mode " << mode;
    }
    EXPECT_EQ(screen->SortByKey(8), E_FAIL);
    ASSERT_EQ(screen->m_MoveList.size(), 2u);
    for (const WCHAR* move : {u"踏み込み", u"飛び退き"})
        EXPECT_NE(std::find(screen->m_MoveList.begin(), screen->m_MoveList.end(), Skill(1, move)),
                  screen->m_MoveList.end())
            << "no move " << Platform::Utf16ToUtf8(move);
    screen->m_SortMode = SKILL_SORT_VALUE;
    screen->m_SelectedCell = 19;
    ASSERT_EQ(screen->BuildSkillLists(), S_OK);
    ASSERT_EQ(screen->CycleSort(), S_OK);
    EXPECT_EQ(screen->m_SortMode, SKILL_SORT_DEFAULT);
    EXPECT_EQ(names(), orders[0]);
    EXPECT_EQ(screen->m_ListKind, SKILL_LIST_NORMAL);
}

// Choosing 連斬 (in cells 23 and 28) for 見切り's cell 20 is a swap, written into Ren's grid;
// the remove button empties the cell at once, before the return animation.
TEST_F(SkillSelectTest, PlacingASkillFromAnotherCellSwapsAndRemoveEmptiesAtOnce) {
    ASSERT_TRUE(booted);
    g_SystemInf.SetConfirm(19, false);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    Decide(20);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_LIST));
    EXPECT_EQ(screen->m_SelectedCell, 20);
    EXPECT_EQ(screen->m_ListKind, SKILL_LIST_NORMAL);
    WORD row = 0;
    for (WORD id = SKILL_ID_LIST_ROW; id < SKILL_ID_LIST_ROW + SKILL_LIST_ROWS; ++id)
        if (screen->Button(id).skill == Skill(1, u"連斬")) row = id;
    ASSERT_NE(row, 0) << "連斬 is not in the list";
    EXPECT_EQ(screen->Button(row).row, 1) << "the row does not tell where 連斬 sits";
    Decide(row);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
    EXPECT_EQ(members[1]->GetGridSkill(0, 1), Skill(1, u"連斬"));
    EXPECT_EQ(members[1]->GetGridSkill(1, 0), Skill(1, u"見切り"));
    EXPECT_EQ(members[1]->GetGridSkill(2, 1), Skill(1, u"見切り"));
    EXPECT_EQ(screen->Button(23).skill, Skill(1, u"見切り"));
    EXPECT_EQ(screen->Button(28).skill, Skill(1, u"見切り"));
    EXPECT_EQ(screen->Button(20).skill, Skill(1, u"連斬"));

    Decide(19);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_LIST));
    Decide(SKILL_ID_REMOVE);
    EXPECT_EQ(members[1]->GetGridSkill(0, 0), nullptr);
    EXPECT_EQ(screen->Button(19).skill, nullptr);
    EXPECT_EQ(screen->m_Phase, SKILL_PHASE_LIST_CANCELLED) << "removed only after the animation";
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
}

// The menu action turns the focused cell's card, or the list's card, which card 0 then follows;
// card 1 shows its number face whenever a cell opens the list.
TEST_F(SkillSelectTest, TheMenuActionTurnsTheCards) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    ASSERT_TRUE(screen->Button(19).item->SetFocus(0));
    Step(INPUT_MENU);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
    EXPECT_EQ(screen->m_CardFace[0], 1);
    EXPECT_EQ(screen->m_CardFace[1], 0);
    EXPECT_TRUE(screen->Button(19).item->HasFocus());
    screen->m_CardFace[1] = 1;
    Decide(19);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_LIST));
    EXPECT_EQ(screen->m_CardFace[1], 0);
    ASSERT_TRUE(screen->Button(SKILL_ID_LIST_ROW + 1).item->SetFocus(0));
    Step(INPUT_MENU);
    EXPECT_EQ(screen->m_CardFace[1], 1);
    EXPECT_EQ(screen->m_CardFace[0], 1);
    EXPECT_EQ(screen->m_Phase, SKILL_PHASE_LIST);
    EXPECT_EQ(screen->ToggleDetail(SKILL_ID_SORT), E_FAIL);
}

// The hide-windows action shows the information picture over a dimmed grid that takes no input;
// a click's release hides it and counts as the mouse.
TEST_F(SkillSelectTest, TheHideActionShowsTheInformationPicture) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    Step(INPUT_HIDE_WINDOWS);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_INFO));
    EXPECT_TRUE(screen->m_InfoView.IsShown());
    EXPECT_EQ(screen->m_Dim, 160u);
    EXPECT_TRUE(screen->Button(19).item->IsDisabled());
    world.Hold(INPUT_RIGHT_CLICK);
    world.Frame();
    Step();
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
    EXPECT_FALSE(screen->m_InfoView.IsShown());
    EXPECT_EQ(screen->m_InfoView.GetTexture(), nullptr);
    EXPECT_EQ(screen->m_InputSource, 1);
    EXPECT_FALSE(screen->Button(19).item->IsDisabled());
}

// Ren's three normal skills start at the top and leave rows 3 to 5 empty; no top goes below 0.
TEST_F(SkillSelectTest, AShortListStartsAtTheTop) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    Decide(19);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_LIST));
    for (INT top : {5, -3, 0}) {
        screen->ShowList(top);
        EXPECT_EQ(screen->m_ListTop, 0) << top;
    }
    for (DWORD k = 0; k < SKILL_LIST_ROWS; ++k)
        EXPECT_EQ(screen->Button(SKILL_ID_LIST_ROW + k).skill != nullptr, k < 3) << "row " << k;
}

// A guest (a member whose definition has no party group; the wolf stands in for one): her right
// cells take no focus, deciding any cell is refused with sound 5, and she may be left with empty cells.
TEST_F(SkillSelectTest, AGuestCannotEdit) {
    ASSERT_TRUE(booted);
    ASSERT_EQ(ApplyCharacterPreset(u"影狼_戦闘", &members[0]), S_OK);
    ASSERT_LT(CharaGroupOfId(members[0]->GetDefine()->id), 0);
    selected = 0;
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    for (WORD right : {20, 24, 28}) {
        screen->Button(right).item->SetFocus(0);
        EXPECT_FALSE(screen->Button(right).item->HasFocus()) << right;
    }
    for (WORD cell : {18, 19, 21}) {
        Decide(cell);
        ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
        EXPECT_TRUE(HasSound(Heard(), SYSTEM_SE_REFUSED)) << cell;
        EXPECT_EQ(screen->m_SelectedCell, -1);
    }
    Decide(SKILL_ID_RECOMMEND);
    ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
    EXPECT_TRUE(HasSound(Heard(), SYSTEM_SE_REFUSED));
    // Her empty cells can't hold her: she can't fill them.
    ASSERT_TRUE(screen->HasEmptyCell(0));
    Step(INPUT_NEXT);
    EXPECT_EQ(screen->m_pDialog, nullptr);
    EXPECT_EQ(selected, 1u);
}

// A new skill loses its mark once the cursor has left its row, or when the list scrolls under it.
TEST_F(SkillSelectTest, ANewMarkClearsWhenTheCursorLeavesOrTheListScrolls) {
    ASSERT_TRUE(booted);
    SCharSkill* ren = Skill(1, u"連斬");
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    for (ULONGLONG leave : {INPUT_DOWN, INPUT_NEXT}) {
        ren->SetNew(true);
        Decide(19);
        ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_LIST));
        WORD row = 0;
        for (WORD id = SKILL_ID_LIST_ROW; id < SKILL_ID_LIST_ROW + 4; ++id)
            if (screen->Button(id).skill == ren) row = id;
        ASSERT_NE(row, 0);
        ASSERT_TRUE(screen->Button(row).item->SetFocus(0));
        Step();
        EXPECT_TRUE(ren->flags & SKILL_FLAG_NEW) << "cleared while the cursor is on it";
        Step(leave);
        EXPECT_FALSE(ren->flags & SKILL_FLAG_NEW) << "action " << leave;
        Step(INPUT_CANCEL);
        ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
    }
}

// Ren with an empty cell: cancel, a member switch and the menu's entries 0, 4, 5, 6 and 7 show the
// message and keep him; entries 1, 2 and 8 pass.
TEST_F(SkillSelectTest, AMemberWithAnEmptyCellCannotBeLeft) {
    ASSERT_TRUE(booted);
    members[1]->SetEquippedSkill(7, nullptr);
    ASSERT_TRUE(IsTrainingEnabled());
    ASSERT_NO_FATAL_FAILURE(Open(Request()));
    auto refused = [&](const char* what) {
        EXPECT_EQ(screen->m_Phase, SKILL_PHASE_MESSAGE) << what;
        EXPECT_NE(screen->m_pDialog, nullptr) << what;
        EXPECT_EQ(selected, 1u) << what;
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            world.Press(INPUT_DECIDE);
            return screen->m_Phase == SKILL_PHASE_GRID;
        })) << what;
        Heard();
    };
    Step(INPUT_CANCEL);
    refused("cancel");
    Step(INPUT_NEXT);
    refused("next member");
    for (WORD id : {DECK_MENU_DECK0, DECK_MENU_CHARA, DECK_MENU_DECK3, DECK_MENU_ENEMY, DECK_MENU_TRAINING}) {
        ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(id));
        refused("menu entry");
    }
    ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(DECK_MENU_INFO));
    EXPECT_GE(screen->m_Phase, SKILL_PHASE_INFO_OPEN) << "the information picture was refused";
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        world.Press(INPUT_CANCEL);
        return screen->m_Phase == SKILL_PHASE_GRID;
    }));
    ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(DECK_MENU_DECK1));
    EXPECT_EQ(screen->m_CloseCode, STATUS_CODE_DECK_FIRST + 1);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return !g_Started.empty(); })) << "the deck screen did not come";
    EXPECT_EQ(g_Started.back(), STATUS_SCREEN_DECK);
}

// Each playable member of the sample starts with a full set, and so does each of Akari's decks: the
// screen lets every one of them go.
TEST_F(SkillSelectTest, TheSamplesMembersCanBeLeft) {
    ASSERT_TRUE(booted);
    const struct {
        DWORD member;
        const WCHAR* deck;  // loaded over the preset's set
    } cases[] = {{0, nullptr}, {0, u"DeckAkari"}, {0, u"灯の守勢"}, {1, nullptr}, {2, nullptr}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.member) + " " + (c.deck ? Platform::Utf16ToUtf8(c.deck) : "");
        if (c.deck) {
            SSkillGrid grid{};
            ASSERT_EQ(members[c.member]->BuildGridFromDeck(&grid, c.deck), S_OK) << what;
            for (DWORD slot = 0; slot < GRID_CELLS; ++slot)
                members[c.member]->SetEquippedSkill(static_cast<LONG>(slot), grid.set[slot]);
        }
        selected = c.member;
        ASSERT_NO_FATAL_FAILURE(Open(Request()));
        EXPECT_FALSE(screen->HasEmptyCell(c.member)) << what;
        EXPECT_FALSE(screen->m_MoveList.empty()) << what << ": no move skill for the top and bottom cells";
        Step(INPUT_CANCEL);
        // The empty-set message would keep the window.
        ASSERT_TRUE(world.FrameUntilEvent([&] { return frame == nullptr; })) << what << ": the window stayed";
    }
}

// Entry 2 passes too, and with a full set entry 4 leaves for the character status screen.
TEST_F(SkillSelectTest, AFullSetOrALoadingEntryLeaves) {
    ASSERT_TRUE(booted);
    for (WORD id : {DECK_MENU_DECK2, DECK_MENU_CHARA}) {
        if (id == DECK_MENU_CHARA) FillGrid(1);
        ASSERT_NO_FATAL_FAILURE(Open(Request()));
        ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(id));
        EXPECT_EQ(screen->m_CloseCode, id == DECK_MENU_CHARA ? STATUS_CODE_CHARA : STATUS_CODE_DECK_FIRST + 2);
        g_Started.clear();
        ASSERT_TRUE(world.FrameUntilEvent([&] { return !g_Started.empty(); }));
        EndTask(frame);
        world.Frame();
    }
}

// With one member the switches only load her again.
TEST_F(SkillSelectTest, OneMemberSwitchesOnlyReload) {
    ASSERT_TRUE(booted);
    SStatusWindowRequest request = Request();
    request.members[0] = members[1];
    request.members[1] = request.members[2] = nullptr;
    selected = 0;
    ASSERT_NO_FATAL_FAILURE(Open(request));
    EXPECT_EQ(screen->m_MemberCount, 1u);
    for (ULONGLONG key : {INPUT_NEXT, INPUT_PREVIOUS}) {
        Step(key);
        EXPECT_EQ(screen->m_Phase, SKILL_PHASE_GRID) << key;
        EXPECT_EQ(screen->m_pDialog, nullptr) << "a one-member switch was checked";
        EXPECT_EQ(selected, 0u);
    }
}

// In battle mode the menu has entries 4, 6, 5, 8, a cell gives sound 5 and no list, and the
// recommend button is refused.
TEST_F(SkillSelectTest, BattleModeOffersNoEditing) {
    ASSERT_TRUE(booted);
    SStatusWindowRequest request = Request();
    request.mode = STATUS_MODE_BATTLE;
    ASSERT_NO_FATAL_FAILURE(Open(request));
    const WORD ids[] = {4, 6, 5, 8};
    ASSERT_EQ(screen->m_DeckMenu.GetCount(), std::size(ids));
    for (DWORD i = 0; i < std::size(ids); ++i) EXPECT_EQ(screen->m_DeckMenu.GetEntry(i).id, ids[i]);
    for (WORD id : {WORD{19}, SKILL_ID_RECOMMEND}) {
        Decide(id);
        ASSERT_TRUE(StepUntilPhase(SKILL_PHASE_GRID));
        EXPECT_TRUE(HasSound(Heard(), SYSTEM_SE_REFUSED)) << id;
        EXPECT_EQ(screen->m_SelectedCell, -1);
    }
}

// The training entry is in the menu only while the scenario enables it.
TEST_F(SkillSelectTest, TheTrainingEntryFollowsTheScenario) {
    ASSERT_TRUE(booted);
    DWORD* training = GetScenarioVariable(u"bTrainingEnable");
    ASSERT_NE(training, nullptr);
    const struct {
        DWORD mode;
        DWORD enabled;
        std::vector<WORD> ids;
    } cases[] = {
        {0, 1, {0, 1, 2, 5, 4, 3, 7, 8}}, {0, 0, {0, 1, 2, 5, 4, 3, 8}},    {1, 1, {0, 1, 2, 5, 4, 3, 6, 7, 8}},
        {1, 0, {0, 1, 2, 5, 4, 3, 6, 8}}, {2, 1, {4, 6, 5, 8}},              {3, 1, {0, 1, 2, 5, 4, 3, 6, 8}},
    };
    for (const auto& c : cases) {
        *training = c.enabled;
        SDeckMenuEntry entries[9];
        const DWORD n = BuildSkillDeckMenuEntries(c.mode, entries);
        std::vector<WORD> ids;
        for (DWORD i = 0; i < n; ++i) ids.push_back(entries[i].id);
        EXPECT_EQ(ids, c.ids) << "mode " << c.mode << " training " << c.enabled;
    }
}

// With the deck screen's cell set, the list of that cell opens at once, and one cancel fades
// out with code 8.
TEST_F(SkillSelectTest, ARequestedCellOpensItsListAndEndsWithCode8) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(Request(), 1));
    EXPECT_EQ(screen->m_SelectedCell, 19);
    Step(INPUT_CANCEL);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return !g_Started.empty(); })) << "no deck screen";
    EXPECT_EQ(g_Started.back(), STATUS_SCREEN_DECK);
}

// A party without a member is refused, so that the member switch never divides by zero.
TEST_F(SkillSelectTest, NoMemberIsRefused) {
    ASSERT_TRUE(booted);
    CStatusWindowResource resource;
    CUserControlGuide guide;
    CCharData* none[STATUS_MEMBERS] = {};
    BYTE pointer = 0;
    CTaskInfo* slot = nullptr;
    EXPECT_EQ(StartSkillSelectScreen(&slot, world.Root(), nullptr, 0, 0, 0, &resource, &guide, &g_UIControl, nullptr,
                                     0, &pointer, none, nullptr, 0, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
