#include "Platform/win/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "Platform/win/CodePage.h"

namespace {

// Writers are serialised, so lines from several threads never interleave, and a sink that is
// replaced is never called afterwards. Recursive: a sink may write debug output itself.
struct SDebugOutput {
    std::recursive_mutex mutex;
    std::function<void(std::u16string_view)> sink;
    std::atomic<bool> discarded{false};
};

SDebugOutput& Output() {
    static SDebugOutput* output = new SDebugOutput;  // threads may still write during exit
    return *output;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    SDebugOutput& output = Output();
    if (output.discarded.load()) return;
    std::lock_guard lock(output.mutex);
    if (output.sink) {
        const auto sink = output.sink;  // the sink may replace itself while it runs
        sink(std::u16string_view(text));
        return;
    }
    const std::string utf8 = Platform::Utf16ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

namespace Platform {

void SetDebugOutputSink(std::function<void(std::u16string_view)> sink) {
    SDebugOutput& output = Output();
    std::lock_guard lock(output.mutex);
    output.sink = std::move(sink);
    output.discarded = false;
}

void DiscardDebugOutput() {
    SDebugOutput& output = Output();
    std::lock_guard lock(output.mutex);
    output.sink = nullptr;
    output.discarded = true;
}

bool IsDebugOutputDiscarded() {
    return Output().discarded.load();
}

}  // namespace Platform
