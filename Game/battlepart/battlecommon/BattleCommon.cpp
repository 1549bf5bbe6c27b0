/*
 * Gathers the error report, the training clean-up, the input and time helpers and the bounded text
 * copies that battle code calls as free functions. Nothing here keeps state of its own: answers
 * come from the arguments, the frame's input, the running battle's parameters or the global battle
 * control. A failure met inside a helper takes the same reporting path that callers use.
 */
#include "Game/battlepart/battlecommon/BattleCommon.h"

#include <string_view>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"

HRESULT BattleReportErrorV(const SSrcLoc* location, DWORD level, HRESULT hr, const WCHAR* title,
                           const WCHAR* format, Platform::FormatArgs args) {
    WCHAR message[BATTLE_ERROR_MESSAGE_CHARS + 1] = {};
    if (format) Platform::FormatToBuffer(message, std::size(message), format, args);
    WCHAR line[BATTLE_ERROR_LINE_CHARS + 1] = {};
    Platform::FormatTo(line, std::size(line), u"%s - %s", title ? title : u"", message);
    if (level == LOG_ERROR) ReportExitErrorHr(location, hr);
    // The finished line goes in as an argument of %s, so a percent sign inside the message is not
    // read as a format a second time.
    return LogHr(hr, location, level, u"%s", line);
}

HRESULT RestoreTrainingParty() {
    CBattleParam* param = GetRunningBattleParam();
    if (!param) return S_OK;
    for (DWORD position = 0; position < BATTLE_SIDE_SLOTS; ++position) {
        CBattleChar* fighter = g_BattleCtrl.GetCharacter(0, position);
        CCharData* member = param->GetMember(0, position);
        if (!fighter || !member) continue;
        SSkillGrid grid{};
        // The grid goes through a local copy, and cells are equipped from it only after the whole
        // copy succeeded.
        const HRESULT hr = member->CopyGrid(&grid, &fighter->GetGrid());
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        for (DWORD i = 0; i < GRID_CELLS; ++i)
            member->SetEquippedSkill(static_cast<LONG>(i), grid.set[i]);
        member->RecoverHpPercent(100);
        member->ScaleSkillUses(100);
    }
    return S_OK;
}

bool IsBattleSkipInput(bool restrict) {
    return IsBattleSkipInput(restrict, GetFrameInput());
}

bool IsBattleSkipInput(bool restrict, const STaskFrameInput& input) {
    if (input.IsDown(INPUT_FAST_FORWARD)) return true;
    if (restrict) return false;
    return input.IsPressed(INPUT_DECIDE | INPUT_CANCEL) || input.IsReleased(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
}

// A 16 ms frame steps 16 ms, or 128 ms while fast-forward is held.
DWORD GetBattleStepMs() {
    const STaskFrameInput& input = GetFrameInput();
    return input.gameDelta * (input.IsDown(INPUT_FAST_FORWARD) ? BATTLE_FAST_FORWARD_FACTOR : 1);
}

// Ten bytes hold five characters, so at most four are copied and the fifth is the terminator. A
// null source counts as empty text and still terminates the destination.
size_t CopyWideByBytes(WCHAR* destination, size_t bytes, const WCHAR* source) {
    const size_t capacity = bytes / sizeof(WCHAR);
    if (!destination || capacity == 0) return 0;
    const std::u16string_view text = source ? std::u16string_view(source) : std::u16string_view();
    const size_t length = text.copy(destination, capacity - 1);
    destination[length] = 0;
    return length;
}

size_t FormatWideByBytesV(WCHAR* destination, size_t bytes, const WCHAR* format, Platform::FormatArgs args) {
    const size_t capacity = bytes / sizeof(WCHAR);
    if (!destination || capacity == 0) return 0;
    if (!format) {
        destination[0] = 0;
        return 0;
    }
    return Platform::FormatToBuffer(destination, capacity, format, args).length;
}

LONG GetBattleCharacterIndex(const CBattleChar* character) {
    return g_BattleCtrl.FindCharacterIndex(character);
}
