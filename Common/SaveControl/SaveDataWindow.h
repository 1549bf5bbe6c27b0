// The save and load screen, opened as a new scene over a picture of the screen it covers, and the
// two small dialogs of quick save and quick load. Main thread only.
//
// The screen itself (its slot list, pages and controls) is not built yet: it opens over the
// picture and closes again at once without a choice.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/Tasks/InterruptBg.h"

struct SLocalSaveHeader;

// Modes.
constexpr DWORD SAVE_WINDOW_SAVE = 0;
constexpr DWORD SAVE_WINDOW_LOAD = 1;
constexpr DWORD SAVE_WINDOW_DELETE = 2;
constexpr DWORD SAVE_WINDOW_RETURN = 5;  // written back: the player confirmed the return to the title
// The confirmations of the two small dialogs.
constexpr DWORD SAVE_CONFIRM_QUICK_SAVE = 3;
constexpr DWORD SAVE_CONFIRM_QUICK_LOAD = 4;
// Flags.
constexpr DWORD SAVE_WINDOW_NO_SAVE = 0x1;
constexpr DWORD SAVE_WINDOW_NO_LOAD = 0x2;
constexpr DWORD SAVE_WINDOW_NO_TITLE = 0x10;
constexpr DWORD SAVE_WINDOW_NO_QUIT = 0x20;
constexpr DWORD SAVE_WINDOW_MARK_SAVES = 0x40;
constexpr DWORD SAVE_WINDOW_CAPTURE = 0x10000000;
constexpr DWORD SAVE_WINDOW_FADE_OUT = 0x20000000;  // end black after a load or a return to the title

// Filled by the caller, which keeps it until the screen has ended.
struct SSaveWindowParam {
    DWORD mode;
    // Written by the screen: the slot to load, 0 for a new game, -1 closed without a choice.
    INT slot;
    DWORD flags;
    BYTE* inputFlag;  // non-zero byte: the screen starts in mouse mode
    bool (*selectable)(const SLocalSaveHeader* header);  // optional; null header: an empty slot
    const WCHAR* openingMessage;                         // optional
};

class CTWork_SaveDataWindowInter : public ITaskWork {
public:
    SSaveWindowParam* m_pParam = nullptr;
    CInterruptScreenCopy m_Copy;
};

// E_INVALIDARG (logged) for null; 0x80040200 (not logged) while another scene waits to open. The
// screen becomes the next scene; with the capture flag and saving offered the screen is captured
// for the thumbnail too, and that result answered.
HRESULT OpenSaveDataWindow(SSaveWindowParam* param);
// "クイックロードします。よろしいですか？" as the next scene ("はい", "キャンセル"); the answer (1 yes)
// arrives in *answer. S_FALSE, nothing opened, when the quick-load confirmation is off.
HRESULT ShowQuickLoadQuery(INT* answer, BYTE* callerData);
// System sound 7 and "クイックセーブ完了" as the next scene (not when that confirmation is off).
HRESULT ShowQuickSaveDone(BYTE* callerData);
