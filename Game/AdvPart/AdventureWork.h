// The adventure task's work: the task under which the whole scenario plays. It makes the scenario
// task with the adventure's command table, decides where the scenario starts (a file and label,
// or the scene state of the current save data by its start mode), rolls a save back when its
// scenario file changed, builds the scene's standing parts (system button bar, wait icon,
// message window, image buffer, screen objects, effects) from the save data, and offers the
// services command handlers call. Its state is reached through its parts: the standing windows,
// the scene's pictures, the hand-overs to system screens and the adventure block. Its per-frame
// behaviour is a chain of states (AdventureStates.h). Main thread only.
#pragma once

#include <string>

#include "Common/AdvObject/ImageBuffer.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Game/AdvPart/AdvSaveData.h"
#include "Game/AdvPart/AdvWedObject.h"
#include "Game/battlepart/BattleParam.h"
#include "Game/GameMenu/GameMenu.h"
#include "Lib/user/PadVibration.h"

namespace GsUIF {
class CItem;
}
class CCharData;
class CVTexture;

namespace AdvPart {

constexpr DWORD ADV_TASK_MOVE_PRIORITY = 100;
constexpr DWORD ADV_SCENARIO_MOVE_PRIORITY = 100;
constexpr WORD ADV_ITEM_ID = 900;
constexpr DWORD ADV_ITEM_FLAGS = 16;
constexpr DWORD ADV_SCENARIO_STACK = 0x8000;
constexpr DWORD ADV_START_FADE_MS = 1000;
constexpr DWORD ADV_START_FADE_PRIORITY = 0x8FFFFFFF;
constexpr DWORD ADV_LEAVE_FADE_MS = 200;
constexpr DWORD ADV_WAIT_ICON_MOVE_PRIORITY = 20;
constexpr DWORD ADV_WAIT_ICON_DRAW_PRIORITY = 0x60027D8;
constexpr DWORD ADV_IMAGE_PAGES = 4;
constexpr DWORD ADV_THEATER_IMAGE_PAGES = 1;
constexpr DWORD ADV_THEATER_BAR_BUTTONS = 0x28;
// The scenario task's move-suspended flag.
constexpr DWORD ADV_TASK_STOPPED = 4;

// Message 16 kinds that the adventure task sends its parent when it ends.
constexpr DWORD ADV_END_LOAD = 0;     // load the save of the slot in the value
constexpr DWORD ADV_END_RESTART = 1;  // start the adventure again over the current save data
constexpr DWORD ADV_END_TITLE = 2;
constexpr DWORD ADV_END_SCENE_SELECT = 3;

// Functions of AvailableFunctions.
constexpr DWORD ADV_CAN_SAVE = 1;
constexpr DWORD ADV_CAN_LOAD = 2;
constexpr DWORD ADV_CAN_QUICK_SAVE = 4;
constexpr DWORD ADV_CAN_QUICK_LOAD = 8;

// Wait-icon kinds.
constexpr DWORD WAIT_ICON_PUSH = 0;
constexpr DWORD WAIT_ICON_BREAK = 1;
constexpr DWORD WAIT_ICON_PAGE_END = 2;
constexpr DWORD WAIT_ICON_AUTO = 3;
constexpr DWORD WAIT_ICON_SKIP = 4;
constexpr DWORD WAIT_ICON_FAST = 5;
constexpr DWORD WAIT_ICON_VOICE = 6;
constexpr DWORD WAIT_ICON_NONE = 8;

// Task slots kept by the script commands' handlers.
constexpr DWORD ADV_SLOT_TRANSITION = 0;
constexpr DWORD ADV_SLOT_FADE = 1;
constexpr DWORD ADV_SLOT_FLASH = 2;
constexpr DWORD ADV_SLOT_SURPRISE = 3;
constexpr DWORD ADV_SLOT_ESO_EFFECT = 4;
constexpr DWORD ADV_HANDLER_SLOTS = 5;
constexpr DWORD ADV_PAD_VIBRATIONS = 2;
constexpr DWORD ADV_OBJECT3D_MOVE_PRIORITY = 10;  // as the screen objects
// The recovery point whose scene a roll-back brings back.
constexpr DWORD ADV_ROLL_BACK_POINT = 2;

constexpr HRESULT E_ADV_FORCED_RELEASE = MakeHr(0x80040202);

// Where an adventure started from a file and label begins; both required.
struct SAdvStartParams {
    const WCHAR* file;
    const WCHAR* label;
};

// The standing windows: the bar, the message window with its wait icon, the choice and question
// windows and the block indicator, with how the text waits and what hiding them all keeps.
struct SAdvWindows {
    CTaskInfo* systemTray = nullptr;
    CTaskInfo* popupMenu = nullptr;
    CTaskInfo* message = nullptr;
    CTaskInfo* waitIcon = nullptr;
    CTaskInfo* choice = nullptr;
    CTaskInfo* inquiry = nullptr;
    CTaskInfo* blockIndicator = nullptr;
    INT messageIndex = -1;
    INT waitIconWindow = -1;
    DWORD waitIconKind = WAIT_ICON_NONE;
    DWORD waitIconMode = 0;
    BYTE waitIconPush = 0;  // kind 8 becomes kind 0 (text commands)
    BYTE stopAutoWait = 0;  // a voice or the countdown no longer holds the frame (text commands)
    BYTE textFeedMode = 0;  // 1: a page waits neither for the typing nor for a click
    bool showBarAtStart = false;
    bool hidden = false;
    // Shown before hiding: message window, bar, wait icon, choice, question, block indicator.
    bool shownBeforeHide[6] = {};
};

// The scene's pictures: the image buffer, the video texture, the effects and covers over them,
// the 3D object, the theater and the pad's vibration.
struct SAdvScene {
    CTaskInfo* startFade = nullptr;
    CTaskInfo* leaveCover = nullptr;
    CTaskInfo* vibrate = nullptr;
    CTaskInfo* shake = nullptr;
    CTaskInfo* focusLine = nullptr;
    CTaskInfo* smooth = nullptr;
    CTaskInfo* object3D = nullptr;
    CTaskInfo* theater = nullptr;
    CTaskInfo* handlerTasks[ADV_HANDLER_SLOTS] = {};  // kept by command handlers (ADV_SLOT_*)
    CPadVibration padVibration[ADV_PAD_VIBRATIONS];   // registered at set-up
    AdvObject::CImageBuffer imageBuffer;
    // Made by command handlers; released with the scene, and temporarily around system screens.
    CVTexture* videoTexture = nullptr;
    bool object3DRestored = false;  // made from the save: shown once it has loaded
    bool texturesReleased = false;
    bool releaseForced = false;
};

// The system screens the adventure hands the frame to (battle, game menu, save screen, query
// dialog, back log), what they hand back, and the waiting command that resumes after them.
struct SAdvHandOver {
    CBattleParam battleParam;  // the next battle's; its side-1 member 0 is the enemy built for it
    CTaskInfo* battle = nullptr;
    CTaskInfo* gameMenu = nullptr;
    CTaskInfo* queryDialog = nullptr;
    CTaskInfo* backLog = nullptr;
    // The save screen's parameters; once it has closed, `mode` is its result (1 load, 5 leave).
    SSaveWindowParam saveScreen{};
    // The save screen a script opens (clear data, SaveScreen) and the byte it is handed.
    SSaveWindowParam scriptSaveScreen{};
    BYTE scriptSaveScreenByte = 0;
    SGameMenuResult gameMenuResult{};
    DWORD gameMenuMode = 0;                  // the script's menu mode
    std::u16string gameMenuCharName;         // the script's character name for the menu
    CCharData* gameMenuCharacter = nullptr;  // made for the open menu; deleted when it closes
    INT queryResult = 0;
    BYTE openedByKey = 0;
    ScriptCommandHandler resumeHandler = nullptr;
    DWORD resumeValue = 0;
};

class CTWork_Adventure : public ITaskWork {
public:
    CTWork_Adventure();
    // Kills every task it holds, tears the scene down, deletes the sound objects and presets and
    // releases the bar's image and the adventure's item.
    ~CTWork_Adventure() override;
    CTWork_Adventure(const CTWork_Adventure&) = delete;
    CTWork_Adventure& operator=(const CTWork_Adventure&) = delete;

    // The start (see the top of this file); every failure is logged and returned.
    HRESULT SetUp(CTaskInfo* task, const SAdvStartParams* start);
    // Message 7: the work's state into the current save data; the first failure returned.
    HRESULT StoreStateForSave();
    // Before a reset start, a leave: the scene's effects, windows and objects go.
    void KillSceneTasks();
    // Every task the work holds ends (or is killed; then the message window too).
    void EndAllTasks(bool kill);
    // Before a leave, a load and at destruction.
    void TearDownScene();
    // The bar, the wait icon, the message window, then the image buffer of the pages.
    HRESULT BuildScene(DWORD pages);
    HRESULT SetUpImageBuffer(DWORD pages);
    HRESULT CreateSystemTray();
    HRESULT CreateWaitIcon();
    HRESULT CreateMessageWindow();

    // Services for the command handlers and the states.
    CTaskInfo* GetWindowTask(INT index) const;
    HRESULT SelectWindow(INT index);
    // Empties the scene's text pack; a shown window starts a new page with it.
    HRESULT ClearMessageText();
    HRESULT SetWaitIconMode(DWORD mode);
    void SetWaitIconPushOverride(bool on) { m_Windows.waitIconPush = on ? 1 : 0; }
    // The icon of the modes (auto, skip, fast-forward held, else the wait-icon mode).
    HRESULT UpdateWaitIcon(bool autoMode, bool skipMode, bool fastForward);
    HRESULT PlaceWaitIcon(INT windowIndex, DWORD kind, bool show);
    // The window skin's page-feed time for the current text, else the default text wait.
    DWORD AutoWaitTime() const;
    HRESULT RestartAutoWait();
    // Bits ADV_CAN_*: by startType, then the save block's availability flags and the theater.
    DWORD AvailableFunctions() const;
    HRESULT SetFunctionAvailable(DWORD index, bool on);
    // Saving is available and no theater runs: a choice point may save.
    bool IsQuickSaveAllowedNow() const;
    // A forced release holds until a forced restore; an unforced one then is refused
    // (0x80040202) and changes nothing.
    HRESULT ReleaseTextures(bool forced);
    HRESULT RestoreTextures(bool forced);
    // The message window hides, as a motion when `animate` (and the interface animation setting)
    // allows; nothing without a window.
    HRESULT HideWindow(bool animate);
    // Empties the scene's text pack and hands it to a live window.
    HRESULT RestoreWindowText();
    // The scene's effect, 3D object and handler tasks end; the window text is reset, every screen
    // object deleted and the pad vibration stopped.
    void ReleaseSceneTasks();
    // Motor 0 or 1 of the first vibration (else E_INVALIDARG); strengths from 0xFFFF on are full.
    HRESULT SetPadVibration(DWORD motor, DWORD strength, LONG duration);
    // The block indicator: on with the variant (the save block's bytes), then synchronised; off,
    // then the panel slides out. Sync makes the panel from the save block's number, colour and
    // variant when it is on and none is alive, and removes it at once when it is off.
    HRESULT ShowBlockIndicator(BYTE variant);
    HRESULT HideBlockIndicator();
    HRESULT SyncBlockIndicator();
    // The 3D object: created under the adventure task with its name (at most 260 characters, else
    // 0x8007007A) and draw priority kept in the save block, present and not shown; removed with
    // both cleared. A saved state is taken when given, else the defaults.
    HRESULT Create3DObject(DWORD drawPriority, const WCHAR* name, const SAdvWedObjectState* state = nullptr);
    void Remove3DObject();
    // The sub-animation of the object, its name and loop flag kept in the save block; a failure
    // clears the object's sub-animation and the stored name.
    HRESULT Set3DSubAnimation(const WCHAR* name, bool loop);
    void Clear3DSubAnimation();
    CTaskInfo*& TransitionSlot() { return m_Scene.handlerTasks[ADV_SLOT_TRANSITION]; }
    CTaskInfo*& FadeSlot() { return m_Scene.handlerTasks[ADV_SLOT_FADE]; }
    // E_FAIL when already hidden / not hidden (a warning).
    HRESULT HideAllWindows();
    HRESULT ShowAllWindows();
    // Sets busy and installs the leave states.
    HRESULT RequestLeave();
    // The next battle: the party's three members against the character built from the preset
    // (E_INVALIDARG for a null name; an unknown preset fails and nothing is installed), the
    // result field starting as resumeValue; sets busy and installs the battle states.
    HRESULT PrepareBattle(LONG field, const WCHAR* presetName, LONG kindValue, LONG resumeValue);
    // The ranking display: the result field is resumeValue; sets busy and installs its states.
    HRESULT PrepareRanking(LONG field, LONG resumeValue);
    // A script opens the game menu: mode 1 is the script's menu mode (the scene is cleared when the
    // menu closes), a character name is handed to the menu; the handler resumes when it closes.
    HRESULT RequestGameMenu(DWORD mode, const WCHAR* characterName, ScriptCommandHandler handler, DWORD value);
    // The game in progress is set aside (g_SparePrivateData) and the adventure restarts on a new
    // game at the label of the file, keeping the scenario variables; both required (E_INVALIDARG).
    HRESULT StartTutorial(const WCHAR* file, const WCHAR* label);
    // The game set aside comes back and the adventure restarts over it.
    HRESULT EndTutorial();
    // Recovery point 2's scene (scene state, text, screen objects, sound, adventure block) comes
    // back over the current block, the variables, history and party staying; then the part
    // restarts over it. Every task stores its state first.
    HRESULT ReloadFromPrivateData();
    // Recovery point 3 becomes the current block whole; then the part restarts over it.
    HRESULT RestoreRecoveryPoint3AndRestart();
    // The text-style byte of the save block (0 or 1).
    HRESULT SetTextMode(BYTE mode);
    BYTE GetTextMode() const { return m_Save.textMode; }
    // Stops the scenario (task flag 4) or lets it run.
    void SetScenarioStopped(bool stopped);
    // Message 16 to the parent, then done for ever.
    void SendEnd(DWORD kind, DWORD value);
    // The bar buttons the adventure task allows (bits of the bar's buttons); while the theater runs
    // the bits ADV_THEATER_BAR_BUTTONS are taken away.
    HRESULT SetBarButtons(DWORD mask);
    // The bar goes until a text shows it again (a movie, or the script, wants the screen alone).
    void HideSystemBar();
    // The theater: unless one runs, every screen object and preset set goes, the image buffer
    // shrinks to one page and the theater task starts. Ending it (when one runs) ends the task,
    // deletes the objects and preset sets again and gives the image buffer its pages back.
    HRESULT BeginTheater();
    HRESULT EndTheater();
    // A new image buffer of the pages under the object manager, its objects restored into it.
    HRESULT ResizeImageBuffer(DWORD pages);
    // The auto-play flag of the adventure state, unless a script command suspends it.
    bool IsAutoPlayActive() const { return m_AutoPlay && !m_AutoPlaySuspended; }
    void SetTextFeedMode(DWORD mode) { m_Windows.textFeedMode = static_cast<BYTE>(mode); }

    // The parts the handlers and the states work with.
    SAdvWindows& Windows() { return m_Windows; }
    const SAdvWindows& Windows() const { return m_Windows; }
    SAdvScene& Scene() { return m_Scene; }
    const SAdvScene& Scene() const { return m_Scene; }
    SAdvHandOver& HandOver() { return m_HandOver; }
    const SAdvHandOver& HandOver() const { return m_HandOver; }
    // The adventure block, copied from the save data at the start and back at a save.
    CAdvSaveData& Save() { return m_Save; }
    const CAdvSaveData& Save() const { return m_Save; }

    CTaskInfo* Task() const { return m_Task; }
    CTaskInfo* ScenarioTask() const { return m_ScenarioTask; }
    // The scenario task ends (its slot cleared).
    void EndScenario();
    // Set while the adventure starts, leaves, restarts or hands the frame to a battle: a command
    // that would hand it over again does nothing.
    bool IsBusy() const { return m_Busy; }
    void SetBusy(bool busy) { m_Busy = busy; }
    void SetStarting(bool starting) { m_Starting = starting; }
    // 0 from save data, 1 a file and label, 2 tutorial (set at the start; tests set it to make a case).
    DWORD StartType() const { return m_StartType; }
    void SetStartType(DWORD type) { m_StartType = type; }
    void SuspendAutoPlay(bool suspended) { m_AutoPlaySuspended = suspended; }

private:
    void InrShowWindows(bool show);
    HRESULT InrBuildImageBuffer(DWORD pages, bool fromSaveData);
    // The scenario ends and the part restarts over the current block (message 16, kind 1).
    void InrRestart();

    SAdvWindows m_Windows;
    SAdvScene m_Scene;
    SAdvHandOver m_HandOver;
    CAdvSaveData m_Save;
    CTaskInfo* m_Task = nullptr;  // the adventure task
    CTaskInfo* m_ScenarioTask = nullptr;
    GsUIF::CItem* m_Item = nullptr;
    DWORD m_StartType = 0;
    bool m_Busy = false;
    bool m_Starting = true;
    bool m_FadeIn = false;
    bool m_AutoPlay = false;  // forces auto mode, hides the wait icon (the adventure state's flag)
    bool m_AutoPlaySuspended = false;
};

// What every adventure command handler works with.
struct SAdvHandlerContext {
    CTWork_Scenario* scenarioWork;
    CParamAccess3* paramAccess;
    CTWork_Adventure* adventure;
};

// The adventure task in the slot under the parent, its work set up (SetUp). A failed creation
// E_FAIL (task destroyed); a failed set-up ends the task and is answered. `start` null: from the
// save data.
HRESULT CreateAdventureTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, const SAdvStartParams* start);
// E_INVALIDARG for a null argument; E_FAIL ("error") when the task's scenario work has no
// adventure work. The context is cleared first.
HRESULT GetAdventureWork(CTaskInfo* scenarioTask, SAdvHandlerContext* out);
// The adventure work of the adventure task (0x80040203 / 0x80040204, logged).
HRESULT GetAdventureWorkOf(CTaskInfo* task, CTWork_Adventure** out);
// The adventure task's message function (7 save, 10 settings, 16 a child's result).
int AdvMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg);

}  // namespace AdvPart
