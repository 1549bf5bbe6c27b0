/*
 * Runs a choice across several frames as a chain of handlers: the command checks and stores the
 * answers, the next handler opens the window, another waits for it to close, and the last saves,
 * publishes the pick and steps the script. CQavWork_Dest carries the state between them, and the
 * window is given pointers into it, so it must outlive the window. The command's start belongs to
 * one call, which is why whatever later frames need is copied into that object first.
 */
#include "Game/AdvPart/ChoiceCommands.h"

#include <new>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"

using namespace AdvPart;

namespace {

constexpr DWORD kButtonsWaiting = 511;
constexpr DWORD kButtonsAfter = 3;

HRESULT ChoiceWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// Fetches the two things the later handlers need: the adventure context and the choice's own wait
// object. The context comes first, and a failure there leaves dest unset.
HRESULT InrContext(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context, CQavWork_Dest** dest) {
    HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    return GetScriptCommandWork(work->GetWork(), dest);
}

HRESULT ChoiceDoneProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Dest* dest = nullptr;
    HRESULT hr = InrContext(task, work, &context, &dest);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // Both saves run before "rv" is written and the script steps, so they are made while the
    // script still stands at the choice. A failed save or history entry ends the handler with an
    // error; a missing notice is only logged.
    if (adventure->IsQuickSaveAllowedNow()) {
        hr = AutoSave(&dest->m_Thumbnail);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice point save : hr=0x%08x", hr);
        hr = AddLocalSaveHistory(&dest->m_Thumbnail);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice point history : hr=0x%08x", hr);
        if (FAILED(ShowAutoSaveNotice())) Log(SRC_LOC, LOG_WARNING, u"adventure : no auto-save notice");
    }
    adventure->SetBarButtons(kButtonsAfter);
    // The window stores a zero-based index, so picking the third answer (2) gives 3. If the window
    // closes without writing a pick, m_Picked is still -1 and the variable becomes 0.
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no variable \"rv\"");
    *rv = static_cast<DWORD>(dest->m_Picked + 1);
    adventure->SetWaitIconPushOverride(false);
    return StepScenario(task, nullptr, dest->m_ParamCount);
}

HRESULT ChoiceWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Dest* dest = nullptr;
    HRESULT hr = InrContext(task, work, &context, &dest);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // A null slot and a dead task both mean that the window is over. The slot is cleared so no
    // stale pointer remains, and the closing work is left to the next handler.
    if (!adventure->Windows().choice || !IsTaskAlive(adventure->Windows().choice)) {
        adventure->Windows().choice = nullptr;
        work->SetFrameHandler(ChoiceDoneProc, nullptr);
        return S_OK;
    }
    // System input is ignored while the window is in transition. After that, a true return from
    // HandleSystemInput means its own result in hr has to be passed on.
    if (IsDestWindowInTransition(adventure->Windows().choice)) return S_OK;
    if (HandleSystemInput(&hr, &context, false, ChoiceWaitProc, 0)) return hr;
    return S_OK;
}

HRESULT ChoiceOpenProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Dest* dest = nullptr;
    HRESULT hr = InrContext(task, work, &context, &dest);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    const UINT side = CHOICE_GLYPH_TEXTURE;
    // Glyph textures and thumbnail are created before the window because it receives pointers to
    // both, along with the place to write the pick. The window hangs under the adventure task and
    // not under the scenario task.
    hr = dest->m_Glyphs.Create(&g_Graphics, 1, &side);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice glyphs : hr=0x%08x", hr);
    hr = CreateThumbnailSurface(&dest->m_Thumbnail);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice thumbnail : hr=0x%08x", hr);
    hr = CreateDestWindow(&adventure->Windows().choice, adventure->Task(), DEST_ADV_MOVE_PRIORITY,
                          DEST_ADV_DRAW_PRIORITY, dest->m_Count, dest->m_Items, &dest->m_Glyphs,
                          &dest->m_Picked, adventure->Windows().systemTray, &dest->m_Thumbnail);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice window : hr=0x%08x", hr);
    if (adventure->Windows().message) AdvWindow::HideWindow(adventure->Windows().message, true);
    adventure->SetWaitIconPushOverride(false);
    adventure->SetWaitIconMode(0);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, g_InputPlus.IsDown(INPUT_FAST_FORWARD));
    work->SetFrameHandler(ChoiceWaitProc, nullptr);
    return S_OK;
}

// Both commands; `Pairs` for ChoiceEx, whose answers carry a condition each. The answers are read
// once their count is known to agree with the command word.
template <bool Pairs>
HRESULT ScriptChoiceProc(CScriptCall& call, SAdvHandlerContext& context) {
    StopAutoSkipBySettings();
    CTWork_Scenario* work = call.Work();
    auto* dest = new (std::nothrow) CQavWork_Dest();
    if (!dest) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the choice");
    // Handed over before any check, so the error returns below need no cleanup of their own.
    work->SetWork(dest);
    const DWORD params = work->GetParamAccess().GetCursor().GetParamCount();
    const DWORD count = call.Word() & 0xFFFF;
    // The low 16 bits of the command word give the number of answers. Three answers need exactly 3
    // parameters for Choice and 6 for ChoiceEx; any other number is refused before a parameter is
    // read, which also keeps the loop inside m_Items.
    if (count == 0 || count > DEST_MAX_CHOICES || params != (Pairs ? 2 * count : count))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u answers in %u parameters", count, params);
    const HRESULT hr = ReadScriptCall(call);
    if (FAILED(hr)) return hr;
    const CParamCtrl3& p = call.Params();
    bool failed = false;
    // For ChoiceEx, texts and conditions alternate: answer 0 uses parameters 0 and 1, answer 1
    // uses 2 and 3. The loop goes on after a bad answer, so one run reports all of them before the
    // command fails.
    for (DWORD i = 0; i < count; ++i) {
        const DWORD textIndex = Pairs ? 2 * i : i;
        SDestChoice& item = dest->m_Items[i];
        const char* bytes = p.GetType(textIndex) == PARAM_TYPE_STRING ? p.GetString(textIndex) : nullptr;
        const std::u16string text = bytes ? Platform::Cp932ToUtf16(bytes) : std::u16string();
        // The limit counts UTF-16 units without the terminator: 60 pass and 61 are refused.
        // Nothing is shortened, unlike names in the character commands.
        if (!bytes || text.size() > CHOICE_TEXT_CHARS) {
            Log(SRC_LOC, LOG_ERROR, u"error : answer %u : code 0x%08x", i + 1, bytes ? E_INVALIDARG : E_POINTER);
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"選択肢のテキストが不正です。");
            failed = true;
        } else {
            text.copy(item.text, text.size());
            item.text[text.size()] = 0;
        }
        if (Pairs) {
            const DWORD condition = static_cast<DWORD>(p.GetInt(2 * i + 1));
            // A negative condition turns into a large unsigned number and is caught by this same
            // test.
            if (condition > DEST_LEFT_OUT) {
                LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"条件の値が不正です。 usage=%u", condition);
                failed = true;
            }
            item.state = condition;
        }
    }
    if (failed) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    dest->m_ParamCount = params;
    dest->m_Count = count;
    CTWork_Adventure* adventure = context.adventure;
    adventure->Windows().showBarAtStart = true;
    SetTaskShow(adventure->Windows().systemTray, true);
    adventure->SetBarButtons(kButtonsWaiting);
    work->SetFrameHandler(ChoiceOpenProc, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

}  // namespace

CQavWork_Dest::CQavWork_Dest() {
    // Gives each answer a defined state and an empty text. Plain Choice never writes the state, so
    // it relies on this default.
    for (SDestChoice& item : m_Items)
        item = SDestChoice{};
}

CQavWork_Dest::~CQavWork_Dest() {
    m_Thumbnail.Release();
    m_Glyphs.ReleaseTextures();
}

void SetChoiceScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Each entry is bounds-checked, so a shorter table just lacks the command. SCRIPT_OWN_READ
    // goes with the handler calling ReadScriptCall itself, after its count check.
    if (SCMD_CHOICE < count) table[SCMD_CHOICE] = ScriptCommand<ScriptChoiceProc<false>, SCRIPT_OWN_READ>;
    if (SCMD_CHOICE_EX < count)
        table[SCMD_CHOICE_EX] = ScriptCommand<ScriptChoiceProc<true>, SCRIPT_OWN_READ>;
}
