// The one base of battle script command handlers. A handler is a function of its call and its
// parameters' types, e.g.
//
//     HRESULT BattleRandomProc(CBattleScriptCall& call, SBattleVarRef variable, LONG n);
//
// and its slot of the battle command table is BattleCommand<BattleRandomProc>. The script's fetch
// has checked the record's count against the command's row (BattleCommandTable.h); the base reads
// the parameters, converts them in order, calls the handler and, when it succeeded, does what the
// handler asked: by default one record on and the next command at once. Main thread only.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>

#include "Game/battlepart/battlescript/BattleScript.h"

// What follows a handler that succeeded.
enum class EBattleNext {
    Continue,  // step past the command and run the next at once
    Jumped,    // the handler made another handler current: run it at once
    Wait,      // the handler installed a wait: nothing more this frame
    End,       // the run ends where it stands
};

class CBattleScriptCall {
public:
    CBattleScriptCall(CTaskInfo* task, CWork_Battle* context, CBattleScript* script)
        : m_task(task), m_context(context), m_script(script), m_params(&script->GetParamAccess()) {}

    CTaskInfo* Task() const { return m_task; }
    CWork_Battle* Context() const { return m_context; }
    CBattleScript* Script() const { return m_script; }
    CParamCtrl3& Params() { return m_params; }
    const SBattleScriptCommand& Command() const { return m_script->GetCommand(); }
    void Then(EBattleNext next) { m_next = next; }
    EBattleNext Next() const { return m_next; }

private:
    CTaskInfo* m_task;
    CWork_Battle* m_context;
    CBattleScript* m_script;
    CParamCtrl3 m_params;
    EBattleNext m_next = EBattleNext::Continue;
};

// A string parameter as UTF-16 (at most 1024 characters); `given` false for anything else.
struct SBattleText {
    std::u16string text;
    bool given = false;
    const WCHAR* Get() const { return given ? text.c_str() : nullptr; }
};

// The variable a parameter names; the conversion fails (E_FAIL, "error") when it names none.
struct SBattleVarRef {
    DWORD* slot = nullptr;
};

// Converts parameter i of those read (and moves i on).
HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, LONG* out);
HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, SBattleText* out);
HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, SBattleVarRef* out);
// Does what the handler asked for.
HRESULT FinishBattleCall(CBattleScriptCall& call, bool* continueNow);

// The handler reads its own records (a text checked against its word).
constexpr unsigned BATTLE_OWN_READ = 1;

template <auto Handler, unsigned Flags = 0>
struct BattleCommandTraits;

template <class... A, HRESULT (*Handler)(CBattleScriptCall&, A...), unsigned Flags>
struct BattleCommandTraits<Handler, Flags> {
    static HRESULT Run(CTaskInfo* task, CWork_Battle* context, CBattleScript* script, bool* continueNow) {
        CBattleScriptCall call(task, context, script);
        if (!(Flags & BATTLE_OWN_READ)) {
            const HRESULT read = script->SetupCommandParams(&call.Params());
            if (FAILED(read)) return read;
        }
        std::tuple<std::remove_cvref_t<A>...> values{};
        DWORD index = 0;
        HRESULT hr = std::apply(
            [&](auto&... value) {
                HRESULT result = S_OK;
                ((result = SUCCEEDED(result) ? TakeBattleArg(call, &index, &value) : result), ...);
                return result;
            },
            values);
        if (FAILED(hr)) return hr;
        hr = std::apply([&](auto&... value) { return Handler(call, value...); }, values);
        if (FAILED(hr)) return hr;
        return FinishBattleCall(call, continueNow);
    }
};

// The command table slot of a typed handler.
template <auto Handler, unsigned Flags = 0>
constexpr BattleScriptCommandHandler BattleCommand = &BattleCommandTraits<Handler, Flags>::Run;
