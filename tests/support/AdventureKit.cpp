/*
 * Sets up the global managers, data files and save data that an adventure task needs, and takes
 * them down again. The constructor writes files before the loaders that read them and finishes
 * with a parent task; Start hangs the adventure under that parent, and RunUntilRunning steps
 * frames until its move function is the running one. Scripts are compiled against the same
 * variable list that is written to the data folder, so compiler and game agree on names. Results
 * travel back as task messages into the world's ends list, while tests steer cases through the
 * variable g0.
 */
#include "tests/support/AdventureKit.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/BackLog.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/main/GameMain.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/GameMenu/GameMenu.h"
#include "Lib/app/ThreadWorker.h"
#include "Platform/win/CodePage.h"
#include "tests/support/ScenarioKit.h"
#include "tests/support/TevaKit.h"
#include "tests/support/VarDefsKit.h"
#include "tools/lib/TevaWriter.h"

namespace TestSupport {

namespace {

// The message window's skin: a plain frame and the icons of every kind, each its own cell.
constexpr char kSkin[] = R"(Skin "Normal" {
    ImageSet "advskin.vyk";
    DefaultPosition 100 420;
    MessageWindow {
        DefaultSize 600 150;
        Text {
            AreaMargin 20 20 20 10;
            TextFontSize 24;
            RubyFontSize 12;
            CharFeedTime 20;
        }
        Fixed {
            AreaMargin {
                Left Begin 0;
                Top Begin 0;
            }
            Opacity 255;
            Image 0 0 0 64 64;
        }
    }
    NameWindow {
        Position Begin 0 Begin -44;
        Size {
            LeftMargin 8;
            RightMargin 8;
            WidthMin 80;
            WidthMax 240;
            Height 40;
        }
        Text {
            AreaMargin 12 8 12 8;
            TextFontSize 24;
        }
    }
    FaceWindow {
    }
    WaitIcon Push { Image 0 0 64 16 16; }
    WaitIcon Break { Image 0 16 64 16 16; }
    WaitIcon PageEnd { Image 0 32 64 16 16; }
    WaitIcon Auto { Image 0 48 64 16 16; }
    WaitIcon Skip { Image 0 64 64 16 16; }
    WaitIcon Fast { Image 0 80 64 16 16; }
    WaitIcon Voice { Image 0 96 64 16 16; }
}
)";

// The 49 globals and 500 locals come first, then nCheat with number 49, the next one after
// g0..g48. That makes 550 entries, so size() - 2 is index 548, the local that would have been
// l499, and it becomes rv. Adding another entry after nCheat would make the rename hit the wrong
// variable.
std::vector<Tools::SVarInput> AdvVariables() {
    std::vector<Tools::SVarInput> vars = Join(VarRun("g", 49, false), VarRun("l", 500, true));
    vars.push_back({49, u"nCheat"});
    vars[vars.size() - 2].name = u"rv";  // the last local, where choices leave their pick
    return vars;
}

// Gives the message function a way back to the world. The pointer is not owned, and the world's
// destructor ends the task.
struct SParentWork : public ITaskWork {
    CAdvWorld* world = nullptr;
};

// Records a result only when its sender is the world's current adventure task; results of other
// tasks, other messages and a null argument are ignored. The argument is a pointer to
// STaskResultMsg carried as an integer.
int ParentMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !arg) return 0;
    auto* work = dynamic_cast<SParentWork*>(task->GetWork());
    const auto* result = reinterpret_cast<const STaskResultMsg*>(arg);
    if (work && result->task == work->world->adventure) work->world->ends.push_back({result->code, result->value});
    return 0;
}

// The in-game menu's stand-in root: it ends in its first move, so that an opened menu closes as a
// cancel (the menu's own tests run the real one).
HRESULT StartClosingMenuRoot(CTaskInfo** slot, const SGameMenuRootRequest* request) {
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"menu root stand-in");
    if (!task) return E_OUTOFMEMORY;
    task->SetMoveFunc(EndTaskState, nullptr);
    task->SetReleaseFunc(NoWorkReleaseFunc);
    return AddTaskToParent(request->parent, task, 0) ? S_OK : E_FAIL;
}

}  // namespace

CAdvWorld::CAdvWorld() {
    // A global hook, so the destructor sets it back to null for the tests that follow.
    SetGameMenuRootStarter(StartClosingMenuRoot);
    SetCheatEnabled(false);
    g_SystemInf.SetSystemTrayAutoHide(false);
    ui.dir.Write("skin.dtax", kSkin);
    ui.WriteWindowPicture("advskin.vyk", 520, 128, 0xFF304060);  // a texture of 1024, as the window's
    ui.WriteWindowPicture("SystemTray.vyk", 200, 160, 0xFFFFFFFF);
    ui.WriteWindowPicture("Log.vyk", 1024, 620, 0xFF203040);
    ui.WriteWindowPicture("SaveDataWindow.vyk", 1024, 1024, 0xFF203040);
    ui.WriteWindowPicture("Dest.vyk", 320, 200, 0xFFFFFFFF);  // the choice window
    // The archive has to be on disk before LoadScenarioVariableDefs on the next line looks for it.
    EXPECT_TRUE(WriteVarArchive(ui.dir.Path(), AdvVariables()));
    EXPECT_EQ(LoadScenarioVariableDefs(), S_OK);
    // Stays 0 when the skin setup hands back no job. Otherwise the wait lets the background load
    // finish before anything opens a window with the skin.
    DWORD job = 0;
    EXPECT_EQ(AdvWindow::StartSkinInit(&job), S_OK);
    if (job) g_ThreadWorker.Wait(job);
    EXPECT_EQ(CreateSharedScreenTexture(&g_Graphics), S_OK);  // the screen effects draw through it
    EXPECT_EQ(SetupTransManager(), S_OK);                      // transitions keep the previous screen there
    EXPECT_EQ(g_AdvObjectManager.Setup(800, 600, g_pTaskController, &g_Graphics, 10), S_OK);
    EXPECT_EQ(g_SndManager.Attach(g_pTaskController, true), S_OK);
    // The member documentsEnv is already set when this body runs, so the save folder is made under
    // the world's temporary documents folder and not the user's own.
    EXPECT_TRUE(MakeSaveFolderPath() && PrepareSaveFolder());
    EXPECT_EQ(SetLocalSaveData(&g_LocalSaveData), S_OK);
    // Comes after the save data is installed, so the new game state goes into this world's data
    // and not into what an earlier test left.
    ResetLocalGameState();
    CTaskInfo* task = CreateTask(SRC_LOC, &parent, u"adventure parent");
    auto* work = AttachTaskWorkOf<SParentWork>(task);
    // Set before the task joins the tree, as ParentMessage follows this pointer without a null
    // check.
    work->world = this;
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    task->SetMessageFunc(ParentMessage);
    // Under the default root, as the adventure part's own task is: the notice before a save reaches
    // the adventure.
    EXPECT_TRUE(AddTaskToParent(g_pTaskController->GetDefaultRoot(), task, 0));
}

// Takes down in the order of use: first the tasks, then the managers, skins and textures they work
// with. The folders and the window world are members, so they outlive this body.
CAdvWorld::~CAdvWorld() {
    SetGameMenuRootStarter(nullptr);
    // Ending the parent takes the adventure below it along. The two frames that follow give the
    // task system time to finish this before the shared objects are released.
    EndTask(parent);
    ui.Frame();
    ui.Frame();
    ReleaseLocalSaveData();
    g_AdvObjectManager.Release();
    g_SndManager.Clear();
    g_SndManager.Attach(nullptr, false);
    AdvWindow::ReleaseSkins();
    ReleaseSystemTrayResources();
    ReleaseSharedScreenTexture(&g_Graphics);
    ReleaseTransManager();
    ReleaseBackLogTexture();  // the adventure part does it as it leaves
    for (CSSurface& surface : g_SaveThumbnailSurfaces)  // a choice's capture; the program's shutdown does it
        surface.Release();
    ReleaseScenarioVariableDefs();
    SetCheatEnabled(false);
}

// Compiles, lets the patch alter the image, then builds the file from the altered image. The patch
// receives the offsets as they were before its change. Compile or build errors show up as test
// failures with the builder's message.
std::vector<DWORD> CAdvWorld::WriteScript(
    const std::string& name, const std::string& source,
    const std::function<void(Tools::STevaImage&, const std::vector<DWORD>&)>& patch) {
    Tools::STevaImage image = CompileScript(source, AdvVariables());
    if (patch) patch(image, CommandOffsets(image.stream));
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
    ui.dir.Write("qav/" + name + ".bin", std::string(bytes.begin(), bytes.end()));
    // Computed again from the final stream, because a patch may have moved commands; callers start
    // the scenario at these offsets.
    return CommandOffsets(image.stream);
}

// Only creates the task. Frames have to run before it reaches the running state, so call
// RunUntilRunning next.
HRESULT CAdvWorld::Start(const AdvPart::SAdvStartParams* start) {
    return AdvPart::CreateAdventureTask(&adventure, parent, AdvPart::ADV_TASK_MOVE_PRIORITY, start);
}

bool CAdvWorld::RunUntilRunning() {
    // The adventure pointer is tested in each pass, since the task may end during startup and
    // leave the slot null.
    const bool running =
        ui.FrameUntilEvent([this] { return adventure && adventure->GetMoveFunc() == AdvPart::AdvRunning; });
    if (!running) {
        // On a timeout the captured log is printed as failures, which shows why startup stalled.
        for (const auto& line : ui.log.Lines())
            ADD_FAILURE() << "not running; log: " << line.text;
    }
    return running;
}

// Null before Start, or when the task's work is of another type.
AdvPart::CTWork_Adventure* CAdvWorld::Work() const {
    return adventure ? dynamic_cast<AdvPart::CTWork_Adventure*>(adventure->GetWork()) : nullptr;
}

CTWork_Scenario* CAdvWorld::Scenario() const {
    AdvPart::CTWork_Adventure* work = Work();
    return work && work->ScenarioTask() ? dynamic_cast<CTWork_Scenario*>(work->ScenarioTask()->GetWork())
                                        : nullptr;
}

CLocalSavePrivateData& CAdvWorld::Block() const {
    return g_LocalSaveData.GetCurrent();
}

// For two cases the source has the start wait, then c0 with its commands, "Set g0, 1" and a wait,
// then c1 with "Set g0, 2" and a wait. The first wait keeps the script out of c0 until a jump, and
// the wait after each case keeps it from running on into the next.
bool CAdvWorld::StartCases(const std::vector<std::string>& cases) {
    std::string source = "*start\nWait 600000, 0\n";
    for (size_t i = 0; i < cases.size(); ++i)
        source += "*c" + std::to_string(i) + "\n" + cases[i] + "\nSet g0, " + std::to_string(i + 1) +
                  "\nWait 600000, 0\n";
    WriteScript("main2", source);
    return Start() == S_OK && RunUntilRunning();
}

// Fails when no adventure is running or g0 is unknown. The value from an earlier case is cleared
// first, so that CaseReached can't report that case as this one.
HRESULT CAdvWorld::JumpToCase(size_t i) {
    AdvPart::CTWork_Adventure* work = Work();
    DWORD* reached = Variable(u"g0");
    if (!work || !reached) return E_FAIL;
    *reached = 0;
    // Must match the label StartCases writes: case 2 is "c2", without the asterisk of the source.
    const std::u16string label = u"c" + Platform::Utf8ToUtf16(std::to_string(i));
    return StartScenarioAtLabel(work->ScenarioTask(), u"main2", label.c_str(), false);
}

// 0 means the case hasn't run through, or that g0 doesn't exist; this is why cases report i + 1
// and not i.
DWORD CAdvWorld::CaseReached() const {
    const DWORD* reached = Variable(u"g0");
    return reached ? *reached : 0;
}

DWORD* CAdvWorld::Variable(const char16_t* name) const {
    return GetScenarioVariable(name);
}

// Counts lines, not occurrences: a line holding the fragment twice adds one. An empty fragment
// matches every line.
int CAdvWorld::CountLog(const std::string& fragment) const {
    int count = 0;
    for (const auto& line : ui.log.Lines())
        count += line.text.find(fragment) != std::string::npos;
    return count;
}

}  // namespace TestSupport
