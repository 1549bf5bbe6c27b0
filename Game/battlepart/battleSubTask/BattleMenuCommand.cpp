/*
 * Runs the battle's cross-shaped command menu as a task whose move function is swapped from state
 * to state. The command menu loops on a selection, and cancelling it squashes the buttons flat,
 * swaps in the system commands and unfolds them, with the same way back. The chain menu shares the
 * work object, the selection and the drawing, but offers partners instead of system commands. A
 * decision stores the skill on the shown character, clears the gauge previews on a later step and
 * then closes. Buttons, slots and cursor are rebuilt by the setup methods, which have to run
 * before the loop or the drawing that reads them.
 */
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"

#include <algorithm>
#include <string_view>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/battleSubTask/BattleSkillInfo.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/dx/InputActions.h"

namespace {

struct SBox {
    INT x, y, width, height;
};
using SNeighbours = SHORT[BTL_NEIGHBOUR_ENTRIES][4];

// Buttons 0 to 3 are the left, right, top and bottom arms of the cross, and the tables and skill
// columns share that order. Entries 4 and 5 are the partner buttons, empty here because they are
// hidden outside chain mode.
constexpr SBox kCommandHit[BTL_BUTTON_COUNT] = {{43, 325, 237, 39}, {505, 325, 237, 39}, {275, 235, 237, 39},
                                                {275, 419, 237, 39}, {},  {}, {582, 399, 112, 72}};
constexpr SBox kChainHit[BTL_BUTTON_COUNT] = {{313, 460, 237, 39}, {560, 460, 237, 39}, {433, 420, 237, 39},
                                              {433, 500, 237, 39}, {304, 407, 124, 32}, {676, 407, 124, 32},
                                              {701, 503, 60, 40}};
// DrawSystem uses these corners as the picture positions too, so moving a box moves its picture
// with it.
constexpr SBox kSystemHit[BTL_BUTTON_COUNT] = {{38, 319, 245, 44}, {500, 319, 245, 44}, {270, 229, 245, 44},
                                               {270, 413, 245, 44}, {}, {}, {}};
// Where each button's base is drawn (its top-left).
constexpr POINT kCommandBase[BTL_BUTTON_COUNT] = {{38, 319}, {500, 319}, {270, 229}, {270, 413}, {}, {}, {582, 399}};
constexpr POINT kChainBase[BTL_BUTTON_COUNT] = {{308, 454}, {555, 454}, {428, 414}, {428, 494},
                                                {304, 407}, {676, 407}, {701, 503}};

// Each entry names the buttons reached by the four directions; 2, 3, 0, 1 is the top, bottom, left
// and right arm.
constexpr SNeighbours kCommandNeighbours = {{2, 3, 0, 1},     {2, 3, 0, 1},     {2, 6, 0, 6},     {2, 3, 0, 1},
                                            {2, 3, 0, 1},     {-1, -1, -1, -1}, {-1, -1, -1, -1}, {2, 3, 1, 1}};
constexpr SNeighbours kChainNeighbours = {{2, 3, 0, 1}, {2, 3, 4, 1}, {2, 6, 0, 5}, {2, 3, 0, 1},
                                          {2, 3, 0, 1}, {2, 3, 0, 0}, {2, 3, 1, 1}, {2, 3, 1, 1}};
constexpr SNeighbours kSystemNeighboursKind1 = {{2, 3, 0, 1},     {2, 3, 0, 1},     {2, 3, 0, 1},
                                                {2, 3, 0, 1},     {2, 3, 0, 1},     {-1, -1, -1, -1},
                                                {-1, -1, -1, -1}, {-1, -1, -1, -1}};
// Used when button 2 is hidden, so no entry leads to 2.
constexpr SNeighbours kSystemNeighbours = {{3, 3, 0, 1},     {0, 3, 0, 1},     {1, 3, 0, 1},
                                           {3, 3, 0, 1},     {3, 3, 0, 1},     {-1, -1, -1, -1},
                                           {-1, -1, -1, -1}, {-1, -1, -1, -1}};
// The system commands' results by button.
constexpr LONG kSystemResults[MENU_SKILL_BUTTONS] = {MENU_RESULT_ENEMY_STATUS, MENU_RESULT_STATUS,
                                                     MENU_RESULT_END_BATTLE, MENU_RESULT_DECK};
// Where the skill panel opens for the cursor on buttons 0 to 3, and in chain mode.
constexpr POINT kPanelPlaces[MENU_SKILL_BUTTONS] = {{38, 204}, {500, 204}, {270, 114}, {270, 298}};
// In chain mode the panel stays in this one place whichever skill is hovered.
constexpr POINT kChainPanelPlace = {63, 422};

// The position of a name here selects its plate in PartnerPlateSource, so the order has to match
// the picture.
constexpr const WCHAR* kPartnerNames[MENU_PARTNER_NAMES] = {u"CH002a", u"CH002b", u"CH008", u"CH016a",
                                                            u"CH016b", u"CH100",  u"CH101", u"CH102"};
// Indexed by a skill's category; SetupCommands shows an empty text for 10 and above.
constexpr const WCHAR* kKindTexts[10] = {u"攻撃",   u"移動",   u"ＨＰ回復", u"攻撃力↑", u"防御率↑",
                                         u"ＡＧ↑",  u"攻撃力↓", u"防御力↓",  u"ＡＧ↓",   u"絶対防御"};

// Tested only when a partner's skills are shown; the acting character's own skills need no such
// bit.
constexpr DWORD kAttributeChainAllowed = 0x4;
constexpr ULONGLONG kCommandCancel = INPUT_CANCEL | INPUT_MENU | INPUT_RIGHT_CLICK;
// Also used by the chain loop. Unlike the command mask it leaves out INPUT_MENU.
constexpr ULONGLONG kSystemCancel = INPUT_CANCEL | INPUT_RIGHT_CLICK;
constexpr DWORD kGrey = 0x808080;
constexpr DWORD kWhite = 0xFFFFFF;
// Length of one half of a switch: folding and unfolding together take 120 ms, plus the frames in
// which the states change.
constexpr DWORD kSlideMs = 60;

// Pictures of Btl_Base.png (texture 0).
constexpr LONG kSkillBaseRows[MENU_SKILL_BUTTONS] = {484, 536, 588, 588};
// Each glow has the size of the base it brightens, so Draw can put both at the same corner.
constexpr RECT kSkillGlow = {248, 484, 496, 536};
constexpr RECT kPartnerGlow = {496, 484, 620, 516};
constexpr RECT kExtraBase = {884, 560, 996, 632};
constexpr RECT kExtraGlow = {772, 560, 884, 632};
constexpr RECT kChainExtraBase = {884, 632, 944, 672};
constexpr RECT kChainExtraGlow = {824, 632, 884, 672};
constexpr RECT kSystemGlow = {496, 536, 741, 580};
constexpr RECT kArrowUp = {528, 720, 640, 760};
constexpr RECT kArrowDown = {640, 720, 752, 760};
constexpr RECT kSocket = {700, 760, 740, 800};
constexpr RECT kPowerDash = {800, 760, 806, 772};
constexpr RECT kLowGaugeBanner = {0, 848, 100, 866};
constexpr RECT kNoUsesBanner = {100, 848, 200, 866};
// The rows' chain headers: the sample draws one picture for all three.
constexpr POINT kChainHeaders[3] = {{0, 720}, {0, 720}, {0, 720}};
constexpr SIZE kChainHeader = {423, 120};
constexpr POINT kChainHeaderPlace = {340, 423};
constexpr SIZE kLabelCells = {128, 128};

// Button 1 gives {0, 536, 248, 588}. Buttons 2 and 3 share one row; the index must be below
// MENU_SKILL_BUTTONS.
RECT SkillBaseSource(DWORD button) {
    return {0, kSkillBaseRows[button], 248, kSkillBaseRows[button] + 52};
}

// Bit 2 gives {780, 760, 800, 784}; the marks begin where the socket picture ends.
RECT AttributeMarkSource(DWORD bit) {
    const LONG x = 740 + 20 * static_cast<LONG>(bit);
    return {x, 760, x + 20, 784};
}

// Rating 2 gives {528, 808, 632, 832}. The rating isn't limited here; DrawRowHints caps it at 2.
RECT RowHintSource(LONG rating) { return {528, 760 + 24 * rating, 632, 784 + 24 * rating}; }

RECT RowLabelSource(LONG row) { return {640, 760 + 20 * row, 696, 780 + 20 * row}; }

// A row outside 0 to 2, such as that of a character on no row, falls back to the first header.
RECT ChainHeaderSource(LONG row) {
    const POINT at = kChainHeaders[row >= 0 && row < 3 ? row : 0];
    return {at.x, at.y, at.x + kChainHeader.cx, at.y + kChainHeader.cy};
}

// Index 3 gives y 668 to 712; the four pictures stand in button order, 44 apart.
RECT SystemButtonSource(DWORD index) {
    const LONG y = 536 + 44 * static_cast<LONG>(index);
    return {248, y, 493, y + 44};
}

// An index outside the table, such as -1 for an unknown name, selects one further plate after the
// named ones. Index 7 gives {160, 210, 292, 252} and an unknown name {160, 252, 292, 294}; Draw
// writes the name as text on the latter.
RECT PartnerPlateSource(INT nameIndex) {
    const LONG n = nameIndex >= 0 && nameIndex < MENU_PARTNER_NAMES ? nameIndex : MENU_PARTNER_NAMES;
    // Six along the picture's top edge, the rest in a column left of the slot bases.
    const LONG x = n < 6 ? 132 * n : 160;
    const LONG y = n < 6 ? 0 : 168 + 42 * (n - 6);
    return {x, y, x + 132, y + 42};
}

// The cells are 20 wide but only their middle 12 are cut, and the advance of 9 sets the digits
// closer still. Digit 3 is cut from x 64 to 76.
CDigitSprite MenuDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT];
    for (INT g = 0; g < static_cast<INT>(DIGIT_GLYPH_COUNT); ++g)
        glyphs[g] = {20 * g + 4, 0, 20 * g + 16, 16, 9};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    return digits;
}

// The row a row-change skill on button 2 (the row before) or 3 (the row after) leads to, as the
// character's own row step takes it; -1 for another button or no row.
LONG InrSteppedRow(const CBattleChar* character, LONG button) {
    const LONG row = character->GetArea();
    if (row < 0 || row > 2) return -1;
    // Adding 2 steps back by one without going negative: row 0 leads to 2 and row 2 to 1. The
    // other way, row 2 wraps to 0.
    if (button == 2) return (row + 2) % 3;
    if (button == 3) return (row + 1) % 3;
    return -1;
}

LONG InrActiveGauge(const CCharData* character) {
    LONG active = 0;
    character->GetActiveGaugeRatio(&active, nullptr);
    return active;
}

void InrNotify(CTaskInfo* task, EMenuNotify code, LONG_PTR a = 0, LONG_PTR b = 0) {
    NotifyBattleTask(task, code, a, b);
}

// Null covers both a missing task and work that can't be fetched; the states answer either with
// TASK_ERROR and no report of their own.
CWork_BattleMenuCommand* InrWork(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = nullptr;
    if (!task || FAILED(GetTaskWorkAs(task, &work))) return nullptr;
    return work;
}

// The location is the caller's, so the report points at the state that failed and not at this
// helper.
STaskResult InrFail(HRESULT hr, const SSrcLoc* location) {
    BattleReportError(location, 0, hr, u"BattleMenuCommand", u"Error.");
    return TASK_ERROR;
}

// ---- states

STaskResult InrCommandLoop(CTaskInfo* task);
STaskResult InrChainLoop(CTaskInfo* task);
STaskResult InrSystemLoop(CTaskInfo* task);
STaskResult InrClosing(CTaskInfo* task);

STaskResult InrDrawCommand(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->Draw();
    return FAILED(hr) ? InrFail(hr, SRC_LOC) : TASK_DONE;
}

STaskResult InrDrawSystem(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->DrawSystem();
    return FAILED(hr) ? InrFail(hr, SRC_LOC) : TASK_DONE;
}

// This only switches the move function; the closing itself happens when the task is next moved,
// and the caller still returns normally.
void InrGoClosing(CTaskInfo* task) {
    task->SetMoveFunc(InrClosing, nullptr);
}

// The last state of both menus. The panel goes first, then the listeners are told to drop the row
// preview and the shown character, and the task ends last because the notifications still need it.
STaskResult InrClosing(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->ShowSkillInfo(task, nullptr, 0, 0);
    InrNotify(task, MENU_NOTIFY_CLOSED);
    InrNotify(task, MENU_NOTIFY_ROW_PREVIEW_OFF);
    InrNotify(task, MENU_NOTIFY_SHOWN_CHARACTER);
    // Sent in chain mode alone; the argument is 1 if a partner's skills were shown at the end and
    // 0 otherwise.
    if (work->m_Chain) InrNotify(task, MENU_NOTIFY_CHAIN_CLOSED, work->m_Partner);
    return EndBattleSubTask(task);
}

// A step of its own between the decision and the closing: the null skill replaces the previews
// that hovering left on the gauges.
STaskResult InrPreviewClear(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    SendGaugePreview(task, work->GetShown(), nullptr);
    InrGoClosing(task);
    return TASK_DONE;
}

// The decided button: a partner's skills shown, or the choice stored and the menu closing.
STaskResult InrDecide(CTaskInfo* task, CWork_BattleMenuCommand* work) {
    // The cursor is the button UpdateSelection has just reported as decided.
    const INT button = work->m_Cursor;
    if (button == static_cast<INT>(MENU_PARTNER_FIRST) || button == static_cast<INT>(MENU_PARTNER_FIRST + 1)) {
        CBattleChar* partner = work->m_Slots[button].partner;
        if (!partner) return InrFail(E_FAIL, SRC_LOC);
        // Choosing the acting character from a partner's cross passes false for the partner flag,
        // so the menu returns to the character's own skills instead of treating it as its own
        // partner.
        const HRESULT hr = work->SetupCommands(task, true, partner != work->m_pActing, partner);
        if (FAILED(hr)) return InrFail(hr, SRC_LOC);
        // 1 means the partner has no usable skill and leads to no one else, so there is nothing
        // left to choose.
        if (hr == 1) {
            InrGoClosing(task);
        } else {
            InrNotify(task, MENU_NOTIFY_SHOWN_CHARACTER, reinterpret_cast<LONG_PTR>(partner));
            task->SetMoveFunc(InrChainLoop, nullptr);
        }
        return TASK_DONE;
    }
    CBattleChar* shown = work->GetShown();
    // Any button beyond the four arms, such as the extra one, decides with no skill.
    SCharSkill* skill = button >= 0 && button < static_cast<INT>(MENU_SKILL_BUTTONS) ? work->m_Slots[button].skill
                                                                                     : nullptr;
    // A chain choice is queued rather than selected. In the command menu, deciding without a skill
    // costs half of the active gauge.
    if (work->m_Chain) {
        shown->SetQueuedSkill(skill);
    } else {
        shown->SetSelectedSkill(skill);
        if (!skill) shown->HalveActiveGauge();
    }
    if (work->m_Partner) g_BattleCtrl.SetChainCharacter(shown);
    // The chain menu is opened without a result place, so the pointer may be null.
    if (work->m_pResult) *work->m_pResult = work->m_Partner ? MENU_RESULT_PARTNER_SKILL : MENU_RESULT_OWN_SKILL;
    work->ShowSkillInfo(task, nullptr, 0, 0);
    // The draw function stays as it is, so the menu remains drawn until the task ends.
    task->SetMoveFunc(InrPreviewClear, nullptr);
    return TASK_DONE;
}

// One frame of a loop's selection: the animators, the cursor; a decision answers true.
bool InrSelect(CTaskInfo* task, CWork_BattleMenuCommand* work, HRESULT* hr) {
    // False stands for both no decision and a failure, so a caller has to check hr after a false
    // answer.
    work->StepBlink(static_cast<INT>(GetBattleStepMs()));
    bool decided = false;
    *hr = work->UpdateSelection(task, &decided);
    return SUCCEEDED(*hr) && decided;
}

// Cursor and hover are reset together; if only the cursor were, the next update would see a
// difference and select the old button again.
void InrClearCursor(CWork_BattleMenuCommand* work) {
    work->m_Cursor = -1;
    work->m_Buttons.ClearHover();
}

// The loop starts once the buttons are fully unfolded, so no input is taken during the slide.
STaskResult InrCommandReopen(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (!work->StepSlide(static_cast<INT>(GetBattleStepMs()))) task->SetMoveFunc(InrCommandLoop, nullptr);
    return TASK_DONE;
}

// Mirror of InrSquashOut: when the system commands are flat, the skills are set up again for the
// same acting character and unfolded.
STaskResult InrSystemOut(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (work->StepSlide(static_cast<INT>(GetBattleStepMs()))) return TASK_DONE;
    const HRESULT hr = work->SetupCommands(task, false, false, work->m_pActing);
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    // StepSlide has just flipped the direction, so this run goes from 0 to 1 and the new buttons
    // start flat.
    work->StartSlide(kSlideMs);
    // The setup comes first, because the command drawing reads the slots and buttons it fills.
    task->SetDrawFunc(InrDrawCommand, nullptr);
    task->SetMoveFunc(InrCommandReopen, nullptr);
    Log(SRC_LOC, LOG_REPORT, u"battle menu : back to the commands");
    return TASK_DONE;
}

// A decision is looked at before the cancel input, so it wins when both arrive in one frame.
STaskResult InrSystemLoop(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    HRESULT hr = S_OK;
    if (InrSelect(task, work, &hr)) {
        // The cursor check keeps the lookup inside the table; without a result place the menu just
        // closes.
        if (work->m_Cursor >= 0 && work->m_Cursor < static_cast<INT>(MENU_SKILL_BUTTONS) && work->m_pResult)
            *work->m_pResult = kSystemResults[work->m_Cursor];
        InrGoClosing(task);
        return TASK_DONE;
    }
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    // Cancelling goes back to the skills and doesn't close the menu.
    if (GetFrameInput().IsReleased(kSystemCancel)) {
        PlaySystemSe(SYSTEM_SE_POPUP);
        InrClearCursor(work);
        work->StartSlide(kSlideMs);
        task->SetMoveFunc(InrSystemOut, nullptr);
    }
    return TASK_DONE;
}

// Waits for the system commands to unfold before they can be chosen.
STaskResult InrSquashIn(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (work->StepSlide(static_cast<INT>(GetBattleStepMs()))) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"battle menu : system commands shown");
    task->SetMoveFunc(InrSystemLoop, nullptr);
    return TASK_DONE;
}

STaskResult InrSquashOut(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (work->StepSlide(static_cast<INT>(GetBattleStepMs()))) return TASK_DONE;
    // The contents are exchanged at height 0, when no button is visible, so the swap isn't seen.
    work->SetupSystemCommands();
    work->StartSlide(kSlideMs);
    task->SetDrawFunc(InrDrawSystem, nullptr);
    task->SetMoveFunc(InrSquashIn, nullptr);
    return TASK_DONE;
}

// Cancelling here opens the system commands; this loop leaves the menu only through a decision or
// a failure.
STaskResult InrCommandLoop(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    HRESULT hr = S_OK;
    if (InrSelect(task, work, &hr)) return InrDecide(task, work);
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    if (GetFrameInput().IsReleased(kCommandCancel)) {
        PlaySystemSe(SYSTEM_SE_POPUP);
        InrClearCursor(work);
        // The direction is 0 whenever this loop runs, so the slide folds the buttons from full
        // height to 0.
        work->StartSlide(kSlideMs);
        task->SetMoveFunc(InrSquashOut, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrCommandOpening(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    PlaySystemSe(SYSTEM_SE_POPUP);
    // The acting character is taken from the battle control when the task first moves, not from
    // the call that opened the menu.
    CBattleChar* acting = g_BattleCtrl.GetHead();
    if (!acting) {
        InrGoClosing(task);
        return TASK_DONE;
    }
    work->m_pActing = acting;
    // An answer of 1, no usable skill, doesn't close this menu as it does the chain menu: the
    // extra button and the system commands remain.
    const HRESULT hr = work->SetupCommands(task, false, false, acting);
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    // The task is created hidden and shown only after the setup, so an empty menu isn't drawn.
    SetBattleSubTaskShown(task, true);
    task->SetDrawFunc(InrDrawCommand, nullptr);
    task->SetMoveFunc(InrCommandLoop, nullptr);
    return TASK_DONE;
}

STaskResult InrChainLoop(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    HRESULT hr = S_OK;
    if (InrSelect(task, work, &hr)) return InrDecide(task, work);
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    // Cancel has an effect only while a partner's skills are shown. It leads back to the acting
    // character, and from there the chain menu can't be cancelled.
    if (work->m_Partner && GetFrameInput().IsReleased(kSystemCancel)) {
        PlaySystemSe(SYSTEM_SE_CANCEL);
        hr = work->SetupCommands(task, true, false, work->m_pActing);
        if (FAILED(hr)) return InrFail(hr, SRC_LOC);
        // The same test as on opening: if the acting character has neither a usable skill nor a
        // partner, the menu closes.
        if (hr == 1)
            InrGoClosing(task);
        else
            InrNotify(task, MENU_NOTIFY_SHOWN_CHARACTER);
    }
    return TASK_DONE;
}

STaskResult InrChainOpening(CTaskInfo* task) {
    CWork_BattleMenuCommand* work = InrWork(task);
    if (!work) return TASK_ERROR;
    PlaySystemSe(SYSTEM_SE_POPUP);
    work->m_pActing = g_BattleCtrl.GetHead();
    // No acting character counts as nothing to choose, the same as a setup that answers 1, and
    // closes the menu unseen.
    const HRESULT hr = work->m_pActing ? work->SetupCommands(task, true, false, work->m_pActing) : 1;
    if (FAILED(hr)) return InrFail(hr, SRC_LOC);
    if (hr == 1) {
        InrGoClosing(task);
        return TASK_DONE;
    }
    // Sent only when the menu really opens, after the setup has found something to offer.
    InrNotify(task, MENU_NOTIFY_CHAIN_OPENED);
    SetBattleSubTaskShown(task, true);
    task->SetDrawFunc(InrDrawCommand, nullptr);
    task->SetMoveFunc(InrChainLoop, nullptr);
    return TASK_DONE;
}

// ---- drawing helpers

HRESULT InrPut(CTexture* texture, INT x, INT y, const RECT& source, DWORD colour = kWhite, BYTE alpha = 255,
               float squash = 1.0f) {
    const INT width = source.right - source.left;
    const INT height = source.bottom - source.top;
    // Only the height is squashed, about the picture's middle: a 52 high base at 0.5 becomes 26
    // high and starts 13 lower.
    const INT squashed = static_cast<INT>(static_cast<float>(height) * squash);
    const SBattleRectItem item{x, y + (height - squashed) / 2, width, squashed, source, colour, alpha};
    // At a height of 0 nothing is drawn, which counts as success.
    return squashed > 0 ? DrawBattleRectList(texture, 1, &item, 0, 0) : S_OK;
}

// Additive blending for the one picture, normal blending after it.
HRESULT InrPutAdd(CTexture* texture, INT x, INT y, const RECT& source, BYTE alpha) {
    HRESULT hr = g_BattleQuadDraw.SetAddBlendStates();
    if (SUCCEEDED(hr)) hr = InrPut(texture, x, y, source, kWhite, alpha);
    // Normal blending is set even if the draw failed, because the pictures that follow rely on it;
    // the draw's failure takes precedence in the answer.
    const HRESULT normal = g_BattleQuadDraw.SetBlendStates();
    return FAILED(hr) ? hr : normal;
}

// One pulse: a 0 -> 1 run, then back and forth with the given easing of each way.
void InrStepPulse(CTween& pulse, INT& dir, float seconds, float dt, int downMode, int upMode) {
    // Step answers true while the run lasts. At its end the direction flips: 1 starts a fall from
    // 1 to 0, and 0 a rise from 0 to 1.
    if (pulse.Step(dt)) return;
    dir ^= 1;
    if (dir)
        pulse.Start(seconds, 1.0f, 0.0f, downMode);
    else
        pulse.Start(seconds, 0.0f, 1.0f, upMode);
}

}  // namespace

// The labels keep their texts, so whoever fills the slot again must also set or blank them.
void SMenuCommandSlot::Clear() {
    noUses = lowGauge = 0;
    skill = nullptr;
    partnerName = -1;
    partner = nullptr;
}

CWork_BattleMenuCommand::CWork_BattleMenuCommand() {
    // A label that can't be made logs it here and fails its first text, which reports it.
    for (SMenuCommandSlot& slot : m_Slots)
        for (CBattleTextLabel* label : {&slot.name, &slot.kind})
            label->Create(&g_Graphics, nullptr, 1, &kLabelCells);
    m_Buttons.Init();
    m_AlphaA.Set(350, 0, 255);
    // These first runs rise from 0 to 1; StepBlink then reverses each pulse with the same
    // duration.
    m_Pulse[0].Start(0.35f, 0.0f, 1.0f, -1);
    m_Pulse[1].Start(0.25f, 0.0f, 1.0f, -1);
    m_Pulse[2].Start(0.4f, 0.0f, 1.0f, -1);
    m_AlphaB.Set(800, 0, 255);
    // Both ends are 1, so the buttons stand at full height until the first slide.
    m_Squash.Start(0.0f, 1.0f, 1.0f, 0);
}

CWork_BattleMenuCommand::~CWork_BattleMenuCommand() {
    for (SMenuCommandSlot& slot : m_Slots)
        slot.Clear();
    // The panel's owner slot is this work's: it must not be written once the work is gone.
    if (CTaskInfo* panel = m_pSkillInfo) {
        RequestEndBattleSubTask(panel);
        panel->DetachOwnerSlot();
    }
}

// The address of the member is handed over as the panel's owner slot, which is why the destructor
// has to detach it. A null skill closes the panel, and x and y are then unused.
HRESULT CWork_BattleMenuCommand::ShowSkillInfo(CTaskInfo* task, SCharSkill* skill, INT x, INT y) {
    if (!skill) return RequestEndBattleSubTask(m_pSkillInfo);
    return ShowBattleSkillInfo(task, &m_pSkillInfo, skill, x, y);
}

// Rebuilds the whole menu for one character. A partner is stored beside the acting character;
// without the partner flag the given character becomes the acting one. Answers S_OK, a failure, or
// 1 when nothing can be chosen. As 1 isn't a failure code, callers test FAILED first and then
// compare with 1.
HRESULT CWork_BattleMenuCommand::SetupCommands(CTaskInfo* task, bool chain, bool partner, CBattleChar* character) {
    if (!character) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"BattleMenuCommand", u"Invalid Argument.");
    // Read before the fields change, because a partner setup has to keep the acting character.
    CBattleChar* acting = m_pActing;
    m_Cursor = -1;
    m_pPartner = nullptr;
    m_Chain = m_Partner = 0;
    m_System = false;
    for (SMenuCommandSlot& slot : m_Slots)
        slot.Clear();
    ShowSkillInfo(task, nullptr, 0, 0);
    m_pActing = partner ? acting : character;
    if (partner) m_pPartner = character;
    m_Chain = chain ? 1 : 0;
    m_Partner = partner ? 1 : 0;

    // From here the buttons carry only hit boxes: each look has the size of the box and a
    // one-pixel source, since Draw puts the real pictures itself.
    m_Buttons.Init();
    const SBox* hits = chain ? kChainHit : kCommandHit;
    for (DWORD i = 0; i < BTL_BUTTON_COUNT; ++i) {
        SBattleRectItem looks[BTL_BUTTON_LOOKS];
        for (SBattleRectItem& look : looks)
            look = {0, 0, hits[i].width, hits[i].height, {0, 0, 1, 1}, kWhite, 255};
        looks[BTL_LOOK_FOURTH].alpha = 128;
        m_Buttons.SetButton(i, hits[i].x, hits[i].y, looks);
    }
    m_Buttons.SetNeighbours(chain ? kChainNeighbours : kCommandNeighbours);
    // The partner buttons start hidden; FindChainPartners enables one for each partner it finds.
    m_Buttons.SetHidden(MENU_PARTNER_FIRST);
    m_Buttons.SetHidden(MENU_PARTNER_FIRST + 1);

    const LONG row = character->GetArea();
    const LONG gauge = InrActiveGauge(character);
    DWORD disabled = 0;
    for (DWORD column = 0; column < MENU_SKILL_BUTTONS; ++column) {
        SMenuCommandSlot& slot = m_Slots[column];
        // A character on no row has no skills, and the check also keeps a negative row out of the
        // unsigned cast.
        SCharSkill* skill = row >= 0 ? character->GetGridSkill(static_cast<DWORD>(row), column) : nullptr;
        slot.skill = skill;
        // A skill can be off for several reasons. A gauge of 300 against a cost of 400 sets
        // lowGauge, and used-up uses set noUses, which DrawSkillState turns into banners. A
        // partner's skill without the chain attribute is off with no flag, so it is only greyed.
        bool off = !skill;
        if (skill) {
            slot.name.SetFontSize(16);
            BATTLE_RETURN_IF_FAILED(slot.name.SetText(skill->current.shortName));
            slot.kind.SetFontSize(12);
            BATTLE_RETURN_IF_FAILED(slot.kind.SetText(skill->current.category < 10 ? kKindTexts[skill->current.category] : u""));
            if (partner && !(skill->current.attribute & kAttributeChainAllowed)) off = true;
            if (gauge < skill->current.gaugeCost) {
                slot.lowGauge = 1;
                off = true;
            }
            if (skill->uses <= 0) {
                slot.noUses = 1;
                off = true;
            }
        } else {
            // Clear left the label texts of the previous character in place, so they are blanked
            // here.
            slot.name.SetText(u"");
            slot.kind.SetText(u"");
        }
        m_Buttons.SetDisabled(column, off);
        // Counted once per button, however many reasons apply.
        if (off) ++disabled;
    }
    // What the cross offers, arm by arm: whole-program runs find a set changed on the skill screen here.
    const auto arm = [&](DWORD i) -> const WCHAR* {
        return m_Slots[i].skill ? m_Slots[i].skill->current.name : u"-";
    };
    Log(SRC_LOC, LOG_REPORT, u"battle menu : %s's cross (row %d) : left %s, right %s, top %s, bottom %s",
        character->GetNameText(), static_cast<INT>(row), arm(0), arm(1), arm(2), arm(3));
    bool partners = false;
    if (chain || partner) {
        // The acting and partner fields are already set at this point; the search leaves out the
        // character being shown and so depends on them.
        FindChainPartners(task);
        partners = m_Slots[MENU_PARTNER_FIRST].partner || m_Slots[MENU_PARTNER_FIRST + 1].partner;
    }
    // The extra button decides without a skill, a choice offered only for the acting character.
    if (partner) m_Buttons.SetHidden(MENU_EXTRA_BUTTON);
    // The extra button doesn't count: four disabled skills and no partner give 1 even while it is
    // visible.
    return disabled == MENU_SKILL_BUTTONS && !partners ? 1 : S_OK;
}

// Fills at most two partner slots with living characters on the same side and row as the one
// shown, in slot order.
void CWork_BattleMenuCommand::FindChainPartners(CTaskInfo* task) {
    CBattleChar* shown = GetShown();
    const LONG side = shown->GetSide();
    // Checked before the side is cast to unsigned and used to look up characters.
    if (side < 0 || side >= static_cast<LONG>(BATTLE_SIDES)) return;
    DWORD found = 0;
    for (DWORD position = 0; position < BATTLE_SIDE_SLOTS && found < 2; ++position) {
        CBattleChar* c = g_BattleCtrl.GetCharacter(static_cast<DWORD>(side), position);
        if (!c || c == shown || c->IsDead() || c->GetArea() != shown->GetArea()) continue;
        const bool ready = (c->GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL) && c->HasActiveRowSkill();
        // The acting character is offered even when not ready, so that a partner's cross has a
        // button leading back to it.
        if (!ready && c != m_pActing) continue;
        SMenuCommandSlot& slot = m_Slots[MENU_PARTNER_FIRST + found];
        slot.partner = c;
        slot.partnerName = GetMenuPartnerNameIndex(c->GetNameText());
        // No plate carries this name, so the display name goes into the label that Draw puts over
        // the nameless plate.
        if (slot.partnerName < 0) {
            slot.name.SetFontSize(16);
            slot.name.SetText(c->GetDisplayName());
        }
        m_Buttons.SetDisabled(MENU_PARTNER_FIRST + found, false);
        // Announced once, before the first partner, so a listener can tell where a new set starts.
        if (found == 0) InrNotify(task, MENU_NOTIFY_PARTNERS_FIRST);
        InrNotify(task, MENU_NOTIFY_PARTNER, static_cast<LONG_PTR>(found), reinterpret_cast<LONG_PTR>(c));
        ++found;
    }
}

// Clears the slots and replaces the buttons, but leaves the acting character alone, so
// InrSystemOut can set up its skills again afterwards.
void CWork_BattleMenuCommand::SetupSystemCommands() {
    for (SMenuCommandSlot& slot : m_Slots)
        slot.Clear();
    // Makes UpdateSelection skip skill panels and previews; SetupCommands turns it off again.
    m_System = true;
    m_Buttons.Init();
    for (DWORD i = 0; i < BTL_BUTTON_COUNT; ++i) {
        SBattleRectItem looks[BTL_BUTTON_LOOKS];
        for (SBattleRectItem& look : looks)
            look = {0, 0, kSystemHit[i].width, kSystemHit[i].height, {0, 0, 1, 1}, kWhite, 255};
        looks[BTL_LOOK_FOURTH].alpha = 128;
        m_Buttons.SetButton(i, kSystemHit[i].x, kSystemHit[i].y, looks);
    }
    const CBattleParam* param = GetRunningBattleParam();
    // Without a running battle's parameters it counts as no training.
    const bool training = param && param->GetModeKind() == 1;
    m_Buttons.SetNeighbours(training ? kSystemNeighboursKind1 : kSystemNeighbours);
    // Button 2 is the one that ends the battle, so that choice exists in training alone.
    if (!training) m_Buttons.SetHidden(2);
    // The system commands have no partner or extra buttons.
    for (DWORD i = MENU_PARTNER_FIRST; i < BTL_BUTTON_COUNT; ++i)
        m_Buttons.SetHidden(i);
}

// Takes the input for one frame and answers through decided. The work for a newly hovered button
// is done once, when the hover changes, and not on each frame.
HRESULT CWork_BattleMenuCommand::UpdateSelection(CTaskInfo* task, bool* decided) {
    *decided = false;
    CBattleChar* shown = GetShown();
    if (!shown) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    DWORD any = 0;
    BATTLE_RETURN_IF_FAILED(m_Buttons.Update(&any, &input));
    // In chain mode the previous and next inputs jump straight to the first and second partner, if
    // there is one; previous wins when both are pressed.
    if (m_Chain) {
        if (input.IsPressed(INPUT_PREVIOUS) && m_Slots[MENU_PARTNER_FIRST].partner)
            m_Buttons.HoverByKey(MENU_PARTNER_FIRST);
        else if (input.IsPressed(INPUT_NEXT) && m_Slots[MENU_PARTNER_FIRST + 1].partner)
            m_Buttons.HoverByKey(MENU_PARTNER_FIRST + 1);
    }
    const LONG hovered = m_Buttons.GetHovered();
    // Listeners therefore get one set of notifications per change. A hover of -1 counts as a
    // change too and clears the previews below.
    if (hovered != m_Cursor) {
        m_Cursor = hovered;
        if (m_System) {
            // The system commands show no skill and send no previews.
        } else if (hovered >= static_cast<LONG>(MENU_PARTNER_FIRST)) {
            InrNotify(task, MENU_NOTIFY_ROW_PREVIEW_OFF);
        } else {
            // Null both for no hover and for an arm without a skill; the panel then closes and the
            // previews end.
            SCharSkill* skill = hovered >= 0 ? m_Slots[hovered].skill : nullptr;
            const POINT place = m_Chain ? kChainPanelPlace : hovered >= 0 ? kPanelPlaces[hovered] : POINT{};
            BATTLE_RETURN_IF_FAILED(ShowSkillInfo(task, skill, place.x, place.y));
            if (skill) {
                // Only the top and bottom arms lead to another row. The last argument is 1 for the
                // row before and 0 for the row after.
                if ((skill->current.targetFlags & SKILL_ROW_MOVE) && (hovered == 2 || hovered == 3))
                    InrNotify(task, MENU_NOTIFY_ROW_PREVIEW, reinterpret_cast<LONG_PTR>(shown), hovered == 2 ? 1 : 0);
                else
                    InrNotify(task, MENU_NOTIFY_ROW_PREVIEW_OFF);
                // The first slot of side 1 stands for the enemy in the warning and the row marks
                // alike.
                CBattleChar* enemy = g_BattleCtrl.GetCharacter(1, 0);
                if (enemy) {
                    LONG cost = SkillEffectiveCost(skill);
                    // A chain follower delays the enemy by half: a cost of 200 counts as 100 here,
                    // just as in SendGaugePreview.
                    if (shown->GetBattleFlags() & BATTLE_CHAR_CHAIN_FOLLOW) cost /= 2;
                    // The warning is on if the enemy is alive, has already chosen a skill, and
                    // this cost covers what its gauge still lacks, so using the skill would bring
                    // its turn.
                    const bool due =
                        enemy->GetSelectedSkill() && !enemy->IsDead() && enemy->CoversGaugeRemaining(cost);
                    InrNotify(task, due ? MENU_NOTIFY_WARNING_ON : MENU_NOTIFY_WARNING_OFF);
                    SendGaugePreview(task, shown, skill);
                    const LONG stepped = InrSteppedRow(shown, hovered);
                    LONG marks[3] = {};
                    bool threatened = false;
                    // A row move that ends on a row the enemy has marked flags the character as
                    // threatened. If the marks can't be read the flag is taken off, and the
                    // selection carries on.
                    if ((skill->current.targetFlags & SKILL_ROW_MOVE) && stepped >= 0 &&
                        SUCCEEDED(g_BattleCtrl.GetRowMarks(enemy, marks, nullptr)))
                        threatened = marks[stepped] != 0;
                    if (threatened)
                        shown->AddBattleFlags(BATTLE_CHAR_THREATENED);
                    else
                        shown->RemoveBattleFlags(BATTLE_CHAR_THREATENED);
                } else {
                    // With no enemy there is nothing to warn of, so whatever the previous button
                    // set is withdrawn.
                    shown->RemoveBattleFlags(BATTLE_CHAR_THREATENED);
                    InrNotify(task, MENU_NOTIFY_WARNING_OFF);
                    SendGaugePreview(task, shown, nullptr);
                }
            } else {
                // The same withdrawal for an arm without a skill or for no hover at all.
                InrNotify(task, MENU_NOTIFY_ROW_PREVIEW_OFF);
                shown->RemoveBattleFlags(BATTLE_CHAR_THREATENED);
                InrNotify(task, MENU_NOTIFY_WARNING_OFF);
                SendGaugePreview(task, shown, nullptr);
            }
        }
    }
    *decided = any != 0;
    // InrDecide and the system loop read the chosen button from m_Cursor.
    if (*decided) m_Cursor = hovered;
    return S_OK;
}

void CWork_BattleMenuCommand::StepBlink(INT ms) {
    // After the first rise the alpha keeps swinging between 0 and 255, 350 ms each way.
    if (!m_AlphaA.Step(ms)) {
        m_AlphaADir ^= 1;
        m_AlphaA.Set(350, m_AlphaADir ? 255 : 0, m_AlphaADir ? 0 : 255);
    }
    // The alpha runs step in milliseconds, the pulses in seconds.
    const float dt = static_cast<float>(ms) / 1000.0f;
    InrStepPulse(m_Pulse[0], m_PulseDir[0], 0.35f, dt, -1, 1);
    InrStepPulse(m_Pulse[1], m_PulseDir[1], 0.25f, dt, 1, -1);
    InrStepPulse(m_Pulse[2], m_PulseDir[2], 0.4f, dt, 1, -1);
    if (!m_AlphaB.Step(ms)) {
        m_AlphaBDir ^= 1;
        // The first run rose from 0, but from here the alpha stays between 128 and 255, so the low
        // gauge banner that uses it never fades out completely.
        m_AlphaB.Set(800, m_AlphaBDir ? 255 : 128, m_AlphaBDir ? 128 : 255);
    }
}

// Direction 0 folds from 1 to 0, and direction 1 unfolds from 0 to 1. StepSlide flips it at the
// end of a run, so slides have to be finished and to come in pairs: a fold, a change of contents,
// an unfold.
void CWork_BattleMenuCommand::StartSlide(DWORD durationMs) {
    if (m_SquashDir == 0)
        m_Squash.StartMs(durationMs, 1.0f, 0.0f, 0);
    else
        m_Squash.StartMs(durationMs, 0.0f, 1.0f, 0);
}

// Answers true while the slide runs. The call that ends it answers false and flips the direction,
// so callers must leave the sliding state then, or the next call would flip it back.
bool CWork_BattleMenuCommand::StepSlide(INT ms) {
    if (m_Squash.Step(static_cast<float>(ms) / 1000.0f)) return true;
    m_SquashDir ^= 1;
    return false;
}

// Puts a 16 x 16 bracket on each corner of the button's box, breathing outwards by up to 4 pixels
// with the first pulse. For a box at x 43 and 237 wide, the left pieces start at 35 and the right
// ones at 272 when the pulse is 0.
HRESULT CWork_BattleMenuCommand::DrawCorners(DWORD index) {
    CTexture* frame = GetBattleTexture(BATTLE_TEXTURE_COMMAND);
    const SBattleRectItem* look = m_Buttons.GetItem(index).GetLook();
    if (!frame || !look) return S_OK;
    const INT out = static_cast<INT>(4.0f * m_Pulse[0].GetCurrent());
    const INT left = look->x - 8 - out, top = look->y - 8 - out;
    const INT right = look->x + look->width - 8 + out, bottom = look->y + look->height - 8 + out;
    BATTLE_RETURN_IF_FAILED(InrPut(frame, left, top, {0, 0, 16, 16}));
    BATTLE_RETURN_IF_FAILED(InrPut(frame, right, top, {32, 0, 48, 16}));
    BATTLE_RETURN_IF_FAILED(InrPut(frame, left, bottom, {0, 32, 16, 48}));
    return InrPut(frame, right, bottom, {32, 32, 48, 48});
}

HRESULT CWork_BattleMenuCommand::DrawSkillState(const SMenuCommandSlot& slot, INT x, INT y) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    // Low gauge wins when both flags are set, and its banner blinks with the slower alpha.
    if (slot.lowGauge) return InrPut(base, x + 74, y + 32, kLowGaugeBanner, kWhite, static_cast<BYTE>(m_AlphaB.value >> 16));
    if (!slot.noUses) return S_OK;
    BATTLE_RETURN_IF_FAILED(InrPut(base, x + 74, y + 32, kNoUsesBanner));
    CTexture* digits = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    if (!digits) return S_OK;
    // The number on the banner is the skill's reload. The skill can't be null here, because noUses
    // is set only for a slot that has one.
    return MenuDigits().DrawNumber(&g_BattleQuadDraw, digits, x + 74 + 70, y + 33, slot.skill->reload, 255,
                                   DIGIT_ALIGN_CENTRE);
}

HRESULT CWork_BattleMenuCommand::DrawSkillButton(DWORD index, INT x, INT y) {
    SMenuCommandSlot& slot = m_Slots[index];
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    CTexture* digits = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    // The empty socket is drawn even for an arm without a skill.
    BATTLE_RETURN_IF_FAILED(InrPut(base, x + 19, y + 7, kSocket));
    if (!slot.skill) return S_OK;
    const SSkillData& data = slot.skill->current;
    // Places for attribute bits 0 to 2 inside the socket: top middle, lower left and lower right.
    // Bit 2 is the one that allows a skill in a chain.
    static constexpr POINT marks[3] = {{29, 7}, {20, 23}, {39, 23}};
    for (DWORD bit = 0; bit < 3; ++bit)
        if (data.attribute & (1u << bit))
            BATTLE_RETURN_IF_FAILED(InrPut(base, x + marks[bit].x, y + marks[bit].y, AttributeMarkSource(bit)));
    const DWORD colour = m_Buttons.IsDisabled(index) ? kGrey : kWhite;
    BATTLE_RETURN_IF_FAILED(slot.name.Draw(x + 51, y + 9, slot.name.GetText(), 255, colour));
    BATTLE_RETURN_IF_FAILED(slot.kind.Draw(x + 51, y + 30, slot.kind.GetText(), 255, colour));
    if (digits) {
        const CDigitSprite sprite = MenuDigits();
        // The number drawing takes its tint from this shared colour, so white is set again after
        // the last number.
        g_BattleQuadDraw.SetColor(colour);
        // A negative attack has no number to show. Three dashes stand in its place and end at x +
        // 130, the edge the number is aligned to.
        if (data.attack < 0) {
            for (const INT dx : {108, 116, 124})
                BATTLE_RETURN_IF_FAILED(InrPut(base, x + dx, y + 30 + 2, kPowerDash, colour));
        } else {
            BATTLE_RETURN_IF_FAILED(sprite.DrawNumber(&g_BattleQuadDraw, digits, x + 130, y + 26, data.attack, 255, DIGIT_ALIGN_RIGHT));
        }
        // The same effective cost that the warning and the gauge previews work with.
        BATTLE_RETURN_IF_FAILED(sprite.DrawNumber(&g_BattleQuadDraw, digits, x + 211, y + 26, SkillEffectiveCost(slot.skill), 255,
                                   DIGIT_ALIGN_RIGHT));
        g_BattleQuadDraw.SetColor(kWhite);
    }
    return DrawSkillState(slot, x, y);
}

// Shows what the enemy's marks mean for the row before and the row after the acting character's.
// The command menu shows both hints at all times, the chain menu just the one under the cursor,
// and only if that arm has a skill.
HRESULT CWork_BattleMenuCommand::DrawRowHints() {
    CBattleChar* enemy = g_BattleCtrl.GetCharacter(1, 0);
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!m_pActing || !enemy || !base) return S_OK;
    LONG marks[3] = {};
    BATTLE_RETURN_IF_FAILED(g_BattleCtrl.GetRowMarks(enemy, marks, nullptr));
    const POINT* bases = m_Chain ? kChainBase : kCommandBase;
    for (const LONG button : {2, 3}) {
        if (m_Chain && (!m_Slots[button].skill || m_Cursor != button)) continue;
        const LONG row = InrSteppedRow(m_pActing, button);
        if (row < 0) continue;
        // The pictures end at rating 2, so 3 marks or more look the same as 2.
        const LONG rating = std::min<LONG>(marks[row], 2);
        const INT x = bases[button].x + 74;
        // The hint sits above the top arm and below the bottom one: at (344, 200) and (344, 467)
        // in the command menu.
        const INT y = button == 2 ? bases[button].y - 29 : bases[button].y + 54;
        BATTLE_RETURN_IF_FAILED(InrPut(base, x, y, RowHintSource(rating)));
        BATTLE_RETURN_IF_FAILED(InrPut(base, x + 25, y + 3, RowLabelSource(row)));
    }
    return S_OK;
}

// Draws from back to front: chain header, corners and arrows, bases with their contents, partner
// plates, extra button, row hints, and the cursor's glow on top. During a slide the texts,
// corners, arrows, hints and glow are left out, because only the base pictures can be squashed.
HRESULT CWork_BattleMenuCommand::Draw() {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!base) return S_OK;
    return DrawInBattleScene([&]() -> HRESULT {
        const bool squashing = IsSquashing();
        const float squash = m_Squash.GetCurrent();
        // The alpha is kept with 16 fractional bits, so the shift leaves its whole part, 0 to 255.
        const BYTE alphaA = static_cast<BYTE>(m_AlphaA.value >> 16);
        const POINT* bases = m_Chain ? kChainBase : kCommandBase;
        CBattleChar* shown = GetShown();
        if (m_Chain && shown) {
            const RECT header = ChainHeaderSource(shown->GetArea());
            BATTLE_RETURN_IF_FAILED(InrPut(base, kChainHeaderPlace.x, kChainHeaderPlace.y, header));
            // The header is laid over itself additively, so it pulses in brightness without
            // disappearing.
            BATTLE_RETURN_IF_FAILED(InrPutAdd(base, kChainHeaderPlace.x, kChainHeaderPlace.y, header, alphaA));
        }
        if (!squashing) {
            // Disabled skills get no corner brackets, which leaves the usable ones standing out.
            for (DWORD i = 0; i < MENU_SKILL_BUTTONS; ++i)
                if (!m_Buttons.IsHidden(i) && !m_Buttons.IsDisabled(i)) BATTLE_RETURN_IF_FAILED(DrawCorners(i));
            // Both arrows move outwards together by up to 5 pixels, one up and one down.
            const INT bob = static_cast<INT>(5.0f * m_Pulse[1].GetCurrent());
            const POINT up = m_Chain ? POINT{498, 414} : POINT{340, 229};
            const POINT down = m_Chain ? POINT{498, 510} : POINT{340, 429};
            if (!m_Chain || m_Cursor == 2) BATTLE_RETURN_IF_FAILED(InrPut(base, up.x, up.y - bob, kArrowUp));
            if (!m_Chain || m_Cursor == 3) BATTLE_RETURN_IF_FAILED(InrPut(base, down.x, down.y + bob, kArrowDown));
        }
        for (DWORD i = 0; i < MENU_SKILL_BUTTONS; ++i) {
            if (m_Buttons.IsHidden(i)) continue;
            const RECT source = SkillBaseSource(i);
            const bool off = m_Buttons.IsDisabled(i);
            BATTLE_RETURN_IF_FAILED(InrPut(base, bases[i].x, bases[i].y, source, off ? kGrey : kWhite, 255, squash));
            // Usable arms pulse in chain mode at half the header's strength; disabled ones stay
            // grey and still.
            if (m_Chain && !off) BATTLE_RETURN_IF_FAILED(InrPutAdd(base, bases[i].x, bases[i].y, source, alphaA / 2));
            if (!squashing) BATTLE_RETURN_IF_FAILED(DrawSkillButton(i, bases[i].x, bases[i].y));
        }
        for (DWORD i = MENU_PARTNER_FIRST; i < MENU_EXTRA_BUTTON; ++i) {
            if (m_Buttons.IsHidden(i)) continue;
            if (!squashing) BATTLE_RETURN_IF_FAILED(DrawCorners(i));
            // The plate is a little larger than the partner glow, so it starts 4 pixels left of
            // and 5 above the button's place.
            BATTLE_RETURN_IF_FAILED(InrPut(base, bases[i].x - 4, bases[i].y - 5, PartnerPlateSource(m_Slots[i].partnerName)));
            // Only a name without its own plate needs the text.
            if (m_Slots[i].partnerName < 0 && m_Slots[i].partner)
                BATTLE_RETURN_IF_FAILED(m_Slots[i].name.Draw(bases[i].x + 8, bases[i].y + 6, m_Slots[i].name.GetText(), 255, kWhite));
        }
        if (!m_Buttons.IsHidden(MENU_EXTRA_BUTTON)) {
            if (!squashing) BATTLE_RETURN_IF_FAILED(DrawCorners(MENU_EXTRA_BUTTON));
            const POINT at = bases[MENU_EXTRA_BUTTON];
            BATTLE_RETURN_IF_FAILED(InrPut(base, at.x, at.y, m_Chain ? kChainExtraBase : kExtraBase, kWhite, 255, squash));
        }
        if (!squashing) BATTLE_RETURN_IF_FAILED(DrawRowHints());
        // A cursor of -1 draws no glow and must not reach the place lookup.
        if (!squashing && m_Cursor >= 0 && m_Cursor < static_cast<INT>(BTL_BUTTON_COUNT)) {
            const POINT at = bases[m_Cursor];
            const RECT glow = m_Cursor < static_cast<INT>(MENU_PARTNER_FIRST) ? kSkillGlow
                              : m_Cursor < static_cast<INT>(MENU_EXTRA_BUTTON) ? kPartnerGlow
                              : m_Chain                                         ? kChainExtraGlow
                                                                                : kExtraGlow;
            BATTLE_RETURN_IF_FAILED(InrPutAdd(base, at.x, at.y, glow, 255));
        }
        return S_OK;
    });
}

// The system buttons carry their captions in the picture, so a squashed base is all a slide has to
// draw, and only the glow waits for its end.
HRESULT CWork_BattleMenuCommand::DrawSystem() {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!base) return S_OK;
    return DrawInBattleScene([&]() -> HRESULT {
        const float squash = m_Squash.GetCurrent();
        for (DWORD i = 0; i < MENU_SKILL_BUTTONS; ++i)
            if (!m_Buttons.IsHidden(i))
                BATTLE_RETURN_IF_FAILED(InrPut(base, kSystemHit[i].x, kSystemHit[i].y, SystemButtonSource(i), kWhite, 255, squash));
        if (!IsSquashing() && m_Cursor >= 0 && m_Cursor < static_cast<INT>(MENU_SKILL_BUTTONS))
            BATTLE_RETURN_IF_FAILED(InrPutAdd(base, kSystemHit[m_Cursor].x, kSystemHit[m_Cursor].y, kSystemGlow, 255));
        return S_OK;
    });
}

// Gathers every source rectangle the menu cuts from its base picture, through the same helpers the
// drawing uses. A new piece has to be added here as well, or the list falls behind the drawing.
std::vector<RECT> GetMenuCommandBasePieces() {
    std::vector<RECT> pieces = {kSkillGlow, kPartnerGlow, kExtraBase, kExtraGlow,      kChainExtraBase,
                                kChainExtraGlow, kSystemGlow, kArrowUp, kArrowDown, kSocket,
                                kPowerDash, kLowGaugeBanner, kNoUsesBanner};
    for (DWORD i = 0; i < MENU_SKILL_BUTTONS; ++i) {
        pieces.push_back(SkillBaseSource(i));
        pieces.push_back(SystemButtonSource(i));
    }
    for (LONG n = 0; n < 3; ++n) {
        pieces.push_back(AttributeMarkSource(static_cast<DWORD>(n)));
        pieces.push_back(RowHintSource(n));
        pieces.push_back(RowLabelSource(n));
        pieces.push_back(ChainHeaderSource(n));
    }
    // The bound is inclusive to take in the plate for unknown names.
    for (INT n = 0; n <= MENU_PARTNER_NAMES; ++n)
        pieces.push_back(PartnerPlateSource(n));
    return pieces;
}

// The match is exact, so u"CH008" gives 2, while a longer name beginning with it gives -1, as does
// null.
INT GetMenuPartnerNameIndex(const WCHAR* definitionName) {
    if (!definitionName) return -1;
    for (INT i = 0; i < MENU_PARTNER_NAMES; ++i)
        if (std::u16string_view(definitionName) == kPartnerNames[i]) return i;
    return -1;
}

// Tells each present character on both sides how its gauge would change. The shown character gets
// its own gauge cost as a loss, side 0 otherwise gets the effective cost, and the other side gets
// that cost, halved if the shown character is a chain follower. With a cost of 200 and a follower,
// that is 200 for allies and 100 for enemies.
void SendGaugePreview(CTaskInfo* task, CBattleChar* shown, const SCharSkill* skill) {
    const LONG cost = SkillEffectiveCost(skill);
    const LONG other = shown && (shown->GetBattleFlags() & BATTLE_CHAR_CHAIN_FOLLOW) ? cost / 2 : cost;
    const LONG own = skill ? -static_cast<LONG>(skill->current.gaugeCost) : 0;
    for (DWORD side = 0; side < BATTLE_SIDES; ++side)
        for (DWORD position = 0; position < BATTLE_SIDE_SLOTS; ++position) {
            CBattleChar* c = g_BattleCtrl.GetCharacter(side, position);
            if (!c) continue;
            // The shown character is tested first, so it gets the loss whatever side it is on.
            const LONG value = c == shown ? own : side == 0 ? cost : other;
            InrNotify(task, MENU_NOTIFY_GAUGE_PREVIEW, reinterpret_cast<LONG_PTR>(c), value);
        }
}

// The character argument isn't used. The menu writes through result when a decision is made, so
// that variable has to outlive the menu.
HRESULT OpenBattleCommandMenu(CTaskInfo* parent, CTaskInfo** slot, CBattleChar*, LONG* result) {
    if (!result) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"BattleMenuCommand", u"Invalid Argument.");
    const SBattleSubTaskDesc desc{.what = u"battle command menu",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = 5036,
                                  .drawPriority = 5046,
                                  .move = InrCommandOpening,
                                  .draw = InrDrawCommand,
                                  .shown = false};
    // A menu already in the slot is left running with the result place it was given, and this
    // call's result isn't written.
    if (parent && slot && *slot) return S_OK;
    SChildTask<CWork_BattleMenuCommand> made;
    const HRESULT hr = CreateBattleSubTask<CWork_BattleMenuCommand>(SRC_LOC, desc, &made);
    if (FAILED(hr)) return hr;
    *result = MENU_RESULT_OWN_SKILL;
    // Set right after the creation, before the menu can decide anything.
    made.work->m_pResult = result;
    return S_OK;
}

// Opened without a result place: the choice is found in the character's queued skill. The draw
// function does nothing until InrChainOpening has set up the buttons and replaces it.
HRESULT OpenBattleChainMenu(CTaskInfo* parent, CTaskInfo** slot, CBattleChar*) {
    const SBattleSubTaskDesc desc{.what = u"battle chain menu",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = 5036,
                                  .drawPriority = 5046,
                                  .move = InrChainOpening,
                                  .draw = TaskDoneFunc,
                                  .shown = false};
    return CreateBattleSubTask<CWork_BattleMenuCommand>(SRC_LOC, desc);
}
