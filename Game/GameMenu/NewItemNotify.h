// The item-get notice: the task the scenario's item commands wait on. It fades in over 130 ms,
// waits for a click, decide, cancel or fast-forward press (none while the quit confirmation is
// open), fades out over 130 ms and ends itself; the caller polls whether the task in its slot is
// still alive. On ending it writes 1 through the caller's byte when a mouse button dismissed it,
// else 0. Until the menus bring its picture, title and the item's name it shows a dark band
// where the notice window stands. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/datachar/ItemData.h"

namespace GameMenu {

constexpr DWORD NEW_ITEM_NOTIFY_FADE_MS = 130;
// What dismisses the notice: left and right click, decide, cancel, fast-forward.
constexpr ULONGLONG NEW_ITEM_NOTIFY_KEYS = 0x1183;
constexpr ULONGLONG NEW_ITEM_NOTIFY_MOUSE = 0x3;

enum ENewItemNotifyPhase : DWORD {
    NEW_ITEM_NOTIFY_ENDED = 0,
    NEW_ITEM_NOTIFY_SHOW = 4,
    NEW_ITEM_NOTIFY_FADE_IN = 5,
    NEW_ITEM_NOTIFY_CLOSE = 6,
    NEW_ITEM_NOTIFY_FADE_OUT = 7,
    NEW_ITEM_NOTIFY_WAIT = 8,
};

class CTWork_NewItemNotify : public ITaskWork {
public:
    // Null task or item: E_INVALIDARG. The task stays hidden until its first move.
    HRESULT Setup(CTaskInfo* task, BYTE* decision, const CItemData* item, LONG extra);
    // One move with the frame's game time.
    void Move(DWORD frameTime);

    CTaskInfo* m_Task = nullptr;
    BYTE* m_Decision = nullptr;  // the caller's byte, or null
    BYTE m_DecisionWork = 0;
    CItemData m_Item;
    LONG m_Extra = -1;  // -1, or the count the command gave
    DWORD m_Phase = NEW_ITEM_NOTIFY_ENDED;
    DWORD m_Timer = 0;
    DWORD m_Alpha = 0;  // 0..255
};

}  // namespace GameMenu

// Creates the notice task in the slot under the parent. Null item: E_INVALIDARG; a failed task or
// work is logged and E_OUTOFMEMORY.
HRESULT StartNewItemNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                           BYTE* decision, const CItemData* item, LONG extra);
