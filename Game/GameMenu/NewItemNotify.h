// The item-get notice: the task the scenario's item commands wait on. A window across the middle
// of the screen with a title, a band and the item's name fades in over 130 ms with a sound, waits
// for a click, decide, cancel or fast-forward press (none while the quit confirmation is open),
// fades out over 130 ms and ends itself; the caller polls whether the task in its slot is still
// alive. On ending it writes 1 through the caller's byte when a mouse button dismissed it, else 0.
// Main thread only.
#pragma once

#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/GameMenu/NoticeWindow.h"
#include "Game/datachar/ItemData.h"
#include "Lib/user/LumaviAudio.h"

namespace GameMenu {

// What dismisses the notice: left and right click, decide, cancel, fast-forward.
constexpr ULONGLONG NEW_ITEM_NOTIFY_KEYS = 0x1183;
constexpr ULONGLONG NEW_ITEM_NOTIFY_MOUSE = 0x3;
constexpr LONG NEW_ITEM_NOTIFY_SYSTEM_SOUND = -1;

enum ENewItemNotifyPhase : DWORD {
    NEW_ITEM_NOTIFY_ENDED = 0,
    NEW_ITEM_NOTIFY_TEXT = 1,
    NEW_ITEM_NOTIFY_PREPARE = 2,
    NEW_ITEM_NOTIFY_IMAGE = 3,
    NEW_ITEM_NOTIFY_SHOW = 4,
    NEW_ITEM_NOTIFY_FADE_IN = 5,
    NEW_ITEM_NOTIFY_CLOSE = 6,
    NEW_ITEM_NOTIFY_FADE_OUT = 7,
    NEW_ITEM_NOTIFY_WAIT = 8,
};

class CTWork_NewItemNotify : public ITaskWork {
public:
    ~CTWork_NewItemNotify() override;

    // Null task or item: E_INVALIDARG. The task stays hidden until the notice is ready.
    HRESULT Setup(CTaskInfo* task, BYTE* decision, const CItemData* item, LONG soundId);
    // One move with the frame's game time; a failure is the task's fatal error.
    HRESULT Move(DWORD frameTime);
    HRESULT Draw();

    CTaskInfo* m_Task = nullptr;
    BYTE* m_Decision = nullptr;  // the caller's byte, or null
    BYTE m_DecisionWork = 0;
    CItemData m_Item;
    LONG m_SoundId = NEW_ITEM_NOTIFY_SYSTEM_SOUND;  // n >= 1: sound effect n - 1
    DWORD m_Phase = NEW_ITEM_NOTIFY_ENDED;
    CTextFieldCharTextureBuffer m_Glyphs;
    CTextField m_Name;
    DWORD m_Timer = 0;
    CNoticeWindow m_Window;
    DWORD m_Alpha = 0;  // 0..255
    CGsSprite m_Sprite;
    CLumaviAudioPlayer m_Player;

private:
    HRESULT SetupText();
};

}  // namespace GameMenu

// Creates the notice task in the slot under the parent. Null item: E_INVALIDARG; a failed task or
// work is logged and E_OUTOFMEMORY. A sound id below 0 plays the notice's system sound.
HRESULT StartNewItemNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                           BYTE* decision, const CItemData* item, LONG soundId);
