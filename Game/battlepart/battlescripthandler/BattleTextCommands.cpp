/*
 * Shows battle text, choices and balloons and holds the script until the player, a timer or a
 * closed window lets it go on. A text or balloon steps the script file at once, stores the next
 * command as resume handler and installs InrTypingWait, which hands over to InrClickWait or
 * InrAutoWait, the latter to InrTimedWait. These waits are templates over an SWaitTarget, so
 * message window and balloon share one set of code. The flags of g_BattleCtrl choose the wait, and
 * g_BattleMessage carries the face and effect set by earlier commands into the next text.
 */
#include "Game/battlepart/battlescripthandler/BattleTextCommands.h"

#include <string>

#include "Common/BackLogControl/BackLog.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/GameRes/SpeakerCategory.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/cdreader/BattleCommandTable.h"
#include "Game/AdvPart/ChoiceCommands.h"
#include "Game/AdvPart/TextCommands.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battleSubTask/DrawBalloonName.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommand.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr LONG kVoiceFadeMs = 400;
constexpr DWORD kNamedRecords = 8;
constexpr DWORD kFastFactor = 8;

DWORD InrFlags() {
    return g_BattleCtrl.GetFlags();
}

void InrSetFlag(DWORD flag, bool on) {
    g_BattleCtrl.SetFlags(on ? InrFlags() | flag : InrFlags() & ~flag);
}

CBattleChar* InrActor(const CBattleScriptCall& call) {
    return call.Context() ? call.Context()->m_pCurrentChar : nullptr;
}

bool InrWaits() {
    return (InrFlags() & (BATTLE_CTRL_CLICK_WAIT | BATTLE_CTRL_AUTO_WAIT)) != 0;
}

// ----- what a wait shows: the message window, or the balloon --------------------------------

struct SWaitTarget {
    bool (*isComplete)();
    void (*finish)();
    HRESULT (*close)();
};

// A missing window counts as complete, so the typing wait does not hold the script for a window
// that is gone.
bool InrMessageComplete() {
    CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
    return !window || AdvWindow::IsTextComplete(window);
}
void InrMessageFinish() {
    if (CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW)) AdvWindow::FinishTyping(window);
}

bool InrBalloonComplete() {
    return IsBalloonShown(GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON));
}
void InrBalloonFinish() {
    SkipBalloonMotion(GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON));
}
HRESULT InrBalloonClose() {
    return RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON));
}

constexpr SWaitTarget kMessage{InrMessageComplete, InrMessageFinish, ClearBattleMessageWindow};
constexpr SWaitTarget kBalloon{InrBalloonComplete, InrBalloonFinish, InrBalloonClose};

bool InrAdvanceInput() {
    return IsBattleSkipInput(false);
}

// Typing, then the click wait or the automatic wait; the end of either closes what was shown and
// resumes the script at the next command.
template <const SWaitTarget& Target>
HRESULT InrTimedWait(CTaskInfo*, CWork_Battle*, CBattleScript* script, bool* continueNow) {
    // A modal task freezes the wait: neither the timer nor the input is looked at, so the pause
    // keeps its full rest for afterwards.
    if (IsModalTaskRunning()) return 1;
    const STaskFrameInput& input = GetFrameInput();
    // The timer runs on battle time. A 16 ms frame under fast-forward counts as 16 * 8 = 128 ms,
    // so a 250 ms pause is used up after two frames instead of sixteen.
    const bool run = script->TickWaitTimer(GetBattleFrameTime());
    if (run && !input.IsPressed(INPUT_LEFT_CLICK | INPUT_DECIDE | INPUT_FAST_FORWARD)) return 1;
    HRESULT hr = Target.close();
    // No StepBattleScript here: InrWaitOrGoOn has already moved the file on, and a second step
    // would pass over a command.
    if (SUCCEEDED(hr)) hr = script->SetFrameHandler(nullptr, nullptr);
    if (FAILED(hr)) return hr;
    *continueNow = true;
    return S_OK;
}

template <const SWaitTarget& Target>
HRESULT InrAutoWait(CTaskInfo*, CWork_Battle*, CBattleScript* script, bool*) {
    if (IsModalTaskRunning()) return 1;
    const bool advance = InrAdvanceInput();
    // A voice still playing holds the automatic wait back, so the pause set below starts after the
    // speech; an advance input does not wait for it.
    if (!advance && IsVoicePlaying(0)) return 1;
    // The long pause is for texts without a started voice: flags 0x8 give 2750 ms, while 0x18
    // (voice started too) or 0 give 250 ms.
    const bool longWait = (InrFlags() & (BATTLE_CTRL_LONG_AUTO_WAIT | BATTLE_CTRL_VOICE_STARTED)) ==
                          BATTLE_CTRL_LONG_AUTO_WAIT;
    if (!advance)
        script->GetWaitTimer().Set(static_cast<INT>(longWait ? BATTLE_TEXT_LONG_WAIT_MS : BATTLE_TEXT_WAIT_MS), 0,
                                   255);
    else
        script->GetWaitTimer() = SFixedRamp{};
    // The resume handler must be handed on with the new wait, since it holds the command that
    // follows the text.
    script->SetFrameHandler(InrTimedWait<Target>, script->GetResumeHandler());
    return 1;
}

template <const SWaitTarget& Target>
HRESULT InrClickWait(CTaskInfo*, CWork_Battle*, CBattleScript* script, bool* continueNow) {
    if (IsModalTaskRunning()) return 1;
    const STaskFrameInput& input = GetFrameInput();
    if (!input.IsPressed(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_DECIDE | INPUT_CANCEL | INPUT_FAST_FORWARD))
        return 1;
    HRESULT hr = Target.close();
    if (SUCCEEDED(hr)) hr = script->SetFrameHandler(nullptr, nullptr);
    if (FAILED(hr)) return hr;
    *continueNow = true;
    return S_OK;
}

template <const SWaitTarget& Target>
HRESULT InrTypingWait(CTaskInfo*, CWork_Battle*, CBattleScript* script, bool* continueNow) {
    if (IsModalTaskRunning()) return 1;
    const bool advance = InrAdvanceInput();
    if (advance) Target.finish();
    if (!Target.isComplete()) return 1;
    // The flags are read when the typing ends, and the automatic wait wins if both are set: 0x6
    // gives InrAutoWait, 0x2 InrClickWait.
    const BattleScriptCommandHandler next =
        (InrFlags() & BATTLE_CTRL_AUTO_WAIT) ? InrAutoWait<Target> : InrClickWait<Target>;
    script->SetFrameHandler(next, script->GetResumeHandler());
    // The input that finished the typing does not also end the wait.
    if (advance) return 1;
    *continueNow = true;
    return S_OK;
}

// After a shown text or balloon: the next command becomes the resume function of the wait, or
// runs at once when neither wait flag is set.
HRESULT InrWaitOrGoOn(CBattleScriptCall& call, DWORD paramCount, BattleScriptCommandHandler wait) {
    CBattleScript* script = call.Script();
    // The file is moved on before the wait begins, so that the next command's handler is known and
    // can be stored with it. BattleTextProc passes text.m_ParamCount, the balloon 0.
    const BattleScriptCommandHandler next = script->GetFile().Step(script->GetEndFlag(), paramCount);
    if (!next) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no command after the text");
    if (!InrWaits()) {
        script->SetFrameHandler(next, nullptr);
        call.Then(EBattleNext::Jumped);
        return S_OK;
    }
    script->SetFrameHandler(wait, next);
    // Jumped, not Continue: on Continue FinishBattleCall would step the file a second time and
    // lose a command. Jumped also sets continueNow, so the wait is run at once.
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

// ----- text ----------------------------------------------------------------------------------

// With the name flag the first record becomes the acting character's name, followed by the lines
// (at most eight records in all).
HRESULT InrPutName(CQavWork_Text* text, const CBattleChar* actor) {
    const std::string name = Platform::Utf16ToCp932(actor->GetDisplayName()).substr(0, 255);
    // The new records are built in a stream of their own because the old ones are still being
    // read; the text gets them at the end, and only if the steps before succeeded.
    CQbtsStream named(text->m_Stream.GetRecordLimit());
    HRESULT hr = named.AppendText(name.c_str());
    if (SUCCEEDED(hr)) hr = named.Mark();
    const DWORD records = text->m_Stream.GetRecordCount();
    // Starts at 1, as the name takes the place of record 0. With ten records, 1 to 7 are copied
    // behind the name, which makes eight, and 8 and 9 are dropped.
    for (DWORD i = 1; i < records && i < kNamedRecords && SUCCEEDED(hr); ++i) {
        char line[QBTS_TEXT_MAX + 1] = {};
        const int length = text->m_Stream.GetRecord(0, i, reinterpret_cast<BYTE*>(line), QBTS_TEXT_MAX);
        if (length < 0) return E_FAIL;
        line[length] = 0;
        hr = named.NewRecord();
        if (SUCCEEDED(hr)) hr = named.Mark();
        if (SUCCEEDED(hr)) hr = named.AppendText(line);
        if (SUCCEEDED(hr)) hr = named.Mark();
    }
    if (SUCCEEDED(hr)) hr = text->m_Stream.CopyFrom(&named);
    return hr;
}

// Finds the category of the speaker: the name in record 0 decides if it is a known one, then the
// character in the voice id, and -1 means neither. InrPutName must have run before, so that the
// acting character's name is the one looked up.
INT InrSpeaker(const CQavWork_Text* text) {
    if (text->m_Flags & TEXT_FLAG_NAME) {
        char line[QBTS_TEXT_MAX + 1] = {};
        int length = text->m_Stream.GetRecord(0, 0, nullptr, 0);
        if (length > static_cast<int>(QBTS_TEXT_MAX)) {
            Log(SRC_LOC, LOG_ERROR, u"error : a name of %d bytes is cut", length);
            length = QBTS_TEXT_MAX;
        }
        if (length > 0 && text->m_Stream.GetRecord(0, 0, reinterpret_cast<BYTE*>(line), QBTS_TEXT_MAX + 1) >= 0) {
            line[length] = 0;
            const int category = FindSpeakerCategory(Platform::Cp932ToUtf16(line).c_str());
            if (category >= 0) return category;
        }
    }
    if (text->m_VoiceId != 0) return static_cast<INT>(GetVoiceCharacter(text->m_VoiceId));
    return -1;
}

HRESULT InrShowBattleText(CBattleScriptCall& call, CQavWork_Text* text, bool fast) {
    CAdvTextInfoPack& pack = g_BattleMessage.pack;
    const bool named = (text->m_Flags & TEXT_FLAG_NAME) != 0;
    const INT speaker = InrSpeaker(text);
    DWORD voice = text->m_VoiceId;
    if (voice != 0) {
        // The voice number stays and the character part becomes the speaker's, so the voice
        // follows the name shown. Without a known name the speaker is the id's own character.
        if (speaker >= 0) voice = MakeVoiceId(GetVoiceNumber(voice), static_cast<DWORD>(speaker));
        if (FAILED(pack.AddVoice(voice)) &&
            LogMsgBox(SRC_LOC, nullptr, MB_ABORTRETRYIGNORE | MB_ICONWARNING, u"",
                      u"これ以上音声を追加することはできません。") == IDABORT)
            return E_ABORT;
    }
    HRESULT hr = pack.SetScriptPosition(text->m_TextNumber, call.Script()->GetFile().GetFileName());
    if (FAILED(hr) && hr != E_TEXT_PACK_NAME_CUT) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    pack.SetHasName(named);
    if (voice != 0) SetSpeakerKnown(GetVoiceCharacter(voice));

    CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW);
    if (!window) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no battle message window");
    CQbtsStream& stream = pack.GetStream();
    // The records begin 4 bytes into a stream's buffer, so the used length loses the same 4: 64
    // bytes used hand over 60.
    const BYTE* records = text->m_Stream.GetBuffer() ? text->m_Stream.GetBuffer() + 4 : nullptr;
    hr = stream.AppendRecords(text->m_Stream.GetRecordCount(), records, text->m_Stream.GetUsedLength() - 4);
    if (SUCCEEDED(hr)) hr = AdvWindow::ClearText(window);
    if (SUCCEEDED(hr))
        hr = AdvWindow::SetText(window, static_cast<INT>(text->m_TextNumber), 0, 0, named, stream.GetRecordCount(),
                                stream.GetBuffer() + 4, &pack.GetFont1(), &text->m_Ruby, &pack.GetHyperlink1(),
                                &pack.GetIndent(), &pack.GetColour(), pack.GetModeOption());
    // A text too long for the window is no failure here; what SetText made of it stays and the
    // script goes on.
    if (FAILED(hr) && !AdvWindow::IsTextTooLong(window))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle text : hr=0x%08x", hr);
    pack.SyncTextEnd();
    hr = AdvWindow::SetFace(window, g_BattleMessage.pendingFace, true);
    // The face counts for one text and is cleared even when SetFace failed, while charaEffect is
    // left set for later texts.
    g_BattleMessage.pendingFace = 0;
    if (SUCCEEDED(hr)) hr = AdvWindow::SetCharaEffect(window, g_BattleMessage.charaEffect);
    if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(window, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle window : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"battle script : text %u shown, voice %u", text->m_TextNumber, voice);

    // Cleared for every text that gets this far and set again below if a voice starts, because
    // InrAutoWait picks its pause by it.
    InrSetFlag(BATTLE_CTRL_VOICE_STARTED, false);
    if (voice == 0 || fast) {
        RemoveDuckingVoice(0);
        return S_OK;
    }
    for (DWORD i = 0; i < pack.GetVoiceCount(); ++i) {
        const DWORD v = pack.GetVoice(i);
        if (g_SystemInf.IsCharacterVoice(GetVoiceCharacter(v)) && PlayCharacterVoice(v) == S_OK)
            InrSetFlag(BATTLE_CTRL_VOICE_STARTED, true);
    }
    SetDuckingVoiceState(voice, 2);
    return S_OK;
}

HRESULT BattleTextProc(CBattleScriptCall& call) {
    // Sampled once so that the ducking and the playing of the voice follow the same answer for
    // this text.
    const bool fast = IsBattleSkipInput(true);
    HRESULT hr = ClearBattleMessageWindow();
    if (FAILED(hr)) return hr;
    CQavWork_Text text;
    hr = ReadTextCommand(&call.Script()->GetParamAccess(), &text);
    if (FAILED(hr)) return hr;
    // The name goes in before InrShowBattleText, which derives the speaker and the voice's
    // character from record 0.
    if ((text.m_Flags & TEXT_FLAG_NAME) && InrActor(call)) {
        hr = InrPutName(&text, InrActor(call));
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : speaker name : hr=0x%08x", hr);
    }
    if (text.m_VoiceId != 0) {
        if (IsVoicePlaying(0)) StopAllVoices(0, kVoiceFadeMs);
        if (!fast) RegisterDuckingVoice(text.m_VoiceId);
    }
    hr = InrShowBattleText(call, &text, fast);
    if (FAILED(hr)) return hr;
    return InrWaitOrGoOn(call, text.m_ParamCount, InrTypingWait<kMessage>);
}

// ----- the next text's look, the waits' flags, the window --------------------------------------

HRESULT BattleFaceProc(CBattleScriptCall&, LONG face) {
    g_BattleMessage.pendingFace = static_cast<DWORD>(face);
    return S_OK;
}

HRESULT BattleCharaEffectProc(CBattleScriptCall&, LONG effect) {
    g_BattleMessage.charaEffect = static_cast<DWORD>(effect);
    return S_OK;
}

template <DWORD Flag>
HRESULT BattleWaitFlagProc(CBattleScriptCall&, LONG on) {
    InrSetFlag(Flag, on != 0);
    return S_OK;
}

// The first parameter is taken without a name so that shown and animate are read from positions 1
// and 2.
HRESULT BattleMessageWindowProc(CBattleScriptCall&, LONG, LONG shown, LONG animate) {
    const HRESULT hr = shown ? ShowBattleMessageWindow(animate != 0) : HideBattleMessageWindow(animate != 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle window : hr=0x%08x", hr);
    return S_OK;
}

// ----- choice --------------------------------------------------------------------------------

HRESULT InrChoiceWait(CTaskInfo*, CWork_Battle*, CBattleScript* script, bool* continueNow) {
    // The window must be gone before the record is freed, as CreateDestWindow was given pointers
    // to its items, glyphs and chosen.
    if (IsTaskAlive(GetBattleSubTask(BATTLE_SUBTASK_CHOICE_WINDOW))) return 1;
    auto& record = script->GetChoiceRecord();
    // "rv" gets the choice counted from 1: chosen 2 gives 3, while chosen -1 or a missing record
    // gives 0.
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no \"rv\"");
    *rv = static_cast<DWORD>((record ? record->chosen : -1) + 1);
    record.reset();
    // Unlike the text waits this one steps the file itself, because BattleChoiceProc left it on
    // the choice command.
    const HRESULT hr = StepBattleScript(SRC_LOC, script);
    if (FAILED(hr)) return hr;
    *continueNow = true;
    return S_OK;
}

// More than ten items are refused before anything opens: the record holds ten.
HRESULT BattleChoiceProc(CBattleScriptCall& call) {
    CParamCtrl3& p = call.Params();
    const DWORD count = p.GetCount();
    if (count == 0 || count > DEST_MAX_CHOICES)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : a choice of %u items", count);
    auto& record = call.Script()->GetChoiceRecord();
    // The script owns the record, since the window holds pointers into it after this handler has
    // returned.
    record.reset(new (std::nothrow) SBattleChoiceRecord());
    if (!record) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no choice record");
    record->count = count;
    for (DWORD i = 0; i < count; ++i) {
        SBattleText item;
        DWORD at = i;
        // TakeBattleArg moves its index, so it gets a copy of i. A parameter that is no string
        // becomes an empty item and keeps its place.
        TakeBattleArg(call, &at, &item);
        const size_t n = item.text.copy(record->items[i].text, CHOICE_TEXT_CHARS);
        record->items[i].text[n] = 0;
    }
    const UINT side = 256;
    HRESULT hr = record->glyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr))
        hr = CreateDestWindow(GetBattleSubTaskSlot(BATTLE_SUBTASK_CHOICE_WINDOW), call.Task(),
                              DEST_BATTLE_MOVE_PRIORITY, DEST_BATTLE_DRAW_PRIORITY, count, record->items,
                              &record->glyphs, &record->chosen, nullptr, nullptr);
    if (FAILED(hr)) {
        record.reset();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : choice window : hr=0x%08x", hr);
    }
    HideBattleMessageWindow(true);
    call.Script()->SetFrameHandler(InrChoiceWait, nullptr);
    call.Then(EBattleNext::Wait);
    return S_OK;
}

// ----- balloon -------------------------------------------------------------------------------

// The voice is the record's word (first half low); at most four lines are shown, the rest logged.
HRESULT BattleBalloonProc(CBattleScriptCall& call) {
    CParamCtrl3& p = call.Params();
    const DWORD count = p.GetCount();
    std::u16string text;
    for (DWORD i = 0; i < count; ++i) {
        SBattleText line;
        DWORD at = i;
        TakeBattleArg(call, &at, &line);
        if (i >= BATTLE_BALLOON_LINES) {
            Log(SRC_LOC, LOG_ERROR, u"error : balloon line %u left out : %s", i + 1, line.text.c_str());
            continue;
        }
        if (i > 0) text += u'\n';
        text += line.text;
    }
    if (text.size() > BATTLE_BALLOON_CHARS) text.resize(BATTLE_BALLOON_CHARS);
    // The two words form one id: word1 0x1234 and word2 0x0001 give 0x00011234.
    const DWORD voice = call.Command().word1 | static_cast<DWORD>(call.Command().word2) << 16;
    CBattleChar* actor = InrActor(call);
    // No actor counts as side 0, and so does a side other than 0 and 1 in the call below,
    // including a negative one, which the cast makes large.
    const DWORD side = actor ? static_cast<DWORD>(actor->GetSide()) : 0;
    CTaskInfo* parent = GetBattleSubTask(BATTLE_SUBTASK_BATTLE);
    const HRESULT hr = StartBalloonName(parent ? parent : call.Task(), GetBattleSubTaskSlot(BATTLE_SUBTASK_NAME_BALLOON),
                                        actor, side < 2 ? side : 0, voice, text.c_str());
    if (FAILED(hr)) return hr;
    return InrWaitOrGoOn(call, 0, InrTypingWait<kBalloon>);
}

}  // namespace

DWORD GetBattleFrameTime() {
    const DWORD delta = GetFrameInput().gameDelta;
    return IsBattleSkipInput(true) ? delta * kFastFactor : delta;
}

void SetBattleTextCommands(BattleScriptCommandHandler* table) {
    // ReadTextCommand reads the record itself, so BATTLE_OWN_READ keeps Run from reading it first.
    // Both text ids share the handler.
    table[BCMD_TEXT] = table[BCMD_TEXT43] = BattleCommand<BattleTextProc, BATTLE_OWN_READ>;
    table[BCMD_FACE] = BattleCommand<BattleFaceProc>;
    table[BCMD_CHARA_EFFECT] = BattleCommand<BattleCharaEffectProc>;
    table[BCMD_CLICK_WAIT] = BattleCommand<BattleWaitFlagProc<BATTLE_CTRL_CLICK_WAIT>>;
    table[BCMD_AUTO_ADVANCE] = BattleCommand<BattleWaitFlagProc<BATTLE_CTRL_AUTO_WAIT>>;
    table[BCMD_CHOICE] = BattleCommand<BattleChoiceProc>;
    table[BCMD_MESSAGE_WINDOW] = BattleCommand<BattleMessageWindowProc>;
    table[BCMD_BALLOON] = BattleCommand<BattleBalloonProc>;
}
