// What the image benchmarks share: their 800 x 600 pictures, the bare library decode they are
// measured against, and a reporter that keeps each benchmark's CPU time per iteration (the
// median over repetitions) for the ratios printed after the runs. CPU time, not wall time: the
// machine may be shared, and wall time then measures the neighbours too.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ImageKit.h"

namespace ImageBench {

using TestSupport::Bytes;

constexpr DWORD kWidth = 800, kHeight = 600;

inline const Bytes& Jpeg() {
    static const Bytes jpeg = [] {
        TestSupport::SJpegSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.components = 3;
        spec.quality = 90;
        spec.pixels = TestSupport::PatternPixels(kWidth, kHeight, 3);
        return TestSupport::MakeJpeg(spec);
    }();
    return jpeg;
}

inline const Bytes& Png() {
    static const Bytes png = [] {
        TestSupport::SPngImage spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.colorType = 2;
        spec.rows = TestSupport::PatternPixels(kWidth, kHeight, 3);
        return TestSupport::MakePng(spec);
    }();
    return png;
}

// The library alone decoding the JPEG into its own RGB rows.
inline void BareJpegDecode(benchmark::State& state) {
    Bytes out(kWidth * kHeight * 3);
    for (auto _ : state) {
        if (!TestSupport::BareDecodeJpeg(Jpeg(), out)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                m_ms[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The benchmark's median milliseconds per iteration; 0 when it did not run.
    double Median(const std::string& name) const {
        const auto found = m_ms.find(name);
        if (found == m_ms.end()) return 0;
        std::vector<double> ms = found->second;
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_ms;
};

// Runs the program's benchmarks with their repetitions interleaved (unless the command line says
// otherwise), so that a neighbour's burst on a shared machine weighs on both figures alike.
// False when the command line holds an argument the library does not know.
inline bool RunInterleaved(int argc, char** argv, CRatioReporter* reporter) {
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    return true;
}

}  // namespace ImageBench
