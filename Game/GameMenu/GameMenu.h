// The in-game menu, opened as a new scene over a picture of the adventure. Main thread only.
//
// The menu itself (its commands, status windows and background) is not built yet: it opens over
// the picture and closes again at once, as a cancel (result code 0).
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/InterruptBg.h"

class CCharData;

// Option flags of a request.
constexpr DWORD GAME_MENU_CAN_SAVE = 0x1;
constexpr DWORD GAME_MENU_CAN_LOAD = 0x2;
constexpr DWORD GAME_MENU_BATTLE_PREPARE = 0x10;
constexpr DWORD GAME_MENU_SCENE_SELECT = 0x20;
constexpr DWORD GAME_MENU_TUTORIAL = 0x40;
constexpr DWORD GAME_MENU_CAPTURE = 0x10000000;  // with GAME_MENU_CAN_SAVE: capture the screen for a save

// Result codes.
constexpr DWORD GAME_MENU_CLOSED = 0;
constexpr DWORD GAME_MENU_LOAD = 1;          // value: the slot
constexpr DWORD GAME_MENU_SCENE_SELECTION = 2;  // in tutorial play: end the tutorial
constexpr DWORD GAME_MENU_TITLE = 3;
constexpr DWORD GAME_MENU_JUMP = 4;  // value: the scenario name, pointer: the label

// Kept by the caller across openings.
struct SGameMenuResult {
    BYTE mouseDecision;  // 1: the last decision was made with a mouse button
    DWORD code;
    DWORD_PTR value;  // a slot number, or (code 4) the scenario name as a WCHAR pointer
    const void* pointer;
};

// Read only during StartGameMenu.
struct SGameMenuRequest {
    SGameMenuResult* result;
    DWORD flags;
    CCharData* enemy;  // battle preparation: the coming battle's enemy; else null
};

namespace GameMenu {

enum EGameMenuInterPhase : DWORD {
    GAME_MENU_INTER_PHASE_NONE = 0,
    GAME_MENU_INTER_PHASE_START,  // the backdrop and the menu start
};

class CTWrok_GameMenuInter : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pCaller = nullptr;
    EGameMenuInterPhase m_Phase = GAME_MENU_INTER_PHASE_NONE;
    SGameMenuResult* m_pResult = nullptr;
    DWORD m_Flags = 0;
    CCharData* m_pEnemy = nullptr;
    CInterruptScreenCopy m_Copy;
};

}  // namespace GameMenu

// E_INVALIDARG (logged) for a null request or result record; 0x80040200 (not logged) while another
// scene waits to open. The entry task, in the slot, becomes the next scene; the result's code and
// value are cleared; with GAME_MENU_CAPTURE and GAME_MENU_CAN_SAVE the screen is captured for a
// save (a failure only logged). The decision sound.
HRESULT StartGameMenu(CTaskInfo** slot, CTaskInfo* caller, const SGameMenuRequest* request);
