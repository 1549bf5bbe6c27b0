#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

HRESULT GetAdventureWork(CTaskInfo* scenarioTask, SAdvHandlerContext* out) {
    if (out) *out = SAdvHandlerContext{};
    if (!scenarioTask || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
}

}  // namespace AdvPart
