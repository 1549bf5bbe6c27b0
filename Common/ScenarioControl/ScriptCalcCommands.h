// The arithmetic commands as command handlers: assignment and the seven compound operators,
// the same applied to a candidate chosen by the variable "rv", bit arrays kept in runs of
// variables (set, clear, test all, test any) and a random number. Arithmetic is on signed 32-bit
// values and wraps; a division or remainder by zero and -2147483648 / -1 are refused. Every
// refusal (too few parameters, a destination that is not a variable, a bit array outside its
// variable set, an undefined "rv") is logged and answers E_FAIL without a step. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

// Word counts a bit array may have, and bit indexes one command may list.
constexpr DWORD SCRIPT_BIT_WORDS_MAX = 1000;
constexpr DWORD SCRIPT_BIT_INDEXES_MAX = 32;

// The operators of slots 33 to 40 in slot order.
enum class EScriptOperator { Set, Add, Sub, Mul, Div, And, Or, Xor };
// d op v into *out: false for a division by zero or -2147483648 / -1 (out untouched).
bool ApplyScriptOperator(EScriptOperator op, DWORD d, LONG v, DWORD* out);

// Puts the handlers of slots 33 to 53 into an adventure command table (slots at or beyond
// `count` are left out).
void SetArithmeticScriptCommands(ScriptCommandHandler* table, DWORD count);
