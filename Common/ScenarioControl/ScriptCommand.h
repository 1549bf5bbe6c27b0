// The one base of script command handlers. A handler is a function of its call, its contexts
// and its parameters' types, e.g.
//
//     HRESULT ScriptWindowPositionProc(CScriptCall& call, SAdvHandlerContext& context, LONG x, LONG y);
//
// and its slot of a command table is ScriptCommand<ScriptWindowPositionProc> (flags after it). The
// dispatcher has checked the record's parameter count against the command's row before the slot
// runs (see CTWork_Scenario::FetchHandler); the base then runs the interrupt check, reads the
// command's parameters, converts them to the declared types in order, fetches the declared
// contexts, calls the handler and, when it succeeded, does what the handler asked for: by default
// it steps past the command and runs the next one in the same frame. A context that cannot be
// found is logged and answered before the handler runs. Main thread only.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>

#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/ScenarioControl/ScriptInput.h"

struct SScriptCommandInfo;

// What follows a handler that succeeded.
enum class EScriptNext {
    Continue,   // step past the command and run the next in this frame
    NextFrame,  // step past the command; the next runs next frame
    Jumped,     // the handler moved the cursor itself: run what is there in this frame
    Wait,       // the handler installed a wait (or stepped itself): nothing more this frame
};

// A handler's context: the scenario task and work, and the command's parameters as read.
class CScriptCall {
public:
    // Keeps the record's word and offset: reading the parameters moves the cursor past them.
    CScriptCall(CTaskInfo* task, CTWork_Scenario* work)
        : m_task(task),
          m_work(work),
          m_params(&work->GetParamAccess()),
          m_word(work->GetParamAccess().GetCursor().GetCommandWord()),
          m_offset(work->GetParamAccess().GetCursor().GetOffset()) {}

    CTaskInfo* Task() const { return m_task; }
    CTWork_Scenario* Work() const { return m_work; }
    CParamCtrl3& Params() { return m_params; }
    // The parameters read: the record's count, which the dispatcher checked against the row.
    DWORD Count() const { return m_params.GetCount(); }
    // The command word of the record (a jump's kind, a word parameter) and the record's offset.
    DWORD Word() const { return m_word; }
    DWORD Offset() const { return m_offset; }
    void Then(EScriptNext next) { m_next = next; }
    EScriptNext Next() const { return m_next; }

private:
    CTaskInfo* m_task;
    CTWork_Scenario* m_work;
    CParamCtrl3 m_params;
    DWORD m_word;
    DWORD m_offset;
    EScriptNext m_next = EScriptNext::Continue;
};

// Parameter i of those read as UTF-16 text: empty when missing or not a text (an omitted file or
// label), and `given` false then.
struct SScriptText {
    std::u16string text;
    bool given = false;
    const WCHAR* Get() const { return text.c_str(); }
};

// How a declared type is taken: ScriptArg<T>::Take(call, &index, &value) converts parameter
// `index` (and moves it on) or, for a context, fetches it (leaving the index). Failures are
// logged and answered. Other layers add their contexts by specialising it.
template <class T>
struct ScriptArg;

template <>
struct ScriptArg<LONG> {
    static HRESULT Take(CScriptCall& call, DWORD* index, LONG* out) {
        *out = call.Params().GetInt((*index)++);
        return S_OK;
    }
};

template <>
struct ScriptArg<DWORD> {
    static HRESULT Take(CScriptCall& call, DWORD* index, DWORD* out) {
        *out = static_cast<DWORD>(call.Params().GetInt((*index)++));
        return S_OK;
    }
};

template <>
struct ScriptArg<bool> {
    static HRESULT Take(CScriptCall& call, DWORD* index, bool* out) {
        *out = call.Params().GetInt((*index)++) != 0;
        return S_OK;
    }
};

template <>
struct ScriptArg<SScriptText> {
    static HRESULT Take(CScriptCall& call, DWORD* index, SScriptText* out);
};

// "6", "2 to 34", "1 or more", "3 plus groups of 3": the counts a command's row allows, for the
// log line of a refusal at dispatch.
std::string AllowedParamCounts(const SScriptCommandInfo& row);

// Reads every parameter of the command under the cursor into the call: E_FAIL (logged) when the
// read fails.
HRESULT ReadScriptCall(CScriptCall& call);
// Steps past the command as the handler asked.
HRESULT FinishScriptCall(CScriptCall& call, bool* more);

// What the slot does before the handler runs: by default the interrupt check and the read of the
// parameters. The markers and no-effect reads let skip mode pass; a command that reads its
// records itself (a call's arguments pushed as a level of their own, a text checked against its
// word) declares contexts only.
enum ScriptCommandFlags : unsigned {
    SCRIPT_NO_INTERRUPT_CHECK = 1,
    SCRIPT_OWN_READ = 2,
};

template <auto Handler, unsigned Flags = 0>
struct ScriptCommandTraits;

template <class... A, HRESULT (*Handler)(CScriptCall&, A...), unsigned Flags>
struct ScriptCommandTraits<Handler, Flags> {
    static HRESULT Run(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
        if (!(Flags & SCRIPT_NO_INTERRUPT_CHECK)) CheckScenarioInterrupt();
        CScriptCall call(task, work);
        HRESULT hr = (Flags & SCRIPT_OWN_READ) ? S_OK : ReadScriptCall(call);
        if (FAILED(hr)) return hr;
        std::tuple<std::remove_cvref_t<A>...> values{};
        DWORD index = 0;
        hr = std::apply(
            [&](auto&... value) {
                HRESULT result = S_OK;
                ((result = SUCCEEDED(result) ? ScriptArg<std::remove_cvref_t<decltype(value)>>::Take(
                                                   call, &index, &value)
                                             : result),
                 ...);
                return result;
            },
            values);
        if (FAILED(hr)) return hr;
        hr = std::apply([&](auto&... value) { return Handler(call, value...); }, values);
        if (FAILED(hr)) return hr;
        return FinishScriptCall(call, more);
    }
};

// The command table slot of a typed handler.
template <auto Handler, unsigned Flags = 0>
constexpr ScriptCommandHandler ScriptCommand = &ScriptCommandTraits<Handler, Flags>::Run;
