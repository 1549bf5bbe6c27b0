// Loading an 800 x 600 picture end to end: the "bg0000.vyk" entry of a Pavo archive in a data
// folder, opened as the game opens data entries, read through the vyk container into a system
// texture and uploaded into a video texture; beside the bare library decode of the same JPEG into
// a plain buffer. After the runs it prints both figures (medians of the repetitions) and the
// overhead of container, archive and upload over the decode, which is meant to stay under 30%.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Platform/win/CodePage.h"
#include "bench/ImageBench.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/FileBytes.h"
#include "tools/lib/PavoWriter.h"
#include "tools/lib/VykWriter.h"

namespace {

using ImageBench::Jpeg;
using TestSupport::Bytes;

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
    ImageBench::BareJpegDecode(state);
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

}  // namespace

// Repeated, and the repetitions of both interleaved (unless the command line says otherwise), so
// that a neighbour's burst on a shared machine weighs on both figures alike.
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_ArchiveVykToTexture)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
    ImageBench::CRatioReporter reporter;
    if (!ImageBench::RunInterleaved(argc, argv, &reporter)) return 1;
    const double whole = reporter.Median("BM_ArchiveVykToTexture"),
                 bare = reporter.Median("BM_BareJpegDecode");
    if (whole > 0 && bare > 0) {
        std::printf(
            "800x600 JPEG: archive + vyk + texture + upload %.3f ms, bare decode %.3f ms (CPU), ratio %.3f, "
            "overhead %.1f%% (limit 30%%)\n",
            whole, bare, whole / bare, 100.0 * (whole - bare) / bare);
    }
    benchmark::Shutdown();
    return 0;
}
