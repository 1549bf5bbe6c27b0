// Decoding an 800 × 600 PNG and JPEG into an A8R8G8B8 target through the image library,
// beside the bare library decode of the same file into a plain buffer. After the runs it
// prints both figures of each format and their ratio; the loaders are meant to stay within
// 1.2 times the bare decode. The same pictures inside a vyk container, read from a file and
// descrambled on the way, are measured against the plain loaders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Lib/user/vyk/JpegLoader.h"
#include "Lib/user/vyk/PngLoader.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
#include "Platform/win/CodePage.h"
#include "bench/ImageBench.h"
#include "tools/lib/VykWriter.h"

namespace {

using ImageBench::Jpeg;
using ImageBench::kHeight;
using ImageBench::kWidth;
using ImageBench::Png;
using TestSupport::Bytes;
using TestSupport::CMemoryStream;

// Decodes the loader's picture into one A8R8G8B8 target per iteration.
void DecodeEach(benchmark::State& state, IPngLoader* png, IJpegLoader* jpeg) {
    std::vector<DWORD> pixels(kWidth * kHeight);
    for (auto _ : state) {
        SDecodeTarget t = TestSupport::ArgbTarget(pixels.data(), kWidth, kHeight);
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
    ImageBench::BareJpegDecode(state);
}

// The picture as image 0 of a container file, decoded with its alpha pass (there is none) as
// the game loads an image into a texture.
void DecodeFromContainer(benchmark::State& state, const Bytes& picture) {
    Tools::SVykContainer c;
    c.keyName = "bench.vyk";
    c.images.push_back({{Tools::VykPictureChunk(picture)}, {}});
    Bytes bytes;
    Tools::BuildVykContainer(c, &bytes);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tvx-bench.vyk";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::vector<BYTE> material = VykKeyBlock("bench.vyk"), key = VykKeyBlock(c.owner.c_str());
    CPim004Loader loader;
    if (loader.OpenFile(Platform::Utf8ToUtf16(path.string()).c_str(), material.data(),
                        static_cast<DWORD>(material.size())) != PIM_OK ||
        loader.SetKeyData(key.data(), static_cast<DWORD>(key.size())) != PIM_OK) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<DWORD> pixels(kWidth * kHeight);
    SImageTarget sink =
        MakeImageTarget(pixels.data(), kWidth * 4, kWidth, kHeight, SINK_PACKED, 4, TestSupport::kArgbMasks);
    for (auto _ : state) {
        if (loader.DecodeImageWithAlpha(0, &sink, 1, nullptr, nullptr) != PIM_OK)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    loader.Close();
    std::filesystem::remove(path);
}

void BM_VykPng(benchmark::State& state) {
    DecodeFromContainer(state, Png());
}

void BM_VykJpeg(benchmark::State& state) {
    DecodeFromContainer(state, Jpeg());
}

// The converter alone: the rows of one picture from RGB into A8R8G8B8.
void BM_ConvertRgbRows(benchmark::State& state) {
    const Bytes rgb = TestSupport::PatternPixels(kWidth, kHeight, 3);
    std::vector<DWORD> pixels(kWidth * kHeight);
    SDecodeTarget t = TestSupport::ArgbTarget(pixels.data(), kWidth, kHeight);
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
BENCHMARK(BM_VykPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VykJpeg)->Unit(benchmark::kMillisecond);

// The first benchmark's figure beside the second's, labelled as the format string says.
void PrintRatio(const ImageBench::CRatioReporter& reporter, const char* format, const char* first,
                const char* second,
                const char* labels = "loader %.3f ms, bare library %.3f ms (CPU), ratio %.3f (limit 1.2)") {
    const double a = reporter.Median(first), b = reporter.Median(second);
    if (a <= 0 || b <= 0) return;
    std::printf("%s 800x600 into A8R8G8B8: ", format);
    std::printf(labels, a, b, a / b);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ImageBench::CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "PNG", "BM_PngLoader", "BM_PngBare");
    PrintRatio(reporter, "JPEG", "BM_JpegLoader", "BM_JpegBare");
    const char* container = "vyk container %.3f ms, plain loader %.3f ms (CPU), ratio %.3f";
    PrintRatio(reporter, "PNG", "BM_VykPng", "BM_PngLoader", container);
    PrintRatio(reporter, "JPEG", "BM_VykJpeg", "BM_JpegLoader", container);
    benchmark::Shutdown();
    return 0;
}
