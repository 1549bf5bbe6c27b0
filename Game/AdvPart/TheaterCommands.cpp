/*
 * Runs the scenario's commands that drive the theater kept in the adventure's scene. The start,
 * end and anchor commands do their work once and then install a frame handler that takes over the
 * waiting, while loading and unloading a script finish in a single call. The load, unload and
 * anchor handlers fetch the player afresh from the scene, so a theater that has gone between two
 * frames is noticed. SetTheaterScriptCommands connects the handlers to their command numbers.
 */
#include "Game/AdvPart/TheaterCommands.h"

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"
#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

namespace {

// Refused by the wait command; cast to the player's INT it would become -1.
constexpr DWORD kNoAnchorId = 0xFFFFFFFF;
// The message box answer that turns a script error into E_ABORT; after other answers the scenario
// goes on.
constexpr int kScriptAbort = 3;

// The start's and end's wait: while the adventure runs a battle, menu or dialog in the
// scenario's place.
HRESULT TheaterStartEndWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    if (context.adventure->IsBusy()) {
        call.Then(EScriptNext::Wait);
        return S_OK;
    }
    Log(SRC_LOC, LOG_REPORT, u"script : theater %s, %u screen objects",
        IsTaskAlive(context.adventure->Scene().theater) ? u"running" : u"gone",
        static_cast<DWORD>(g_AdvObjectManager.GetObjects().size()));
    return S_OK;
}

// One body serves both commands, and the template argument picks the call and the log word. A
// failed start or end returns its error before the wait is installed.
template <bool Start>
HRESULT TheaterStartEndProc(CScriptCall& call, SAdvHandlerContext& context) {
    const HRESULT hr = Start ? context.adventure->BeginTheater() : context.adventure->EndTheater();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : theater %s : hr=0x%08x", Start ? u"start" : u"end", hr);
    call.Work()->SetFrameHandler(ScriptCommand<TheaterStartEndWaitProc, SCRIPT_OWN_READ>, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// Without a player nothing is loaded and the command succeeds. A failed load does not fail the
// command by itself: the user is asked, and the abort answer alone ends it with E_ABORT.
HRESULT TheaterScriptLoadProc(CScriptCall& call, SAdvHandlerContext& context) {
    WCHAR name[CP932_TO_WIDE_CHARS];
    const char* text = call.Params().GetString(1);
    const WCHAR* wide = text ? Cp932ToWide(name, text) : nullptr;
    if (IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater)) {
        const HRESULT hr = player->LoadScript(wide);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"error : theater script : hr=0x%08x", hr);
            if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"スクリプト \"%s\" をロードできませんでした。",
                                wide ? wide : u"") == kScriptAbort)
                return E_ABORT;
        } else {
            Log(SRC_LOC, LOG_REPORT, u"script : theater script \"%s\" loaded", wide);
        }
    }
    return S_OK;
}

HRESULT TheaterScriptUnloadProc(CScriptCall&, SAdvHandlerContext& context) {
    if (IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater)) player->UnloadScript();
    return S_OK;
}

HRESULT TheaterAnchorWaitFrameProc(CScriptCall& call, SAdvHandlerContext& context) {
    // A theater that has gone meanwhile can't meet the anchor: the scenario goes on.
    IAdvTheater* player = IsTaskAlive(context.adventure->Scene().theater)
                              ? GetTheaterPlayer(context.adventure->Scene().theater)
                              : nullptr;
    // Nor can a theater whose script never started, stopped on an error or ended before it.
    const bool ended = player && player->IsScriptEnded();
    if (player) {
        // The scenario's skip is passed on to the theater, but not while a modal task runs. It is
        // taken back below when the wait ends, or the theater would stay in skip mode.
        if (IsScenarioSkipping() && !IsModalTaskRunning()) player->SetSkip(true);
        // A non-zero anchor is waited for while the player still holds it. Anchor 0 does not look
        // at HasAnchor and waits until the theater's script has ended.
        const bool waiting = !ended && (player->GetAnchor() == 0 || player->HasAnchor());
        if (waiting) {
            call.Then(EScriptNext::Wait);
            return S_OK;
        }
        player->SetSkip(false);
    }
    // An anchor still held when the script has ended can't be met any more, so it is cleared here
    // instead of staying in the player.
    if (ended && player->GetAnchor() != 0 && player->HasAnchor()) {
        Log(SRC_LOC, LOG_WARNING, u"script : theater anchor %d not met : the theater's script is not running",
            player->GetAnchor());
        player->ClearAnchor();
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : theater anchor %s", player ? u"met" : u"without a theater");
    }
    return S_OK;
}

// [0] read and not used, [1] the anchor.
HRESULT TheaterAnchorWaitProc(CScriptCall& call, SAdvHandlerContext& context, LONG, DWORD anchor) {
    IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater);
    if (!player) return S_OK;
    if (anchor == kNoAnchorId) {
        if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"アンカーのＩＤに 0xffffffff は指定できません。") ==
            kScriptAbort)
            return E_ABORT;
        return S_OK;
    }
    // The anchor is set before the frame handler is installed, so the first check already sees it.
    player->SetAnchor(static_cast<INT>(anchor));
    Log(SRC_LOC, LOG_REPORT, u"script : theater anchor %u waits", anchor);
    call.Work()->SetFrameHandler(ScriptCommand<TheaterAnchorWaitFrameProc, SCRIPT_OWN_READ>, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

}  // namespace

}  // namespace AdvPart

void SetTheaterScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    // Start and end are two instances of one template, so a change to TheaterStartEndProc reaches
    // both slots.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_THEATER_START, ScriptCommand<TheaterStartEndProc<true>>},
        {SCMD_THEATER_END, ScriptCommand<TheaterStartEndProc<false>>},
        {SCMD_THEATER_SCRIPT_LOAD, ScriptCommand<TheaterScriptLoadProc>},
        {SCMD_THEATER_SCRIPT_UNLOAD, ScriptCommand<TheaterScriptUnloadProc>},
        {SCMD_THEATER_ANCHOR_WAIT, ScriptCommand<TheaterAnchorWaitProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
