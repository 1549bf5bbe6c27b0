// Decoding an 800 × 600 PNG and JPEG into an A8R8G8B8 target through the image library,
// beside the bare library decode of the same file into a plain buffer. After the runs it
// prints both figures of each format and their ratio; the loaders are meant to stay within
// 1.2 times the bare decode.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Lib/user/vyk/JpegLoader.h"
#include "Lib/user/vyk/PngLoader.h"
#include "tests/support/ImageKit.h"

namespace {

using TestSupport::Bytes;
using TestSupport::CMemoryStream;

constexpr DWORD kWidth = 800, kHeight = 600;

const Bytes& Png() {
    static const Bytes png = [] {
        TestSupport::SPngSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.colorType = 2;
        spec.rows = TestSupport::PatternPixels(kWidth, kHeight, 3);
        return TestSupport::MakePng(spec);
    }();
    return png;
}

const Bytes& Jpeg() {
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

// Decodes the loader's picture into one A8R8G8B8 target per iteration.
void DecodeEach(benchmark::State& state, IPngLoader* png, IJpegLoader* jpeg) {
    std::vector<DWORD> pixels(kWidth * kHeight);
    for (auto _ : state) {
        SDecodeTarget t = TestSupport::ArgbTarget(pixels.data(), kWidth);
        const DWORD e = png ? png->DecodeToTargets(&t, 1, nullptr, nullptr)
                            : jpeg->DecodeToTargets(&t, 1, nullptr, nullptr);
        if (e != PIM_OK) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_PngLoader(benchmark::State& state) {
    CMemoryStream stream(Png());
    CPngLoader loader;
    loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream);
    DecodeEach(state, &loader, nullptr);
}

void BM_PngBare(benchmark::State& state) {
    Bytes out(kWidth * kHeight * 3);
    for (auto _ : state) {
        if (!TestSupport::BareDecodePng(Png(), out)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_JpegLoader(benchmark::State& state) {
    CMemoryStream stream(Jpeg());
    CJpegLoader loader;
    loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream);
    DecodeEach(state, nullptr, &loader);
}

void BM_JpegBare(benchmark::State& state) {
    Bytes out(kWidth * kHeight * 3);
    for (auto _ : state) {
        if (!TestSupport::BareDecodeJpeg(Jpeg(), out)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

// The converter alone: the rows of one picture from RGB into A8R8G8B8.
void BM_ConvertRgbRows(benchmark::State& state) {
    const Bytes rgb = TestSupport::PatternPixels(kWidth, kHeight, 3);
    std::vector<DWORD> pixels(kWidth * kHeight);
    SDecodeTarget t = TestSupport::ArgbTarget(pixels.data(), kWidth);
    PrepareDecodeTargets(&t, 1, DECODE_KINDS_PNG);
    for (auto _ : state) {
        for (DWORD y = 0; y < kHeight; ++y)
            ConvertRow(t, ROW_RGB, rgb.data() + y * kWidth * 3, y, kWidth, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_ConvertRgbRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBare)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration for the ratios printed at the end: the machine may be
// shared, and wall time then measures the neighbours too.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ms[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const char* format, const std::string& loader, const std::string& bare) const {
        const auto l = m_ms.find(loader), b = m_ms.find(bare);
        if (l == m_ms.end() || b == m_ms.end() || b->second <= 0) return;
        std::printf(
            "%s 800x600 into A8R8G8B8: loader %.3f ms, bare library %.3f ms (CPU), ratio %.3f (limit 1.2)\n",
            format, l->second, b->second, l->second / b->second);
    }

private:
    std::map<std::string, double> m_ms;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PNG", "BM_PngLoader", "BM_PngBare");
    reporter.PrintRatio("JPEG", "BM_JpegLoader", "BM_JpegBare");
    benchmark::Shutdown();
    return 0;
}
