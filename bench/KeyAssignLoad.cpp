// Loading the key assignment block of the system-settings file: every entry is checked against
// the table before it is added, so a large block must not cost a scan of the table per entry.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Common/SystemOption/KeyAssign.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"

namespace {

// A block of n distinct keyboard and pad keys spread over the 24 actions.
std::u16string WriteBlock(DWORD n) {
    CKeyAssignInfo table;
    for (DWORD i = 0; i < n; ++i) {
        const SKeyRecord key{static_cast<LONG>(i & 0xFFFF), static_cast<BYTE>((i >> 16) & 1),
                             static_cast<BYTE>((i >> 17) & 1), static_cast<BYTE>((i >> 18) & 1)};
        table.Add(1ull << (i % 24), &key);
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("talvonex-bench-keys-" + std::to_string(n))).string();
    const std::u16string wide = Platform::Utf8ToUtf16(path);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (SUCCEEDED(OpenFileHandle(&file, wide.c_str(), true, true, true))) {
        table.Save(file);
        CloseHandle(file);
    }
    return wide;
}

void BM_KeyAssignLoad(benchmark::State& state) {
    const auto n = static_cast<DWORD>(state.range(0));
    const std::u16string path = WriteBlock(n);
    CKeyAssignInfo table;
    for (auto _ : state) {
        HANDLE file = INVALID_HANDLE_VALUE;
        if (FAILED(OpenFileHandle(&file, path.c_str(), true, false, false))) {
            state.SkipWithError("cannot open the block");
            break;
        }
        const HRESULT hr = table.Load(file);
        CloseHandle(file);
        if (FAILED(hr)) {
            state.SkipWithError("the block did not load");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    std::filesystem::remove(Platform::Utf16ToUtf8(path));
}
// 52 is the default table; 100,000 entries are a 2 MB block.
BENCHMARK(BM_KeyAssignLoad)->Arg(52)->Arg(4096)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
