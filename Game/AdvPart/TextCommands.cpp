/*
 * Carries out the script's text commands: it decodes a message, opens, hides and styles the
 * message window, and adds ruby and font changes. ReadTextCommand turns the command's records into
 * a CQavWork_Text, and ScriptTextProc leaves that object with the scenario task, where the frame
 * handler TextVoiceWait takes over. The other handlers change the current text pack, the scene
 * parameters or the live window. Where pack and window hold the same thing, the pack is changed
 * first. A bad parameter is reported and skipped, while a missing pack or a failed window call is
 * mostly returned as an error.
 */
#include "Game/AdvPart/TextCommands.h"

#include <cstring>
#include <new>
#include <string>

#include "Common/BackLogControl/TextHistory.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/TextWait.h"
#include "Lib/dx/InputActions.h"

using namespace AdvPart;

namespace {

// Levels for LogScriptMsgBox. A report goes with a parameter that the script survives, a warning
// with a command that has no effect, and an error with a failure that is also returned.
constexpr UINT kReport = 2;
constexpr UINT kWarning = 1;
constexpr UINT kError = 0;
// Four 2-byte numbers and one 4-byte length, 4 * 2 + 4 = 12; the ruby's text starts right behind
// them.
constexpr DWORD kRubyHeader = 12;  // line, column, base count, type, length
// Keeps line, column and base count of a script's ruby well inside the 16-bit fields that hold
// them.
constexpr WORD kRubyPositionMax = 30000;
// The fade-out of a voice that is still playing when the next voiced text arrives.
constexpr LONG kVoiceFadeMs = 400;

const char16_t kLineBreakWarning[] =
    u"自動改行が有効になっているので何もせず通過します。\n※自動改行が有効になっている時は使用しないようにしてください。";

bool InrFast() {
    return g_ScenarioSkipMode != 0 || g_InputPlus.IsDown(INPUT_FAST_FORWARD);
}

// Steps past the command; the next runs next frame.
HRESULT InrNextFrame(CScriptCall& call) {
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

bool InrHasWindow() {
    // A scene whose window index is -1 has no current window, and a missing scene counts the same.
    return g_CurrentSceneParam && g_CurrentSceneParam->GetWindowIndex() != -1;
}

// Commands 63 to 65 act on the one window whatever number they name.
void InrCheckWindowNumber(LONG window) {
    // Any number but 0 is reported, yet the caller goes on and acts on the message window.
    if (window != 0)
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"",
                        u"現状では個別に操作することはできません。\n強制的に全てのウインドウを対象とします。");
}

HRESULT InrHideState(CTWork_Adventure* adventure) {
    // The override and the mode are reset first, so that the update below works out the icon from
    // the auto, skip and fast-forward states alone.
    adventure->SetWaitIconPushOverride(false);
    adventure->SetWaitIconMode(0);
    return adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0,
                                     g_InputPlus.IsDown(INPUT_FAST_FORWARD));
}

HRESULT InrWaitForMotion(CScriptCall& call, IScriptCommandWork* wait, ScriptCommandHandler frame) {
    // The wait object may be null for a frame handler that needs no data. Wait, unlike Jumped,
    // puts off the handler's first run to the next frame, when the motion has begun.
    call.Work()->SetWork(wait);
    call.Work()->SetFrameHandler(frame, nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

// ----- the text command -------------------------------------------------------------------

// The text's records are read by ReadTextCommand, which checks their shape against the word.
HRESULT ScriptTextProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Scenario* work = call.Work();
    // Set before anything can fail, so Wait is the answer on each path except fast text, which
    // changes it to Jumped below.
    call.Then(EScriptNext::Wait);
    auto* text = new (std::nothrow) CQavWork_Text();
    if (!text) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the text");
    // From here on the scenario task holds the object, which is why the error returns below do not
    // delete it.
    work->SetWork(text);
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    // The pack is tested here and not used further: a message without one is refused before its
    // records are read.
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    HRESULT hr = ReadTextCommand(&work->GetParamAccess(), text);
    if (FAILED(hr)) return hr;
    const WCHAR* scenario = g_CurrentSceneParam ? g_CurrentSceneParam->GetScenarioName() : u"";
    // The flag is looked up by scenario name and text number, so this has to follow
    // ReadTextCommand, which fills in the number.
    text->m_Read = g_ReadTextFlags.GetBit(scenario, text->m_TextNumber);
    CTWork_Adventure* adventure = context.adventure;
    text->m_AutoPlay = adventure->IsAutoPlayActive() ? 1 : 0;
    // Read once, so that the voice, the text style and the choice of frame below agree even if the
    // key is released meanwhile.
    const bool fast = InrFast();
    if (text->m_VoiceId != 0) {
        // Done for a text with a voice of its own; a text without one lets the earlier voice play
        // to its end.
        if (IsVoicePlaying(0)) StopAllVoices(0, kVoiceFadeMs);
        if (!fast) RegisterDuckingVoice(text->m_VoiceId);
    }
    work->SetFrameHandler(TextVoiceWait, nullptr);
    // The condition groups as (skip unread or already read) ? 3 : 1, so bit 1 is given when this
    // text may be skipped, and bit 0 in both cases.
    adventure->SetBarButtons(g_SystemInf.IsSkipUnread() || text->m_Read ? 3 : 1);
    if (fast) {
        if (g_SystemInf.IsFastForwardSimpleText() && adventure->Windows().message)
            AdvWindow::SetPlainTextStyle(adventure->Windows().message, true);
        // The text's wait runs in this frame: fast text passes at once.
        call.Then(EScriptNext::Jumped);
    } else if (adventure->Windows().message) {
        // Takes back the plain style that an earlier fast text may have left on the window.
        AdvWindow::SetPlainTextStyle(adventure->Windows().message, false);
    }
    return S_OK;
}

// ----- the message window -----------------------------------------------------------------

HRESULT ScriptWindowOpenProc(CScriptCall& call, SAdvHandlerContext& context) {
    HRESULT hr = S_OK;
    CTWork_Adventure* adventure = context.adventure;
    // Pack and window are both emptied before the window is shown, so the opening motion does not
    // show the previous message.
    ResetTextInfoPack(0);
    if (adventure->Windows().message) {
        hr = AdvWindow::ClearText(adventure->Windows().message);
        if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(adventure->Windows().message, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window : hr=0x%08x", hr);
    }
    adventure->SetBarButtons(3);
    ShowTask(adventure->Windows().waitIcon);
    // Runs without a window too, so the script passes through the same wait in either case.
    return InrWaitForMotion(call, nullptr, WindowMotionWait);
}

HRESULT ScriptWindowCloseProc(CScriptCall& call, SAdvHandlerContext& context) {
    HRESULT hr = S_OK;
    if (context.adventure->Windows().message) {
        // The text is left in the pack and in the window; ScriptWindowOpenProc clears it at the
        // next opening.
        hr = AdvWindow::HideWindow(context.adventure->Windows().message, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window : hr=0x%08x", hr);
    }
    InrHideState(context.adventure);
    return InrWaitForMotion(call, nullptr, WindowMotionWait);
}

HRESULT ScriptWindowShowProc(CScriptCall& call, SAdvHandlerContext& context) {
    CParamCtrl3& p = call.Params();
    HRESULT hr = S_OK;
    // Parameter 0 is the window number, 1 chooses between show and hide, and 2 asks for the
    // animation. Unlike open and close, the command does not wait: the script runs on during the
    // motion and can use the motion wait or motion end command.
    InrCheckWindowNumber(p.GetInt(0));
    CTaskInfo* window = context.adventure->Windows().message;
    const bool animate = p.GetInt(2) != 0;
    if (p.GetInt(1) != 0) {
        hr = AdvWindow::ShowWindow(window, animate);
    } else {
        hr = AdvWindow::HideWindow(window, animate);
        // Hiding also resets the wait icon; showing leaves the icon as it is.
        InrHideState(context.adventure);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window : hr=0x%08x", hr);
    return S_OK;
}

HRESULT ScriptWindowMotionWaitProc(CScriptCall& call, LONG window, bool skippable) {
    InrCheckWindowNumber(window);
    auto* wait = new (std::nothrow) CQavWork_TextWndAnimWait();
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the wait");
    // The choice travels in the wait object, because the frame handler runs in later frames when
    // the command's parameters are no longer at hand.
    wait->m_Skippable = skippable ? 1 : 0;
    return InrWaitForMotion(call, wait, TextWndAnimWaitProc);
}

HRESULT ScriptWindowMotionEndProc(CScriptCall& call, SAdvHandlerContext& context, LONG window) {
    InrCheckWindowNumber(window);
    // Ends a running animation now instead of waiting for it; the next command then runs one frame
    // later.
    const HRESULT hr = AdvWindow::FinishWindowAnimation(context.adventure->Windows().message);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window : hr=0x%08x", hr);
    return InrNextFrame(call);
}

HRESULT ScriptSystemBarProc(CScriptCall& call, SAdvHandlerContext& context, bool show) {
    if (show) {
        // Showing just raises the flag, while hiding lowers it and also hides the tray at once.
        context.adventure->Windows().showBarAtStart = true;
    } else {
        context.adventure->Windows().showBarAtStart = false;
        HideTask(context.adventure->Windows().systemTray);
    }
    return InrNextFrame(call);
}

// ----- ruby ---------------------------------------------------------------------------------

HRESULT ScriptRubyProc(CScriptCall& call) {
    CParamCtrl3& p = call.Params();
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    const LONG line = p.GetInt(0);
    const LONG column = p.GetInt(1);
    const LONG base = p.GetInt(2);
    // The three checks all run before the command gives up, so a script writer sees each bad
    // number in one run. Nothing has been added to the pack by then, and the script goes on.
    bool valid = true;
    if (line < 1 || line > kRubyPositionMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"開始行の範囲は 1 ～ 30000 の間にしてください。");
        valid = false;
    }
    if (column < 1 || column > kRubyPositionMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"開始列の範囲は 1 ～ 30000 の間にしてください。");
        valid = false;
    }
    if (base < 1 || base > kRubyPositionMax) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"ベース文字数は 1 ～ 30000 の間にしてください。");
        valid = false;
    }
    if (!valid) return S_OK;
    const char* rubyText = p.GetType(4) == PARAM_TYPE_STRING ? p.GetString(4) : "";
    // strnlen limits the copy to TEXT_RUBY_MAX bytes, so a longer ruby is cut and not refused. A
    // parameter that is no string gives a ruby without text.
    const std::string ruby(rubyText, strnlen(rubyText, TEXT_RUBY_MAX));
    const LONG type = p.GetInt(3);
    STextRubyInfo entry{};
    entry.owner = static_cast<DWORD>(p.GetInt(5));
    entry.line = static_cast<WORD>(pack->GetLastRecordIndex() + line - 1);
    entry.column = static_cast<WORD>(column - 1 + (line == 1 ? pack->GetLastRecordChars() : 0));
    entry.baseCount = static_cast<WORD>(base);
    // Types 0 to 2 are kept and any other value, negative ones included, becomes 3, the same rule
    // as in ReadRubyRecord.
    entry.flags = static_cast<WORD>(type >= 0 && type <= 2 ? type : 3);
    entry.textLength = static_cast<DWORD>(ruby.size());
    entry.text = ruby.c_str();
    hr = pack->GetRuby2().Add(&entry);
    if (FAILED(hr)) {
        LogScriptMsgBox(SRC_LOC, nullptr, kError, u"", u"ルビ追加に失敗しました。");
        return hr;
    }
    pack->GetRuby2().CommitAll();
    return S_OK;
}

HRESULT ScriptRubyRemoveProc(CScriptCall& call) {
    CParamCtrl3& params = call.Params();
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    const DWORD owner = static_cast<DWORD>(params.GetInt(0));
    CTextRubyInfoBuffer& ruby = pack->GetRuby2();
    // Owner 0 stands for everything here, although ruby read from a text command carries owner 0
    // itself. Another number removes just the entries added with it.
    if (owner == 0)
        ruby.Clear();
    else
        ruby.RemoveByOwner(owner);
    // An entry without text, position or length is added after the removal and carries the owner,
    // so the buffer also holds a record of what was removed. It has to come second, or the removal
    // would take it out again.
    STextRubyInfo mark{};
    mark.owner = owner;
    mark.text = "";
    hr = ruby.Add(&mark);
    if (FAILED(hr)) {
        LogScriptMsgBox(SRC_LOC, nullptr, kError, u"", u"削除情報の追加に失敗しました。");
        return hr;
    }
    ruby.CommitAll();
    return S_OK;
}

// ----- fonts ----------------------------------------------------------------------------------

HRESULT ScriptFontStyleProc(CScriptCall& call) {
    CParamCtrl3& p = call.Params();
    if (!g_CurrentSceneParam) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no scene parameters");
    // Size, colour and sub colour are handled one by one: a bad code is reported and leaves its
    // own setting as it was, while the others still apply.
    int size = 0;
    // A resolved size of 0 or less is accepted but changes nothing, so a script can set the
    // colours alone.
    if (!ResolveFontSizeCode(&size, 100, 100, p.GetInt(0)))
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"サイズの指定が不正です。");
    else if (size > 0)
        g_CurrentSceneParam->SetFontScale(static_cast<DWORD>(size));
    DWORD colour = 0;
    // A result of 0xFFFFFFFF means that the colour stays as it is. It cannot be mistaken for
    // white, which is 0xFFFFFF here.
    if (!ResolveColourCode(&colour, 0xFFFFFF, 0xFFFFFF, static_cast<DWORD>(p.GetInt(1))))
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"フォントカラーの指定が不正です。");
    else if (colour != 0xFFFFFFFF)
        g_CurrentSceneParam->SetFontColor(colour);
    // The variable is used again for the sub colour. A code that cannot be resolved goes to the
    // report, so the main colour does not slip into the sub colour.
    if (!ResolveColourCode(&colour, 0, 0, static_cast<DWORD>(p.GetInt(2)))) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"フォントサブカラーの指定が不正です。");
    } else if (colour != 0xFFFFFFFF) {
        // One script value sets both sub colours, so they stay equal after this command.
        g_CurrentSceneParam->SetFontSubColor(colour);
        g_CurrentSceneParam->SetFontSubColor2(colour);
    }
    return S_OK;
}

HRESULT ScriptFontFaceProc(CScriptCall& call) {
    CParamCtrl3& p = call.Params();
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    // Face 0 is the one value accepted, and it sets the pack's font override to 0; another number
    // is reported and the override kept.
    if (p.GetInt(0) != 0)
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"フォントフェイスＩＤが不正です。");
    else
        pack->SetFontOverride(0);
    return S_OK;
}

HRESULT ScriptFontChangeProc(CScriptCall& call) {
    CParamCtrl3& p = call.Params();
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    const LONG line = p.GetInt(0);
    const LONG column = p.GetInt(1);
    STextFontInfo entry{};
    // This command names no font: the entry changes size and colours for a run of characters.
    entry.fontId = -1;
    entry.line = static_cast<WORD>(pack->GetLastRecordIndex() + line - 1);
    entry.character = static_cast<WORD>(column - 1 + (line == 1 ? pack->GetLastRecordChars() : 0));
    entry.count = static_cast<WORD>(p.GetInt(2));
    // Size and colours are stored as the script's codes, while ScriptFontStyleProc resolves them
    // at once.
    entry.sizeCode = static_cast<WORD>(p.GetInt(3));
    entry.colourCode = static_cast<DWORD>(p.GetInt(4));
    entry.subColourCode = static_cast<DWORD>(p.GetInt(5));
    hr = pack->GetFont1().Add(&entry);
    if (FAILED(hr)) {
        LogScriptMsgBox(SRC_LOC, nullptr, kError, u"QavFont", u"フォント設定追加に失敗しました。");
        return hr;
    }
    return S_OK;
}

// ----- window state ---------------------------------------------------------------------------

HRESULT ScriptTextOutputProc(CScriptCall& call, SAdvHandlerContext& context) {
    CParamCtrl3& p = call.Params();
    // The script's output 1 is window 0 inside the program. Another number, or a missing scene, is
    // logged and the output stays where it was.
    if (p.GetInt(0) == 1 && g_CurrentSceneParam) {
        g_CurrentSceneParam->SetTextOutput(0);
        context.adventure->SelectWindow(0);
    } else {
        Log(SRC_LOC, LOG_WARNING, u"script : text output %d is not the message window", p.GetInt(0));
    }
    return S_OK;
}

HRESULT ScriptWindowModeProc(CScriptCall&, SAdvHandlerContext& context, DWORD mode) {
    HRESULT hr = S_OK;
    // The low four bits hold the mode, 0 to 2, and the higher bits are passed on untested: 0x12 is
    // accepted as mode 2, 0x13 is refused.
    if ((mode & 0xF) >= 3) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"モード指定が不正です。");
        return S_OK;
    }
    if (!InrHasWindow() || !context.adventure->Windows().message) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"現在のウインドウがありません。");
        return S_OK;
    }
    hr = AdvWindow::SetWindowMode(context.adventure->Windows().message, mode);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window mode %u : hr=0x%08x", mode, hr);
    // The pack is emptied after the window has taken the mode, so a failed change leaves the text
    // alone. The pending new page makes the next message start afresh in the new mode.
    ResetTextInfoPack(0);
    AdvWindow::SetNewPagePending(context.adventure->Windows().message);
    return S_OK;
}

// Commands whose parameters are read and nothing more.
HRESULT ScriptIgnoredProc(CScriptCall&) {
    return S_OK;
}

void InrNoWindow() {
    LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"現在のウインドウが設定されていません。");
}

// The current window's text pack; null, reported, without a current window: the command then
// does nothing.
CAdvTextInfoPack* InrWindowPack() {
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    // Both a current window and a pack are needed. The callers take null as a reason to skip their
    // work and return S_OK, as the report has been made here.
    if (InrHasWindow() && pack) return pack;
    InrNoWindow();
    return nullptr;
}

HRESULT ScriptWindowSkinProc(CScriptCall& call, SAdvHandlerContext& context) {
    CParamCtrl3& p = call.Params();
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = InrWindowPack();
    if (!pack) return S_OK;
    const char* bytes = p.GetType(0) == PARAM_TYPE_STRING ? p.GetString(0) : "";
    WCHAR buffer[CP932_TO_WIDE_CHARS];
    const std::u16string name = Cp932ToWide(buffer, bytes);
    // The name is checked before pack or window is touched, so an unknown skin leaves both as they
    // were.
    if (AdvWindow::GetSkinIndex(name.c_str()) < 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"",
                        u"スキン \"%s\" は未定義のスキンです。\nスキン設定を確認してください。", name.c_str());
        return S_OK;
    }
    // A skin that is already set is passed over, so the window is not given the same skin twice.
    if (name != pack->GetStyleName()) {
        hr = pack->SetStyleName(name.c_str());
        // The pack keeps the name even when no window is alive; a living window is changed at once
        // as well.
        if (SUCCEEDED(hr) && IsTaskAlive(context.adventure->Windows().message))
            hr = AdvWindow::SetSkinByName(context.adventure->Windows().message, name.c_str());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skin \"%s\" : hr=0x%08x", name.c_str(), hr);
    }
    return S_OK;
}

HRESULT ScriptWindowPositionProc(CScriptCall&, SAdvHandlerContext& context, LONG x, LONG y) {
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = InrWindowPack();
    if (!pack) return S_OK;
    const POINT at{x, y};
    // Stored in the pack first, so the position is kept when there is no living window to move.
    pack->SetWindowPosition(at.x, at.y);
    if (IsTaskAlive(context.adventure->Windows().message)) {
        hr = AdvWindow::MoveWindow(context.adventure->Windows().message, &at, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : window position : hr=0x%08x", hr);
    }
    return S_OK;
}

// Commands 79 to 82: every text mode a command selects breaks lines itself, so these only warn.
template <bool PageBreak>
HRESULT ScriptLineBreakProc(CScriptCall&, SAdvHandlerContext& context) {
    const WCHAR* caption = PageBreak ? u"script " : u"script n";
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    if (pack->IsAutoNewline()) {
        LogScriptMsgBox(SRC_LOC, nullptr, kWarning, caption, kLineBreakWarning);
        return S_OK;
    }
    // Fixed when the template is built: the page break commands end here, and the lines below
    // serve the new line command alone.
    if (PageBreak) {
        // Page breaks of the other text modes: no mode selects them, so none is built.
        return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : page break in text mode %u", pack->GetTextMode());
    }
    // Starts a record and marks it, the same pair of calls that ReadTextCommand makes between two
    // lines of a message.
    hr = pack->GetStream().NewRecord();
    if (SUCCEEDED(hr)) hr = pack->GetStream().Mark();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : new line : hr=0x%08x", hr);
    if (g_CurrentTextHistory) g_CurrentTextHistory->MarkPageStart();
    CTaskInfo* window = context.adventure->Windows().message;
    if (window) {
        const CQbtsStream& stream = pack->GetStream();
        // The window is given the whole text again, with its fonts, ruby, links and indent, not
        // just the new line. The test for a buffer keeps the offset of 4 from being added to a
        // null pointer.
        hr = AdvWindow::SetText(window, static_cast<INT>(pack->GetMessageNumber()), 0, 0, pack->HasName(),
                                stream.GetRecordCount(), stream.GetBuffer() ? stream.GetBuffer() + 4 : nullptr,
                                &pack->GetFont1(), &pack->GetRuby1(), &pack->GetHyperlink1(), &pack->GetIndent(),
                                &pack->GetColour(), pack->GetModeOption());
        // A text that is too long for the window is let through; any other failure ends the
        // command before the pack's text end is brought up to date.
        if (FAILED(hr) && !AdvWindow::IsTextTooLong(window))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : new line : hr=0x%08x", hr);
    }
    pack->SyncTextEnd();
    return S_OK;
}

HRESULT ScriptTextClearProc(CScriptCall&, SAdvHandlerContext& context, LONG window) {
    HRESULT hr = S_OK;
    // Numbers 0 and 1, and negative ones too, mean the message window; from 2 on the command is
    // logged and ignored.
    if (window > 1) {
        Log(SRC_LOC, LOG_WARNING, u"script : text clear of window %d: no such window", window);
        return S_OK;
    }
    // The pack is reset first because RestoreTextFromInfoPack fills the window from it; in the
    // other order the old text would come back.
    ResetTextInfoPack(-1);
    if (IsTaskAlive(context.adventure->Windows().message)) {
        hr = AdvWindow::SetNewPagePending(context.adventure->Windows().message);
        if (SUCCEEDED(hr)) hr = AdvWindow::RestoreTextFromInfoPack(context.adventure->Windows().message);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : text clear : hr=0x%08x", hr);
    }
    return S_OK;
}

// Commands 84, 167 and 196: a value of the next message, kept in the pack.
template <int Which>
HRESULT ScriptMessageValueProc(CScriptCall&, LONG value) {
    CAdvTextInfoPack* pack = GetCurrentTextInfoPack();
    // The speaker category (Which 0) needs no current window, unlike the face and the character
    // effect, which are reported and skipped without one.
    if (Which != 0 && !InrHasWindow()) {
        InrNoWindow();
        return S_OK;
    }
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no message text pack");
    // Every negative value is stored as -1, so -5 and -1 mean the same afterwards.
    if (Which == 0) pack->SetSpeakerCategory(value < 0 ? -1 : value);
    if (Which == 1) pack->SetFace(static_cast<DWORD>(value));
    if (Which == 2) pack->SetCharaEffect(static_cast<DWORD>(value));
    return S_OK;
}

// The voice is the command word.
HRESULT ScriptMultiSpeakProc(CScriptCall& call, SAdvHandlerContext&) {
    const DWORD voice = call.Word();
    CAdvTextInfoPack* pack = InrWindowPack();
    if (!pack) return S_OK;
    // Voice 0 and words with the top bit set, such as 0x80000001, are passed over without a
    // report. A voice that the pack refuses is reported, and the script goes on with those already
    // added.
    if (voice != 0 && static_cast<LONG>(voice) >= 0 && FAILED(pack->AddVoice(voice)))
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"これ以上音声を追加することはできません。");
    return S_OK;
}

HRESULT ScriptTextFeedModeProc(CScriptCall&, SAdvHandlerContext& context, DWORD mode) {
    // Modes 0 and 1 exist; with another number the current feed mode stays.
    if (mode > 1)
        LogScriptMsgBox(SRC_LOC, nullptr, kReport, u"", u"%u は無効なテキスト送りモード番号です。", mode);
    else
        context.adventure->SetTextFeedMode(mode);
    return S_OK;
}

HRESULT ScriptAutoPlaySuspendProc(CScriptCall& call, SAdvHandlerContext& context) {
    CParamCtrl3& p = call.Params();
    context.adventure->SuspendAutoPlay(p.GetInt(0) != 0);
    return S_OK;
}

}  // namespace

void CQavWork_Text::Clear() {
    // ReadTextCommand calls this first, so nothing of an earlier message remains when reading
    // stops halfway. A field added to the class has to be reset here too.
    m_ParamCount = 0;
    m_Flags = 0;
    m_VoiceId = 0;
    m_TextNumber = 0;
    m_Reserved = 0;
    m_AutoPlay = 0;
    m_Stream.Clear();
    m_Ruby.Clear();
    m_Read = false;
}

HRESULT ReadRubyRecord(const SParamValue* value, STextRubyInfo* entry, std::string* text) {
    if (!value || !entry || !text) return E_INVALIDARG;
    if (value->type != PARAM_TYPE_DATA || !value->data) return E_FAIL;
    // Has to come before the header is read, and it also keeps the subtraction in the length check
    // below from wrapping around.
    if (value->length < kRubyHeader)
        return LogHr(E_TEXT_COMMAND_CORRUPT, SRC_LOC, LOG_ERROR, u"error : ruby record of %u bytes", value->length);
    const BYTE* p = value->data;
    const WORD line = CdGetU16(p);
    const WORD column = CdGetU16(p + 2);
    const WORD base = CdGetU16(p + 4);
    const WORD type = CdGetU16(p + 6);
    // The length is stored masked, as are the text's bytes below, while the four numbers before it
    // are plain.
    const DWORD length = CdGetU32(p + 8) ^ CD_LENGTH_MASK;
    // Zero is refused for line, column and base because they count from 1. The text must also fit
    // behind the header: a record of 20 bytes can hold 20 - 12 = 8 bytes of text at most.
    if (line == 0 || column == 0 || base == 0 || length == 0 || length > TEXT_RUBY_MAX ||
        length > value->length - kRubyHeader)
        return LogHr(E_TEXT_COMMAND_CORRUPT, SRC_LOC, LOG_ERROR,
                     u"error : ruby record line %u, column %u, base %u, length %u", line, column, base, length);
    text->resize(length);
    for (DWORD i = 0; i < length; ++i)
        (*text)[i] = static_cast<char>(p[kRubyHeader + i] ^ CD_BYTE_MASK);
    *entry = STextRubyInfo{};
    entry->owner = 0;
    // From counting by 1 to counting by 0. Since 0 was refused above, the subtraction cannot wrap
    // to 65535.
    entry->line = static_cast<WORD>(line - 1);
    entry->column = static_cast<WORD>(column - 1);
    entry->baseCount = base;
    entry->flags = type <= 2 ? type : 3;
    entry->textLength = length;
    // Points into the caller's string, so the entry is usable just as long as that string lives
    // and is not changed.
    entry->text = text->c_str();
    return S_OK;
}

HRESULT ReadTextCommand(CParamAccess3* access, CQavWork_Text* work) {
    if (!access || !work) return E_INVALIDARG;
    work->Clear();
    const CCdReader31& cursor = access->GetCursor();
    const DWORD count = cursor.GetParamCount();
    const DWORD payload = cursor.GetCommandWord();
    // The low 16 bits count the text lines and the high 16 bits the ruby records. The word
    // 0x00020003 means 3 lines and 2 ruby, which with the info record makes 6 records.
    const DWORD lines = payload & 0xFFFF;
    const DWORD rubies = payload >> 16;
    // The counts are checked before anything is read, so no read passes the command's records.
    if (count != 1 + lines + rubies || cursor.GetRecordsAfter() < count)
        return LogHr(E_TEXT_COMMAND_CORRUPT, SRC_LOC, LOG_ERROR,
                     u"error : text command at 0x%x: %u lines and %u ruby with its info need %u records, it has %u",
                     cursor.GetOffset(), lines, rubies, 1 + lines + rubies, count);
    // The record behind the command's own. The cursor is held by reference, so the address is
    // fetched now and does not depend on where Setup leaves the cursor.
    const BYTE* info = cursor.GetRecord() + CD_RECORD_SIZE;
    work->m_ParamCount = count;
    CParamCtrl3 params(access);
    HRESULT hr = params.Setup(count);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : text parameters : hr=0x%08x", hr);
    const SParamValue* infoValue = params.GetLevel()->At(0);
    // The info data holds two 4-byte numbers, the text number at 0 and the voice at 4, so fewer
    // than 8 bytes cannot be read.
    if (!infoValue || infoValue->type != PARAM_TYPE_DATA || !infoValue->data || infoValue->length < 8)
        return LogHr(E_TEXT_COMMAND_CORRUPT, SRC_LOC, LOG_ERROR, u"error : text command without its info record");
    work->m_TextNumber = CdGetU32(infoValue->data);
    work->m_VoiceId = CdGetU32(infoValue->data + 4);
    // The name flag comes from the raw record's second 16-bit number, not from the info data read
    // above.
    if (CdGetU16(info + 2) != 0) work->m_Flags |= TEXT_FLAG_NAME;
    CQbtsStream& stream = work->m_Stream;
    // Parameter 0 is the info record, so the lines are parameters 1 to lines.
    for (DWORD i = 1; i <= lines; ++i) {
        if (params.GetType(i) != PARAM_TYPE_STRING)
            return LogHr(E_TEXT_COMMAND_CORRUPT, SRC_LOC, LOG_ERROR, u"error : text line %u is not a string", i);
        // The first line goes into the record that the cleared stream starts with; a new one here
        // would put an empty line before the message.
        if (i > 1) {
            hr = stream.NewRecord();
            if (SUCCEEDED(hr)) hr = stream.Mark();
        }
        // Each step runs only if the one before it succeeded, so the test below reports the first
        // failure of the line.
        if (SUCCEEDED(hr)) hr = stream.AppendText(params.GetString(i));
        if (SUCCEEDED(hr)) hr = stream.Mark();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : text line %u : hr=0x%08x", i, hr);
    }
    for (DWORD r = 0; r < rubies; ++r) {
        STextRubyInfo entry{};
        std::string text;
        // The ruby follow the lines: with 3 lines and 2 ruby they are parameters 4 and 5. A
        // missing parameter arrives as null, which ReadRubyRecord refuses.
        hr = ReadRubyRecord(params.GetLevel()->At(1 + lines + r), &entry, &text);
        // Added within the same turn of the loop, because entry.text points into the string that
        // ends with it.
        if (SUCCEEDED(hr)) hr = work->m_Ruby.Add(&entry);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby record %u : hr=0x%08x", r + 1, hr);
    }
    // Set after the last record has been read, so a command that fails earlier does not carry
    // them.
    work->m_Flags |= TEXT_FLAG_SPEAKER_FROM_NAME | TEXT_FLAG_SPEAKER_FROM_VOICE;
    return S_OK;
}

void SetTextScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Both text rows use SCRIPT_OWN_READ because ScriptTextProc reads its records itself through
    // ReadTextCommand. Handlers that serve several numbers are told apart by a template argument,
    // or not at all where the commands do the same.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_TEXT, ScriptCommand<ScriptTextProc, SCRIPT_OWN_READ>},
        {SCMD_TEXT60, ScriptCommand<ScriptTextProc, SCRIPT_OWN_READ>},
        {SCMD_WINDOW_OPEN, ScriptCommand<ScriptWindowOpenProc>},
        {SCMD_WINDOW_CLOSE, ScriptCommand<ScriptWindowCloseProc>},
        {SCMD_WINDOW_SHOW, ScriptCommand<ScriptWindowShowProc>},
        {SCMD_WINDOW_MOTION_WAIT, ScriptCommand<ScriptWindowMotionWaitProc>},
        {SCMD_WINDOW_MOTION_END, ScriptCommand<ScriptWindowMotionEndProc>},
        {SCMD_SYSTEM_BAR, ScriptCommand<ScriptSystemBarProc>},
        {SCMD_RUBY, ScriptCommand<ScriptRubyProc>},
        {SCMD_RUBY_REMOVE, ScriptCommand<ScriptRubyRemoveProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_FONT_STYLE, ScriptCommand<ScriptFontStyleProc>},
        {SCMD_FONT_FACE, ScriptCommand<ScriptFontFaceProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_FONT_CHANGE, ScriptCommand<ScriptFontChangeProc>},
        {SCMD_TEXT_OUTPUT, ScriptCommand<ScriptTextOutputProc>},
        {SCMD_WINDOW_MODE, ScriptCommand<ScriptWindowModeProc>},
        {SCMD_IGNORED74, ScriptCommand<ScriptIgnoredProc>},
        {SCMD_IGNORED75, ScriptCommand<ScriptIgnoredProc>},
        {SCMD_IGNORED76, ScriptCommand<ScriptIgnoredProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_WINDOW_SKIN, ScriptCommand<ScriptWindowSkinProc>},
        {SCMD_WINDOW_POSITION, ScriptCommand<ScriptWindowPositionProc>},
        {SCMD_NEW_LINE, ScriptCommand<ScriptLineBreakProc<false>>},
        {SCMD_PAGE_BREAK, ScriptCommand<ScriptLineBreakProc<true>>},
        {SCMD_PAGE_BREAK81, ScriptCommand<ScriptLineBreakProc<true>>},
        {SCMD_PAGE_BREAK82, ScriptCommand<ScriptLineBreakProc<true>>},
        {SCMD_TEXT_CLEAR, ScriptCommand<ScriptTextClearProc>},
        {SCMD_SPEAKER, ScriptCommand<ScriptMessageValueProc<0>>},
        {SCMD_FACE, ScriptCommand<ScriptMessageValueProc<1>>},
        {SCMD_CHARA_EFFECT, ScriptCommand<ScriptMessageValueProc<2>>},
        {SCMD_MULTI_SPEAK, ScriptCommand<ScriptMultiSpeakProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_TEXT_FEED_MODE, ScriptCommand<ScriptTextFeedModeProc>},
        {SCMD_AUTO_PLAY_SUSPEND, ScriptCommand<ScriptAutoPlaySuspendProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
