// The battle's command menu: the four skills of the acting character's selected row on a cross
// with an extra button, chosen by keys, pad or mouse, with the skill panel beside the cursor and
// previews sent to the battle while the cursor moves; a cancel folds the cross into the system
// commands (status screens and, in battle kind 1, ending the battle). After a skill that allows a
// chain the same menu opens in chain mode: a follow-up skill, a switch to a chain partner's skills
// (two more buttons), or giving the chain up with the extra button. The choice is stored in the
// shown character and the result code left in the battle's result variable. Main thread only.
#pragma once

#include <vector>

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BtlButtonSelect.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

// Buttons: 0 left, 1 right, 2 top, 3 bottom, 4 and 5 the chain partners, 6 the extra button.
constexpr DWORD MENU_SKILL_BUTTONS = 4;
constexpr DWORD MENU_PARTNER_FIRST = 4;
constexpr DWORD MENU_EXTRA_BUTTON = 6;
constexpr INT MENU_PARTNER_NAMES = 8;

// Result codes.
constexpr LONG MENU_RESULT_OWN_SKILL = 0;  // a skill of the acting character, or none
constexpr LONG MENU_RESULT_PARTNER_SKILL = 1;
constexpr LONG MENU_RESULT_STATUS = 3;
constexpr LONG MENU_RESULT_ENEMY_STATUS = 4;
constexpr LONG MENU_RESULT_DECK = 5;
constexpr LONG MENU_RESULT_END_BATTLE = 6;

// Reports to the battle (message 16).
enum EMenuNotify : DWORD {
    MENU_NOTIFY_CHAIN_CLOSED = 13,  // partner flag
    MENU_NOTIFY_CHAIN_OPENED = 14,
    MENU_NOTIFY_WARNING_ON = 15,
    MENU_NOTIFY_WARNING_OFF = 16,
    MENU_NOTIFY_PARTNERS_FIRST = 19,
    MENU_NOTIFY_CLOSED = 20,
    MENU_NOTIFY_ROW_PREVIEW = 21,  // shown character, 1 up or 0 down
    MENU_NOTIFY_ROW_PREVIEW_OFF = 22,
    MENU_NOTIFY_GAUGE_PREVIEW = 23,  // character, value
    MENU_NOTIFY_SHOWN_CHARACTER = 24,  // partner or 0
    MENU_NOTIFY_PARTNER = 25,  // index 0/1, partner
};

struct SMenuCommandSlot {
    INT noUses = 0;
    INT lowGauge = 0;
    SCharSkill* skill = nullptr;
    INT partnerName = -1;  // 0..7 for the named partners
    CBattleChar* partner = nullptr;
    CBattleTextLabel name;
    CBattleTextLabel kind;

    // Everything but the labels' glyph buffers.
    void Clear();
};

class CWork_BattleMenuCommand : public CWork_Battle {
public:
    CWork_BattleMenuCommand();
    ~CWork_BattleMenuCommand() override;

    // The shown partner with the partner flag, else the acting character.
    CBattleChar* GetShown() const { return m_Partner ? m_pPartner : m_pActing; }

    // Fills the buttons for the character in command or chain mode (the partner flag shows a
    // partner's chain skills): 1 when all four skills are disabled and no partner shows, else 0.
    HRESULT SetupCommands(CTaskInfo* task, bool chain, bool partner, CBattleChar* character);
    // The four system commands.
    void SetupSystemCommands();
    // Moves the cursor and sends the previews; *decided when a button was decided.
    HRESULT UpdateSelection(CTaskInfo* task, bool* decided);
    // The blink, pulse and glow animators over the milliseconds.
    void StepBlink(INT ms);
    void StartSlide(DWORD durationMs);
    // True while the squash runs; at its end the direction flips.
    bool StepSlide(INT ms);
    bool IsSquashing() const { return m_Squash.IsRunning(); }
    // The panel for the skill at (x, y), made when missing; none ends it.
    HRESULT ShowSkillInfo(CTaskInfo* task, SCharSkill* skill, INT x, INT y);

    HRESULT Draw();
    HRESULT DrawSystem();

    INT m_Cursor = -1;
    LONG* m_pResult = nullptr;
    CBattleChar* m_pActing = nullptr;
    CBattleChar* m_pPartner = nullptr;
    CBtlButtonSelect m_Buttons;
    SFixedRamp m_AlphaA;
    INT m_AlphaADir = 0;
    CTween m_Pulse[3];
    INT m_PulseDir[3] = {};
    SFixedRamp m_AlphaB;
    INT m_AlphaBDir = 0;
    DWORD m_SquashDir = 0;
    CTween m_Squash;
    DWORD m_Chain = 0;
    DWORD m_Partner = 0;
    CTaskInfo* m_pSkillInfo = nullptr;
    SMenuCommandSlot m_Slots[BTL_BUTTON_COUNT];
    bool m_System = false;  // the buttons hold the system commands

private:
    void FindChainPartners(CTaskInfo* task);
    HRESULT DrawSkillButton(DWORD index, INT x, INT y);
    HRESULT DrawSkillState(const SMenuCommandSlot& slot, INT x, INT y);
    HRESULT DrawCorners(DWORD index);
    // Above button 2 and below button 3 the threat to the row each leads to, by the first enemy's
    // chosen skill.
    HRESULT DrawRowHints();
};

// The partner-name index of a definition name ("CH002a" .. "CH102": 0..7), else -1.
INT GetMenuPartnerNameIndex(const WCHAR* definitionName);

// Sends each present fighter's gauge preview for the shown character's skill (none: 0): the shown
// character minus the skill's own cost, side 0 the effective cost, side 1 that halved when the
// shown character is chaining.
void SendGaugePreview(CTaskInfo* task, CBattleChar* shown, const SCharSkill* skill);

// The command menu for the turn's acting character (the argument is not used: the menu asks the
// battle control) in the slot under the parent, hidden until its opening step; the result starts
// at 0. E_INVALIDARG without a parent or result; a filled slot: S_OK and nothing else; E_FAIL when
// it can't be made. Reported.
HRESULT OpenBattleCommandMenu(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* acting, LONG* result);
// The chain menu: the same without a result; it closes at once when nothing can be chosen.
HRESULT OpenBattleChainMenu(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* acting);

// The pieces of "Btl_Base.png" that it cuts.
std::vector<RECT> GetMenuCommandBasePieces();
