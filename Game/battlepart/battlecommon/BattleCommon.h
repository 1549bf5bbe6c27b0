// Helpers every battle state and sub-task shares: the battle's error report, its skip input and
// bounded wide-text copies. Main thread only.
#pragma once

#include "Lib/app/Log.h"

struct STaskFrameInput;
class CBattleChar;

constexpr DWORD BATTLE_ERROR_MESSAGE_CHARS = 1024;
constexpr DWORD BATTLE_ERROR_LINE_CHARS = 2047;

// Level 0: the failure is fatal and recorded as the program's exit error; level 1 only logs.
// The line reads "title - message" and is logged as it was formatted. Answers hr.
HRESULT BattleReportErrorV(const SSrcLoc* location, DWORD level, HRESULT hr, const WCHAR* title,
                           const WCHAR* format, Platform::FormatArgs args);
template <class... A>
HRESULT BattleReportError(const SSrcLoc* location, DWORD level, HRESULT hr, const WCHAR* title, const WCHAR* format,
                          const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return BattleReportErrorV(location, level, hr, title, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// With restrict, true while fast-forward is held; without, also when decide or cancel was pressed
// this frame or a left or right click released. The frame's input, or the one given.
bool IsBattleSkipInput(bool restrict);
bool IsBattleSkipInput(bool restrict, const STaskFrameInput& input);

// Answers the call's failure from the function that runs it: for drawing steps that stop at the
// first failed piece.
#define BATTLE_RETURN_IF_FAILED(call)    \
    do {                                 \
        const HRESULT tried_ = (call);   \
        if (FAILED(tried_)) return tried_; \
    } while (0)

// The frame's game time in milliseconds as a battle sub-task steps: eight times as much while
// fast-forward is held.
constexpr DWORD BATTLE_FAST_FORWARD_FACTOR = 8;
DWORD GetBattleStepMs();

// After a training battle: each present side-0 fighter whose member the running battle's
// parameters hold gives that member its skill grid back, and the member recovers all its HP and
// skill uses. Nothing without a running battle; a failed copy is reported and stops.
HRESULT RestoreTrainingParty();

// A copy and a format bounded by the destination's size in bytes (half of it in characters),
// always terminated when there is room for a character; longer text is cut. The characters
// written, without the terminator.
size_t CopyWideByBytes(WCHAR* destination, size_t bytes, const WCHAR* source);
size_t FormatWideByBytesV(WCHAR* destination, size_t bytes, const WCHAR* format, Platform::FormatArgs args);
template <class... A>
size_t FormatWideByBytes(WCHAR* destination, size_t bytes, const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return FormatWideByBytesV(destination, bytes, format, Platform::FormatArgs(packed, sizeof...(A)));
}

// The index 0..5 (side × 3 + position) of one of the battle control's six fighters, else -1.
LONG GetBattleCharacterIndex(const CBattleChar* character);
