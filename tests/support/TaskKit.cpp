/*
 * Implements a world in which task-controller tests run frames without a real device. CTaskWorld
 * wires a controller to the recording graphics, and Make builds tasks whose move, draw, message
 * and device functions look up the task's CScriptWork and hand over to the callback the test gave
 * it. What happens lands in three records: the graphics' call list, the task events and the names
 * of deleted works. The last two are static and shared by all worlds, so the constructor empties
 * them.
 */
#include "tests/support/TaskKit.h"

#include <gtest/gtest.h>

#include "Common/main/EngineState.h"
#include "Common/main/FrameTimer.h"
#include "Platform/win/CodePage.h"

namespace TestSupport {
namespace {

// The graphics of the living CTaskWorld, which ScriptDrawFunc needs because a draw function is
// handed only its task. There is one pointer, so worlds must not overlap: a second would take over
// the draws and clear this when it ends.
CRecordingGraphics* g_activeGraphics = nullptr;
constexpr HRESULT D3DERR_DEVICELOST = MakeHr(0x88760868);

}  // namespace

// ---- graphics double

std::vector<std::string> CRecordingGraphics::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& c : calls) {
        if (c.rfind(prefix, 0) == 0) found.push_back(c);
    }
    return found;
}

std::string CRecordingGraphics::TargetName(const void* p) const {
    // A fake target's name is its offset in m_targets, so Texture(3) and Surface(3) both give "3";
    // an address outside the array gives "?".
    const auto offset = static_cast<const char*>(p) - m_targets;
    return offset >= 0 && offset < static_cast<long>(sizeof m_targets) ? std::to_string(offset) : "?";
}

bool CRecordingGraphics::ResetViewport() {
    calls.push_back("ResetViewport");
    return true;
}

void CRecordingGraphics::ApplyDefaultStates() {
    calls.push_back("ApplyDefaultStates");
}

void CRecordingGraphics::SetDefaultTransforms() {
    calls.push_back("SetDefaultTransforms");
}

HRESULT CRecordingGraphics::ClearScreen() {
    calls.push_back("ClearScreen");
    return S_OK;
}

HRESULT CRecordingGraphics::BeginScene() {
    calls.push_back("BeginScene");
    return S_OK;
}

HRESULT CRecordingGraphics::EndScene() {
    calls.push_back("EndScene");
    return S_OK;
}

HRESULT CRecordingGraphics::ResolveRenderTarget() {
    calls.push_back("ResolveRenderTarget");
    return S_OK;
}

HRESULT CRecordingGraphics::TestCooperativeLevel() {
    calls.push_back("TestCooperativeLevel");
    // Relapse is applied before the test, so a device that TryRestoreDevice has just brought back
    // is lost again at the next call.
    if (relapse) lost = true;
    if (lost) {
        flags |= GRAPHICS_LOST;
        return D3DERR_DEVICELOST;
    }
    flags &= ~GRAPHICS_LOST;
    return S_OK;
}

HRESULT CRecordingGraphics::TryRestoreDevice(bool force) {
    calls.push_back(force ? "TryRestoreDevice(force)" : "TryRestoreDevice");
    // Counted before the failure check, so failed tries count towards restoreOnTry too. With
    // restoreOnTry 2 and S_OK, the first try succeeds yet leaves the device lost, and the second
    // clears it and raises GRAPHICS_RESET_DONE. With a failing restoreResult the device stays lost
    // whatever the count.
    ++tries;
    if (FAILED(restoreResult)) return restoreResult;
    if (lost && restoreOnTry && tries >= restoreOnTry) {
        lost = false;
        flags = (flags & ~GRAPHICS_LOST) | GRAPHICS_RESET_DONE;
    }
    return restoreResult;
}

HRESULT CRecordingGraphics::ProcessTempReleases() {
    calls.push_back("ProcessTempReleases");
    // A failed release leaves the pending flag set, so the state still shows the work as
    // outstanding.
    if (SUCCEEDED(tempReleaseResult)) flags &= ~GRAPHICS_TEMP_RELEASE_PENDING;
    return tempReleaseResult;
}

HRESULT CRecordingGraphics::CopyScreenToTexture(CTexture* texture) {
    calls.push_back("CopyTexture:" + TargetName(texture));
    return copyResult;
}

HRESULT CRecordingGraphics::CopyScreenToSurface(CSurface* surface) {
    calls.push_back("CopySurface:" + TargetName(surface));
    return copyResult;
}

// ---- messages

std::vector<STaskEvent>& TaskEvents() {
    static std::vector<STaskEvent> events;
    return events;
}

std::string TaskName(const CTaskInfo* task) {
    return task ? Platform::Utf16ToUtf8(task->GetName()) : std::string("(null)");
}

DWORD_PTR TaskArg(CTaskInfo* task) {
    return reinterpret_cast<DWORD_PTR>(task);
}

int RecordMessageFunc(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    // Recorded before the script answers, so messages that the callback itself sends come later in
    // the list than the one that caused them.
    TaskEvents().push_back({TaskName(task), msg, arg});
    CScriptWork* work = ScriptOf(task);
    return work && work->onMessage ? work->onMessage(task, msg, arg) : 0;
}

// ---- scripted works

CScriptWork::~CScriptWork() {
    // Goes to a static list because the work itself is gone by the time a test looks.
    Deleted().push_back(name);
}

std::vector<std::string>& CScriptWork::Deleted() {
    static std::vector<std::string> deleted;
    return deleted;
}

CScriptWork* ScriptOf(CTaskInfo* task) {
    // Gives null for a null task, a task without a work and a work of another type; the script
    // functions rely on this to fall back to their defaults.
    return task ? dynamic_cast<CScriptWork*>(task->GetWork()) : nullptr;
}

STaskResult ScriptMoveFunc(CTaskInfo* task) {
    CScriptWork* work = ScriptOf(task);
    if (!work) return TASK_DONE;
    ++work->moves;
    return work->onMove ? work->onMove(task) : TASK_DONE;
}

STaskResult ScriptDrawFunc(CTaskInfo* task) {
    // Logged ahead of the script lookup, so a task without a CScriptWork still shows its place
    // among the device calls.
    if (g_activeGraphics) g_activeGraphics->calls.push_back("Draw:" + TaskName(task));
    CScriptWork* work = ScriptOf(task);
    if (!work) return TASK_DONE;
    ++work->draws;
    return work->onDraw ? work->onDraw(task) : TASK_DONE;
}

bool ScriptLostFunc(CTaskInfo* task) {
    TaskEvents().push_back({TaskName(task), EVENT_LOST, 0});
    CScriptWork* work = ScriptOf(task);
    // Answers true unless an onLost callback says otherwise; ScriptResetFunc follows the same
    // rule.
    return !work || !work->onLost || work->onLost(task);
}

bool ScriptResetFunc(CTaskInfo* task) {
    TaskEvents().push_back({TaskName(task), EVENT_RESET, 0});
    CScriptWork* work = ScriptOf(task);
    return !work || !work->onReset || work->onReset(task);
}

// ---- world

CTaskWorld::CTaskWorld() : controller(std::make_unique<CController>()) {
    // Engine state and the static records may hold leftovers of an earlier world, so they are
    // cleared before anything is wired. The control manager is initialised before the controller
    // that is given its address.
    ResetEngineState();
    TaskEvents().clear();
    CScriptWork::Deleted().clear();
    g_activeGraphics = &graphics;
    EXPECT_TRUE(control.Init());
    EXPECT_TRUE(controller->Init(&control, &graphics));
    g_pTaskController = controller.get();
    controller->SetSceneSwitchHandler(RequestFrameClockReset);
    // Gives the default root a move function that is done at once, so the scene has no behaviour
    // of its own.
    controller->GetDefaultRoot()->SetMoveFunc(TaskDoneFunc, nullptr);
}

CTaskWorld::~CTaskWorld() {
    // The controller goes first, while the graphics, the control manager and both global pointers
    // are still there for whatever its teardown calls.
    controller.reset();
    g_pTaskController = nullptr;
    g_activeGraphics = nullptr;
    ResetEngineState();
}

// Builds the task completely before adding it, so that it enters the tree with its priorities and
// functions set. With add false it is neither added nor shown, and the caller has to place it.
CTaskInfo* CTaskWorld::Make(const std::string& name, CTaskInfo* parent, STaskOptions options, bool add,
                            CTaskInfo** slot) {
    CTaskInfo* task = CreateTask(SRC_LOC, slot, Platform::Utf8ToUtf16(name).c_str());
    EXPECT_NE(task, nullptr);
    auto* work = AttachTaskWorkOf<CScriptWork>(task);
    EXPECT_NE(work, nullptr);
    work->name = name;
    task->SetMvPrio(options.mvPrio);
    task->SetDrPrio(options.drPrio);
    task->SetMoveFunc(ScriptMoveFunc, nullptr);
    if (options.draws) task->SetDrawFunc(ScriptDrawFunc, nullptr);
    task->SetMessageFunc(RecordMessageFunc);
    task->SetLostDeviceFunc(ScriptLostFunc);
    task->SetResetDeviceFunc(ScriptResetFunc);
    if (add) {
        EXPECT_TRUE(AddTaskToParent(parent, task, 0));
        if (options.draws) task->Show();
    }
    // Set last, after adding and showing, so the extra flags are on the finished task and take no
    // part in those steps.
    task->SetStateFlag(options.extraFlags, true);
    return task;
}

std::vector<std::string> CTaskWorld::TopLevel() const {
    std::vector<std::string> names;
    CTaskInfo* root = controller->GetCurrentRoot();
    // The ring is closed by the root itself, which is therefore never listed; a root whose Next is
    // itself gives an empty list.
    for (CChain* node = root->Next(); node != root; node = node->Next())
        names.push_back(TaskName(CTaskInfo::FromMoveNode(node)));
    return names;
}

std::vector<std::string> CTaskWorld::DrawRing() const {
    std::vector<std::string> names;
    // The draw ring is linked through a separate node in each task, hence its own head and
    // FromDrawNode to get back to the task.
    CChain* head = &controller->GetCurrentRoot()->DrawNode();
    for (CChain* node = head->Next(); node != head; node = node->Next())
        names.push_back(TaskName(CTaskInfo::FromDrawNode(node)));
    return names;
}

bool CTaskWorld::Logged(const std::string& fragment) const {
    for (const auto& line : log.Lines()) {
        if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace TestSupport
