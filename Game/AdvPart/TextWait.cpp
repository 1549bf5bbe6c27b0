/*
 * Takes a text command from its first frame to the closing of its page, as a chain of frame
 * handlers that leave themselves in place by returning S_OK until their condition is met.
 * TextVoiceWait holds the text back, ShowMessageText writes it to the history, the current text
 * pack and the message window, TextTypingWait waits for the typing, and TextPageEndWait closes the
 * page and steps the script. Without automatic line breaks ShowMessageText steps the script itself
 * and the last two waits are not entered. The skip and auto modes are globals that the handlers
 * both read and clear. Two further waits hold the script during a motion of the window.
 */
#include "Game/AdvPart/TextWait.h"

#include <string>

#include "Common/BackLogControl/BackLog.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/GameRes/SpeakerCategory.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/TextCommands.h"
#include "Lib/dx/InputActions.h"

using namespace AdvPart;

namespace {

constexpr LONG kVoiceFadeMs = 400;
// Used both as the index of the confirm setting and as the id handed to the notice, so the two
// uses must stay the same number.
constexpr DWORD kUnreadSkipConfirm = 0;
constexpr DWORD kWaitShowing = 2;
constexpr DWORD kWaitPageEnd = 4;
BYTE g_UnreadSkipAnswer = 0;  // the notice's answer; nothing reads it

bool InrFastForwardHeld() {
    return g_InputPlus.IsDown(INPUT_FAST_FORWARD);
}

// Auto-play shows no icon whatever the modes are; otherwise the two global modes and the
// fast-forward state choose it.
HRESULT InrUpdateIcon(CTWork_Adventure* adventure, bool fastForward) {
    if (adventure->IsAutoPlayActive()) return adventure->PlaceWaitIcon(-1, WAIT_ICON_NONE, false);
    return adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, fastForward);
}

// The icon is refreshed last, after both the push override and the mode are stored. State 0 is
// passed when the page closes.
void InrSetWaitState(CTWork_Adventure* adventure, bool clickWait, DWORD state) {
    adventure->SetWaitIconPushOverride(clickWait);
    adventure->SetWaitIconMode(state);
    InrUpdateIcon(adventure, InrFastForwardHeld());
}

// The text's read state: its bit, or the setting that lets unread text be skipped.
bool InrCountsAsRead(const CQavWork_Text* text) {
    return text->m_Read || g_SystemInf.IsSkipUnread();
}

// Looks the bit up now, under the pack's script file and message number, where InrCountsAsRead
// uses the copy taken when the command ran.
bool InrPackTextRead(const CAdvTextInfoPack* pack) {
    return g_ReadTextFlags.GetBit(pack->GetScriptFile(), pack->GetMessageNumber()) || g_SystemInf.IsSkipUnread();
}

// Pass null for `text` when the handler needs the adventure alone; the work is then not asked for
// its type.
HRESULT InrContext(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context, CQavWork_Text** text) {
    HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    return text ? GetScriptCommandWork(work->GetWork(), text) : S_OK;
}

// Starts the voices gathered in the pack, not just the text's own. The text's own voice serves for
// the ducking, set to the state 2 that TextVoiceWait tests for.
HRESULT InrPlayVoices(const CAdvTextInfoPack* pack, DWORD textVoice) {
    for (DWORD i = 0; i < pack->GetVoiceCount(); ++i)
        PlayCharacterVoice(pack->GetVoice(i));
    if (textVoice != 0) SetDuckingVoiceState(textVoice, 2);
    return S_OK;
}

const WCHAR* InrScenarioName() {
    return g_CurrentSceneParam ? g_CurrentSceneParam->GetScenarioName() : u"";
}

}  // namespace

INT DetermineSpeaker(const CQavWork_Text* text) {
    if ((text->m_Flags & (TEXT_FLAG_SPEAKER_FROM_NAME | TEXT_FLAG_NAME)) ==
        (TEXT_FLAG_SPEAKER_FROM_NAME | TEXT_FLAG_NAME)) {
        char line[QBTS_TEXT_MAX + 1] = {};
        // A first call without a buffer gets the length, so an empty or overlong name is passed
        // over. The zeroed buffer is one byte longer than the longest record accepted, which keeps
        // the string terminated.
        const int length = text->m_Stream.GetRecord(0, 0, nullptr, 0);
        if (length > 0 && length <= static_cast<int>(QBTS_TEXT_MAX) &&
            text->m_Stream.GetRecord(0, 0, reinterpret_cast<BYTE*>(line), QBTS_TEXT_MAX) >= 0) {
            WCHAR name[CP932_TO_WIDE_CHARS];
            const int category = FindSpeakerCategory(Cp932ToWide(name, line));
            if (category >= 0) return category;
        }
    }
    if ((text->m_Flags & TEXT_FLAG_SPEAKER_FROM_VOICE) && text->m_VoiceId != 0)
        return static_cast<INT>(GetVoiceCharacter(text->m_VoiceId));
    return -1;
}

// Holds the text while an earlier voice plays (if this text has one of its own), while the music
// is still fading down, or while a modal task runs. Nothing is changed before ShowMessageText, so
// the tests can be repeated on any number of frames.
HRESULT TextVoiceWait(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CQavWork_Text* text = nullptr;
    HRESULT hr = InrContext(task, work, &context, &text);
    if (FAILED(hr)) return hr;
    CheckScenarioInterrupt();
    if (text->m_VoiceId != 0 && IsVoicePlaying(0)) return S_OK;
    // Skip mode and a held fast-forward key do not wait for the fade.
    if (g_SystemInf.IsBgmFadeOnVoice() && g_SystemInf.IsVoiceWaitForFade() && !g_ScenarioSkipMode &&
        !InrFastForwardHeld() && IsBgmPlaying(0) && GetVoiceDuckState() == 2)
        return S_OK;
    if (IsModalTaskRunning()) return S_OK;
    return ShowMessageText(text, task, work, more);
}

// Positions are taken from the pack before the new records are appended: colour, ruby and history
// all need the place where this text starts. Keep those steps ahead of AppendRecords.
HRESULT ShowMessageText(CQavWork_Text* text, CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    CTaskInfo* window = adventure->Windows().message;
    if (!window || !g_CurrentSceneParam || g_CurrentSceneParam->GetWindowIndex() == -1)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no current window");
    if (adventure->IsAutoPlayActive()) g_ScenarioAutoMode = 1;
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    CQbtsStream& stream = pack->GetStream();
    // A stream with a single empty record counts as no text, so a name line may still open the
    // message.
    const bool hasText = stream.GetRecordCount() > 1 || pack->GetLastRecordLength() > 0;
    DWORD lineBase = pack->GetLastRecordIndex();
    // The name record is not a message line, so a last index of 2 gives line base 1. The test for
    // 0 keeps the unsigned value from wrapping.
    if (hasText && pack->HasName() && lineBase > 0) --lineBase;

    // A name line only opens a message, in a mode that shows names.
    bool named = (text->m_Flags & TEXT_FLAG_NAME) != 0;
    if (named && !pack->IsNameAllowed()) {
        LogScriptMsgBox(SRC_LOC, nullptr, 2, u"",
                        u"現在のテキストモードではネームの表示はできません。\nネームを強制解除します。\nfile=%s, line=%u",
                        InrScenarioName(), g_CurrentSceneParam->GetScriptTaskValue());
        named = false;
    } else if (named && hasText) {
        LogScriptMsgBox(SRC_LOC, nullptr, 2, u"",
                        u"テキストクリア直後でなければネームを表示することはできません。\nネームを強制解除します。\nfile=%s, line=%u",
                        InrScenarioName(), g_CurrentSceneParam->GetScriptTaskValue());
        named = false;
    }
    if (!named) text->m_Flags &= static_cast<WORD>(~TEXT_FLAG_NAME);

    // A speaker already set in the pack wins over the one found from the text. TextPageEndWait
    // puts it back to -1.
    const INT speaker = pack->GetSpeakerCategory() >= 0 ? pack->GetSpeakerCategory() : DetermineSpeaker(text);
    STextColorInfo colour{static_cast<WORD>(lineBase), pack->GetLastRecordChars(), speaker, 0};
    hr = pack->GetColour().Add(&colour);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : speaker colour : hr=0x%08x", hr);

    DWORD voice = text->m_VoiceId;
    if (voice != 0) {
        // The voice keeps its number but takes the speaker's character, so the line is played and
        // remembered under the speaker found above.
        if (speaker >= 0) voice = MakeVoiceId(GetVoiceNumber(voice), static_cast<DWORD>(speaker));
        if (FAILED(pack->AddVoice(voice)))
            LogScriptMsgBox(SRC_LOC, nullptr, 2, u"", u"これ以上音声を追加することはできません。");
    } else if (pack->GetVoiceCount() != 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 2, u"", u"音声の指定が無いので MultiSpeak で設定した音声を破棄します。");
        pack->ClearVoices();
    }

    hr = pack->SetScriptPosition(text->m_TextNumber, InrScenarioName());
    if (FAILED(hr) && hr != E_TEXT_PACK_NAME_CUT) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    // TextTypingWait waits for the typing only while the message is open.
    pack->SetMessageOpen(true);

    // The text's ruby moves to where the text starts; the script's ruby joins the copy.
    CTextRubyInfoBuffer ruby;
    // Works on a copy, so the command's own ruby stays relative to its text.
    hr = ruby.CopyFrom(&text->m_Ruby);
    if (SUCCEEDED(hr)) {
        ruby.ShiftPositions(static_cast<INT>(lineBase), pack->GetLastRecordChars());
        // The pack takes the text's ruby before the script's ruby joins the copy; in the other
        // order the script's entries would end up in both of the pack's buffers.
        hr = pack->GetRuby1().MergeShifted(&ruby, 0, 0);
    }
    if (SUCCEEDED(hr)) hr = ruby.MergeShifted(&pack->GetRuby2(), 0, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby : hr=0x%08x", hr);

    DWORD messageFont = 0;
    DWORD nameFont = 0;
    if (pack->GetFontOverride() >= 0)
        messageFont = static_cast<DWORD>(pack->GetFontOverride());
    else
        AdvWindow::GetMessageSkinFont(window, &messageFont);
    AdvWindow::GetNameSkinFont(window, &nameFont);

    // The first four bytes of a stream's buffer are not records. The same four are taken off the
    // length given to AppendRecords and skipped again for the window.
    const BYTE* records = text->m_Stream.GetBuffer() ? text->m_Stream.GetBuffer() + 4 : nullptr;
    const DWORD lines = text->m_Stream.GetRecordCount();
    hr = AddTextHistory(records, lines, pack->GetVoiceCount(), pack->GetVoices(), static_cast<DWORD>(speaker),
                        static_cast<INT>(messageFont), static_cast<INT>(nameFont), named, &ruby, lineBase,
                        pack->GetLastRecordChars());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : back log : hr=0x%08x", hr);
    if (voice != 0) SetSpeakerKnown(GetVoiceCharacter(voice));

    // Skip stops at unread text; a read text in skip mode plays no voice.
    const bool read = InrCountsAsRead(text);
    bool playVoice = true;
    if (g_ScenarioSkipMode) {
        // A click may end skip mode first. If the text is read, neither branch below then applies
        // and its voice plays as usual.
        if (IsInterruptInput() && g_SystemInf.IsClickStopsSkip()) g_ScenarioSkipMode = 0;
        if (g_ScenarioSkipMode && read) {
            playVoice = false;
        } else if (!read) {
            g_ScenarioSkipMode = 0;
            AdvWindow::SetPlainTextStyle(window, false);
            // The notice is optional: if its dialog cannot be made, that is logged and the text is
            // shown all the same.
            if (g_SystemInf.IsConfirm(kUnreadSkipConfirm)) {
                hr = CreateMessageDialogInter(&adventure->HandOver().queryDialog, &g_UnreadSkipAnswer,
                                              u"未読テキストをスキップすることはできません。",
                                              kUnreadSkipConfirm);
                if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"adventure : unread-skip notice : hr=0x%08x", hr);
            }
        }
    } else if (InrFastForwardHeld() || IsScenarioSkipping()) {
        playVoice = false;
    }

    // Tested before the append, while the stream still tells whether this text opens the message.
    // A text that continues one leaves the name state as it was.
    if (stream.GetRecordCount() == 0 || (stream.GetRecordCount() == 1 && pack->GetLastRecordLength() == 0))
        pack->SetHasName(named);
    hr = stream.AppendRecords(lines, records, text->m_Stream.GetUsedLength() - 4);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : text : hr=0x%08x", hr);
    // The window gets the whole message, earlier lines included, with the position where the new
    // text starts. A text too long for the window is let through; other failures end the command.
    hr = AdvWindow::SetText(window, static_cast<INT>(text->m_TextNumber), static_cast<WORD>(lineBase),
                            pack->GetLastRecordLength(), pack->HasName(), stream.GetRecordCount(),
                            stream.GetBuffer() + 4, &pack->GetFont1(), &ruby, &pack->GetHyperlink1(),
                            &pack->GetIndent(), &pack->GetColour(), pack->GetModeOption());
    if (FAILED(hr) && !AdvWindow::IsTextTooLong(window))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window text : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : text %u shown, voice %u", text->m_TextNumber, voice);
    pack->SyncTextEnd();

    hr = AdvWindow::SetFace(window, pack->GetFace(), true);
    if (SUCCEEDED(hr)) hr = AdvWindow::SetCharaEffect(window, pack->GetCharaEffect());
    if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(window, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window : hr=0x%08x", hr);
    if (!adventure->IsAutoPlayActive()) {
        adventure->Windows().showBarAtStart = true;
        ShowTask(adventure->Windows().systemTray);
    }

    // Read again here because unread text may have ended skip mode above.
    const bool fast = g_ScenarioSkipMode != 0 || InrFastForwardHeld();
    // With automatic line breaks the script stays on this command until TextPageEndWait closes the
    // page.
    if (pack->IsAutoNewline()) {
        work->SetFrameHandler(TextTypingWait, ResumePageEndWait);
        if (fast) *more = true;
    } else {
        // No page-end wait will follow, so the text is marked read now and the script goes on in
        // the same call. The message stays open for the next text to continue.
        g_ReadTextFlags.SetBit(InrScenarioName(), text->m_TextNumber);
        pack->Mark();
        if (g_CurrentTextHistory) g_CurrentTextHistory->MarkPageStart();
        hr = StepScenario(task, nullptr, text->m_ParamCount);
        if (FAILED(hr)) return hr;
        *more = true;
    }
    InrSetWaitState(adventure, false, kWaitShowing);
    if (read && IsTaskAlive(adventure->Windows().systemTray))
        SystemTrayEnableButton2(adventure->Windows().systemTray, true);
    // A text without a voice, or one passed over silently, takes the ducking away instead.
    if (playVoice && voice != 0)
        InrPlayVoices(pack, voice);
    else
        RemoveDuckingVoice(0);
    return S_OK;
}

// Settles the window's motion, then the bar, then the modes, and only then decides whether to
// finish the typing. The order matters because a press on the bar cancels the input tests after
// it.
HRESULT TextTypingWait(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    HRESULT hr = InrContext(task, work, &context, nullptr);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    CTaskInfo* window = adventure->Windows().message;
    // Typing is not judged while the window moves; skipping or an interrupting input ends the
    // motion at once.
    if (AdvWindow::IsWindowAnimating(window)) {
        if (!IsScenarioSkipping() && !IsInterruptInput()) return S_OK;
        AdvWindow::FinishWindowAnimation(window);
    }
    bool fastForward = InrFastForwardHeld();
    INT code = TRAY_NONE;
    if (IsTaskAlive(adventure->Windows().systemTray)) {
        // The modes are this wait's to end: the bar keeps them.
        hr = PollSystemTray(adventure->Windows().systemTray, &code, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the bar's poll : hr=0x%08x", hr);
    }
    // A press on the bar is the bar's: it neither finishes the text nor ends a mode.
    const bool barPressed = code != TRAY_NONE && code != TRAY_AUTO_WAITING;
    // The held key is dropped for this frame too, or it would finish the text together with the
    // press.
    if (barPressed) fastForward = false;
    const bool autoPlay = adventure->IsAutoPlayActive();
    const bool interrupt = !barPressed && !autoPlay && IsInterruptInput();
    const bool advance = !barPressed && !autoPlay && IsTextAdvanceInput(nullptr);
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (g_ScenarioSkipMode) {
        // The click that stops skip mode does not also set fast forward, but it still finishes the
        // typing through `interrupt` below.
        if (interrupt && g_SystemInf.IsClickStopsSkip())
            g_ScenarioSkipMode = 0;
        else if (pack && InrPackTextRead(pack))
            fastForward = true;
    } else if (g_ScenarioAutoMode) {
        if (interrupt && g_SystemInf.IsClickStopsAuto()) g_ScenarioAutoMode = 0;
    }
    // During auto-play player clicks and the text speed setting are left out, so just fast forward
    // completes the text.
    const bool finish = autoPlay ? fastForward
                                 : (fastForward || advance || g_SystemInf.GetTextSpeed() == 0 || interrupt ||
                                    g_ScenarioSkipMode != 0);
    if (finish) AdvWindow::FinishTyping(window);
    // Feed mode 1, a missing pack or a closed message does not wait for the typing.
    if (adventure->Windows().textFeedMode != 1 && pack && pack->IsMessageOpen() &&
        !AdvWindow::IsTextComplete(window)) {
        InrSetWaitState(adventure, false, kWaitShowing);
        return S_OK;
    }
    if (IsModalTaskRunning()) return S_OK;
    // The auto wait restarts as the typing ends, so time spent typing does not count towards it.
    if (g_ScenarioAutoMode || autoPlay) adventure->RestartAutoWait();
    // Goes on to the handler registered with this one, ResumePageEndWait.
    hr = work->ResumeHandler();
    if (FAILED(hr)) return hr;
    if (g_ScenarioSkipMode || fastForward) *more = true;
    return S_OK;
}

HRESULT ResumePageEndWait(CTaskInfo*, CTWork_Scenario* work, bool*) {
    // From here the bar's keys act (while the text types they are swallowed).
    Log(SRC_LOC, LOG_REPORT, u"script : waiting at the page end");
    // Names itself as the resume handler, so coming back to this command enters the page-end wait
    // again and not the typing.
    work->SetFrameHandler(TextPageEndWait, ResumePageEndWait);
    return S_OK;
}

// Waits at the end of the page for an advance, then closes it: overrides, voice, read bit, history
// and pack are settled before the script steps on.
HRESULT TextPageEndWait(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CQavWork_Text* text = nullptr;
    HRESULT hr = InrContext(task, work, &context, &text);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    const bool fast = g_ScenarioSkipMode != 0 || InrFastForwardHeld();
    InrSetWaitState(adventure, true, kWaitPageEnd);
    const bool read = InrCountsAsRead(text);
    // Bit 0x2 is set for read text alone: 0x1FF against 0x1FD, and 3 against 1 while going fast,
    // when the higher buttons are off.
    adventure->SetBarButtons(read ? (fast ? 3 : 0x1FF) : (fast ? 1 : 0x1FD));
    // System input comes first: when it takes the frame, its result is returned and the same input
    // cannot also turn the page.
    if (HandleSystemInput(&hr, &context, false, ResumePageEndWait, 0)) {
        if (adventure->Windows().message) AdvWindow::SetPlainTextStyle(adventure->Windows().message, false);
        return hr;
    }
    const bool advance = adventure->Windows().textFeedMode == 1 || IsTextAdvanceInput(nullptr) ||
                         g_ScenarioAutoMode || fast || adventure->IsAutoPlayActive();
    if (!advance) {
        if (adventure->Windows().message) AdvWindow::SetPlainTextStyle(adventure->Windows().message, false);
        return S_OK;
    }
    // Tested before anything is closed, so a page held by a modal task is still whole on the next
    // frame.
    if (IsModalTaskRunning()) return S_OK;

    // The page closes.
    InrSetWaitState(adventure, false, 0);
    adventure->SetBarButtons(read ? 3 : 1);
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    // Speaker and font overrides last until the page closes, so several texts joined on one page
    // share them.
    pack->SetSpeakerCategory(-1);
    pack->SetFontOverride(-1);
    // A voice keep mode other than 0 lets the voice run on into the next page.
    if (IsVoicePlaying(0) && g_SystemInf.GetVoiceKeepMode() == 0) StopAllVoices(0, kVoiceFadeMs);
    // Marked at the close, so a page left before this point is not recorded as read here.
    g_ReadTextFlags.SetBit(InrScenarioName(), text->m_TextNumber);
    if (g_CurrentTextHistory) g_CurrentTextHistory->MarkPageStart();
    pack->SetMessageOpen(false);
    ResetTextInfoPack(-1);
    if (adventure->Windows().message) AdvWindow::SetNewPagePending(adventure->Windows().message);
    // Comes last because the steps above still belong to this command's text; the count moves the
    // script past the command's records.
    hr = StepScenario(task, nullptr, text->m_ParamCount);
    if (FAILED(hr)) return hr;
    if (fast) *more = true;
    return S_OK;
}

// Unlike TextTypingWait, a click does not cut this motion short; scenario skipping does. A window
// that is not moving lets the script step at once, with a count of 0.
HRESULT WindowMotionWait(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = InrContext(task, work, &context, nullptr);
    if (FAILED(hr)) return hr;
    CTaskInfo* window = context.adventure->Windows().message;
    if (AdvWindow::IsWindowAnimating(window)) {
        if (!IsScenarioSkipping()) return S_OK;
        AdvWindow::FinishWindowAnimation(window);
    }
    return StepScenario(task, nullptr, 0);
}

// The same wait for a command that carries its own work. The work is fetched after the adventure,
// and a failure of either ends the handler before `wait` is used.
HRESULT TextWndAnimWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_TextWndAnimWait* wait = nullptr;
    HRESULT hr = GetAdventureWork(task, &context);
    if (SUCCEEDED(hr)) hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    CTaskInfo* window = context.adventure->Windows().message;
    if (AdvWindow::IsWindowAnimating(window)) {
        // With m_Skippable at 0 the motion plays to its end even while the scenario is being
        // skipped.
        if (!(IsScenarioSkipping() && wait->m_Skippable)) return S_OK;
        AdvWindow::FinishWindowAnimation(window);
    }
    return StepScenario(task, nullptr, 0);
}
