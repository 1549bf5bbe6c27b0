/*
 * Runs the main menu as a task whose Move dispatches through a phase table and whose Draw batches
 * one sprite sheet in several blended passes. StartMainMenu calls Setup and then Open, which
 * builds the buttons. A decided button only stores its id in m_Focused and switches the phase;
 * RunCommand acts on the next Move. Buttons, drawing and slide animation share the m_Buttons
 * slots, indexed by item id: commands first, then row buttons, then party buttons. The parent
 * learns results through InrTellParent, while query and fade children are watched through their
 * slot pointers.
 */
#include "Game/GameMenu/MainMenu.h"

#include <algorithm>
#include <iterator>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/Fade.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Tasks/SystemCommonFunctions.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/GameMenu.h"
#include "Game/GameMenu/MenuImages.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinMessage.h"

using namespace GameMenu;
using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace {

constexpr HRESULT E_NO_IMAGES = MakeHr(0x8000000A);
constexpr DWORD kGreyColor = 0x7F7F7F;
// Colour and opacity the commands reach when the member selection is fully slid in; InrApplySlide
// blends towards them from white and 255.
constexpr DWORD kDimColor = 0x808080;
constexpr WORD kDimAlpha = 150;
constexpr INT kPanelX = 289, kPanelY = 84, kPanelStep = 150;
constexpr INT kPartyWidth = 503, kPartyHeight = 130;
constexpr DWORD kQueryStyle = 0x10000021;
constexpr WORD kQueryRootId = 120;
constexpr const WCHAR* kTutorialFile = u"rm";
constexpr const WCHAR* kTutorialLabel = u"チュートリアル";

// Parts give the drawing offset, the source position and the source size. The highlight is larger
// than its plate and uses negative offsets to surround it: 240x50 at -7,-9 around 225x32 leaves 7
// pixels on the left, 8 on the right and 9 above and below.
constexpr SSpritePart kPlate{0, 0, 1, 431, 225, 32, 0};
constexpr SSpritePart kBattlePlate{0, 0, 1, 464, 225, 52, 0};
constexpr SSpritePart kHighlight{-7, -9, 1, 517, 240, 50, 0};
constexpr SSpritePart kBattleHighlight{-8, -9, 1, 568, 241, 70, 0};

// Builds one command row. The same label part is used for all three button states, so focus and
// pressing show only through the highlight. The plate and highlight are kept as pointers, which
// works because they point to constants at namespace scope that live as long as the program.
constexpr SMenuCommandLayout InrCommand(DWORD id, INT y, INT labelY, INT labelOffsetY = 0) {
    const bool battle = id == MENU_CMD_BATTLE;
    const INT h = battle ? 52 : 32;
    const SSpritePart label{0, labelOffsetY, 1, labelY, 225, h, 0};
    return {id, 10, y, 225, h, {label, label, label}, battle ? &kBattlePlate : &kPlate,
            battle ? &kBattleHighlight : &kHighlight};
}

// Each entry gives the command id, the y on screen, the y of the label in the sheet and an
// optional label shift; id 5 draws its label one pixel higher than its button. The ids double as
// indices into m_Buttons, so an id must not appear twice in a table.
constexpr SMenuCommandLayout kFullTable[] = {
    InrCommand(0, 73, 48),         InrCommand(1, 109, 81),  InrCommand(2, 145, 114), InrCommand(3, 181, 639),
    InrCommand(4, 217, 705),       InrCommand(5, 259, 147, -1), InrCommand(6, 295, 180), InrCommand(7, 338, 213),
    InrCommand(8, 373, 246),       InrCommand(10, 408, 279), InrCommand(11, 443, 312), InrCommand(12, 485, 345),
};
constexpr SMenuCommandLayout kSceneTable[] = {
    InrCommand(7, 73, 213), InrCommand(8, 109, 246), InrCommand(9, 165, 398), InrCommand(10, 201, 279),
    InrCommand(11, 237, 312),
};
// Equal to the scene table except for the label of command 9, whose question and result also
// depend on the tutorial flag.
constexpr SMenuCommandLayout kTutorialTable[] = {
    InrCommand(7, 73, 213), InrCommand(8, 109, 246), InrCommand(9, 165, 672), InrCommand(10, 201, 279),
    InrCommand(11, 237, 312),
};

// Party panel parts.
constexpr SSpritePart InrFrame(DWORD row) {
    return {-8, -7, 227, 48 + 146 * static_cast<INT>(row), 518, 145, 0};
}
constexpr SSpritePart kDecorations[3] = {
    {186, 7, 243, 486, 308, 53, 0}, {251, 61, 243, 540, 233, 31, 0}, {251, 92, 243, 572, 233, 31, 0}};
constexpr INT kHpEndX = 460, kHpY = 64, kGaugeY = 95;
struct SDigitSet {
    SSpritePart parts[SPRITE_NUMBER_PARTS];
};
// Fills the entries 0 to 9 from a strip of digits 23 pixels apart; digit 7 starts at x 421 + 161 =
// 582. Entries beyond the digits stay zero because the set is value-initialised.
constexpr SDigitSet InrDigits() {
    SDigitSet set{};
    for (INT d = 0; d < 10; ++d)
        set.parts[d] = {0, 0, 421 + 23 * d, 1, 23, 24, 19};
    return set;
}
constexpr SDigitSet kPanelDigits = InrDigits();

// The two key hints that SetGuide puts in the guide; both take their picture from the menu's image
// 0.
constexpr SControlGuideEntry kGuideDecide{0x80, 0, -14, 31, 828, 348, 31, 16, nullptr};
constexpr SControlGuideEntry kGuideCancel{0x100, 0, -14, 45, 875, 348, 45, 16, nullptr};

// Returns null when the task's work is of another type; the callbacks turn that into an error
// instead of using the pointer.
CTWork_MainMenu* InrWork(CTaskInfo* task) {
    CTWork_MainMenu* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

// A failing phase is reported as an exit error and ends in TASK_ERROR, so a phase function should
// return a failure only when the menu cannot go on.
STaskResult MainMenuMove(CTaskInfo* task) {
    CTWork_MainMenu* work = InrWork(task);
    HRESULT hr = work ? work->Move(GetFrameInput().gameDelta) : E_TASK_BAD_CAST;
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult MainMenuDraw(CTaskInfo* task) {
    CTWork_MainMenu* work = InrWork(task);
    // The drawing runs inside DrawScene, and its HRESULT comes back through the lambda.
    HRESULT hr = work ? g_Graphics.DrawScene([work] { return work->Draw(); }) : E_TASK_BAD_CAST;
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// Only result messages with an argument are handled, and the argument is taken as a pointer to
// STaskResultMsg. A child that sends TASKMSG_RESULT must therefore begin its data with that
// structure.
int MainMenuMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !arg) return 0;
    CTWork_MainMenu* work = InrWork(task);
    return work ? work->OnMessage(reinterpret_cast<const STaskResultMsg*>(arg)) : -1;
}

// Procedure of the root item, with the menu itself as user data. It listens to the buttons and
// offers a focus target, then hands every message on to the default procedure, so the normal
// handling still takes place.
int MainMenuItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_MainMenu*>(user);
    if (work && message == GsUIF::UIF_MSG_NOTIFY && parameter) {
        const auto* notify = static_cast<const SUIFNotify*>(parameter);
        // Notifications are taken only from direct children of the root, which is where all the
        // menu's buttons are created.
        if (notify->sender && notify->sender->GetParent() == item) work->OnItemNotify(notify);
    } else if (work && message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        auto* offer = static_cast<GsUIF::SUIFFocusOffer*>(parameter);
        // With no entry from FocusEntry the target of the offer is left as it came.
        if (CItem* target = work->FocusEntry(offer->backward != 0)) offer->target = target;
    }
    return GsUIF::DefaultItemProc(item, message, parameter, user);
}

// Null for an empty slot as well as for an index out of range, so callers can pass an unchecked
// index and test only the result.
CCharData* InrMember(DWORD m) {
    return m < PARTY_SLOTS ? g_StdPartyInfo.GetMember(m) : nullptr;
}

// Top left corner of a panel without the slide offset; slot 2 gives 289, 84 + 300 = 384. Callers
// add m_OffsetX and m_OffsetY themselves.
POINT InrPanel(DWORD m) {
    return {kPanelX, kPanelY + kPanelStep * static_cast<INT>(m)};
}

// Advances a timer and returns true once it has reached its length. The timer is clamped, so a
// long frame cannot push a computed opacity or slide position past its end: 190 plus 30 with a
// length of 200 stays at 200. A skip jumps straight to the end.
bool InrTimed(DWORD* timer, DWORD ms, DWORD length, bool skip) {
    *timer = skip ? length : std::min(*timer + ms, length);
    return *timer >= length;
}

}  // namespace

namespace GameMenu {

// The index of a button is also the area value that RunCommand stores for the member and
// UpdateRowMarks compares, so the order must not change. Positions are relative to the panel, and
// the pictures are larger than the 24x24 touch area, hence the negative offsets.
const SMenuRowButtonLayout MENU_ROW_BUTTONS[3] = {
    {17, 26, 24, 24, {-2, -12, 794, 108, 46, 47, 0}, {-2, -12, 748, 108, 46, 47, 0}, {-2, -12, 840, 108, 46, 47, 0}},
    {35, 55, 24, 24, {-10, -15, 805, 155, 35, 53, 0}, {-10, -15, 759, 155, 35, 53, 0}, {-10, -15, 851, 155, 35, 53, 0}},
    {17, 82, 24, 24, {-2, -10, 794, 208, 46, 46, 0}, {-2, -10, 748, 208, 46, 46, 0}, {-2, -10, 840, 208, 46, 46, 0}},
};

// The scene selection flag wins when both flags are set; without either of them the full table is
// used.
const SMenuCommandLayout* GetMenuCommandTable(DWORD flags, size_t* count) {
    if (flags & GAME_MENU_SCENE_SELECT) {
        *count = std::size(kSceneTable);
        return kSceneTable;
    }
    if (flags & GAME_MENU_TUTORIAL) {
        *count = std::size(kTutorialTable);
        return kTutorialTable;
    }
    *count = std::size(kFullTable);
    return kFullTable;
}

// Move uses m_Phase as the index, so the order must match the MAIN_MENU_PHASE_ values. The scene
// fade functions stand here twice, once for scene selection and once for the tutorial;
// PhaseSceneFade tells the two apart by the value of m_Phase.
const CTWork_MainMenu::PhaseFunc CTWork_MainMenu::kPhases[MAIN_MENU_PHASES] = {
    &CTWork_MainMenu::PhaseNone,       &CTWork_MainMenu::PhaseShow,         &CTWork_MainMenu::PhaseFadeIn,
    &CTWork_MainMenu::PhaseClose,      &CTWork_MainMenu::PhaseFadeOut,      &CTWork_MainMenu::PhaseFocus,
    &CTWork_MainMenu::PhaseCommands,   &CTWork_MainMenu::PhaseToMembers,    &CTWork_MainMenu::PhaseSlideIn,
    &CTWork_MainMenu::PhaseMembers,    &CTWork_MainMenu::PhaseMemberWait,   &CTWork_MainMenu::PhaseToCommands,
    &CTWork_MainMenu::PhaseSlideOut,   &CTWork_MainMenu::PhaseRun,          &CTWork_MainMenu::PhaseQuery,
    &CTWork_MainMenu::PhaseSystem,     &CTWork_MainMenu::PhaseQuit,         &CTWork_MainMenu::PhaseLeft,
    &CTWork_MainMenu::PhaseStatus,     &CTWork_MainMenu::PhaseSceneFade,    &CTWork_MainMenu::PhaseSceneFadeWait,
    &CTWork_MainMenu::PhaseSceneFade,  &CTWork_MainMenu::PhaseSceneFadeWait,
};

// The children go first because they were given addresses of members such as m_MouseDecision and
// m_Answer, which must exist as long as they run.
CTWork_MainMenu::~CTWork_MainMenu() {
    for (CTaskInfo* child : {m_pSystem, m_pQuery, m_pFade})
        if (child) KillTask(child);
    // The buttons are not deleted singly here, as they were created with the root as their parent.
    if (m_pRootItem && m_pControl) m_pControl->DeleteItem(m_pRootItem);
    m_pRootItem = nullptr;
    m_Sprite.Release();
}

// Binds the task callbacks and stores what the caller owns; images, guide and the mouse byte must
// outlive the menu. No buttons exist yet, so Open has to follow before the first Move.
HRESULT CTWork_MainMenu::Setup(CTaskInfo* task, DWORD movePriority, DWORD drawPriority, CMenuResource* images,
                               CUserControlGuide* guide, BYTE* mouseDecision, DWORD flags) {
    m_pTask = task;
    task->SetMoveFunc(MainMenuMove, nullptr);
    task->SetDrawFunc(MainMenuDraw, nullptr);
    task->SetMessageFunc(MainMenuMessage);
    task->SetMvPrio(movePriority);
    task->SetDrPrio(drawPriority);
    // Hidden until PhaseShow has set the opacity to zero.
    HideTask(task);
    m_pImages = images;
    m_pGuide = guide;
    m_pMouseDecision = mouseDecision;
    // The menu works on its own copy of the mouse flag and writes it back to the caller's byte
    // only when it closes or hands over to another screen.
    m_MouseDecision = *mouseDecision;
    m_Flags = flags;
    m_Focused = 0;
    m_Mode = MENU_MODE_COMMANDS;
    m_OffsetX = m_OffsetY = 0;
    const HRESULT hr = m_Sprite.Create(GAME_MENU_SPRITE_QUADS);
    if (FAILED(hr)) return hr;
    m_Phase = MAIN_MENU_PHASE_SHOW;
    return S_OK;
}

// Creates the buttons and chooses where the menu starts. A nonzero startMode brings the player
// back to an earlier selection: with a valid member the menu opens already slid to the member
// selection, otherwise it fades in to the commands.
HRESULT CTWork_MainMenu::Open(GsUIF::CControl* control, CItem* parentItem, WORD itemId, DWORD member,
                              DWORD startMode) {
    if (!control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : main menu without a control");
    if (!m_pImages) return LogHr(E_NO_IMAGES, SRC_LOC, LOG_ERROR, u"error : main menu without images");
    m_pControl = control;
    m_Preselected = MENU_NO_PRESELECTION;
    if (startMode != 0) {
        // A member index out of range counts as no preselection, so m_Preselected can later be
        // added to MENU_PARTY_BUTTON_FIRST without another range check.
        m_Preselected = member < PARTY_SLOTS ? member : MENU_NO_PRESELECTION;
        m_Mode = startMode;
    }
    if (m_Flags & (GAME_MENU_SCENE_SELECT | GAME_MENU_TUTORIAL)) {
        m_Focused = MENU_CMD_SCENE_SELECT;
    } else if (startMode == MENU_MODE_DECK) {
        m_Focused = MENU_CMD_DECK;
        // The deck belongs to no single member, so the menu opens on the deck command instead of a
        // party button.
        m_Preselected = MENU_NO_PRESELECTION;
    } else {
        m_Focused = 0;
    }
    HRESULT hr = CreateItems(parentItem, itemId);
    if (SUCCEEDED(hr)) hr = SetGuide(m_Preselected != MENU_NO_PRESELECTION);
    // The marks are set after CreateItems because that call resets every slot. Empty party slots
    // are skipped, since UpdateRowMarks treats them as an error.
    for (DWORD m = 0; SUCCEEDED(hr) && m < PARTY_SLOTS; ++m)
        if (InrMember(m)) hr = UpdateRowMarks(m);
    if (FAILED(hr)) return hr;
    m_Phase = MAIN_MENU_PHASE_SHOW;
    return S_OK;
}

// Builds all command and row buttons from scratch and may be called again. The party buttons are
// deleted before the root they hang on, and the slots are cleared afterwards so that no pointer to
// an old item remains.
HRESULT CTWork_MainMenu::CreateItems(CItem* parentItem, WORD itemId) {
    InrDeletePartyButtons();
    if (m_pRootItem) m_pControl->DeleteItem(m_pRootItem);
    m_pRootItem = nullptr;
    for (SMenuButtonSlot& slot : m_Buttons)
        slot = SMenuButtonSlot{};
    GsUIF::SUIFItemDesc root{};
    root.id = itemId;
    root.width = 800;
    root.height = 600;
    root.linkUp = root.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
    root.linkDown = root.linkRight = GsUIF::UIF_LINK_NEXT;
    HRESULT hr = m_pControl->CreateItem(&m_pRootItem, parentItem, u"Item", &root, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : main menu root item : hr=0x%08x", hr);
    // From here on the notifications of the buttons reach OnItemNotify through the root's
    // procedure.
    m_pRootItem->SetProcedure(MainMenuItemProc);
    m_pRootItem->SetUserData(this);
    const DWORD* tutorial = GetScenarioVariable(u"bTutorialOpen");
    const bool partyEmpty = g_StdPartyInfo.IsEmpty();
    const INT level = m_pControl->GetInputLevel(0);
    size_t count = 0;
    const SMenuCommandLayout* table = GetMenuCommandTable(m_Flags, &count);
    for (size_t i = 0; i < count; ++i) {
        const SMenuCommandLayout& row = table[i];
        // The battle command exists only during battle preparation, the tutorial command only when
        // the scenario variable exists and is not zero. A skipped command leaves its slot without
        // an item, which the drawing and enabling loops pass over.
        if (row.id == MENU_CMD_BATTLE && !(m_Flags & GAME_MENU_BATTLE_PREPARE)) continue;
        if (row.id == MENU_CMD_TUTORIAL && !(tutorial && *tutorial != 0)) continue;
        GsUIF::SUIFItemDesc desc{};
        desc.id = static_cast<WORD>(row.id);
        desc.flags = 5;
        desc.x = row.x;
        desc.y = row.y;
        desc.width = row.width;
        desc.height = row.height;
        desc.linkUp = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkDown = desc.linkLeft = GsUIF::UIF_LINK_NEXT;
        // Right leads from the commands to the first row button. An empty party has no row
        // buttons, so the link goes to the previous item.
        desc.linkRight = partyEmpty ? GsUIF::UIF_LINK_PREVIOUS : MENU_ROW_BUTTON_FIRST;
        // The slot index equals the item id; OnItemNotify relies on this to find the slot of a
        // sender.
        SMenuButtonSlot& slot = m_Buttons[row.id];
        hr = m_pControl->CreateItem(&slot.item, m_pRootItem, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu command %u : hr=0x%08x", row.id, hr);
        slot.item->SetInputLevel(level);
        slot.labels = row.labels;
        slot.plate = row.plate;
        slot.highlight = row.highlight;
    }
    // Closes the ring of commands: up from the first leads to the last and down from the last to
    // the first. The last one is the battle command if it was created, otherwise the quit command.
    // The short tables have no command 0, so this step does nothing for them.
    if (CItem* first = m_Buttons[0].item) {
        first->SetLinkUp((m_Flags & GAME_MENU_BATTLE_PREPARE) ? MENU_CMD_BATTLE : MENU_CMD_QUIT);
        CItem* last = m_Buttons[(m_Flags & GAME_MENU_BATTLE_PREPARE) ? MENU_CMD_BATTLE : MENU_CMD_QUIT].item;
        if (last) last->SetLinkDown(0);
    }
    // Grey commands stay enabled and can take the focus; OnItemNotify refuses them with a sound.
    // Setting the flag for a command without an item has no effect, as nothing is drawn or
    // notified for it.
    m_Buttons[MENU_CMD_SAVE].greyed = !(m_Flags & GAME_MENU_CAN_SAVE);
    m_Buttons[MENU_CMD_LOAD].greyed = !(m_Flags & GAME_MENU_CAN_LOAD);
    for (WORD id = MENU_CMD_SKILL; id <= MENU_CMD_DECK; ++id)
        m_Buttons[id].greyed = partyEmpty;
    if (!(m_Flags & GAME_MENU_SCENE_SELECT)) {
        // Collects the ids of the row buttons that really exist, so that the links below can step
        // over empty party slots.
        std::vector<WORD> ring;
        for (DWORD m = 0; m < PARTY_SLOTS; ++m) {
            if (!InrMember(m)) continue;
            const POINT panel = InrPanel(m);
            for (DWORD r = 0; r < 3; ++r) {
                // Three consecutive ids for each member: member 2 with row 1 gets
                // MENU_ROW_BUTTON_FIRST + 7. RunCommand divides by three to undo this.
                const WORD id = static_cast<WORD>(MENU_ROW_BUTTON_FIRST + 3 * m + r);
                const SMenuRowButtonLayout& layout = MENU_ROW_BUTTONS[r];
                GsUIF::SUIFItemDesc desc{};
                desc.id = id;
                desc.flags = 5;
                desc.x = panel.x + layout.x;
                desc.y = panel.y + layout.y;
                desc.width = layout.width;
                desc.height = layout.height;
                desc.linkUp = GsUIF::UIF_LINK_PREVIOUS;
                desc.linkDown = desc.linkRight = GsUIF::UIF_LINK_NEXT;
                desc.linkLeft = 0;
                SMenuButtonSlot& slot = m_Buttons[id];
                hr = m_pControl->CreateItem(&slot.item, m_pRootItem, u"Button", &desc, nullptr);
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : row button %u : hr=0x%08x", id, hr);
                slot.item->SetInputLevel(level);
                slot.plate = &layout.normal;
                slot.markedPart = &layout.marked;
                slot.highlight = &layout.highlight;
                ring.push_back(id);
            }
        }
        // Links the row buttons in a circle. With two members there are six: the first one's up
        // link is ring[5] and the last one's next is ring[0]. Adding the size before subtracting
        // one keeps the unsigned index from wrapping, and an empty ring never reaches the modulo.
        for (size_t i = 0; i < ring.size(); ++i) {
            CItem* item = m_Buttons[ring[i]].item;
            const WORD next = ring[(i + 1) % ring.size()];
            item->SetLinkUp(ring[(i + ring.size() - 1) % ring.size()]);
            item->SetLinkDown(next);
            item->SetLinkRight(next);
        }
    }
    // No input during the fade-in; PhaseFocus or PhaseMembers enables the root again.
    m_pRootItem->Enable(false);
    return S_OK;
}

// Rebuilds the key hints for the current selection; a menu without a guide counts as success. It
// also sets full opacity, so a caller that wants the guide faded must set the opacity afterwards,
// as PhaseShow does.
HRESULT CTWork_MainMenu::SetGuide(bool memberSelection) {
    if (!m_pGuide) return S_OK;
    HRESULT hr = m_pGuide->SetOpacity(255);
    if (SUCCEEDED(hr)) hr = m_pGuide->SetAlignment(CONTROL_GUIDE_ALIGN_RIGHT);
    if (SUCCEEDED(hr)) hr = m_pGuide->SetPosition(790, 592);
    if (FAILED(hr)) return hr;
    // The guide is refilled at each change of mode, and without clearing the hints would pile up.
    m_pGuide->Clear();
    CSTexture* labels = m_pImages->GetImage(0);
    hr = m_pGuide->AddEntry(&kGuideDecide, labels);
    // During battle preparation PhaseCommands ignores the cancel key, so its hint appears only
    // while a member is selected.
    if (SUCCEEDED(hr) && (memberSelection || !(m_Flags & GAME_MENU_BATTLE_PREPARE)))
        hr = m_pGuide->AddEntry(&kGuideCancel, labels);
    return hr;
}

// Marks the button whose index equals the member's area and unmarks the other two; an area outside
// 0 to 2 leaves all three unmarked. Must be called again after each SetArea, since Draw shows the
// stored mark.
HRESULT CTWork_MainMenu::UpdateRowMarks(DWORD member) {
    if (member >= PARTY_SLOTS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : row marks of member %u", member);
    const CCharData* chara = InrMember(member);
    if (!chara) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : row marks of missing member %u", member);
    for (DWORD r = 0; r < 3; ++r)
        m_Buttons[MENU_ROW_BUTTON_FIRST + 3 * member + r].marked = chara->GetArea() == static_cast<LONG>(r);
    return S_OK;
}

// Moves the row buttons to their panel plus the slide offset. InrQueueButton draws at the item's
// position, so picture and touch area move together.
void CTWork_MainMenu::PlaceRowButtons() {
    for (DWORD m = 0; m < PARTY_SLOTS; ++m) {
        const POINT panel = InrPanel(m);
        for (DWORD r = 0; r < 3; ++r) {
            CItem* item = m_Buttons[MENU_ROW_BUTTON_FIRST + 3 * m + r].item;
            if (item)
                item->SetPosition(panel.x + MENU_ROW_BUTTONS[r].x + m_OffsetX, panel.y + MENU_ROW_BUTTONS[r].y + m_OffsetY);
        }
    }
}

// Sets the whole look for one point of the slide: t = 0 is the command selection and t = 1 the
// member selection. The commands dim from opacity 255 to 150, and the panels shift by
// MAIN_MENU_SLIDE_X * t together with their buttons.
void CTWork_MainMenu::InrApplySlide(float t) {
    for (WORD id = 0; id < MENU_COMMANDS; ++id) {
        m_Buttons[id].alpha = static_cast<WORD>(LerpWord(255, kDimAlpha, t));
        m_Buttons[id].color = LerpColor(0xFFFFFF, kDimColor, t);
    }
    // In these modes whole panels are chosen, so the row buttons fade out completely; in the row
    // mode they stay visible.
    if (m_Mode == MENU_MODE_SKILL_MEMBER || m_Mode == MENU_MODE_STATUS_MEMBER)
        for (WORD id = MENU_ROW_BUTTON_FIRST; id < MENU_PARTY_BUTTON_FIRST; ++id)
            m_Buttons[id].alpha = static_cast<WORD>(LerpWord(255, 0, t));
    m_OffsetX = static_cast<INT>(MAIN_MENU_SLIDE_X * t);
    m_OffsetY = 0;
    PlaceRowButtons();
    // The party buttons exist only from PhaseMembers to the end of the slide back, so during the
    // slide in there is usually nothing to move here.
    for (DWORD m = 0; m < PARTY_SLOTS; ++m)
        if (CItem* item = m_Buttons[MENU_PARTY_BUTTON_FIRST + m].item) item->SetPosition(InrPanel(m).x + m_OffsetX, InrPanel(m).y);
}

void CTWork_MainMenu::InrSetCommandsEnabled(bool on) {
    for (WORD id = 0; id < MENU_COMMANDS; ++id)
        if (m_Buttons[id].item) m_Buttons[id].item->Enable(on);
}

void CTWork_MainMenu::InrSetRowButtonsEnabled(bool on) {
    for (WORD id = MENU_ROW_BUTTON_FIRST; id < MENU_PARTY_BUTTON_FIRST; ++id)
        if (m_Buttons[id].item) m_Buttons[id].item->Enable(on);
}

// Creates one button over each occupied panel, at the current slide position. The slots get no
// plate or label; Draw shows the focus by drawing the panel's frame a second time. Earlier party
// buttons are deleted first, so repeated calls leave no duplicates.
HRESULT CTWork_MainMenu::InrCreatePartyButtons() {
    InrDeletePartyButtons();
    const INT level = m_pControl->GetInputLevel(0);
    for (DWORD m = 0; m < PARTY_SLOTS; ++m) {
        if (!InrMember(m)) continue;
        const WORD id = static_cast<WORD>(MENU_PARTY_BUTTON_FIRST + m);
        GsUIF::SUIFItemDesc desc{};
        desc.id = id;
        desc.flags = 5;
        desc.x = InrPanel(m).x + m_OffsetX;
        desc.y = InrPanel(m).y + m_OffsetY;
        desc.width = kPartyWidth;
        desc.height = kPartyHeight;
        desc.linkUp = desc.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkDown = desc.linkRight = GsUIF::UIF_LINK_NEXT;
        SMenuButtonSlot& slot = m_Buttons[id];
        const HRESULT hr = m_pControl->CreateItem(&slot.item, m_pRootItem, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : party button %u : hr=0x%08x", id, hr);
        slot.item->SetInputLevel(level);
    }
    return S_OK;
}

// Also resets slots without an item, which clears an old focus state.
void CTWork_MainMenu::InrDeletePartyButtons() {
    for (WORD id = MENU_PARTY_BUTTON_FIRST; id < MENU_BUTTONS; ++id) {
        if (m_Buttons[id].item && m_pControl) m_pControl->DeleteItem(m_Buttons[id].item);
        m_Buttons[id] = SMenuButtonSlot{};
    }
}

// Does nothing for an id without a button, so callers need not check whether a member or command
// exists.
void CTWork_MainMenu::InrFocus(WORD id) {
    if (id < MENU_BUTTONS && m_Buttons[id].item) m_Buttons[id].item->SetFocus(0);
}

// Chooses the item that takes the focus when it enters the menu: forwards the first command,
// backwards the enabled command with the highest id. Outside the command mode there is none.
CItem* CTWork_MainMenu::FocusEntry(bool backward) {
    if (m_Mode != MENU_MODE_COMMANDS) return nullptr;
    if (!backward) return m_Buttons[0].item;
    for (INT id = MENU_CMD_BATTLE; id >= 0; --id) {
        CItem* item = m_Buttons[id].item;
        if (item && !item->IsDisabled()) return item;
    }
    return nullptr;
}

// Keeps the state of each button, where 0 is idle, 1 focused and 2 pressed, and turns a decision
// into the run phase. The drawing uses this state for the label index and the strength of the
// highlight.
int CTWork_MainMenu::OnItemNotify(const SUIFNotify* notify) {
    const WORD id = notify->sender->GetDesc().id;
    // The id alone is not enough: the sender must also be the item stored in that slot.
    if (id >= MENU_BUTTONS || m_Buttons[id].item != notify->sender) return 0;
    SMenuButtonSlot& slot = m_Buttons[id];
    switch (notify->code) {
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            slot.state = 1;
            // Starts the highlight at the same point of its blink for each newly focused button.
            m_Blink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            // A press on a button that already has the focus keeps the blink running without a
            // jump.
            if (slot.state != 1) m_Blink.SetPhase(0.5f);
            slot.state = 2;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            slot.state = 1;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            slot.state = 0;
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            slot.state = 1;
            m_Blink.SetPhase(0.5f);
            // Remembers whether the mouse or a key decided; PhaseFocus and PhaseMembers use it to
            // choose between a hit test and setting the focus.
            m_MouseDecision = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            if (slot.greyed) {
                Log(SRC_LOC, LOG_REPORT, u"main menu : command %u is grey", static_cast<DWORD>(id));
                PlaySystemSe(SYSTEM_SE_REFUSED);
                break;
            }
            PlaySystemSe(SYSTEM_SE_DECIDE);
            // The command is not run here but by PhaseRun on a later Move, outside the control's
            // notification. Until then the disabled root prevents a second decision from replacing
            // m_Focused.
            m_Focused = id;
            if (m_pRootItem) m_pRootItem->Enable(false);
            m_Phase = MAIN_MENU_PHASE_RUN;
            Log(SRC_LOC, LOG_REPORT, u"main menu : command %u", static_cast<DWORD>(id));
            break;
        default:
            break;
    }
    return 0;
}

// Sends a notice that lives on this stack frame, so the receiver must copy what it wants to keep
// after the call. Without a parent the notice is dropped.
void CTWork_MainMenu::InrTellParent(DWORD code, DWORD value, const WCHAR* name, const void* pointer) {
    CTaskInfo* parent = m_pTask->GetParent();
    if (!parent) return;
    SGameMenuNotice notice{{m_pTask, code, value}, name, pointer};
    parent->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&notice));
}

HRESULT CTWork_MainMenu::Move(DWORD ms) {
    if (m_Phase >= MAIN_MENU_PHASES) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : main menu phase %u", m_Phase);
    // Kept because the phase function may change m_Phase; the log must name the phase that failed.
    const DWORD phase = m_Phase;
    const HRESULT hr = (this->*kPhases[phase])(ms);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : main menu phase %u : hr=0x%08x", phase, hr);
    m_Blink.Advance(ms);
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseNone(DWORD) {
    return S_OK;
}

// Prepares the fade-in. The opacity is zero before the task becomes visible, so the menu does not
// flash up for one frame. With a preselected member the slide is applied at its end position
// instead of being played.
HRESULT CTWork_MainMenu::PhaseShow(DWORD) {
    m_Timer = 0;
    m_Opacity = 0;
    if (m_pGuide) m_pGuide->SetOpacity(0);
    if (m_Preselected != MENU_NO_PRESELECTION) {
        InrSetCommandsEnabled(false);
        InrApplySlide(1.0f);
    }
    ShowTask(m_pTask);
    m_Phase = MAIN_MENU_PHASE_FADE_IN;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseFadeIn(DWORD ms) {
    const bool done = InrTimed(&m_Timer, ms, MAIN_MENU_FADE_MS, IsInterruptInput());
    // Follows the timer: half the fade time gives 255 / 2 = 127, and the clamped timer ends
    // exactly at 255.
    m_Opacity = static_cast<WORD>(255 * m_Timer / MAIN_MENU_FADE_MS);
    if (m_pGuide) m_pGuide->SetOpacity(m_Opacity);
    if (!done) return S_OK;
    // A preselected member skips the command focus and goes directly to its party button.
    m_Phase = m_Preselected != MENU_NO_PRESELECTION ? MAIN_MENU_PHASE_MEMBERS : MAIN_MENU_PHASE_FOCUS;
    Log(SRC_LOC, LOG_REPORT, u"main menu : shown (mode %u, focus %u)", m_Mode, m_Focused);
    return S_OK;
}

// The parent is told before the fade-out, not after it, so it can react while the menu is still
// fading.
HRESULT CTWork_MainMenu::PhaseClose(DWORD) {
    InrTellParent(MENU_NOTICE_CLOSED, 0);
    *m_pMouseDecision = m_MouseDecision;
    m_Timer = 0;
    m_Phase = MAIN_MENU_PHASE_FADE_OUT;
    return S_OK;
}

// Shared end of PhaseClose and PhaseStatus, both of which reset m_Timer first. The task ends once
// the opacity has reached zero.
HRESULT CTWork_MainMenu::PhaseFadeOut(DWORD ms) {
    const bool done = InrTimed(&m_Timer, ms, MAIN_MENU_FADE_MS, IsInterruptInput());
    m_Opacity = static_cast<WORD>(255 - 255 * m_Timer / MAIN_MENU_FADE_MS);
    if (m_pGuide) m_pGuide->SetOpacity(m_Opacity);
    if (done) {
        m_Phase = MAIN_MENU_PHASE_NONE;
        EndTaskKeepSlot(m_pTask);
    }
    return S_OK;
}

// Enables the root, which a decision or CreateItems has left disabled, and restores the focus.
// After a mouse decision the item under the pointer is looked for; after a key the focus returns
// to the last chosen button.
HRESULT CTWork_MainMenu::PhaseFocus(DWORD) {
    m_pRootItem->Enable(true);
    if (m_MouseDecision)
        m_pControl->RequestHitTest();
    else
        InrFocus(static_cast<WORD>(m_Focused));
    m_Phase = MAIN_MENU_PHASE_COMMANDS;
    return S_OK;
}

// Only watches for cancelling; choices arrive through OnItemNotify. Cancelling is ignored under a
// modal task and during battle preparation, where the battle command is the way to close the menu.
HRESULT CTWork_MainMenu::PhaseCommands(DWORD) {
    if (IsModalTaskRunning() || (m_Flags & GAME_MENU_BATTLE_PREPARE)) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    if (!input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) return S_OK;
    m_MouseDecision = input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
    m_pRootItem->Enable(false);
    PlaySystemSe(SYSTEM_SE_CLOSE);
    m_Phase = MAIN_MENU_PHASE_CLOSE;
    return S_OK;
}

// Switches the commands off one by one, since PhaseMembers enables the root again and they must
// not react then.
HRESULT CTWork_MainMenu::PhaseToMembers(DWORD) {
    InrSetCommandsEnabled(false);
    m_SlideTimer = 0;
    m_Phase = MAIN_MENU_PHASE_SLIDE_IN;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseSlideIn(DWORD ms) {
    const bool done = InrTimed(&m_SlideTimer, ms, MAIN_MENU_SLIDE_MS, false);
    InrApplySlide(static_cast<float>(m_SlideTimer) / MAIN_MENU_SLIDE_MS);
    if (!done) return S_OK;
    // The guide gets its cancel hint only when the slide has finished, together with the change to
    // the member phase.
    if (m_pGuide) m_pGuide->SetOpacity(255);
    m_Phase = MAIN_MENU_PHASE_MEMBERS;
    return SetGuide(true);
}

// Opens the member selection. Skill and status use one button for each panel, so the row buttons
// are disabled; the row mode uses the row buttons themselves. RunCommand also returns here after a
// row was changed.
HRESULT CTWork_MainMenu::PhaseMembers(DWORD) {
    m_pRootItem->Enable(true);
    if (m_Mode == MENU_MODE_SKILL_MEMBER || m_Mode == MENU_MODE_STATUS_MEMBER) {
        InrSetRowButtonsEnabled(false);
        const HRESULT hr = InrCreatePartyButtons();
        if (FAILED(hr)) return hr;
        // The preselected member may have no button if its slot is empty; then the usual choice
        // between pointer and first party button applies.
        if (m_Preselected != MENU_NO_PRESELECTION && m_Buttons[MENU_PARTY_BUTTON_FIRST + m_Preselected].item) {
            InrFocus(static_cast<WORD>(MENU_PARTY_BUTTON_FIRST + m_Preselected));
        } else if (m_MouseDecision) {
            m_pControl->RequestHitTest();
        } else {
            InrFocus(MENU_PARTY_BUTTON_FIRST);
        }
        // Used up after the first visit, so a later selection starts normally.
        m_Preselected = MENU_NO_PRESELECTION;
    } else if (m_Mode == MENU_MODE_ROWS) {
        if (m_MouseDecision)
            m_pControl->RequestHitTest();
        else if (m_Focused >= MENU_ROW_BUTTON_FIRST && m_Focused < MENU_PARTY_BUTTON_FIRST && m_Buttons[m_Focused].item)
            InrFocus(static_cast<WORD>(m_Focused));
        else
            InrFocus(MENU_ROW_BUTTON_FIRST);
    }
    m_Phase = MAIN_MENU_PHASE_MEMBER_WAIT;
    return S_OK;
}

// Waits for a cancel, which slides back to the commands. A choice comes through OnItemNotify and
// replaces this phase with the run phase.
HRESULT CTWork_MainMenu::PhaseMemberWait(DWORD) {
    const STaskFrameInput& input = GetFrameInput();
    if (!input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) return S_OK;
    m_MouseDecision = input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
    PlaySystemSe(SYSTEM_SE_CANCEL);
    m_pRootItem->Enable(true);
    m_Phase = MAIN_MENU_PHASE_TO_COMMANDS;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseToCommands(DWORD) {
    m_SlideTimer = 0;
    m_Phase = MAIN_MENU_PHASE_SLIDE_OUT;
    return S_OK;
}

// Plays the slide backwards. The party buttons are removed only at the end because they move along
// with the panels until then.
HRESULT CTWork_MainMenu::PhaseSlideOut(DWORD ms) {
    const bool done = InrTimed(&m_SlideTimer, ms, MAIN_MENU_SLIDE_MS, false);
    InrApplySlide(1.0f - static_cast<float>(m_SlideTimer) / MAIN_MENU_SLIDE_MS);
    if (!done) return S_OK;
    InrSetCommandsEnabled(true);
    if (m_Mode == MENU_MODE_SKILL_MEMBER || m_Mode == MENU_MODE_STATUS_MEMBER) {
        InrSetRowButtonsEnabled(true);
        InrDeletePartyButtons();
    }
    // Finds the command that opened this mode so the focus returns to it. This must happen before
    // m_Mode is reset below.
    m_Focused = m_Mode == MENU_MODE_STATUS_MEMBER ? MENU_CMD_STATUS
                : m_Mode == MENU_MODE_ROWS        ? MENU_CMD_ROW
                : m_Mode == MENU_MODE_DECK        ? MENU_CMD_DECK
                                                  : MENU_CMD_SKILL;
    m_Mode = MENU_MODE_COMMANDS;
    m_Phase = MAIN_MENU_PHASE_FOCUS;
    return SetGuide(false);
}

// Acts on the id in m_Focused by its range: row buttons, party buttons, then commands. Each
// successful path sets the next phase, because otherwise the run phase would repeat the command on
// the next Move.
HRESULT CTWork_MainMenu::RunCommand() {
    const DWORD id = m_Focused;
    if (id >= MENU_ROW_BUTTON_FIRST && id < MENU_PARTY_BUTTON_FIRST) {
        // Undoes the numbering of CreateItems: offset 7 gives member 7 / 3 = 2 and row 7 % 3 = 1.
        const DWORD member = (id - MENU_ROW_BUTTON_FIRST) / 3;
        if (CCharData* chara = InrMember(member)) {
            chara->SetArea(static_cast<LONG>((id - MENU_ROW_BUTTON_FIRST) % 3));
            const HRESULT hr = UpdateRowMarks(member);
            if (FAILED(hr)) return hr;
            Log(SRC_LOC, LOG_REPORT, u"main menu : member %u takes row %u", member, (id - MENU_ROW_BUTTON_FIRST) % 3);
        } else {
            Log(SRC_LOC, LOG_ERROR, u"error : row button %u of a missing member", id);
        }
        // Row buttons can be reached from the commands as well as in the member selection, so the
        // mode decides where to go back.
        m_Phase = m_Mode != MENU_MODE_COMMANDS ? MAIN_MENU_PHASE_MEMBERS : MAIN_MENU_PHASE_FOCUS;
        return S_OK;
    }
    if (id >= MENU_PARTY_BUTTON_FIRST && id < MENU_BUTTONS) {
        if (!InrMember(id - MENU_PARTY_BUTTON_FIRST)) {
            Log(SRC_LOC, LOG_ERROR, u"error : party button %u of a missing member", id);
            // OnItemNotify has disabled the root for this choice; it must be enabled again or the
            // wait phase would get no more choices.
            m_pRootItem->Enable(true);
            m_Phase = MAIN_MENU_PHASE_MEMBER_WAIT;
            return S_OK;
        }
        m_Phase = MAIN_MENU_PHASE_STATUS;
        return S_OK;
    }
    switch (id) {
        case MENU_CMD_SKILL:
        case MENU_CMD_STATUS:
        case MENU_CMD_ROW:
            // Relies on the modes for these three commands being the command id plus one; changing
            // either set of constants breaks this.
            m_Mode = id + 1;
            m_Phase = MAIN_MENU_PHASE_TO_MEMBERS;
            return S_OK;
        case MENU_CMD_DECK:
            m_Mode = MENU_MODE_DECK;
            // The deck needs no member and goes straight to the notice for the parent.
            m_Phase = MAIN_MENU_PHASE_STATUS;
            return S_OK;
        case MENU_CMD_SAVE:
            return StartSystemFunction(SYSFN_SAVE);
        case MENU_CMD_LOAD:
            return StartSystemFunction(SYSFN_LOAD);
        case MENU_CMD_SETTINGS:
            return StartSystemFunction(SYSFN_SETTINGS);
        case MENU_CMD_TITLE:
            return StartSystemFunction(SYSFN_RETURN_QUERY);
        case MENU_CMD_QUIT:
            m_Phase = MAIN_MENU_PHASE_QUIT;
            return S_OK;
        default:
            return InrAskQuery(static_cast<WORD>(id));
    }
}

// Starts saving, loading, settings or the return query as a child task, with the options the
// menu's flags do not allow switched off. The result comes back through OnMessage, which compares
// the sender with m_pSystem.
HRESULT CTWork_MainMenu::StartSystemFunction(DWORD function) {
    DWORD options = 0;
    if (!(m_Flags & GAME_MENU_CAN_SAVE)) options |= SYSFN_OPTION_NO_SAVE;
    if (!(m_Flags & GAME_MENU_CAN_LOAD)) options |= SYSFN_OPTION_NO_LOAD;
    const HRESULT hr = StartSystemCommonFunctions(&m_pSystem, m_pTask, function, options, 0, m_pTask->GetDrPrio() + 1,
                                                  &m_MouseDecision, m_pControl);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : system function %u : hr=0x%08x", function, hr);
    m_Phase = MAIN_MENU_PHASE_SYSTEM;
    return S_OK;
}

// Asks for confirmation of a command. Every command that RunCommand does not handle itself needs a
// case here, otherwise the menu fails with an error; PhaseQuery needs a matching case to act on
// the answer.
HRESULT CTWork_MainMenu::InrAskQuery(WORD id) {
    const WCHAR* text = nullptr;
    DWORD confirm = 0;
    switch (id) {
        case MENU_CMD_TUTORIAL:
            text = u"チュートリアルを開始します。よろしいですか？";
            confirm = 21;
            break;
        case MENU_CMD_SCREEN:
            text = !g_SystemInf.IsWindowed() ? u"ウィンドウ表示に切り替えます。よろしいですか？"
                                               : u"フルスクリーン表示に切り替えます。よろしいですか？";
            confirm = 17;
            break;
        case MENU_CMD_SCENE_SELECT:
            text = (m_Flags & GAME_MENU_TUTORIAL) ? u"チュートリアルを終了します。よろしいですか？"
                                                  : u"シーン選択に戻ります。よろしいですか？";
            confirm = (m_Flags & GAME_MENU_TUTORIAL) ? 22 : 11;
            break;
        case MENU_CMD_BATTLE:
            text = u"戦闘を開始します。よろしいですか？";
            confirm = 18;
            break;
        default:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : main menu command %u", static_cast<DWORD>(id));
    }
    // Cleared first, so a yes from an earlier query cannot count for this one.
    m_Answer = 0;
    const HRESULT hr = CreateQueryDialogEs(&m_pQuery, m_pTask, 0, m_pTask->GetDrPrio() + 10, &m_Answer, &m_MouseDecision,
                                           text, u"はい", u"キャンセル", nullptr, nullptr, kQueryStyle, nullptr,
                                           confirm, kQueryRootId, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : query of command %u : hr=0x%08x", static_cast<DWORD>(id), hr);
    if (hr == S_FALSE) m_Answer = 1;  // the confirmation is switched off: yes at once
    Log(SRC_LOC, LOG_REPORT, u"main menu : query \"%s\"", text);
    m_Phase = MAIN_MENU_PHASE_QUERY;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseRun(DWORD) {
    return RunCommand();
}

HRESULT CTWork_MainMenu::PhaseQuery(DWORD) {
    // The slot is the sign that the dialog is still open; the answer is read only once it is null.
    if (m_pQuery) return S_OK;
    const bool yes = m_Answer == 1;
    // The default for a no and for commands that leave the menu open; a yes below may replace it.
    m_Phase = MAIN_MENU_PHASE_FOCUS;
    switch (m_Focused) {
        case MENU_CMD_TUTORIAL:
            if (yes) m_Phase = MAIN_MENU_PHASE_TUTORIAL_FADE;
            break;
        case MENU_CMD_SCREEN:
            // Only posts the request to the main window and returns at once; the window handles it
            // later from its message queue while the menu goes back to its focus.
            if (yes) PostMessageW(GetMainWindowHandle(), WM_APP, 0, 0);
            break;
        case MENU_CMD_SCENE_SELECT:
            if (yes) m_Phase = MAIN_MENU_PHASE_SCENE_FADE;
            break;
        case MENU_CMD_BATTLE:
            // Closes the menu in the same way as a cancel, with the same notice to the parent.
            if (yes) m_Phase = MAIN_MENU_PHASE_CLOSE;
            break;
        default:
            break;
    }
    return S_OK;
}

// Idle while the system function runs; OnMessage sets the next phase.
HRESULT CTWork_MainMenu::PhaseSystem(DWORD) {
    return S_OK;
}

// Only asks the controller for the quit query and returns to the focus at once; the menu does not
// wait for the answer.
HRESULT CTWork_MainMenu::PhaseQuit(DWORD) {
    if (g_pTaskController) g_pTaskController->RequestQuitQuery();
    m_Phase = MAIN_MENU_PHASE_FOCUS;
    return S_OK;
}

// Final idle state after a load, title, scene or tutorial notice; the menu does nothing more by
// itself and stays on screen without input.
HRESULT CTWork_MainMenu::PhaseLeft(DWORD) {
    return S_OK;
}

// Tells the parent which screen to open and fades out. The member index is the party button's id
// minus MENU_PARTY_BUTTON_FIRST, which RunCommand has checked; the deck sends zero.
HRESULT CTWork_MainMenu::PhaseStatus(DWORD) {
    if (m_Mode == MENU_MODE_SKILL_MEMBER)
        InrTellParent(MENU_NOTICE_SKILL, m_Focused - MENU_PARTY_BUTTON_FIRST);
    else if (m_Mode == MENU_MODE_STATUS_MEMBER)
        InrTellParent(MENU_NOTICE_STATUS, m_Focused - MENU_PARTY_BUTTON_FIRST);
    else if (m_Mode == MENU_MODE_DECK)
        InrTellParent(MENU_NOTICE_DECK, 0);
    *m_pMouseDecision = m_MouseDecision;
    m_Timer = 0;
    m_Phase = MAIN_MENU_PHASE_FADE_OUT;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseSceneFade(DWORD) {
    // Must be read before m_Phase changes, since both kinds of fade share this function and the
    // wait phase needs to know which one it was.
    m_SceneFadeTutorial = m_Phase == MAIN_MENU_PHASE_TUTORIAL_FADE;
    const HRESULT hr = StartFade(&m_pFade, m_pTask, MAIN_MENU_SCENE_FADE_MS, 0, false, 0, 0, FADE_IMMEDIATE_DRAW_PRIORITY);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : main menu fade : hr=0x%08x", hr);
    m_Phase = m_SceneFadeTutorial ? MAIN_MENU_PHASE_TUTORIAL_FADE_WAIT : MAIN_MENU_PHASE_SCENE_FADE_WAIT;
    return S_OK;
}

HRESULT CTWork_MainMenu::PhaseSceneFadeWait(DWORD) {
    // A key cuts the fade short: the screen goes black at once.
    if (IsFadeRunning(m_pFade) && IsAnyActionInput()) {
        const HRESULT hr = StartFadeOutImmediate(&m_pFade, m_pTask);
        if (FAILED(hr)) return hr;
    }
    // Tested again because the immediate fade started above may itself still be running; the
    // parent is told only after it has ended.
    if (IsFadeRunning(m_pFade)) return S_OK;
    if (m_SceneFadeTutorial)
        InrTellParent(MENU_NOTICE_JUMP, 0, kTutorialFile, kTutorialLabel);
    else
        InrTellParent(MENU_NOTICE_SCENE_SELECT, 0);
    m_Phase = MAIN_MENU_PHASE_LEFT;
    return S_OK;
}

// Handles notices of the system function only. Other children's notices are ignored, as their end
// is seen through m_pQuery and m_pFade.
int CTWork_MainMenu::OnMessage(const STaskResultMsg* notice) {
    if (!m_pSystem || notice->task != m_pSystem) return 0;
    switch (notice->code) {
        case SYSFN_OPENED:
            // The menu's texture is given up while the system function is open and fetched again
            // when it closes; Draw shows nothing as long as there is no texture.
            return m_pImages->SuspendTexture();
        case SYSFN_CLOSED:
            return m_pImages->ResumeTexture();
        case SYSFN_FINISHED:
            m_Phase = MAIN_MENU_PHASE_FOCUS;
            return SetGuide(false);
        case SYSFN_LOAD_SLOT:
            // The phase is set before the notice goes out, so this function changes nothing in the
            // menu after the parent has reacted. The value carries the slot to load.
            m_Phase = MAIN_MENU_PHASE_LEFT;
            InrTellParent(MENU_NOTICE_LOAD, notice->value);
            return 0;
        case SYSFN_RETURN:
            m_Phase = MAIN_MENU_PHASE_LEFT;
            InrTellParent(MENU_NOTICE_TITLE, 0);
            return 0;
        default:
            return 0;
    }
}

// Queues either the plate, label and mark of a button or only its highlight, since the two need
// different blend modes and so separate batches. The button's own opacity is scaled by that of the
// menu: 150 at a menu opacity of 127 gives 19050 / 255 = 74.
HRESULT CTWork_MainMenu::InrQueueButton(const SMenuButtonSlot& slot, bool highlight) {
    if (!slot.item) return S_OK;
    const INT x = slot.item->GetAbsoluteX(), y = slot.item->GetAbsoluteY();
    const WORD alpha = static_cast<WORD>(slot.alpha * m_Opacity / 255);
    const auto add = [&](const SSpritePart& part, DWORD color, WORD a) {
        const RECT source = SpritePartToRect(part);
        return m_Sprite.AddTransformed(x + part.offsetX, y + part.offsetY, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                       color, a);
    };
    if (highlight) {
        if (slot.state == 0 || !slot.highlight) return S_OK;
        // A pressed button glows at full strength; a focused one follows the blink in the upper
        // half, so a blink value of 200 gives 227.
        const DWORD level = slot.state == 2 ? 255 : m_Blink.GetValue() / 2 + 127;
        return add(*slot.highlight, 0xFFFFFF, static_cast<WORD>(level * m_Opacity / 255));
    }
    HRESULT hr = slot.plate ? add(*slot.plate, slot.color, alpha) : S_OK;
    // A grey command has its label tinted by multiplying the grey with the slide colour, so it
    // also darkens with the others.
    if (SUCCEEDED(hr) && slot.labels)
        hr = add(slot.labels[std::min<DWORD>(slot.state, 2)], ModulateColor(slot.color, slot.greyed ? kGreyColor : 0xFFFFFF),
                 alpha);
    if (SUCCEEDED(hr) && slot.marked && slot.markedPart) hr = add(*slot.markedPart, 0xFFFFFF, alpha);
    return hr;
}

// Draws in layers: title and commands, their highlights, the party panels, the glow of a chosen
// panel, then the row buttons and the guide on top. While the images are loading or have no
// texture the frame is skipped without an error.
HRESULT CTWork_MainMenu::Draw() {
    CVTexture* texture = m_pImages->GetJobId() == MENU_NO_JOB ? m_pImages->GetVideoTexture(0) : nullptr;
    if (!texture) return S_OK;
    HRESULT hr = S_OK;
    // Draws what is queued and then sets texture and blend mode for what follows, so the argument
    // belongs to the next batch and not to the one being drawn.
    const auto flush = [&](DWORD blend) {
        if (SUCCEEDED(hr) && m_Sprite.GetCount() > 0) {
            hr = m_Sprite.Draw(&g_Graphics, nullptr);
            // A released texture costs only this batch; passed on as an error it would make
            // MainMenuDraw report an exit error.
            if (hr == E_SPRITE_TEXTURE_RELEASED) hr = S_OK;
        }
        m_Sprite.SetTexture(texture);
        m_Sprite.SetBlendMode(blend);
    };
    flush(0);
    static constexpr RECT kTitle{1, 1, 421, 48};
    m_Sprite.AddTransformed(0, 0, &kTitle, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, m_Opacity);
    for (WORD id = 0; SUCCEEDED(hr) && id < MENU_COMMANDS; ++id)
        hr = InrQueueButton(m_Buttons[id], false);
    flush(1);
    for (WORD id = 0; SUCCEEDED(hr) && id < MENU_COMMANDS; ++id)
        hr = InrQueueButton(m_Buttons[id], true);
    flush(0);
    // The party panels.
    for (DWORD m = 0; SUCCEEDED(hr) && m < PARTY_SLOTS; ++m) {
        CCharData* chara = InrMember(m);
        if (!chara) continue;
        const INT px = InrPanel(m).x + m_OffsetX, py = InrPanel(m).y + m_OffsetY;
        const LONG area = chara->GetArea();
        // An area outside 0 to 2 is drawn with the first frame, which keeps the source rectangle
        // within the three frames of the sheet.
        const DWORD row = area >= 0 && area < 3 ? static_cast<DWORD>(area) : 0;
        // The order is the drawing order, with the frame lowest. Face and name plate are picked by
        // party slot, so the sheet must hold them in the order of the party.
        const SSpritePart parts[] = {InrFrame(row),
                                     {10, 6, MENU_FACE_X, MENU_FACE_Y + MENU_FACE_STEP * static_cast<INT>(m), MENU_FACE_WIDTH,
                                      MENU_FACE_HEIGHT, 0},
                                     kDecorations[0], kDecorations[1], kDecorations[2],
                                     {206, 14, MENU_NAME_PLATE_X, MENU_NAME_PLATE_Y + MENU_NAME_PLATE_STEP * static_cast<INT>(m),
                                      MENU_NAME_PLATE_WIDTH, MENU_NAME_PLATE_HEIGHT, 0}};
        for (const SSpritePart& part : parts) {
            const RECT source = SpritePartToRect(part);
            if (SUCCEEDED(hr))
                hr = m_Sprite.AddTransformed(px + part.offsetX, py + part.offsetY, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                             0xFFFFFF, m_Opacity);
        }
        SCharStats stats{}, base{};
        chara->GetStats(&stats, &base);
        if (SUCCEEDED(hr))
            hr = SpriteAddNumber(&m_Sprite, px + kHpEndX, py + kHpY, 0xFFFFFF, m_Opacity, kPanelDigits.parts,
                                 SPRITE_NUMBER_ALIGN_RIGHT, chara->GetMaxHp(), 1);
        if (SUCCEEDED(hr))
            hr = SpriteAddNumber(&m_Sprite, px + kHpEndX, py + kGaugeY, 0xFFFFFF, m_Opacity, kPanelDigits.parts,
                                 SPRITE_NUMBER_ALIGN_RIGHT, stats.gaugeMax, 1);
        // Draws this panel before the next one is queued, so at most one panel waits in the sprite
        // buffer at a time.
        flush(0);
    }
    flush(1);
    for (DWORD m = 0; SUCCEEDED(hr) && m < PARTY_SLOTS; ++m) {
        const SMenuButtonSlot& slot = m_Buttons[MENU_PARTY_BUTTON_FIRST + m];
        CCharData* chara = InrMember(m);
        // Only a focused or pressed party button adds a glow: the panel's own frame drawn once
        // more in the other blend mode.
        if (!slot.item || !chara || slot.state == 0) continue;
        const LONG area = chara->GetArea();
        const SSpritePart frame = InrFrame(area >= 0 && area < 3 ? static_cast<DWORD>(area) : 0);
        const RECT source = SpritePartToRect(frame);
        const DWORD level = slot.state == 2 ? 255 : m_Blink.GetValue() / 2 + 127;
        hr = m_Sprite.AddTransformed(slot.item->GetAbsoluteX() + frame.offsetX, slot.item->GetAbsoluteY() + frame.offsetY,
                                     &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF,
                                     static_cast<WORD>(level * m_Opacity / 255));
    }
    flush(0);
    for (WORD id = MENU_ROW_BUTTON_FIRST; SUCCEEDED(hr) && id < MENU_PARTY_BUTTON_FIRST; ++id)
        hr = InrQueueButton(m_Buttons[id], false);
    flush(1);
    for (WORD id = MENU_ROW_BUTTON_FIRST; SUCCEEDED(hr) && id < MENU_PARTY_BUTTON_FIRST; ++id)
        hr = InrQueueButton(m_Buttons[id], true);
    flush(0);
    // Drops quads that an earlier error has left in the queue, and leaves the sprite without a
    // pointer to a texture that may be suspended before the next frame.
    m_Sprite.Clear();
    m_Sprite.SetTexture(nullptr);
    if (SUCCEEDED(hr) && m_pGuide && m_Opacity > 0) hr = m_pGuide->Draw(nullptr);
    return hr;
}

}  // namespace GameMenu

// Creates the menu task and prepares it. Setup must run before Open, because Open needs the stored
// images and flags; the first failure of the two is the result of the preparation.
HRESULT StartMainMenu(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                      CMenuResource* images, CUserControlGuide* guide, GsUIF::CControl* control, CItem* parentItem,
                      WORD itemId, BYTE* mouseDecision, DWORD flags, DWORD member, DWORD startMode) {
    if (!images || !guide || !control || !mouseDecision)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : main menu without images, guide, control or byte");
    SChildTaskDesc desc;
    desc.what = u"main menu";
    desc.parent = parent;
    desc.movePriority = movePriority;
    desc.drawPriority = drawPriority;
    const HRESULT hr = CreateChildTask<CTWork_MainMenu>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_MainMenu* work) {
            HRESULT result = work->Setup(task, movePriority, drawPriority, images, guide, mouseDecision, flags);
            if (SUCCEEDED(result)) result = work->Open(control, parentItem, itemId, member, startMode);
            return result;
        });
    // A plain E_FAIL from the creation is passed on as lack of memory; other codes are returned
    // unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
