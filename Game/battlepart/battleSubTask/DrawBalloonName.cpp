#include "Game/battlepart/battleSubTask/DrawBalloonName.h"

#include "Lib/app/Log.h"

HRESULT StartBalloonName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar*, DWORD index, DWORD voice,
                         const WCHAR* text) {
    if (!parent || !slot || !text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u" - Invalid Argument.");
    Log(SRC_LOC, LOG_REPORT, u"battle : balloon %u, voice %u : %s", index, voice, text);
    return S_OK;
}

bool IsBalloonShown(CTaskInfo* task) {
    return !task;
}

bool IsBalloonDone(CTaskInfo* task) {
    return !task;
}

void SkipBalloonMotion(CTaskInfo*) {}
