/*
 * Carries out the script commands that change characters, the standard party and owned items, and
 * ties command numbers to their handlers in the table at the end. A handler reads its parameters
 * from the call, turns names into objects by lookup, and then works on the character data or on
 * g_StdPartyInfo, the party state the party handlers share. Party slots hold plain character
 * pointers, so a character has to leave its slot before it is deleted. A lookup that finds nothing
 * returns S_OK, while a failed operation mostly returns its HRESULT. The item notice spans frames:
 * a frame handler polls the notice task and then steps the script.
 */
#include "Game/AdvPart/CharCommands.h"

#include <new>
#include <string>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/Utility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/NewItemNotify.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Platform/win/CodePage.h"

namespace AdvPart {

namespace {

// A name parameter's buffer holds 1024 units with its terminator.
constexpr size_t kNameChars = 1023;
constexpr DWORD kOrderNames = 8;
constexpr DWORD kPlacementLimit = 3;
constexpr LONG kFullPercent = 100;
constexpr DWORD kNoticeMovePriority = 0;
constexpr DWORD kNoticeDrawPriority = 0xFE00C738;
// Passed as the count by the notice command that has no count parameter.
constexpr LONG kNoticeNoCount = -1;

// Parameter i as a name. A parameter that holds no text gives the empty name (logged): only a
// string's bytes are known to end.
std::u16string InrName(const CParamCtrl3& params, DWORD i) {
    if (params.GetType(i) != PARAM_TYPE_STRING) {
        Log(SRC_LOC, LOG_ERROR, u"error : parameter %u is not a name (type %u)", i, params.GetType(i));
        return {};
    }
    const char* bytes = params.GetString(i);
    std::u16string name = bytes ? Platform::Cp932ToUtf16(bytes) : std::u16string();
    // A longer name is cut, not refused: 1100 characters become the first 1023, and the caller's
    // lookup then runs on the shortened name.
    if (name.size() > kNameChars) name.resize(kNameChars);
    return name;
}

// The existing character named by parameter i, or null.
CCharData* InrFindNamed(const CParamCtrl3& params, DWORD i) {
    // The temporary string lives until the end of this full expression, so the pointer from
    // c_str() stays valid for the whole lookup.
    return FindCharacterData(InrName(params, i).c_str(), 0);
}

// True when the character's define carries the guest flag. A null character, or one without a
// define, counts as no guest, so the content of an empty party slot can be passed in unchecked.
bool InrIsTemporary(const CCharData* character) {
    return character && character->GetDefine() && (character->GetDefine()->flags & DEFINE_FLAG_GUEST) != 0;
}

// Compares the text, not the pointers. A null character matches no name, not even the empty one,
// which lets callers pass party slots directly.
bool InrHasDefineName(const CCharData* character, const std::u16string& name) {
    return character && name == character->GetNameText();
}

// The character must not be null, as nothing here checks it. GetStats fills a current and a base
// set, and the level is taken from the current one.
DWORD InrLevel(const CCharData* character) {
    SCharStats current{};
    SCharStats base{};
    character->GetStats(&current, &base);
    return current.level;
}

// Clears the marks of every owned skill (of one name, when given).
void InrClearSkillMarks(CCharData* character, DWORD marks, const WCHAR* only = nullptr) {
    CNameMap& skills = character->GetOwnedSkills();
    // GetNext takes no position, so the map itself keeps the place of the walk. Do not start a
    // second walk over the same map inside this loop.
    for (void* p = skills.GetAt(0); p; p = skills.GetNext()) {
        auto* skill = static_cast<SCharSkill*>(p);
        if (only && std::u16string_view(skill->current.name) != only) continue;
        // A mark is cleared only when its bit is in marks: with SKILL_FLAG_NEW alone, the acquired
        // mark stays as it was.
        if (marks & SKILL_FLAG_ACQUIRED) skill->SetAcquired(false);
        if (marks & SKILL_FLAG_NEW) skill->SetNew(false);
    }
}

// What the story's party looks like after a command, for the log: "party : <what> : 灯, 蓮, -".
void InrLogParty(const WCHAR* what) {
    std::u16string members;
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        const CCharData* member = g_StdPartyInfo.GetMember(slot);
        if (slot) members += u", ";
        members += member ? member->GetNameText() : u"-";
    }
    Log(SRC_LOC, LOG_REPORT, u"party : %s : %s", what, members.c_str());
}

// Logs the failure and hands the result back, so that a handler can report and return in one
// statement.
HRESULT InrFailed(HRESULT hr, const WCHAR* what) {
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : hr=0x%08x", what, hr);
}

HRESULT ScriptCharNopProc(CScriptCall&) {
    return S_OK;
}

// Gives the skill named by parameter 1 to the character named by parameter 0. A missing character
// is reported in a message box and the script goes on; a failed give is returned as an error.
HRESULT ScriptSkillGiveProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    const std::u16string skill = InrName(params, 1);
    const bool keepMarks = params.GetInt(2) != 0;
    CCharData* character = FindCharacterData(name.c_str(), 0);
    if (!character) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"キャラクター \"%s\" は不在です。", name.c_str());
        return S_OK;
    }
    const HRESULT hr = GiveSkill(character, skill.c_str());
    if (FAILED(hr)) return InrFailed(hr, u"skill give");
    // With parameter 2 at zero the skill is given quietly. The name restricts the clearing to this
    // one skill, so marks on the character's other skills survive.
    if (!keepMarks) InrClearSkillMarks(character, SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW, skill.c_str());
    return S_OK;
}

HRESULT ScriptCharFromPresetProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string preset = InrName(params, 0);
    CCharData* character = nullptr;
    const HRESULT hr = ApplyCharacterPreset(preset.c_str(), &character);
    if (FAILED(hr)) return InrFailed(hr, u"character from preset");
    // The preset call can succeed without handing out a character, and then there is nothing to
    // adjust. Only the new mark is cleared here, whereas a guest added by preset loses the
    // acquired mark as well.
    if (character) {
        InrClearSkillMarks(character, SKILL_FLAG_NEW);
        character->SetPresetValues(0, 0);
        Log(SRC_LOC, LOG_REPORT, u"character : \"%s\" from preset \"%s\" (id %u)", character->GetNameText(),
            preset.c_str(), character->GetId());
    }
    return S_OK;
}

HRESULT ScriptCharDeleteProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    // A member deleted while still in the party would leave its slot pointing at nothing: it
    // leaves the party first, its slot left empty.
    if (const CCharData* doomed = FindCharacterData(name.c_str(), 0)) {
        // Each slot is checked, without stopping at the first hit, because one slot still holding
        // the pointer would outlive the character. The party is not compacted afterwards, so the
        // other members keep their slot numbers.
        for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
            if (g_StdPartyInfo.GetMember(slot) != doomed) continue;
            const HRESULT hr = g_StdPartyInfo.SetMember(slot, nullptr);
            if (FAILED(hr)) return InrFailed(hr, u"character delete : party");
        }
    }
    const HRESULT hr = DeleteCharacter(name.c_str());
    if (FAILED(hr)) return InrFailed(hr, u"character delete");
    return S_OK;
}

// Empties each slot whose member bears the name, then closes the gaps. With A, B, C in the first
// three slots, removing B leaves A, C. The character itself is not deleted, and a name that
// matches nobody still compacts the party.
HRESULT ScriptPartyRemoveProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        if (!InrHasDefineName(g_StdPartyInfo.GetMember(slot), name)) continue;
        const HRESULT hr = g_StdPartyInfo.SetMember(slot, nullptr);
        if (FAILED(hr)) return InrFailed(hr, u"party remove");
    }
    g_StdPartyInfo.Compact();
    InrLogParty(u"remove");
    return S_OK;
}

HRESULT ScriptPartyAddProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    CCharData* character = FindCharacterData(name.c_str(), 0);
    if (!character) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"キャラクター \"%s\" は存在していません。", name.c_str());
        return S_OK;
    }
    // Gaps are closed before the new member is added, so the newcomer is put behind the members
    // already there.
    g_StdPartyInfo.Compact();
    const HRESULT hr = g_StdPartyInfo.AddMember(character);
    // A failed add is logged and shown in a message box, but the handler still returns S_OK, so
    // the script goes on with the party as logged below.
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : party add \"%s\" : hr=0x%08x", name.c_str(), hr);
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"部隊に追加できませんでした。");
    }
    InrLogParty(u"add");
    return S_OK;
}

// Makes sure the item is owned without adding it twice: the owned items are searched by name
// first, and running the command again for the same name changes nothing. Without an item manager
// the search is skipped and the add is tried directly.
HRESULT ScriptItemAddProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    CItemDefineLoader* items = GetItemManager();
    bool owned = false;
    if (items) {
        CNameMap& table = items->GetOwnedItems();
        for (void* p = table.GetAt(0); p && !owned; p = table.GetNext())
            owned = name == static_cast<CItemData*>(p)->GetRecord().name;
    }
    if (!owned) {
        const HRESULT hr = AddOwnedItem(name.c_str());
        if (FAILED(hr)) return InrFailed(hr, u"item add");
        Log(SRC_LOC, LOG_REPORT, u"item : added \"%s\"", name.c_str());
    }
    return S_OK;
}

// Brings HP and skill uses of the current party members to 100 percent. Empty slots are skipped,
// and characters outside the party are not touched.
HRESULT ScriptPartyRecoverProc(CScriptCall&) {
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        CCharData* member = g_StdPartyInfo.GetMember(slot);
        if (!member) continue;
        member->RecoverHpPercent(kFullPercent);
        member->ScaleSkillUses(kFullPercent);
    }
    InrLogParty(u"recover");
    return S_OK;
}

// Rebuilds the party in the order of the names given. With A, B, C in the party and the names C,
// A, the result is C, A, B: named members come first, and those left over follow in their former
// order.
HRESULT ScriptPartyOrderProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CCharData* remembered[PARTY_SLOTS] = {};
    // The members must be copied out before Clear, since the slots are the only place this handler
    // can get them from.
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot)
        remembered[slot] = g_StdPartyInfo.GetMember(slot);
    g_StdPartyInfo.Clear();
    DWORD added = 0;
    // Up to eight names are read, stopping early once as many members are placed as the party has
    // slots. A name that matches no remembered member is passed over without a report.
    for (DWORD i = 0; i < kOrderNames && added < PARTY_SLOTS; ++i) {
        const std::u16string name = InrName(params, i);
        for (CCharData*& member : remembered) {
            if (!InrHasDefineName(member, name)) continue;
            const HRESULT hr = g_StdPartyInfo.AddMember(member);
            if (FAILED(hr)) return InrFailed(hr, u"party order");
            // Nulling the entry marks this member as placed, so a repeated name cannot add it
            // again and the loop for the leftovers skips it.
            member = nullptr;
            ++added;
            break;
        }
    }
    for (CCharData* member : remembered) {
        if (!member) continue;
        const HRESULT hr = g_StdPartyInfo.AddMember(member);
        if (FAILED(hr)) return InrFailed(hr, u"party order");
    }
    InrLogParty(u"order");
    return S_OK;
}

HRESULT ScriptCharLevelUpProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CCharData* character = InrFindNamed(params, 0);
    const LONG level = params.GetInt(1);
    // The level is only ever raised. A character at level 12 stays as it is for a target of 10,
    // without healing, while a target of 15 sets level 15 and then refills HP.
    if (character && InrLevel(character) < static_cast<DWORD>(level)) {
        const HRESULT hr = character->SetLevel(static_cast<DWORD>(level));
        if (FAILED(hr)) return InrFailed(hr, u"level up");
        character->RecoverHpPercent(kFullPercent);
    }
    return S_OK;
}

// Runs each frame while the notice command is pending. It holds the script as long as the notice
// task lives and steps on once it has ended.
HRESULT ItemGetNoticeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_ItemGetNotify* wait = nullptr;
    const HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    if (IsTaskAlive(wait->m_Task)) return S_OK;
    return StepScenario(task, nullptr, 0);
}

// ItemGetNoticeCount shows the count given after the item's name.
template <bool WithCount>
HRESULT ScriptItemGetNoticeProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Scenario* work = call.Work();
    const std::u16string name = InrName(params, 0);
    const LONG extra = WithCount ? params.GetInt(1) : kNoticeNoCount;
    CItemDefineLoader* items = GetItemManager();
    CItemData* item = items ? items->FindOwnedItem(name.c_str()) : nullptr;
    // An owned item whose new mark is already gone is treated like one not found: no notice
    // starts, and the wait task stays null.
    if (item && (item->GetFlags() & ITEM_FLAG_NEW) == 0) item = nullptr;
    CQavWork_ItemGetNotify* wait = nullptr;
    try {
        wait = new CQavWork_ItemGetNotify();
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the item notice");
    } catch (...) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : item notice work");
    }
    // The scenario work holds the wait object from here on, so the error return below does not
    // delete it.
    work->SetWork(wait);
    wait->m_Item = item;
    if (item) {
        // Only a notice that shows stops skip and auto mode: one already seen is passed over.
        ClearSkipAutoModes();
        const HRESULT hr =
            StartNewItemNotify(&wait->m_Task, call.Task(), kNoticeMovePriority, kNoticeDrawPriority,
                               &context.adventure->HandOver().openedByKey, item, extra);
        if (FAILED(hr)) return InrFailed(hr, u"item notice");
        // Cleared only after the notice has started, so a failed start leaves the item new. A
        // later notice command for the same item then finds the mark gone and shows nothing.
        item->SetNew(false);
    }
    work->SetFrameHandler(ItemGetNoticeWaitProc, nullptr);
    // The frame handler set above steps the script later, so this call must not report an ordinary
    // finish.
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// Adds the character of a preset to the party as a guest, at the level of the reference character
// named by parameter 1. If that reference is missing, a message is shown and the guest still
// joins, at the level its preset gave it. With no free slot, no character is made at all.
HRESULT ScriptPartyAddPresetProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string preset = InrName(params, 0);
    const std::u16string reference = InrName(params, 1);
    g_StdPartyInfo.Compact();
    const CCharData* model = FindCharacterData(reference.c_str(), 0);
    if (!model)
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"キャラクター \"%s\" は存在していません。", reference.c_str());
    const DWORD level = model ? InrLevel(model) : 0;
    // One guest, into the first free slot: the command adds the preset's character, not one per
    // free slot.
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        if (g_StdPartyInfo.GetMember(slot)) continue;
        CCharData* guest = nullptr;
        HRESULT hr = ApplyCharacterPreset(preset.c_str(), &guest);
        if (FAILED(hr)) return InrFailed(hr, u"party add preset");
        guest->SetPresetValues(0, 0);
        InrClearSkillMarks(guest, SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW);
        // The guest flag can only be tested once the preset has produced the character. The test
        // stands before AddMember, so a character that is no guest does not enter the party.
        if (!InrIsTemporary(guest))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : preset \"%s\" is no guest", preset.c_str());
        hr = g_StdPartyInfo.AddMember(guest);
        if (FAILED(hr)) return InrFailed(hr, u"party add preset");
        if (model) {
            hr = guest->SetLevel(level);
            if (FAILED(hr)) return InrFailed(hr, u"party add preset : level");
        }
        // HP is refilled after the level change, so that the refill applies to the guest's final
        // level.
        guest->RecoverHpPercent(kFullPercent);
        break;
    }
    InrLogParty(u"add guest");
    return S_OK;
}

HRESULT ScriptPartyRemoveTemporaryProc(CScriptCall&) {
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        CCharData* member = g_StdPartyInfo.GetMember(slot);
        if (!InrIsTemporary(member)) continue;
        // The slot is emptied before the character's entry is removed, so the party at no time
        // points at a removed character. The gaps are closed once, after the loop, which keeps
        // slot numbers steady during the walk.
        HRESULT hr = g_StdPartyInfo.SetMember(slot, nullptr);
        if (SUCCEEDED(hr)) hr = RemoveCharacterEntry(member);
        if (FAILED(hr)) return InrFailed(hr, u"party remove guests");
    }
    g_StdPartyInfo.Compact();
    InrLogParty(u"remove guests");
    return S_OK;
}

HRESULT ScriptCharDeckProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CCharData* character = InrFindNamed(params, 0);
    if (character) {
        const std::u16string deck = InrName(params, 1);
        // Built over the character's own grid, as its default grid is.
        SSkillGrid grid = character->GetGrid();
        const HRESULT hr = character->BuildGridFromDeck(&grid, deck.c_str());
        if (FAILED(hr)) return InrFailed(hr, u"character deck");
        for (DWORD row = 0; row < GRID_ROWS; ++row) {
            for (DWORD column = 0; column < GRID_COLUMNS; ++column)
                character->SetGridSkill(row, column, grid.cells[row][column]);
        }
        // S_FALSE is a success code, so the cells are still written in that case, but the
        // character's deck name stays unchanged.
        if (hr != S_FALSE) character->SetDeckName(deck.c_str());
    }
    return S_OK;
}

// Moves the item in equipment slot 0 from the second named character to the first. Nothing changes
// if either is missing, the source has no item there, or both names mean the same character, for
// whom the last step would take the item off again.
HRESULT ScriptCharTakeEquipmentProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CCharData* character = InrFindNamed(params, 0);
    CCharData* source = InrFindNamed(params, 1);
    const CItemData* item = source ? source->GetEquippedItem(0) : nullptr;
    if (character && character != source && item) {
        // The receiver's own item comes off first, then the new one goes on, and only then does
        // the source lose it. A failed step stops the chain, so the source keeps its item unless
        // the receiver has taken it.
        HRESULT hr = character->EquipItem(0, nullptr);
        if (SUCCEEDED(hr)) hr = character->EquipItem(0, item);
        if (SUCCEEDED(hr)) hr = source->EquipItem(0, nullptr);
        if (FAILED(hr)) return InrFailed(hr, u"take equipment");
    }
    return S_OK;
}

HRESULT ScriptCharUnequipProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    if (CCharData* character = InrFindNamed(params, 0)) {
        const HRESULT hr = character->EquipItem(0, nullptr);
        if (FAILED(hr)) return InrFailed(hr, u"unequip");
    }
    return S_OK;
}

HRESULT ScriptCharTransferProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    CCharData* character = InrFindNamed(params, 0);
    CCharData* source = InrFindNamed(params, 1);
    // Both characters must exist and differ. The source is passed as an object, but the target
    // goes in by its name text.
    if (character && source && character != source) {
        const HRESULT hr = TransferCharacterByName(source, character->GetNameText());
        if (FAILED(hr)) return InrFailed(hr, u"character transfer");
    }
    return S_OK;
}

HRESULT ScriptPartyLevelTemporaryProc(CScriptCall& call) {
    const CParamCtrl3& params = call.Params();
    const std::u16string name = InrName(params, 0);
    const CCharData* model = InrFindNamed(params, 1);
    if (model) {
        const DWORD level = InrLevel(model);
        for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
            CCharData* member = g_StdPartyInfo.GetMember(slot);
            // Only guests bearing the given name are changed, and all of them if several share it.
            // The level is copied from the model in either direction, so a guest can also drop,
            // for example from 20 to 15.
            if (!InrIsTemporary(member) || !InrHasDefineName(member, name)) continue;
            const HRESULT hr = member->SetLevel(level);
            if (FAILED(hr)) return InrFailed(hr, u"guest level");
            member->RecoverHpPercent(kFullPercent);
        }
    }
    return S_OK;
}

HRESULT ScriptPartyPlacementProc(CScriptCall&, DWORD slot, DWORD value) {
    // Both arguments are tested before giving up, so a call with two bad values reports both.
    bool valid = true;
    if (slot >= kPlacementLimit) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第１引数が無効な値です。 0 ～ %u の範囲で指定してください。",
                        kPlacementLimit);
        valid = false;
    }
    if (value >= kPlacementLimit) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第２引数が無効な値です。 0 ～ %u の範囲で指定してください。",
                        kPlacementLimit);
        valid = false;
    }
    // Only the second preset value is replaced; the first is read back and written unchanged
    // because the setter takes both together.
    if (CCharData* member = valid ? g_StdPartyInfo.GetMember(slot) : nullptr)
        member->SetPresetValues(member->GetPresetValueA(), static_cast<WORD>(value));
    return S_OK;
}

HRESULT ScriptSkillClearNewAllProc(CScriptCall&) {
    CNameMap& characters = GetCharDataManager()->GetCharacters();
    // Goes over all characters of the data manager, in the party or not. The outer walk is over
    // the character map and the inner one over each character's own skill map, so their positions
    // do not collide.
    for (void* p = characters.GetAt(0); p; p = characters.GetNext())
        InrClearSkillMarks(static_cast<CCharData*>(p), SKILL_FLAG_NEW);
    return S_OK;
}

}  // namespace

}  // namespace AdvPart

// Ends the notice along with the wait, for instance when the work is dropped while the notice is
// still on screen.
CQavWork_ItemGetNotify::~CQavWork_ItemGetNotify() {
    EndTask(m_Task);
}

// Enters the handlers into the table, whose size is passed on as count. ScriptCommand adapts the
// differing signatures: some handlers take just the call, some also the adventure context, and the
// placement handler its two arguments as numbers. One template serves both notice commands, with
// and without a count.
void SetCharScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_CHAR_NOP, ScriptCommand<ScriptCharNopProc>},
        {SCMD_SKILL_GIVE, ScriptCommand<ScriptSkillGiveProc>},
        {SCMD_CHAR_FROM_PRESET, ScriptCommand<ScriptCharFromPresetProc>},
        {SCMD_CHAR_DELETE, ScriptCommand<ScriptCharDeleteProc>},
        {SCMD_PARTY_REMOVE, ScriptCommand<ScriptPartyRemoveProc>},
        {SCMD_PARTY_ADD, ScriptCommand<ScriptPartyAddProc>},
        {SCMD_ITEM_ADD, ScriptCommand<ScriptItemAddProc>},
        {SCMD_PARTY_RECOVER, ScriptCommand<ScriptPartyRecoverProc>},
        {SCMD_PARTY_ORDER, ScriptCommand<ScriptPartyOrderProc>},
        {SCMD_CHAR_LEVEL_UP, ScriptCommand<ScriptCharLevelUpProc>},
        {SCMD_ITEM_GET_NOTICE, ScriptCommand<ScriptItemGetNoticeProc<false>>},
        {SCMD_PARTY_ADD_PRESET, ScriptCommand<ScriptPartyAddPresetProc>},
        {SCMD_PARTY_REMOVE_TEMPORARY, ScriptCommand<ScriptPartyRemoveTemporaryProc>},
        {SCMD_CHAR_DECK, ScriptCommand<ScriptCharDeckProc>},
        {SCMD_CHAR_TAKE_EQUIPMENT, ScriptCommand<ScriptCharTakeEquipmentProc>},
        {SCMD_CHAR_UNEQUIP, ScriptCommand<ScriptCharUnequipProc>},
        {SCMD_CHAR_TRANSFER, ScriptCommand<ScriptCharTransferProc>},
        {SCMD_PARTY_LEVEL_TEMPORARY, ScriptCommand<ScriptPartyLevelTemporaryProc>},
        {SCMD_PARTY_PLACEMENT, ScriptCommand<ScriptPartyPlacementProc>},
        {SCMD_ITEM_GET_NOTICE_COUNT, ScriptCommand<ScriptItemGetNoticeProc<true>>},
        {SCMD_SKILL_CLEAR_NEW_ALL, ScriptCommand<ScriptSkillClearNewAllProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
