/*
 * Gives the screen to a dialog, movie, battle, game menu or plain click wait and brings the script
 * back afterwards. A command attaches its wait work with InrAttach, starts the task or request,
 * and installs a frame handler with InrAwait. That handler finds the same work again on each run,
 * checks whether the other side has finished, stores a result where there is one, and steps with
 * InrPass. The parameter count saved in the work ties the two halves together, so it is taken
 * before anything else gets to run.
 */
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
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Lib/user/FormatString.h"

using namespace AdvPart;

namespace {

constexpr DWORD kWaitButtons = 3;
constexpr DWORD kQueryConfirm = 27;
// With this id a dialog result of S_FALSE means that the confirmation is switched off;
// ScriptQueryProc then fills in the answer itself.
constexpr DWORD kQueryConfirmSwitchable = 13;
constexpr WORD kQueryRootId = 120;
constexpr DWORD kMessageConfirm = 27;

// The waits check no interrupt input and read nothing.
constexpr unsigned kWaitFlags = SCRIPT_NO_INTERRUPT_CHECK | SCRIPT_OWN_READ;

// The command's own wait work, attached to the scenario work; the count read is kept for the step.
template <class T>
HRESULT InrAttach(CScriptCall& call, T** out) {
    *out = new (std::nothrow) T();
    if (!*out) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the wait work");
    (*out)->m_ParamCount = call.Count();
    // The scenario work holds the wait work from here on, while the caller goes on filling it
    // through *out. Dialogs are given pointers to its members, so it must stay attached as long as
    // they run.
    call.Work()->SetWork(*out);
    return S_OK;
}

// The wait work (E_POINTER without one, 0x80040204 for another class; logged).
template <class T>
HRESULT InrWaitWork(CScriptCall& call, T** wait) {
    return GetScriptCommandWork(call.Work()->GetWork(), wait);
}

// The wait work once its dialog or movie has gone: S_OK; S_FALSE while it runs (the wait goes on).
template <class T>
HRESULT InrTaskGone(CScriptCall& call, T** wait) {
    const HRESULT hr = InrWaitWork(call, wait);
    if (FAILED(hr)) return hr;
    // A movie passed over in skip mode leaves m_Task as it was constructed; that has to count as
    // not alive, so that the wait ends on its first run.
    if (!IsTaskAlive((*wait)->m_Task)) return S_OK;
    call.Then(EScriptNext::Wait);
    // The callers turn S_FALSE into S_OK, so the scenario sees an ordinary waiting frame.
    return S_FALSE;
}

// The wait's frame from here on.
HRESULT InrAwait(CScriptCall& call, ScriptCommandHandler frame, EScriptNext next = EScriptNext::Wait) {
    // With Jumped in place of Wait the new handler runs in this frame already, which the battle
    // commands use.
    call.Work()->SetFrameHandler(frame, nullptr);
    call.Then(next);
    return S_OK;
}

// Past the command from its stored offset: a menu or dialog run meanwhile may have moved the cursor.
HRESULT InrPass(CScriptCall& call, const CQavWork_HandOver* wait, EScriptNext next = EScriptNext::Wait) {
    call.Then(next);
    // Takes the count kept by InrAttach and not call.Count(), since the waits run with
    // SCRIPT_OWN_READ and read no record of their own.
    return StepScenario(call.Task(), nullptr, wait->m_ParamCount);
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

HRESULT ClickWaitProc(CScriptCall& call, SAdvHandlerContext& context);
// Declared ahead of the definition because ClickWaitProc names its own callback when it calls
// HandleSystemInput.
constexpr ScriptCommandHandler kClickWait = ScriptCommand<ClickWaitProc, kWaitFlags>;

HRESULT ClickWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    // Set first, so that each early return below goes on waiting.
    call.Then(EScriptNext::Wait);
    CQavWork_Button* wait = nullptr;
    HRESULT hr = InrWaitWork(call, &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // Icon and bar are set in each frame of the wait, not only at its start, so a change made
    // elsewhere in between does not last.
    adventure->SetWaitIconMode(0);
    adventure->SetBarButtons(kWaitButtons);
    adventure->SetWaitIconPushOverride(true);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, InrFastForwardHeld());
    // True means that the system input has taken this frame and hr is its result. Returning here
    // keeps the same press from also passing the wait.
    if (HandleSystemInput(&hr, &context, false, kClickWait, 0)) {
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : click wait : system input : hr=0x%08x", hr);
        return hr;
    }
    bool byPlayer = false;
    // Auto and skip mode pass the wait without any input. Without pass-on they were cleared at the
    // start, so there they count only if switched on during the wait.
    const bool advance = IsTextAdvanceInput(&byPlayer) || g_ScenarioAutoMode || g_ScenarioSkipMode;
    if (!advance) return S_OK;
    // Fast-forward held from before the wait does not pass it; a new press does.
    if (!wait->m_PassOn && InrFastForwardHeld() && !g_InputPlus.IsPressed(INPUT_FAST_FORWARD)) return S_OK;
    // The start and each waiting frame set this override; it is taken back only when the wait
    // passes.
    adventure->SetWaitIconPushOverride(false);
    Log(SRC_LOC, LOG_REPORT, u"adventure : click wait passed");
    return InrPass(call, wait);
}

HRESULT ScriptClickWaitProc(CScriptCall& call, SAdvHandlerContext& context, bool passOn) {
    CQavWork_Button* wait = nullptr;
    const HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    wait->m_PassOn = passOn;
    // Comes before the icon update below, which reads the modes. With pass-on, a running skip or
    // auto mode carries over into the wait.
    if (!wait->m_PassOn) ClearSkipAutoModes();
    CTWork_Adventure* adventure = context.adventure;
    if (g_ScenarioAutoMode) adventure->RestartAutoWait();
    SetTaskShow(adventure->Windows().waitIcon, true);
    adventure->SetWaitIconPushOverride(true);
    adventure->SetWaitIconMode(0);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, InrFastForwardHeld());
    Log(SRC_LOC, LOG_REPORT, u"adventure : click wait (pass-on %d)", wait->m_PassOn ? 1 : 0);
    return InrAwait(call, kClickWait);
}

// Dialogs.

HRESULT QueryWaitProc(CScriptCall& call, SAdvHandlerContext&) {
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrTaskGone(call, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    // Only answer 1 gives 1; 2 or any other value gives 0, including the 2 set for a switched-off
    // confirmation.
    const LONG answer = wait->m_Answer == 1 ? 1 : 0;
    // Stored before the step, so the following command can already read it.
    hr = InrSetRv(answer);
    if (FAILED(hr)) return hr;
    Log(SRC_LOC, LOG_REPORT, u"adventure : query answered %d", answer);
    return InrPass(call, wait);
}

HRESULT MessageWaitProc(CScriptCall& call, SAdvHandlerContext&) {
    CQavWork_Dialog* wait = nullptr;
    const HRESULT hr = InrTaskGone(call, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    return InrPass(call, wait);
}

// Query and QueryConfirm: [0] text, [1] [2] button labels (absent: the dialog's own).
template <DWORD ConfirmId>
HRESULT ScriptQueryProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    const CParamCtrl3& params = call.Params();
    std::u16string text;
    std::u16string labels[2];
    // Each label is looked up on its own: a script may give one and leave the other to the dialog,
    // which then gets a null pointer for it.
    const bool hasLabel[2] = {InrText(params, 1, &labels[0]), InrText(params, 2, &labels[1])};
    // Only logged: the dialog still comes up with an empty text, so the script gets its answer.
    if (!InrText(params, 0, &text)) Log(SRC_LOC, LOG_ERROR, u"error : query without a text");
    WCHAR shown[DIALOG_TEXT_CHARS];
    UnescapeDialogText(text, shown, DIALOG_TEXT_CHARS);
    Log(SRC_LOC, LOG_REPORT, u"adventure : query \"%s\"", shown);
    // The dialog gets the addresses of m_Task and m_Answer inside the attached work. That is why
    // InrAttach comes first and why the work's destructor ends the task.
    hr = CreateQueryDialogEs(&wait->m_Task, call.Task(), DIALOG_MOVE_PRIORITY, DIALOG_DRAW_PRIORITY,
                             &wait->m_Answer, &context.adventure->HandOver().openedByKey, shown,
                             hasLabel[0] ? labels[0].c_str() : nullptr,
                             hasLabel[1] ? labels[1].c_str() : nullptr, nullptr, nullptr, QUERY_STYLE_CHOICE,
                             nullptr, ConfirmId, kQueryRootId, nullptr);
    // S_FALSE is not a failure and goes on. With the switchable id it leads to answer 2, which
    // QueryWaitProc turns into the result 0.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : query dialog : hr=0x%08x", hr);
    // Switched off, the confirmation shows nothing and counts as the second button.
    if (hr == S_FALSE && ConfirmId == kQueryConfirmSwitchable) wait->m_Answer = 2;
    return InrAwait(call, ScriptCommand<QueryWaitProc, kWaitFlags>);
}

// Common end of both message commands. No answer is passed back and MessageWaitProc sets no
// result, so the script cannot tell which button closed the message.
HRESULT InrShowMessage(CScriptCall& call, CTWork_Adventure* adventure, CQavWork_Dialog* wait,
                       const WCHAR* text, DWORD buttonSet) {
    Log(SRC_LOC, LOG_REPORT, u"adventure : message \"%s\"", text);
    const HRESULT hr =
        CreateMessageDialogEs(&wait->m_Task, call.Task(), DIALOG_MOVE_PRIORITY, DIALOG_DRAW_PRIORITY,
                              &adventure->HandOver().openedByKey, text, kMessageConfirm, buttonSet, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : message dialog : hr=0x%08x", hr);
    return InrAwait(call, ScriptCommand<MessageWaitProc, kWaitFlags>);
}

HRESULT ScriptMessageProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    CQavWork_Dialog* wait = nullptr;
    const HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    std::u16string text;
    if (!InrText(call.Params(), 0, &text)) Log(SRC_LOC, LOG_ERROR, u"error : message without a text");
    WCHAR shown[DIALOG_TEXT_CHARS];
    UnescapeDialogText(text, shown, DIALOG_TEXT_CHARS);
    return InrShowMessage(call, context.adventure, wait, shown, 0);
}

// [0] button set, [1] format, then the arguments; bit i of the record's word set: argument i is a
// number, clear: a text.
HRESULT ScriptMessageFormatProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    // With the value 1 and two arguments, argument 0 (parameter 2) is a number and argument 1
    // (parameter 3) a text.
    const DWORD mask = call.Word();
    CQavWork_Dialog* wait = nullptr;
    HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    const CParamCtrl3& params = call.Params();
    DWORD buttonSet = static_cast<DWORD>(params.GetInt(0));
    // A negative set has become a large unsigned value and is caught by the same test.
    if (buttonSet >= MESSAGE_BUTTON_SETS) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第１引数の値が不正です。");
        buttonSet = 0;
    }
    // The button set and the format come before the arguments: 5 parameters leave 3. Both must be
    // present for the subtraction to hold.
    DWORD argCount = params.GetCount() - 2;
    if (argCount > MESSAGE_FORMAT_MAX_ARGS) {
        Log(SRC_LOC, LOG_ERROR, u"error : message format : %u arguments, %u used", argCount, MESSAGE_FORMAT_MAX_ARGS);
        argCount = MESSAGE_FORMAT_MAX_ARGS;
    }
    // The texts first, so that the arguments' views stay on strings that no longer move.
    std::vector<std::u16string> texts(argCount);
    for (DWORD i = 0; i < argCount; ++i) {
        // A missing text stays an empty string, so the arguments after it keep their places.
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
    // Only the format is unescaped, and before the arguments go in: a backslash inside a text
    // argument is shown as it is.
    UnescapeDialogText(format, unescaped, DIALOG_TEXT_CHARS);
    WCHAR shown[DIALOG_TEXT_CHARS];
    hr = FormatStringV(shown, DIALOG_TEXT_CHARS, unescaped, Platform::FormatArgs(args.data(), args.size()));
    if (hr == E_INVALIDARG) {
        // A conversion without its argument or of another type: the text as the script wrote it.
        Log(SRC_LOC, LOG_ERROR, u"error : message format \"%s\" does not fit its %u arguments : shown unformatted",
            unescaped, argCount);
        // Both buffers hold DIALOG_TEXT_CHARS and the source is terminated, so the whole text
        // fits. string_view::copy writes no terminator, so it is added afterwards.
        std::u16string_view(unescaped).copy(shown, DIALOG_TEXT_CHARS - 1);
        shown[std::u16string_view(unescaped).size()] = 0;
    } else if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : message format : hr=0x%08x", hr);
    }
    return InrShowMessage(call, context.adventure, wait, shown, buttonSet);
}

// Movies.

HRESULT MovieWaitProc(CScriptCall& call, SAdvHandlerContext&) {
    CQavWork_Movie* wait = nullptr;
    const HRESULT hr = InrTaskGone(call, &wait);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    Log(SRC_LOC, LOG_REPORT, u"adventure : movie over");
    return InrPass(call, wait);
}

HRESULT ScriptMovieProc(CScriptCall& call, SAdvHandlerContext& context, DWORD number, bool skippable) {
    CTWork_Adventure* adventure = context.adventure;
    adventure->HideWindow(false);
    adventure->HideSystemBar();
    CQavWork_Movie* wait = nullptr;
    HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    // In skip mode no task is started, but the wait is installed all the same, so both ways leave
    // through MovieWaitProc.
    if (IsScenarioSkipping()) {
        Log(SRC_LOC, LOG_REPORT, u"adventure : movie %u skipped", number);
    } else {
        hr = StartMovie(&wait->m_Task, call.Task(), number, skippable);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : movie %u : hr=0x%08x", number, hr);
        Log(SRC_LOC, LOG_REPORT, u"adventure : movie %u (skippable %d)", number, skippable ? 1 : 0);
    }
    adventure->SetBarButtons(kWaitButtons);
    return InrAwait(call, ScriptCommand<MovieWaitProc, kWaitFlags>);
}

// Battles.

HRESULT BattleWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    CQavWork_Battle* wait = nullptr;
    HRESULT hr = InrWaitWork(call, &wait);
    if (FAILED(hr)) return hr;
    // The wait work has no battle task to watch; the adventure's busy state tells when the battle
    // is over, and only then is the result read.
    if (context.adventure->IsBusy()) {
        call.Then(EScriptNext::Wait);
        return S_OK;
    }
    hr = InrSetRv(context.adventure->HandOver().battleParam.GetResult());
    if (FAILED(hr)) return hr;
    return InrPass(call, wait);
}

// Picked at compile time: the commands differ in what they prepare and share BattleWaitProc.
enum class EBattle { Start, StartEx, Ranking };

template <EBattle Kind>
HRESULT ScriptBattleProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    CQavWork_Battle* wait = nullptr;
    HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    if (Kind == EBattle::Ranking) {
        hr = adventure->PrepareRanking(params.GetInt(0), params.GetInt(1));
    } else {
        std::u16string preset;
        const bool named = InrText(params, 1, &preset);
        // Start passes -1 where StartEx passes parameter 3, and a missing preset name goes in as
        // null.
        hr = adventure->PrepareBattle(params.GetInt(0), named ? preset.c_str() : nullptr, params.GetInt(2),
                                      Kind == EBattle::StartEx ? params.GetInt(3) : -1);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle command : hr=0x%08x", hr);
    // Jumped runs BattleWaitProc in this frame already, so the preparation must have made the
    // adventure busy by now. Otherwise the command would pass at once with whatever result is
    // stored.
    return InrAwait(call, ScriptCommand<BattleWaitProc, kWaitFlags>, EScriptNext::Jumped);
}

// 17 values that no battle uses any more: read and passed over.
HRESULT ScriptBattleSetupProc(CScriptCall&, SAdvHandlerContext&) {
    // Skip and auto mode are cleared as in the other battle commands, but no wait is attached, so
    // the script goes straight on.
    ClearSkipAutoModes();
    return S_OK;
}

// The game menu.

// Runs again once the menu has closed and the adventure resumed the scenario.
HRESULT GameMenuWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    CQavWork_GameMenu* wait = nullptr;
    const HRESULT hr = InrWaitWork(call, &wait);
    if (FAILED(hr)) return hr;
    if (context.adventure->IsBusy()) {
        call.Then(EScriptNext::Wait);
        return S_OK;
    }
    Log(SRC_LOC, LOG_REPORT, u"adventure : game menu %u returned", wait->m_Mode);
    // Passes with Jumped, where the other waits here pass with Wait.
    return InrPass(call, wait, EScriptNext::Jumped);
}

// [0] menu mode; GameMenuCharacter: [1] the preset whose character the menu is opened for.
template <bool WithCharacter>
HRESULT ScriptGameMenuProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    CQavWork_GameMenu* wait = nullptr;
    HRESULT hr = InrAttach(call, &wait);
    if (FAILED(hr)) return hr;
    const CParamCtrl3& params = call.Params();
    const DWORD mode = static_cast<DWORD>(params.GetInt(0));
    std::u16string name;
    // The plain game menu does not look at parameter 1. For the character form a missing name is
    // logged and the menu is requested with null.
    const bool named = WithCharacter && InrText(params, 1, &name);
    if (WithCharacter && !named) Log(SRC_LOC, LOG_ERROR, u"error : game menu without a character name");
    constexpr ScriptCommandHandler kWait = ScriptCommand<GameMenuWaitProc, kWaitFlags>;
    // The request gets the same callback that InrAwait installs below, so the resumed scenario and
    // the frame handler both lead to GameMenuWaitProc.
    hr = context.adventure->RequestGameMenu(mode, named ? name.c_str() : nullptr, kWait, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game menu (mode %u) : hr=0x%08x", mode, hr);
    // Set only once the request has succeeded; GameMenuWaitProc writes it to the log on return.
    wait->m_Mode = mode;
    Log(SRC_LOC, LOG_REPORT, u"adventure : game menu %u for \"%s\"", mode, name.c_str());
    return InrAwait(call, kWait);
}

}  // namespace

// Runs whenever the wait work is deleted, also when the script leaves the command early. The
// dialog holds pointers into this work and so must not outlive it.
CQavWork_Dialog::~CQavWork_Dialog() {
    EndTask(m_Task);
}

// Keeps a movie from playing on after the script has left its command.
CQavWork_Movie::~CQavWork_Movie() {
    EndTask(m_Task);
}

// A doubled backslash gives one, \n a line break and \q a double quote; before any other character
// the backslash and that character are both dropped. The dialog commands ignore the result, so a
// text that is too long is shown cut.
HRESULT UnescapeDialogText(std::u16string_view text, WCHAR* out, DWORD capacity) {
    if (!out || capacity == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD written = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Keeps one place for the terminator: with capacity 4, "abc" fits and "abcd" is cut to
        // "abc". The test comes before each source character, even one that would write nothing.
        if (written + 1 >= capacity) {
            out[written] = 0;
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : dialog text cut at %u characters", written);
        }
        if (text[i] != u'\\') {
            out[written++] = text[i];
            continue;
        }
        // A single backslash at the very end is dropped without an error.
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
    // Only the click wait checks for interrupt input.
    constexpr unsigned kQuiet = SCRIPT_NO_INTERRUPT_CHECK;
    // The query, battle and game menu rows are instances of one template each, so a change in such
    // a template reaches all of its commands.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_CLICK_WAIT, ScriptCommand<ScriptClickWaitProc>},
        {SCMD_QUERY, ScriptCommand<ScriptQueryProc<kQueryConfirm>, kQuiet>},
        {SCMD_QUERY_CONFIRM, ScriptCommand<ScriptQueryProc<kQueryConfirmSwitchable>, kQuiet>},
        {SCMD_MESSAGE, ScriptCommand<ScriptMessageProc, kQuiet>},
        {SCMD_MESSAGE_FORMAT, ScriptCommand<ScriptMessageFormatProc, kQuiet>},
        {SCMD_MOVIE, ScriptCommand<ScriptMovieProc, kQuiet>},
        {SCMD_BATTLE_START, ScriptCommand<ScriptBattleProc<EBattle::Start>, kQuiet>},
        {SCMD_BATTLE_START_EX, ScriptCommand<ScriptBattleProc<EBattle::StartEx>, kQuiet>},
        {SCMD_BATTLE_RANKING, ScriptCommand<ScriptBattleProc<EBattle::Ranking>, kQuiet>},
        {SCMD_BATTLE_SETUP, ScriptCommand<ScriptBattleSetupProc, kQuiet>},
        {SCMD_GAME_MENU, ScriptCommand<ScriptGameMenuProc<false>, kQuiet>},
        {SCMD_GAME_MENU_CHARACTER, ScriptCommand<ScriptGameMenuProc<true>, kQuiet>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
