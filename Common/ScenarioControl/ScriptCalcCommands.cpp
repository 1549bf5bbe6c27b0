/*
 * Carries out the script commands that change a variable with an operator, set or test bits in a
 * run of variables, or draw a random number. The direct and the selecting operator handlers both
 * end in InrApply, which leaves the arithmetic to ApplyScriptOperator and logs a refusal. The bit
 * handlers share CBitArray, whose Setup must succeed before At is used. The variable "rv" links
 * commands: the selecting handlers read it as a choice, while bit tests and the random command
 * leave their result in it.
 */
#include "Common/ScenarioControl/ScriptCalcCommands.h"

#include <limits>

#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/Random.h"

namespace {

// Looks the variable up by name on each call and logs a missing one here, so callers just return
// E_FAIL on null.
DWORD* InrRv() {
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) Log(SRC_LOC, LOG_ERROR, u"error : \"rv\" is not defined");
    return rv;
}

HRESULT InrNotReference(CTWork_Scenario* work, DWORD i) {
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : parameter %u at 0x%08x is not a variable", i,
                 work->GetParamAccess().GetCursor().GetOffset());
}

// The variable is both left operand and result. A refused division leaves it untouched, so the log
// line still shows the dividend that was there.
HRESULT InrApply(EScriptOperator op, DWORD* destination, LONG value) {
    if (ApplyScriptOperator(op, *destination, value, destination)) return S_OK;
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %d / %d", static_cast<LONG>(*destination), value);
}

template <EScriptOperator Op>
HRESULT InrOperatorProc(CScriptCall& call) {
    CParamCtrl3& params = call.Params();
    DWORD* destination = params.GetVarRef(0);
    const LONG value = params.GetInt(1);
    if (!destination) return InrNotReference(call.Work(), 0);
    return InrApply(Op, destination, value);
}

// Parameter 0 is the destination and the rest are candidates counted from 1. With four parameters,
// rv = 2 applies parameter 2, while rv = 0 or 4 matches no candidate.
template <EScriptOperator Op>
HRESULT InrSelectProc(CScriptCall& call) {
    CParamCtrl3& params = call.Params();
    const DWORD n = params.GetCount();
    DWORD* destination = params.GetVarRef(0);
    if (!destination) return InrNotReference(call.Work(), 0);
    const DWORD* rv = InrRv();
    if (!rv) return E_FAIL;
    const auto r = static_cast<LONG>(*rv);
    // The signed test comes first so that a negative rv is turned away before the cast to
    // unsigned. A choice outside the candidates is not an error: the variable keeps its value and
    // the script goes on.
    if (r >= 1 && static_cast<DWORD>(r) <= n - 1)
        return InrApply(Op, destination, params.GetInt(static_cast<DWORD>(r)));
    return S_OK;
}

// Stops the build when the command row and the constant disagree, since Setup relies on the
// dispatcher's check of that row for its upper bound.
static_assert(FindScriptCommand(SCMD_BIT_SET)->maxParams - FindScriptCommand(SCMD_BIT_SET)->countBias ==
              SCRIPT_BIT_INDEXES_MAX);

// The bit array of a bit command: c indexes (the record's count), `before` parameters ahead of
// the array's own, the word count first. Checks everything but the indexes.
class CBitArray {
public:
    // These commands use SCRIPT_OWN_READ because the record's count covers just the indexes. The
    // slot's usual read would take that count as the total and miss the parameters in front of
    // them.
    HRESULT Setup(CTWork_Scenario* work, CParamCtrl3& params, DWORD before) {
        CParamAccess3& access = work->GetParamAccess();
        // At most SCRIPT_BIT_INDEXES_MAX: the dispatcher checked the count against the row.
        m_count = access.GetCursor().GetParamCount();
        // Parameter `before` is the array variable and the indexes follow it. With before = 1 they
        // start at parameter 2; with before = 2, where a result value sits in between, at
        // parameter 3. Five indexes after before = 1 make a read of seven parameters.
        m_first = before + 1;
        HRESULT hr = params.Setup(m_count + m_first);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // A negative word count becomes a huge unsigned number here, so the upper bound below
        // refuses it too.
        m_words = static_cast<DWORD>(params.GetInt(0));
        if (m_words < 1 || m_words > SCRIPT_BIT_WORDS_MAX) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u words", m_words);
        }
        m_array = params.GetVarRef(before);
        if (!m_array) return InrNotReference(work, before);
        // The run must not pass the end of the variable set it starts in.
        const DWORD slots = access.GetSlotsFrom(m_array);
        // At checks a bit against m_words alone, so this test is what keeps its pointer arithmetic
        // inside the variable set.
        if (m_words > slots) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u words from a variable with %u after it",
                         m_words, slots);
        }
        return S_OK;
    }
    DWORD GetCount() const { return m_count; }
    // The word and mask of index i; E_FAIL (logged) outside the array.
    HRESULT At(const CParamCtrl3& params, DWORD i, DWORD** word, DWORD* mask) const {
        // Bit 37 is word 1 with mask 1 << 5. A negative index turns into a large unsigned one,
        // whose word number lies far above SCRIPT_BIT_WORDS_MAX, so one comparison covers both
        // ends.
        const auto bit = static_cast<DWORD>(params.GetInt(m_first + i));
        if (bit / 32 >= m_words)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : bit %u of %u words", bit, m_words);
        *word = m_array + bit / 32;
        *mask = 1u << (bit % 32);
        return S_OK;
    }

private:
    DWORD m_count = 0;
    DWORD m_first = 0;
    DWORD m_words = 0;
    DWORD* m_array = nullptr;
};

template <bool Set>
HRESULT InrBitChangeProc(CScriptCall& call) {
    CParamCtrl3& params = call.Params();
    CBitArray bits;
    HRESULT hr = bits.Setup(call.Work(), params, 1);
    if (FAILED(hr)) return hr;
    // Bits are written as the indexes are read: when a later index is refused, the changes made
    // before it stay.
    for (DWORD i = 0; i < bits.GetCount(); ++i) {
        DWORD* word = nullptr;
        DWORD mask = 0;
        hr = bits.At(params, i, &word, &mask);
        if (FAILED(hr)) return hr;
        *word = Set ? (*word | mask) : (*word & ~mask);
    }
    return S_OK;
}

template <bool All>
HRESULT InrBitTestProc(CScriptCall& call) {
    CParamCtrl3& params = call.Params();
    CBitArray bits;
    HRESULT hr = bits.Setup(call.Work(), params, 2);
    if (FAILED(hr)) return hr;
    DWORD* rv = InrRv();
    if (!rv) return E_FAIL;
    // Starting values for an empty list: "all" holds and "any" does not.
    bool all = true;
    bool any = false;
    // The loop does not stop once the answer is known, so an index outside the array is refused
    // wherever it stands in the list.
    for (DWORD i = 0; i < bits.GetCount(); ++i) {
        DWORD* word = nullptr;
        DWORD mask = 0;
        hr = bits.At(params, i, &word, &mask);
        if (FAILED(hr)) return hr;
        const bool on = (*word & mask) != 0;
        all = all && on;
        any = any || on;
    }
    // Parameter 1 is the value to store on success. When the test fails rv keeps its previous
    // value, so a script that wants a defined "no" has to set rv beforehand.
    if (All ? all : any) *rv = static_cast<DWORD>(params.GetInt(1));
    return S_OK;
}

// A remainder takes the sign of the dividend, so n = 6 and n = -6 both give 0 to 5. Zero gives 0
// without drawing a number, and an n above 32768 cannot raise the result beyond 32767.
HRESULT InrRandomProc(CScriptCall&, LONG n) {
    DWORD* rv = InrRv();
    if (!rv) return E_FAIL;
    // rand() is 0 to 32767, so the remainder never meets -2147483648 % -1.
    *rv = n == 0 ? 0 : static_cast<DWORD>(Platform::rand() % n);
    return S_OK;
}

}  // namespace

// Add, subtract and multiply work on unsigned values because signed overflow is undefined in C++.
// 2147483647 + 1 thus becomes 0x80000000, which a script reads as -2147483648.
bool ApplyScriptOperator(EScriptOperator op, DWORD d, LONG v, DWORD* out) {
    const auto u = static_cast<DWORD>(v);
    switch (op) {
        case EScriptOperator::Set:
            *out = u;
            return true;
        case EScriptOperator::Add:
            *out = d + u;
            return true;
        case EScriptOperator::Sub:
            *out = d - u;
            return true;
        case EScriptOperator::Mul:
            *out = d * u;
            return true;
        // Division needs the signed values, as the unsigned quotient would differ for negative
        // operands. It rounds toward zero: -7 / 2 is -3.
        case EScriptOperator::Div: {
            const auto left = static_cast<LONG>(d);
            // The quotient of the second case, 2147483648, does not fit a LONG. Both cases are
            // undefined in C++, so they must be caught before dividing.
            if (v == 0 || (left == std::numeric_limits<LONG>::min() && v == -1)) return false;
            *out = static_cast<DWORD>(left / v);
            return true;
        }
        case EScriptOperator::And:
            *out = d & u;
            return true;
        case EScriptOperator::Or:
            *out = d | u;
            return true;
        case EScriptOperator::Xor:
            *out = d ^ u;
            return true;
    }
    return false;
}

void SetArithmeticScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using E = EScriptOperator;
    // The bit commands need SCRIPT_OWN_READ because CBitArray::Setup does their read; the other
    // handlers expect their parameters to be there already.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_SET, ScriptCommand<InrOperatorProc<E::Set>>},
        {SCMD_ADD, ScriptCommand<InrOperatorProc<E::Add>>},
        {SCMD_SUB, ScriptCommand<InrOperatorProc<E::Sub>>},
        {SCMD_MUL, ScriptCommand<InrOperatorProc<E::Mul>>},
        {SCMD_DIV, ScriptCommand<InrOperatorProc<E::Div>>},
        {SCMD_AND, ScriptCommand<InrOperatorProc<E::And>>},
        {SCMD_OR, ScriptCommand<InrOperatorProc<E::Or>>},
        {SCMD_XOR, ScriptCommand<InrOperatorProc<E::Xor>>},
        {SCMD_SEL_SET, ScriptCommand<InrSelectProc<E::Set>>},
        {SCMD_SEL_ADD, ScriptCommand<InrSelectProc<E::Add>>},
        {SCMD_SEL_SUB, ScriptCommand<InrSelectProc<E::Sub>>},
        {SCMD_SEL_MUL, ScriptCommand<InrSelectProc<E::Mul>>},
        {SCMD_SEL_DIV, ScriptCommand<InrSelectProc<E::Div>>},
        {SCMD_SEL_AND, ScriptCommand<InrSelectProc<E::And>>},
        {SCMD_SEL_OR, ScriptCommand<InrSelectProc<E::Or>>},
        {SCMD_SEL_XOR, ScriptCommand<InrSelectProc<E::Xor>>},
        {SCMD_BIT_SET, ScriptCommand<InrBitChangeProc<true>, SCRIPT_OWN_READ>},
        {SCMD_BIT_CLEAR, ScriptCommand<InrBitChangeProc<false>, SCRIPT_OWN_READ>},
        {SCMD_BIT_TEST_ALL, ScriptCommand<InrBitTestProc<true>, SCRIPT_OWN_READ>},
        {SCMD_BIT_TEST_ANY, ScriptCommand<InrBitTestProc<false>, SCRIPT_OWN_READ>},
        {SCMD_RANDOM, ScriptCommand<InrRandomProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
