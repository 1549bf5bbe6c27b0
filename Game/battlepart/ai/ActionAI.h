// The battle AI of one character: a rule frame whose hooks test conditions on the decision
// factor and choose a skill slot and a target code. The same rules and the same factor always
// give the same decision; ties go by rule order, candidate order and opponent slot order.
#pragma once

#include "Game/battlepart/ai/ActionAIDecisionFactor.h"

class CActionAI : public CActionAIFrame {
public:
    // Installs the three hooks below.
    CActionAI();

    // Evaluates the factor's routine (call Validate first), then keeps the battle time and the
    // chosen slot (or 6) as the previous ones. No factor: E_INVALIDARG.
    HRESULT Decide(CActionAIDecisionFactor* factor);

    // Kind 0 is met untested; 1..4 persons 0..3; 5..7 areas 0..2; 8 the field; others
    // E_NOINTERFACE. A failure in validation also logs the rule's routine id and number.
    static HRESULT TestCondition(IActionAILogInterface* log, WORD kind, WORD test, DWORD operand,
                                 IActionAIUnit* unit, BYTE validation, const SActionAIEvalContext* context);
    // The first candidate skill that exists, has uses left and a valid target range decides:
    // its target comes from the rule's selector (ranges 0..2) or from the range itself. The
    // factor's slot and code are written in validation too. While the previous slot names a
    // skill the self no longer has, no rule applies.
    static HRESULT ChooseAction(IActionAILogInterface* log, const SActionAIAction* action, IActionAIUnit* unit,
                                DWORD* result, BYTE validation, const SActionAIEvalContext* context);
    // Target code 0; the skill slot stays as the last rule's action part left it.
    static HRESULT ChooseNoAction(IActionAIUnit* unit, const SActionAIEvalContext* context);
};
