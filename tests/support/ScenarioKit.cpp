/*
 * Runs compiled script bytes through the scenario task with handlers that log each command and
 * then move the cursor on. A test compiles a source, creates the task in a CScenarioWorld with a
 * handler table and calls Frame; the handlers reach the recorder as the work's owner and append
 * steps to it. The world also points the program's current scene parameters, local variables and
 * message box hook at its own members, so only one world may live at a time. CSampleScripts puts
 * the sample game's archive and locals on top of a world.
 */
#include "Common/main/Frame.h"
#include "tests/support/ScenarioKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/ParamKit.h"
#include "tests/support/TevaKit.h"

namespace TestSupport {

namespace {

class CTestWait : public IScriptCommandWork {
public:
    int left = 0;
};

// Null when the owner is some other work; the handlers then run without recording.
CScriptRecorder* Recorder(CTWork_Scenario* work) {
    return dynamic_cast<CScriptRecorder*>(work->GetOwner());
}

// Call it before the parameters are read, while the cursor is still on the command. The pointer
// goes into the steps vector and is good only until the next push_back.
SScriptStep* Record(CTWork_Scenario* work) {
    CScriptRecorder* recorder = Recorder(work);
    if (!recorder || !recorder->record) return nullptr;
    const CCdReader31& cursor = work->GetParamAccess().GetCursor();
    recorder->steps.push_back({cursor.GetCommandId(), cursor.GetOffset(),
                               g_CurrentSceneParam ? g_CurrentSceneParam->GetScriptOffset() : 0xFFFFFFFF,
                               recorder->frame, false});
    return &recorder->steps.back();
}

// Past the command under the cursor and its parameter records, from the stored offset.
HRESULT StepPast(CTaskInfo* task, CTWork_Scenario* work, SScriptStep* step) {
    bool wrapped = false;
    const HRESULT hr = StepScenario(task, &wrapped, work->GetParamAccess().GetCursor().GetParamCount());
    if (step) step->wrapped = wrapped;
    return hr;
}

// For use after Setup has read the parameters: the cursor is then on the last one, so no records
// are left to skip.
HRESULT StepFromLastParameter(CTaskInfo* task, SScriptStep* step) {
    bool wrapped = false;
    const HRESULT hr = StepScenario(task, &wrapped, 0);
    if (step) step->wrapped = wrapped;
    return hr;
}

HRESULT TestWaitCallback(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    auto* wait = dynamic_cast<CTestWait*>(work->GetWork());
    if (!wait) return E_POINTER;
    // With left at 3, two calls wait and the third steps; at 1 the first call steps.
    if (--wait->left > 0) return S_OK;
    *more = true;
    // The wait was recorded when it began, so a wrap at this step is not noted.
    return StepPast(task, work, nullptr);
}

}  // namespace

HRESULT TestStepHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SScriptStep* step = Record(work);
    *more = true;
    return StepPast(task, work, step);
}

HRESULT TestReadStepHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SScriptStep* step = Record(work);
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = params.Setup(work->GetParamAccess().GetCursor().GetParamCount());
    // On failure the step stays recorded but the script does not move.
    if (FAILED(hr)) return hr;
    *more = true;
    return StepFromLastParameter(task, step);
}

HRESULT TestSetHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SScriptStep* step = Record(work);
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = params.Setup(2);
    if (FAILED(hr)) return hr;
    DWORD* slot = params.GetVarRef(0);
    if (!slot) return E_FAIL;
    *slot = static_cast<DWORD>(params.GetInt(1));
    *more = true;
    return StepFromLastParameter(task, step);
}

HRESULT TestWaitHandler(CTaskInfo*, CTWork_Scenario* work, bool*) {
    Record(work);
    auto* wait = new CTestWait;
    const CScriptRecorder* recorder = Recorder(work);
    wait->left = recorder ? recorder->waitFrames : 1;
    work->SetWork(wait);
    work->SetFrameHandler(TestWaitCallback, nullptr);
    return S_OK;
}

// Steps but leaves the more flag untouched, unlike the step handler.
HRESULT TestYieldHandler(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    return StepPast(task, work, Record(work));
}

std::vector<ScriptCommandHandler> TestCommandTable() {
    std::vector<ScriptCommandHandler> table(SCRIPT_COMMAND_SLOTS, nullptr);
    // The general handler goes in first, so the four below replace it for their commands.
    for (const SScriptCommandInfo& command : SCRIPT_COMMANDS)
        table[command.id] = TestStepHandler;
    table[SCMD_VALUE] = TestReadStepHandler;
    table[SCMD_SET] = TestSetHandler;
    table[SCMD_WAIT] = TestWaitHandler;
    table[SCMD_YIELD] = TestYieldHandler;
    return table;
}

std::vector<DWORD> CommandOffsets(const std::vector<BYTE>& stream) {
    std::vector<DWORD> offsets;
    for (size_t at = 0; at + CD_RECORD_SIZE <= stream.size();) {
        offsets.push_back(static_cast<DWORD>(at));
        // The parameter count is the 16-bit value at byte 2: with 2 parameters the next command is
        // 3 records on. A partial record at the end is ignored.
        at += CD_RECORD_SIZE * (1 + static_cast<size_t>(CdGetU16(stream.data() + at + 2)));
    }
    return offsets;
}

CScenarioWorld::CScenarioWorld() {
    for (const Tools::SVarInput& variable : ParamTestVariables()) {
        // The top bit selects the set and the low 15 bits the index: 0x8003 is local 3, 0x0003
        // global 3.
        CScenarioVariableNameList& names = (variable.id & 0x8000) ? localNames : globalNames;
        EXPECT_EQ(names.Add(variable.name.c_str(), static_cast<int>(variable.id & 0x7FFF)), S_OK);
    }
    EXPECT_EQ(globals.Init(50, &globalNames), S_OK);
    EXPECT_EQ(locals.Init(500, &localNames), S_OK);
    g_CurrentSceneParam = &scene;
    g_CurrentLocalVariables = &locals;
    Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view caption, UINT) {
        boxes.push_back(
            {Platform::Utf16ToUtf8(std::u16string(caption)), Platform::Utf16ToUtf8(std::u16string(text))});
        return IDOK;
    });
}

CScenarioWorld::~CScenarioWorld() {
    // The hook captures this, so it has to go before the members do.
    Platform::SetMessageBoxHook(nullptr);
    g_CurrentSceneParam = nullptr;
    g_CurrentLocalVariables = nullptr;
}

std::vector<BYTE> CScenarioWorld::Compile(const std::string& source, Tools::STevaImage* image) {
    const Tools::STevaImage compiled = CompileScript(source, ParamTestVariables());
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::BuildTevaFile(compiled, {}, &bytes, nullptr, &error)) << error;
    if (image) *image = compiled;
    return bytes;
}

void CScenarioWorld::WriteLoose(const std::string& name, const std::vector<BYTE>& bytes) const {
    folder.Dir().Write("qav/" + name + ".bin", std::string(bytes.begin(), bytes.end()));
}

void CScenarioWorld::RemoveLoose(const std::string& name) const {
    std::filesystem::remove(folder.Dir().File("qav/" + name + ".bin"));
}

HRESULT CScenarioWorld::Create(std::vector<ScriptCommandHandler> handlers, CScenarioVariable* globalSet,
                               CScenarioVariable* localSet) {
    // The task is given a raw pointer to the table, so the handlers are kept in a member and not
    // in the argument.
    table = std::move(handlers);
    const HRESULT hr = CreateScenarioTask(&task, nullptr, 100, globalSet ? globalSet : &globals,
                                          localSet ? localSet : &locals, SCENARIO_VARIABLE_SPLIT,
                                          table.data(), static_cast<DWORD>(table.size()), &recorder);
    // Goes past the recorder's counter, so with a fresh recorder the next call of Frame is frame
    // 1.
    if (SUCCEEDED(hr)) {
        EXPECT_TRUE(tasks.controller->Frame(ReadFrameInput()));
    }
    return hr;
}

bool CScenarioWorld::Frame() {
    ++recorder.frame;
    return tasks.controller->Frame(ReadFrameInput());
}

CTWork_Scenario* CScenarioWorld::Work() const {
    CTWork_Scenario* work = nullptr;
    EXPECT_EQ(GetScenarioWork(task, &work), S_OK);
    return work;
}

// The failures noted here do not end the test, so the caller must check Ready().
CSampleScripts::CSampleScripts(CScenarioWorld& world) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    if (!binDir) {
        ADD_FAILURE() << "TALVONEX_BIN_DIR is not set";
        return;
    }
    const std::filesystem::path archive = std::filesystem::path(binDir) / "data" / "qav.arc";
    if (!std::filesystem::exists(archive)) {
        ADD_FAILURE() << "the sample data is not built: " << archive;
        return;
    }
    // Throws if the archive is already there, so a world takes one CSampleScripts.
    std::filesystem::copy_file(archive, world.folder.Dir().File("qav.arc"));
    if (LoadScenarioVariableDefs() != S_OK) {
        ADD_FAILURE() << "the sample's variable definitions do not load";
        return;
    }
    m_ready = locals.Init(VAR_MAX_LOCALS, &g_LocalVariableNames) == S_OK;
    EXPECT_TRUE(m_ready);
    // Replaces the world's set, so this object must live while scripts run.
    g_CurrentLocalVariables = &locals;
}

CSampleScripts::~CSampleScripts() {
    ReleaseScenarioVariableDefs();
}

}  // namespace TestSupport
