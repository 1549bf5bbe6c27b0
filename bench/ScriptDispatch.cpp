// Script commands through the real dispatch: a compiled loop of arithmetic and conditional
// commands run by the scenario task's frame function, one frame a pass of 1000 iterations.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptCalcCommands.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"
#include "tools/lib/TevaCompiler.h"

namespace {

constexpr DWORD kIterations = 1000;
// Per frame: the goto and the reset, nine commands an iteration, the yield.
constexpr DWORD kCommandsPerFrame = 2 + 9 * kIterations + 1;

const char* const kLoop =
    "*top\n"
    "Set l1, 0\n"
    "*loop\n"
    "Add l0, 3\n"
    "Mul l0, 5\n"
    "Sub l0, l1\n"
    "Xor l0, 0x55\n"
    "And l0, 0xFFFF\n"
    "IfEq l0, -1, *top, -\n"  // never: the mask keeps l0 small
    "Or l0, 4\n"
    "Add l1, 1\n"
    "IfLt l1, 1000, *loop, -\n"
    "Yield\n"
    "Goto *top, -\n";

void BM_ArithmeticAndConditionalCommands(benchmark::State& state) {
    g_MainThreadId = GetCurrentThreadId();
    Tools::STevaImage image;
    std::string error;
    std::vector<BYTE> bytes;
    const std::vector<Tools::SVarInput> variables = {{0x8000, u"l0"}, {0x8001, u"l1"}};
    if (!Tools::CompileTeva("loop.teva", kLoop, variables, &image, &error) ||
        !Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The reader takes a file handle, as the scenario loader gives it an archive entry.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("talvonex-bench-script-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CCdReader3Factor reader;
    const HRESULT loaded = reader.Read(file, static_cast<DWORD>(bytes.size()));
    std::filesystem::remove(path);
    if (FAILED(loaded)) {
        state.SkipWithError("the script does not load");
        return;
    }

    CScenarioVariableNameList names;
    CScenarioVariable globals;
    CScenarioVariable locals;
    globals.Init(50, &names);
    locals.Init(500, &names);
    CLocalSceneParam scene;
    g_CurrentSceneParam = &scene;
    std::vector<ScriptCommandHandler> table(SCRIPT_COMMAND_SLOTS, nullptr);
    SetStandardScriptCommands(table.data(), SCRIPT_COMMAND_SLOTS);
    SetArithmeticScriptCommands(table.data(), SCRIPT_COMMAND_SLOTS);

    CTaskInfo* task = CreateTask(nullptr, nullptr, u"");
    auto* work = AttachTaskWorkOf<CTWork_Scenario>(task);
    work->SetVariables(&globals, &locals, SCENARIO_VARIABLE_SPLIT);
    work->SetCommandTable(table.data(), SCRIPT_COMMAND_SLOTS);
    work->GetParamAccess().SetReaders(&reader);
    work->FetchHandler();
    // The frame function stops a frame early for a task that is no longer alive.
    task->SetStateFlags(TASK_ALIVE);

    for (auto _ : state) {
        if (ScenarioFrameProc(task) != TASK_DONE) state.SkipWithError("the script failed");
    }
    benchmark::DoNotOptimize(*locals.GetValuePtr(0));
    state.counters["commands/s"] = benchmark::Counter(
        static_cast<double>(kCommandsPerFrame) * state.iterations(), benchmark::Counter::kIsRate);

    task->SetStateFlags(0);
    work->GetParamAccess().SetReaders(nullptr);
    DestroyTask(task, __FILE__, __LINE__);
    g_CurrentSceneParam = nullptr;
}
BENCHMARK(BM_ArithmeticAndConditionalCommands)->Unit(benchmark::kMicrosecond);

}  // namespace
