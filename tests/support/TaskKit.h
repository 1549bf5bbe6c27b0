// Shared builders and doubles of the task-system tests: a recording graphics device, a work whose
// behaviour each test scripts, a record of every task message, and a world that holds a task
// controller ready to run frames on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/DirectGraphics/IGraphicsDevice.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "tests/support/LogCapture.h"

namespace TestSupport {

// The graphics device as the controller sees it, recording every call by name ("CopyTexture:<n>"
// for a copy into fake target n, "Draw:<task>" for a scripted draw). The device can be made lost,
// and told after how many tries it comes back.
class CRecordingGraphics : public IGraphicsDevice {
public:
    std::vector<std::string> calls;
    DWORD flags = 0;
    bool hasDevice = true;
    // While lost: TestCooperativeLevel fails; TryRestoreDevice clears the lost flag on this try
    // (counting from 1; 0 never). restoreResult is what each try answers.
    bool lost = false;
    bool relapse = false;  // every TestCooperativeLevel finds the device lost again
    DWORD restoreOnTry = 0;
    DWORD tries = 0;
    HRESULT restoreResult = S_OK;
    HRESULT copyResult = S_OK;
    HRESULT tempReleaseResult = S_OK;

    // Stand-ins for textures and surfaces: only their addresses are used.
    CTexture* Texture(int n) { return reinterpret_cast<CTexture*>(&m_targets[n]); }
    CSurface* Surface(int n) { return reinterpret_cast<CSurface*>(&m_targets[n]); }
    // The calls whose name starts with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    bool HasDevice() override { return hasDevice; }
    DWORD GetStateFlags() override { return flags; }
    void ClearStateFlags(DWORD bits) override { flags &= ~bits; }
    bool ResetViewport() override;
    void ApplyDefaultStates() override;
    void SetDefaultTransforms() override;
    HRESULT ClearScreen() override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT ResolveRenderTarget() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT TryRestoreDevice(bool force) override;
    HRESULT ProcessTempReleases() override;
    HRESULT CopyScreenToTexture(CTexture* texture) override;
    HRESULT CopyScreenToSurface(CSurface* surface) override;

private:
    std::string TargetName(const void* p) const;
    char m_targets[8] = {};
};

// One message heard by a task that uses RecordMessageFunc.
struct STaskEvent {
    std::string task;
    DWORD msg;
    DWORD_PTR arg;
    friend bool operator==(const STaskEvent&, const STaskEvent&) = default;
};
// Every message heard since the world was made (or the list cleared), in order; calls of the
// script's lost-device and reset-device functions appear as the messages below.
std::vector<STaskEvent>& TaskEvents();
constexpr DWORD EVENT_LOST = 0xD1;
constexpr DWORD EVENT_RESET = 0xD2;
// Records the message, then answers what the task's CScriptWork says (0 without one).
int RecordMessageFunc(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
DWORD_PTR TaskArg(CTaskInfo* task);
std::string TaskName(const CTaskInfo* task);

// A work whose behaviour the test gives. Counts its moves and draws, and notes its deletion.
class CScriptWork : public ITaskWork {
public:
    ~CScriptWork() override;
    std::function<STaskResult(CTaskInfo*)> onMove;
    std::function<STaskResult(CTaskInfo*)> onDraw;
    std::function<int(CTaskInfo*, DWORD, DWORD_PTR)> onMessage;
    std::function<bool(CTaskInfo*)> onLost, onReset;
    int moves = 0;
    int draws = 0;
    std::string name;
    // Names of deleted works, in order of deletion.
    static std::vector<std::string>& Deleted();
};
// Task functions that run the task's CScriptWork (done when it has no script).
STaskResult ScriptMoveFunc(CTaskInfo* task);
STaskResult ScriptDrawFunc(CTaskInfo* task);
bool ScriptLostFunc(CTaskInfo* task);
bool ScriptResetFunc(CTaskInfo* task);
CScriptWork* ScriptOf(CTaskInfo* task);

// Options of a task made by CTaskWorld::Make.
struct STaskOptions {
    DWORD mvPrio = 0;
    DWORD drPrio = 0;
    bool draws = true;  // a draw function, and shown once added
    DWORD extraFlags = 0;
};

// A controller (also published as g_pTaskController, a scene switch restarting the frame clock as
// in the program), its UI control manager and a recording graphics device, with the calling thread
// as the main thread and the log captured; the engine's state is reset at both ends.
class CTaskWorld {
public:
    // A controller whose restore waits are only counted.
    class CController : public CTaskController {
    public:
        DWORD waits = 0;

    protected:
        void InrRestoreWait(DWORD) override { ++waits; }
    };

    CTaskWorld();
    ~CTaskWorld();
    CTaskWorld(const CTaskWorld&) = delete;
    CTaskWorld& operator=(const CTaskWorld&) = delete;

    // A task with a CScriptWork named after it, the script functions and the recording message
    // function; added under the parent (null: top-level of the current scene) unless add is false.
    CTaskInfo* Make(const std::string& name, CTaskInfo* parent = nullptr, STaskOptions options = {},
                    bool add = true, CTaskInfo** slot = nullptr);
    // Names of the current scene's top-level tasks, in ring order.
    std::vector<std::string> TopLevel() const;
    // Names of the tasks in the draw ring, in order.
    std::vector<std::string> DrawRing() const;
    // Whether a log line contains the fragment.
    bool Logged(const std::string& fragment) const;

    LogCapture log;
    GsUIF::CControl control;
    CRecordingGraphics graphics;
    std::unique_ptr<CController> controller;
};

}  // namespace TestSupport
