// The system button bar of the adventure: ten small buttons along the bottom edge of the screen
// (auto mode, skip mode, back log, quick save, quick load, save, load, settings, the auto-hide pin
// and hide windows). It acts on nothing itself: once a frame the adventure polls it for the code
// of the button used or of the same function's shortcut, and every code is first offered to the
// bar task's parent. Windows opened above the scenario register with it and restrict which
// buttons stay usable. Beside it, the auto-save notice: a fading picture in the top right corner.
// Both draw from one shared image, "SystemTray.vyk" of "wnd.arc". Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CVTexture;

namespace GsUIF {
class CControl;
class CItem;
struct SUIFFocusAdjust;
struct SUIFNotify;
}  // namespace GsUIF

constexpr HRESULT E_SYSTEM_TRAY_NO_TASK = MakeHr(0x80040201);

// Result codes of a poll. Of a pair, the first is a decision by key or shortcut, the second a
// click (for the back log also the wheel).
constexpr INT TRAY_NONE = 0;
constexpr INT TRAY_TAKEN = 1;  // the bar or its parent took the input
constexpr INT TRAY_AUTO_MODE = 2;
constexpr INT TRAY_SKIP_MODE = 3;
constexpr INT TRAY_HIDE_WINDOWS = 4;
constexpr INT TRAY_PIN = 6;
constexpr INT TRAY_SAVE = 7;
constexpr INT TRAY_SAVE_CLICK = 8;
constexpr INT TRAY_LOAD = 9;
constexpr INT TRAY_LOAD_CLICK = 10;
constexpr INT TRAY_QUICK_SAVE = 11;
constexpr INT TRAY_QUICK_SAVE_CLICK = 12;
constexpr INT TRAY_QUICK_LOAD = 13;
constexpr INT TRAY_QUICK_LOAD_CLICK = 14;
constexpr INT TRAY_BACK_LOG = 15;
constexpr INT TRAY_BACK_LOG_CLICK = 16;
constexpr INT TRAY_MENU = 17;
constexpr INT TRAY_RIGHT_CLICK = 18;
constexpr INT TRAY_SETTINGS = 19;
constexpr INT TRAY_SETTINGS_CLICK = 20;
constexpr INT TRAY_AUTO_WAITING = 21;  // offered in every frame while the auto wait runs
constexpr DWORD TRAY_FOCUS_HANDOVER = 22;

// Available-buttons mask bits.
constexpr DWORD TRAY_AVAILABLE_SAVE = 0x1;        // save and quick save drawn, save enabled
constexpr DWORD TRAY_AVAILABLE_LOAD = 0x2;        // load and quick load drawn, load enabled
constexpr DWORD TRAY_AVAILABLE_QUICK_SAVE = 0x4;  // quick save enabled
constexpr DWORD TRAY_AVAILABLE_QUICK_LOAD = 0x8;  // quick load enabled, with a quick save present

// Button mask bits (the pin has none): auto 0x1, skip 0x2, back log 0x4, save 0x8, load 0x10,
// quick save 0x20, quick load 0x40, settings 0x80, hide windows 0x100.
constexpr DWORD TRAY_BUTTONS_ALL = 0x1FF;

// What a child window or the bar sends its parent with task message 16: a code offered, with the
// parent's result written back.
struct STrayCodeMsg {
    CTaskInfo* task;
    DWORD code;
    INT result;
};
// The focus leaving a window or the bar: direction bits 0x8 up, 0x10 down, 0x20 left, 0x40 right;
// the parent writes the item that takes the focus (null: none) into target.
struct SWindowFocusMsg {
    CTaskInfo* task;
    DWORD code;  // 0 from a choice window, 22 from the bar
    DWORD direction;
    GsUIF::CItem* target;
};
// The focus-adjust direction mode (0, 0x100, 0x200, 0x300) as direction bits.
DWORD FocusDirectionBits(DWORD mode);

struct SSystemTrayCreateParams {
    INT movePriority;
    DWORD drawPriority;
    GsUIF::CControl* control;  // required
    DWORD itemId;              // required, not 0
    DWORD availableButtons;
};

// The adventure's values.
constexpr INT SYSTEM_TRAY_MOVE_PRIORITY = -1;
constexpr DWORD SYSTEM_TRAY_DRAW_PRIORITY = 0x6002774;
constexpr DWORD SYSTEM_TRAY_ITEM_ID = 1000;
constexpr DWORD AUTO_SAVE_NOTICE_PRIORITY = 0xFF00C79C;

// The shared image: loaded once (nothing when loaded); any failure releases it and is answered.
HRESULT LoadSystemTrayResources();
// Kills the notice task and releases the shared image.
void ReleaseSystemTrayResources();
// The shared image in video memory; null while not loaded.
CVTexture* GetSystemTrayTexture();

// E_INVALIDARG without a record or with item id 0; E_FAIL (task destroyed) when the task or its
// work can't be made; a failed set-up ends the task and is answered (0x80040203 while the shared
// image is not loaded).
HRESULT CreateSystemTrayTask(CTaskInfo** slot, CTaskInfo* parent, const SSystemTrayCreateParams* params);
// The input step of this frame; the code goes to *code. A second poll in one frame answers only
// whether the first one found something (1 or 0). Unless keepModes, a click that ends skip or
// auto mode (by the settings) reports 1. A negative result written by the parent is answered.
HRESULT PollSystemTray(CTaskInfo* task, INT* code, bool keepModes);
HRESULT SystemTraySetAutoWait(CTaskInfo* task, DWORD milliseconds);
bool SystemTrayIsAutoWaiting(CTaskInfo* task);
// 1 for a null task.
HRESULT SystemTraySetEnabled(CTaskInfo* task, bool enable);
HRESULT SystemTrayEnableButton2(CTaskInfo* task, bool enable);
// The first (or last) button in left-to-right order that can take the focus, or null.
GsUIF::CItem* SystemTrayFindSelectableButton(CTaskInfo* task, bool first);
// A window above the scenario registers (E_INVALIDARG unless alive; again: S_OK), restricts the
// buttons to the allowed mask and unregisters (0x80070490 for an unknown window). The bar enables
// only what every registered window allows.
HRESULT SystemTrayAttachWindow(CTaskInfo* bar, CTaskInfo* window);
HRESULT SystemTrayDetachWindow(CTaskInfo* bar, CTaskInfo* window);
// The registration of a window that works without it: nothing without a bar; a refusal is logged
// with what the window is, and the bar's buttons stay as they were.
void SystemTrayAttachWindowOrLog(CTaskInfo* bar, CTaskInfo* window, const WCHAR* what);
// The focus leaving a window's buttons with no target (focus-adjust message 13): the window's
// parent is sent an SWindowFocusMsg of code 0 and the item it answers becomes the target.
void AskParentForFocusTarget(CTaskInfo* window, GsUIF::SUIFFocusAdjust* adjust);
// The preface of a window's button-group procedure: a focus leaving the buttons with no target
// asks the window's parent (above); other messages but notifies go the default way. Gives the
// notify of one of the group's own buttons, else null with *result the procedure's answer.
const GsUIF::SUIFNotify* TakeButtonNotify(CTaskInfo* window, GsUIF::CItem* item, DWORD message, void* parameter,
                                          void* user, int* result);
HRESULT SystemTraySetWindowButtons(CTaskInfo* bar, CTaskInfo* window, DWORD allowed);
HRESULT SystemTrayRefreshButtons(CTaskInfo* task);
// Hold the bar shown for 2000 ms when the auto-hide setting is on.
HRESULT SystemTrayStartAutoHide(CTaskInfo* task);
// Takes effect at the next recompute; drawing follows at once.
HRESULT SystemTraySetAvailableButtons(CTaskInfo* task, DWORD mask);
HRESULT SystemTrayTempReleaseTextures(CTaskInfo* task);
HRESULT SystemTrayRestoreTempReleasedTextures(CTaskInfo* task);

// The notice task of the program: made when needed, added to the current scene when not alive,
// then restarted (fade in 200 ms, hold 3000 ms, fade out 1000 ms, then ended). E_FAIL when the
// task or its work can't be made; E_INVALIDARG while the shared image is not loaded.
HRESULT ShowAutoSaveNotice();
extern CTaskInfo* g_AutoSaveNoticeTask;
