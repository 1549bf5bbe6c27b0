// Compiled scripts: loading a script of 100,000 commands from an archive entry, and walking
// every command with its parameters as the scenario player reads them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <filesystem>

#include "Common/Utilitys/DataEntry.h"
#include "Common/cdreader/ParamAccess3.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/PavoWriter.h"
#include "tools/lib/TevaWriter.h"

namespace {

// A multiple of five, so the five record shapes in MakeScript come out equally often: 20,000 of
// each, with 20,000 * (2 + 2 + 2 + 4 + 0) = 200,000 parameter records among them.
constexpr DWORD kCommands = 100000;

// A mix of what scenarios hold: assignments, text, waits, calls' worth of parameters, bare
// commands. Every record is built as the compiler would.
Tools::STevaImage MakeScript(DWORD* parameterRecords) {
    Tools::STevaImage image;
    *parameterRecords = 0;
    for (DWORD i = 0; i < kCommands; ++i) {
        switch (i % 5) {
            case 0:  // Set l(i % 500), i
                image.AddRecord(SCMD_SET, 2, 0);
                // Locals are numbered from 0x8000, the same base the walk passes to SetVariables.
                // For i = 1205 the remainder is 205, so the record holds 0x80CD.
                image.AddRecord(CD_PARAM_VARIABLE, static_cast<WORD>(0x8000 + i % 500), 0);
                image.AddRecord(CD_PARAM_INT, 0, i);
                *parameterRecords += 2;
                break;
            case 1: {  // Note i, "…"
                image.AddRecord(SCMD_NOTE, 2, 0);
                image.AddRecord(CD_PARAM_INT, 0, i);
                const char* line =
                    "\x93\x94\x82\xcc\x89\xce\x82\xaa\x81\x41\x82\xd0\x82\xc6\x82\xc2\x93\x94\x82\xc1\x82"
                    "\xbd";
                // 22 is the line's length in bytes without its terminating null, as 5 is for
                // "label" below; it has to change together with the text.
                image.AddRecord(CD_PARAM_STRING, 22, image.AddString(line));
                *parameterRecords += 2;
                break;
            }
            case 2:  // Wait 800, 1
                image.AddRecord(SCMD_WAIT, 2, 0);
                image.AddRecord(CD_PARAM_INT, 0, 800);
                image.AddRecord(CD_PARAM_INT, 0, 1);
                *parameterRecords += 2;
                break;
            case 3:  // IfEq g(i % 50), 3, "label", -
                image.AddRecord(SCMD_IF_EQ, 4, SCRIPT_JUMP_GOTO);
                // The remainder stays below 50, the number of globals the walk provides.
                image.AddRecord(CD_PARAM_VARIABLE, static_cast<WORD>(i % 50), 0);
                image.AddRecord(CD_PARAM_CELL, 0, 3);
                image.AddRecord(CD_PARAM_STRING, 5, image.AddString("label"));
                image.AddRecord(CD_PARAM_INT, 0, 0);
                *parameterRecords += 4;
                break;
            default:
                // A command without parameters, so the walk also meets a parameter count of zero.
                image.AddRecord(SCMD_YIELD, 0, 0);
                break;
        }
    }
    // Gives the name that the IfEq records carry an entry in the label table.
    image.names[CD_TABLE_LABEL].push_back({"label", 0});
    return image;
}

// The script stored as "bench.bin" of "qav.arc" in a folder of its own.
struct SBenchScript {
    SBenchScript() {
        // The process id keeps two benchmark processes running at once out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("talvonex-bench-cd-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        Tools::SPavoInput entry;
        entry.name = u"bench.bin";
        // MakeScript also sets parameterRecords here, which the walk later needs for its parameter
        // rate.
        Tools::BuildTevaFile(MakeScript(&parameterRecords), {}, &entry.data);
        Tools::WritePavoArchive((folder / "qav.arc").string(), {entry}, {});
    }
    ~SBenchScript() { std::filesystem::remove_all(folder); }

    // Each step runs only if the ones before it succeeded, and the first failure is what the
    // caller gets.
    HRESULT Load(CCdReader3Factor* reader) const {
        CPartialFile window;
        // The folder as the data folder is named: with its separator.
        HRESULT hr = OpenArchiveEntryWindow(Platform::Utf8ToUtf16(folder.string() + "/").c_str(),
                                            u"bench.bin", u"qav.arc", &window);
        DWORD size = 0;
        HANDLE handle = nullptr;
        if (SUCCEEDED(hr)) hr = window.GetSize32(&size);
        // Read is given a duplicate because the window itself goes out of scope when this function
        // returns.
        if (SUCCEEDED(hr)) hr = window.DuplicateHandle(&handle);
        return SUCCEEDED(hr) ? reader->Read(handle, size) : hr;
    }

    std::filesystem::path folder;
    DWORD parameterRecords = 0;
};

// Built on the first call and shared by both benchmarks until the process ends. Both ask for it
// before their timed loop, so writing the archive isn't measured.
const SBenchScript& Script() {
    static const SBenchScript script;
    return script;
}

void BM_LoadScriptFromArchive(benchmark::State& state) {
    const SBenchScript& script = Script();
    // One reader serves all iterations, so from the second one on a load replaces a script already
    // held.
    CCdReader3Factor reader;
    for (auto _ : state) {
        if (FAILED(script.Load(&reader))) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader.GetStream());
    }
    // kIsRate divides the total by the measured time: 20 iterations in 2 s give 100,000 * 20 / 2 =
    // 1,000,000 commands/s.
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(kCommands) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadScriptFromArchive)->Unit(benchmark::kMillisecond);

void BM_WalkEveryCommand(benchmark::State& state) {
    const SBenchScript& script = Script();
    CCdReader3Factor reader;
    if (FAILED(script.Load(&reader))) state.SkipWithError("load failed");
    // The sizes match the remainders used in MakeScript and the counts given to SetVariables.
    // Declared before the accessor, the arrays outlive it.
    std::array<DWORD, 50> globals{};
    std::array<DWORD, 500> locals{};
    CParamAccess3 access;
    access.SetReaders(&reader);
    access.SetVariables(globals.data(), 50, 0x8000, locals.data(), 500);
    for (auto _ : state) {
        // The pass before left the cursor at the script's end, so each iteration starts by going
        // back.
        access.SeekOffset(0);
        LONG sum = 0;
        for (DWORD c = 0; c < kCommands; ++c) {
            CParamCtrl3 params(&access);
            if (FAILED(params.Setup(access.GetCursor().GetParamCount())))
                state.SkipWithError("bad parameters");
            for (DWORD i = 0; i < params.GetCount(); ++i)
                sum += params.GetType(i) == PARAM_TYPE_STRING ? params.GetString(i)[0] : params.GetInt(i);
            // Called once for a command, not once for each of its parameter records, so kCommands
            // rounds cover the script.
            access.GetCursor().Next();
        }
        // Gives the parameter reads a visible use; otherwise the compiler might drop part of the
        // work.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(kCommands) * state.iterations(), benchmark::Counter::kIsRate);
    // 200,000 records an iteration, so this rate is twice the command rate.
    state.counters["parameters/s"] = benchmark::Counter(
        static_cast<double>(script.parameterRecords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkEveryCommand)->Unit(benchmark::kMillisecond);

}  // namespace
