#include "Game/AdvPart/HandOverCommands.h"

#include <new>
#include <vector>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/Utility.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Lib/user/FormatString.h"

using namespace AdvPart;

namespace {

constexpr DWORD kWaitButtons = 3;
constexpr DWORD kQueryConfirm = 27;
constexpr DWORD kQueryConfirmSwitchable = 13;
constexpr WORD kQueryRootId = 120;
constexpr DWORD kMessageConfirm = 27;

// The adventure work and the command's own wait work (E_POINTER without one, 0x80040204 for
// another class; logged).
template <class T>
HRESULT InrContext(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context, T** wait) {
    const HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    return GetScriptCommandWork(work->GetWork(), wait);
}

template <class T>
HRESULT InrAttach(CTWork_Scenario* work, T** out) {
    *out = new (std::nothrow) T();
    if (!*out) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the wait work");
    work->SetWork(*out);
    return S_OK;
}

// All parameters of the command; the count read is kept for the step.
HRESULT InrReadParams(CTWork_Scenario* work, CParamCtrl3* params, CQavWork_HandOver* wait) {
    const HRESULT hr = ReadScriptParams(work, params);
    if (SUCCEEDED(hr)) wait->m_ParamCount = params->GetCount();
    return hr;
}

// A waiting handler's start: the adventure work, its wait work attached, then all its parameters read.
template <class T>
HRESULT InrBegin(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context, CParamCtrl3* params,
                 T** wait) {
    HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    hr = InrAttach(work, wait);
    if (FAILED(hr)) return hr;
    return InrReadParams(work, params, *wait);
}

// The wait work once its dialog or movie has gone: S_OK; S_FALSE while it runs.
template <class T>
HRESULT InrTaskGone(CTaskInfo* task, CTWork_Scenario* work, T** wait) {
    SAdvHandlerContext context{};
    const HRESULT hr = InrContext(task, work, &context, wait);
    if (FAILED(hr)) return hr;
    return IsTaskAlive((*wait)->m_Task) ? S_FALSE : S_OK;
}

HRESULT InrStep(CTaskInfo* task, const CQavWork_HandOver* wait) {
    return StepScenario(task, nullptr, wait->m_ParamCount);
}

bool InrText(const CParamCtrl3& params, DWORD i, std::u16string* out) {
    return GetScriptParamText(params, i, out);
}

HRESULT InrSetRv(LONG value) {
    return SetScriptResult(static_cast<DWORD>(value));
}

bool InrFastForwardHeld() {
    return g_InputPlus.IsDown(INPUT_FAST_FORWARD);
}

// The click wait.

HRESULT ClickWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Button* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return hr;
    }
    CTWork_Adventure* adventure = context.adventure;
    adventure->SetWaitIconMode(0);
    adventure->SetBarButtons(kWaitButtons);
    adventure->SetWaitIconPushOverride(true);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, InrFastForwardHeld());
    if (HandleSystemInput(&hr, &context, false, ClickWaitProc, 0)) {
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : click wait : system input : hr=0x%08x", hr);
        return hr;
    }
    bool byPlayer = false;
    const bool advance = IsTextAdvanceInput(&byPlayer) || g_ScenarioAutoMode || g_ScenarioSkipMode;
    if (!advance) return S_OK;
    // Fast-forward held from before the wait does not pass it; a new press does.
    if (!wait->m_PassOn && InrFastForwardHeld() && !g_InputPlus.IsPressed(INPUT_FAST_FORWARD)) return S_OK;
    adventure->SetWaitIconPushOverride(false);
    Log(SRC_LOC, LOG_REPORT, u"adventure : click wait passed");
    return InrStep(task, wait);
}

HRESULT ScriptClickWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return hr;
    }
    CQavWork_Button* wait = nullptr;
    hr = InrAttach(work, &wait);
    if (FAILED(hr)) return hr;
    CheckScenarioInterrupt();
    CParamCtrl3 params(context.paramAccess);
    hr = InrReadParams(work, &params, wait);
    if (FAILED(hr)) return hr;
    wait->m_PassOn = params.GetInt(0) != 0;
    if (!wait->m_PassOn) ClearSkipAutoModes();
    CTWork_Adventure* adventure = context.adventure;
    if (g_ScenarioAutoMode) adventure->RestartAutoWait();
    SetTaskShow(adventure->Windows().waitIcon, true);
    adventure->SetWaitIconPushOverride(true);
    adventure->SetWaitIconMode(0);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, InrFastForwardHeld());
    Log(SRC_LOC, LOG_REPORT, u"adventure : click wait (pass-on %d)", wait->m_PassOn ? 1 : 0);
    work->SetFrameHandler(ClickWaitProc, nullptr);
    return S_OK;
}

// Dialogs.

HRESULT QueryWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrTaskGone(task, work, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    const LONG answer = wait->m_Answer == 1 ? 1 : 0;
    hr = InrSetRv(answer);
    if (FAILED(hr)) return hr;
    Log(SRC_LOC, LOG_REPORT, u"adventure : query answered %d", answer);
    return InrStep(task, wait);
}

HRESULT MessageWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_Dialog* wait = nullptr;
    const HRESULT hr = InrTaskGone(task, work, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    return InrStep(task, wait);
}

// Query and QueryConfirm: [0] text, [1] [2] button labels (absent: the dialog's own).
HRESULT InrQuery(CTaskInfo* task, CTWork_Scenario* work, DWORD confirmId) {
    ClearSkipAutoModes();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    std::u16string text;
    std::u16string labels[2];
    const bool hasLabel[2] = {InrText(params, 1, &labels[0]), InrText(params, 2, &labels[1])};
    if (!InrText(params, 0, &text)) Log(SRC_LOC, LOG_ERROR, u"error : query without a text");
    WCHAR shown[DIALOG_TEXT_CHARS];
    UnescapeDialogText(text, shown, DIALOG_TEXT_CHARS);
    Log(SRC_LOC, LOG_REPORT, u"adventure : query \"%s\"", shown);
    hr = CreateQueryDialogEs(&wait->m_Task, task, DIALOG_MOVE_PRIORITY, DIALOG_DRAW_PRIORITY, &wait->m_Answer,
                             &context.adventure->HandOver().openedByKey, shown,
                             hasLabel[0] ? labels[0].c_str() : nullptr,
                             hasLabel[1] ? labels[1].c_str() : nullptr, nullptr, nullptr, QUERY_STYLE_CHOICE,
                             nullptr, confirmId, kQueryRootId, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : query dialog : hr=0x%08x", hr);
    // Switched off, the confirmation shows nothing and counts as the second button.
    if (hr == S_FALSE && confirmId == kQueryConfirmSwitchable) wait->m_Answer = 2;
    work->SetFrameHandler(QueryWaitProc, nullptr);
    return S_OK;
}

HRESULT ScriptQueryProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    return InrQuery(task, work, kQueryConfirm);
}

HRESULT ScriptQueryConfirmProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    return InrQuery(task, work, kQueryConfirmSwitchable);
}

HRESULT InrShowMessage(CTaskInfo* task, CTWork_Scenario* work, CTWork_Adventure* adventure, CQavWork_Dialog* wait,
                       const WCHAR* text, DWORD buttonSet) {
    Log(SRC_LOC, LOG_REPORT, u"adventure : message \"%s\"", text);
    const HRESULT hr =
        CreateMessageDialogEs(&wait->m_Task, task, DIALOG_MOVE_PRIORITY, DIALOG_DRAW_PRIORITY,
                              &adventure->HandOver().openedByKey, text, kMessageConfirm, buttonSet, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : message dialog : hr=0x%08x", hr);
    work->SetFrameHandler(MessageWaitProc, nullptr);
    return S_OK;
}

HRESULT ScriptMessageProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    ClearSkipAutoModes();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_Dialog* wait = nullptr;
    const HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    std::u16string text;
    if (!InrText(params, 0, &text)) Log(SRC_LOC, LOG_ERROR, u"error : message without a text");
    WCHAR shown[DIALOG_TEXT_CHARS];
    UnescapeDialogText(text, shown, DIALOG_TEXT_CHARS);
    return InrShowMessage(task, work, context.adventure, wait, shown, 0);
}

// [0] button set, [1] format, then the arguments; bit i of the record's word set: argument i is a
// number, clear: a text.
HRESULT ScriptMessageFormatProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    ClearSkipAutoModes();
    const DWORD mask = work->GetParamAccess().GetCursor().GetCommandWord();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    DWORD buttonSet = static_cast<DWORD>(params.GetInt(0));
    if (buttonSet >= MESSAGE_BUTTON_SETS) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第１引数の値が不正です。");
        buttonSet = 0;
    }
    DWORD argCount = params.GetCount() - 2;
    if (argCount > MESSAGE_FORMAT_MAX_ARGS) {
        Log(SRC_LOC, LOG_ERROR, u"error : message format : %u arguments, %u used", argCount, MESSAGE_FORMAT_MAX_ARGS);
        argCount = MESSAGE_FORMAT_MAX_ARGS;
    }
    // The texts first, so that the arguments' views stay on strings that no longer move.
    std::vector<std::u16string> texts(argCount);
    for (DWORD i = 0; i < argCount; ++i) {
        if ((mask >> i & 1) == 0 && !InrText(params, i + 2, &texts[i]))
            Log(SRC_LOC, LOG_ERROR, u"error : message format : argument %u is not a text", i + 1);
    }
    std::vector<Platform::FormatArg> args;
    args.reserve(argCount);
    for (DWORD i = 0; i < argCount; ++i) {
        if (mask >> i & 1) {
            args.emplace_back(static_cast<LONG>(params.GetInt(i + 2)));
        } else {
            args.emplace_back(std::u16string_view(texts[i]));
        }
    }
    std::u16string format;
    if (!InrText(params, 1, &format)) Log(SRC_LOC, LOG_ERROR, u"error : message format without a format text");
    WCHAR unescaped[DIALOG_TEXT_CHARS];
    UnescapeDialogText(format, unescaped, DIALOG_TEXT_CHARS);
    WCHAR shown[DIALOG_TEXT_CHARS];
    hr = FormatStringV(shown, DIALOG_TEXT_CHARS, unescaped, Platform::FormatArgs(args.data(), args.size()));
    if (hr == E_INVALIDARG) {
        // A conversion without its argument or of another type: the text as the script wrote it.
        Log(SRC_LOC, LOG_ERROR, u"error : message format \"%s\" does not fit its %u arguments : shown unformatted",
            unescaped, argCount);
        std::u16string_view(unescaped).copy(shown, DIALOG_TEXT_CHARS - 1);
        shown[std::u16string_view(unescaped).size()] = 0;
    } else if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : message format : hr=0x%08x", hr);
    }
    return InrShowMessage(task, work, context.adventure, wait, shown, buttonSet);
}

// Movies.

HRESULT MovieWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_Movie* wait = nullptr;
    const HRESULT hr = InrTaskGone(task, work, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    Log(SRC_LOC, LOG_REPORT, u"adventure : movie over");
    return InrStep(task, wait);
}

// [0] movie number, [1] skippable.
HRESULT ScriptMovieProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CParamCtrl3 params(context.paramAccess);
    hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const DWORD number = static_cast<DWORD>(params.GetInt(0));
    const bool skippable = params.GetInt(1) != 0;
    CTWork_Adventure* adventure = context.adventure;
    adventure->HideWindow(false);
    CQavWork_Movie* wait = nullptr;
    hr = InrAttach(work, &wait);
    if (FAILED(hr)) return hr;
    wait->m_ParamCount = params.GetCount();
    if (IsScenarioSkipping()) {
        Log(SRC_LOC, LOG_REPORT, u"adventure : movie %u skipped", number);
    } else {
        hr = StartMovie(&wait->m_Task, task, number, skippable);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : movie %u : hr=0x%08x", number, hr);
        Log(SRC_LOC, LOG_REPORT, u"adventure : movie %u (skippable %d)", number, skippable ? 1 : 0);
    }
    adventure->SetBarButtons(kWaitButtons);
    work->SetFrameHandler(MovieWaitProc, nullptr);
    return S_OK;
}

// Battles.

HRESULT BattleWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Battle* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) return hr;
    if (context.adventure->IsBusy()) return S_OK;
    hr = InrSetRv(context.adventure->HandOver().battleParam.GetResult());
    if (FAILED(hr)) return hr;
    return InrStep(task, wait);
}

// kind 0: BattleStart, 1: BattleStartEx, 2: BattleRanking.
HRESULT InrBattle(CTaskInfo* task, CTWork_Scenario* work, bool* more, DWORD kind) {
    ClearSkipAutoModes();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_Battle* wait = nullptr;
    HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    if (kind == 2) {
        hr = adventure->PrepareRanking(params.GetInt(0), params.GetInt(1));
    } else {
        std::u16string preset;
        const bool named = InrText(params, 1, &preset);
        hr = adventure->PrepareBattle(params.GetInt(0), named ? preset.c_str() : nullptr, params.GetInt(2),
                                      kind == 1 ? params.GetInt(3) : -1);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle command : hr=0x%08x", hr);
    work->SetFrameHandler(BattleWaitProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT ScriptBattleStartProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrBattle(task, work, more, 0);
}

HRESULT ScriptBattleStartExProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrBattle(task, work, more, 1);
}

HRESULT ScriptBattleRankingProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrBattle(task, work, more, 2);
}

// 17 values that no battle uses any more: read and passed over.
HRESULT ScriptBattleSetupProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    ClearSkipAutoModes();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_Battle* wait = nullptr;
    const HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

// The game menu.

// Runs again once the menu has closed and the adventure resumed the scenario.
HRESULT GameMenuWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CQavWork_GameMenu* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) return hr;
    if (context.adventure->IsBusy()) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"adventure : game menu %u returned", wait->m_Mode);
    hr = InrStep(task, wait);
    if (FAILED(hr)) return hr;
    *more = true;
    return S_OK;
}

// [0] menu mode; GameMenuCharacter: [1] the preset whose character the menu is opened for.
HRESULT InrGameMenu(CTaskInfo* task, CTWork_Scenario* work, bool withCharacter) {
    ClearSkipAutoModes();
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    CQavWork_GameMenu* wait = nullptr;
    HRESULT hr = InrBegin(task, work, &context, &params, &wait);
    if (FAILED(hr)) return hr;
    const DWORD mode = static_cast<DWORD>(params.GetInt(0));
    std::u16string name;
    const bool named = withCharacter && InrText(params, 1, &name);
    if (withCharacter && !named) Log(SRC_LOC, LOG_ERROR, u"error : game menu without a character name");
    hr = context.adventure->RequestGameMenu(mode, named ? name.c_str() : nullptr, GameMenuWaitProc, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu (mode %u) : hr=0x%08x", mode, hr);
    wait->m_Mode = mode;
    Log(SRC_LOC, LOG_REPORT, u"adventure : game menu %u for \"%s\"", mode, name.c_str());
    work->SetFrameHandler(GameMenuWaitProc, nullptr);
    return S_OK;
}

HRESULT ScriptGameMenuProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    return InrGameMenu(task, work, false);
}

HRESULT ScriptGameMenuCharacterProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    return InrGameMenu(task, work, true);
}

}  // namespace

CQavWork_Dialog::~CQavWork_Dialog() {
    EndTask(m_Task);
}

CQavWork_Movie::~CQavWork_Movie() {
    EndTask(m_Task);
}

HRESULT UnescapeDialogText(std::u16string_view text, WCHAR* out, DWORD capacity) {
    if (!out || capacity == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD written = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (written + 1 >= capacity) {
            out[written] = 0;
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : dialog text cut at %u characters", written);
        }
        if (text[i] != u'\\') {
            out[written++] = text[i];
            continue;
        }
        if (++i == text.size()) break;
        switch (text[i]) {
        case u'\\':
            out[written++] = u'\\';
            break;
        case u'n':
            out[written++] = u'\n';
            break;
        case u'q':
            out[written++] = u'"';
            break;
        default:
            break;
        }
    }
    out[written] = 0;
    return S_OK;
}

void SetHandOverScriptCommands(ScriptCommandHandler* table, DWORD count) {
    const struct {
        WORD id;
        ScriptCommandHandler handler;
    } commands[] = {
        {SCMD_CLICK_WAIT, ScriptClickWaitProc},
        {SCMD_QUERY, ScriptQueryProc},
        {SCMD_QUERY_CONFIRM, ScriptQueryConfirmProc},
        {SCMD_MESSAGE, ScriptMessageProc},
        {SCMD_MESSAGE_FORMAT, ScriptMessageFormatProc},
        {SCMD_MOVIE, ScriptMovieProc},
        {SCMD_BATTLE_START, ScriptBattleStartProc},
        {SCMD_BATTLE_START_EX, ScriptBattleStartExProc},
        {SCMD_BATTLE_RANKING, ScriptBattleRankingProc},
        {SCMD_BATTLE_SETUP, ScriptBattleSetupProc},
        {SCMD_GAME_MENU, ScriptGameMenuProc},
        {SCMD_GAME_MENU_CHARACTER, ScriptGameMenuCharacterProc},
    };
    for (const auto& command : commands) {
        if (command.id < count) table[command.id] = command.handler;
    }
}
