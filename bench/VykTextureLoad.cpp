// Loading an 800 x 600 picture end to end: the "bg0000.vyk" entry of a Pavo archive in a data
// folder, opened as the game opens data entries, read through the vyk container into a system
// texture and uploaded into a video texture; beside the bare library decode of the same JPEG into
// a plain buffer. After the runs it prints both figures and the overhead of container, archive
// and upload over the decode, which is meant to stay under 30%.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/VykUtility.h"
#include "Platform/win/CodePage.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/ImageKit.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/PavoWriter.h"
#include "tools/lib/VykWriter.h"

namespace {

using TestSupport::Bytes;

constexpr DWORD kWidth = 800, kHeight = 600;

const Bytes& Jpeg() {
    static const Bytes jpeg = [] {
        TestSupport::SJpegSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.quality = 90;
        spec.pixels = TestSupport::PatternPixels(kWidth, kHeight, 3);
        return TestSupport::MakeJpeg(spec);
    }();
    return jpeg;
}

// A data folder holding bg.arc with the container as "bg0000.vyk", and the registry naming it.
std::filesystem::path MakeDataFolder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tvx-bench-vyk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Tools::SVykContainer container;
    container.keyName = "bg0000.vyk";
    Tools::SVykImage image;
    image.chunks.push_back(Tools::VykPictureChunk(Jpeg()));
    container.images.push_back(image);
    Bytes vyk;
    Tools::BuildVykContainer(container, &vyk);
    Tools::WritePavoArchive((folder / "bg.arc").string(), {{u"bg0000.vyk", vyk}}, {});
    const std::string path = folder.string() + "/";
    const std::string registry = TestSupport::ProgramRegistryText(path);
    Tools::WriteFileBytes((folder / "registry.reg").string(), Bytes(registry.begin(), registry.end()));
    setenv("TALVONEX_REGISTRY", (folder / "registry.reg").c_str(), 1);
    ReadRegistrySettings();
    return folder;
}

void BM_BareJpegDecode(benchmark::State& state) {
    Bytes out;
    for (auto _ : state) {
        TestSupport::BareDecodeJpeg(Jpeg(), out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ArchiveVykToTexture(benchmark::State& state) {
    const std::filesystem::path folder = MakeDataFolder();
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) {
        state.SkipWithError("no headless device");
        return;
    }
    // The program's device object on the headless device, as the loaders reach it.
    g_Graphics.m_pDevice = device;
    g_Graphics.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
    CSTexture picture;
    IDirect3DTexture9* video = nullptr;
    device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr);
    for (auto _ : state) {
        CPartialFile entry;
        if (FAILED(OpenDataEntry(&entry, u"bg.arc", u"bg0000.vyk")) ||
            FAILED(LoadVykImageToTexture(&picture, nullptr, entry.GetFileHandle(), 0, true, 0, 0, 0,
                                         u"bg0000.vyk", nullptr, 0)) ||
            FAILED(device->UpdateTexture(picture.GetTexture(), video))) {
            state.SkipWithError("load failed");
            break;
        }
    }
    picture.Release();
    video->Release();
    g_Graphics.m_pDevice = nullptr;
    device->Release();
    d3d->Release();
    std::filesystem::remove_all(folder);
}

// Keeps each run's CPU time per iteration: the machine may be shared, and wall time then measures
// the neighbours too.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ms[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintOverhead() const {
        const auto whole = m_ms.find("BM_ArchiveVykToTexture/0"), bare = m_ms.find("BM_BareJpegDecode");
        if (whole == m_ms.end() || bare == m_ms.end() || bare->second <= 0) return;
        std::printf(
            "800x600 JPEG: archive + vyk + texture + upload %.3f ms, bare decode %.3f ms (CPU), ratio %.3f, "
            "overhead %.1f%% (limit 30%%)\n",
            whole->second, bare->second, whole->second / bare->second,
            100.0 * (whole->second - bare->second) / bare->second);
    }

private:
    std::map<std::string, double> m_ms;
};

}  // namespace

BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveVykToTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintOverhead();
    benchmark::Shutdown();
    return 0;
}
